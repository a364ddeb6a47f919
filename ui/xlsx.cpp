/*
 * Writes a one-sheet .xlsx through libxlsxwriter and hands it to the desktop. XlsOpen picks a free
 * file name and creates the workbook with its formats. Each XlsWrite checks the cell with
 * cellReady, writes it and records the column widths wanted. XlsShow applies those widths, closes
 * the file and opens it through the shell. Any failure goes through fail, which sets m_failed,
 * drops the workbook and its file and shows one message; after that every write returns −1 until
 * the next XlsOpen. ExportProgress wraps a QProgressDialog that the export loop calls once per
 * row.
 */
#include "ui/xlsx.h"

#include "ui/shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>
#include <xlsxwriter.h>

namespace {

QString g_folder;

// A file name the desktop accepts: no separators or characters Windows refuses. A label's
// colon ("Данные за: …") is dropped rather than replaced, and the name does not end in a dot
// (a title's "г." would read "г..pdf").
QString safeName(QString name)
{
    // Example: "Данные за: ноябрь 1/2" becomes "Данные за ноябрь 1_2". A colon not followed by
    // whitespace is caught by the next pattern and becomes "_".
    name.replace(QRegularExpression(QStringLiteral(":(?=\\s)")), QString());
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    name = name.simplified().left(150);
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("Экспорт") : name;
}

bool readsAsNumber(const QString &v, double *out)
{
    // Only a sign, digits and at most one separator followed by digits qualify; "1e5", "1.", ".5"
    // and "1 000" stay text. "-3,5" reads as -3.5.
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d+([.,]\\d+)?$"));
    const QString t = v.trimmed();
    if (!number.match(t).hasMatch())
        return false;
    bool ok = false;
    *out = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok;
}

}  // namespace

QString XlsWriter::folder()
{
    // A folder set by setFolder wins; the documents folder is next and the home folder is the last
    // fallback.
    if (!g_folder.isEmpty())
        return g_folder;
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::homePath() : docs;
}

void XlsWriter::setFolder(const QString &dir) { g_folder = dir; }

XlsWriter::XlsWriter(QWidget *parent) : m_parent(parent) {}

XlsWriter::~XlsWriter() { discard(); }

void XlsWriter::discard()
{
    if (m_book) {
        // closing is the only way to free it; the half-written file goes after
        workbook_close(m_book);
        m_book = nullptr;
        QFile::remove(m_path);
    }
    // The sheet pointer is cleared even when there was no workbook, so no later write can reach a
    // closed one.
    m_sheet = nullptr;
}

bool XlsWriter::fail(const QString &caption, const QString &text)
{
    // fail returns false, so cellReady can return its result directly; the file is already gone
    // before the message shows.
    m_failed = true;
    discard();
    shell().message(m_parent, caption, text, Shell::Icon::Error);
    return false;
}

int XlsWriter::writeFailed(int sheet, int column, int row, int error)
{
    fail(QStringLiteral("Ошибка Microsoft Excel"), QStringLiteral("Ошибка при записи: лист %1, столбец %2, строка %3\n%4")
                                                      .arg(sheet).arg(column).arg(row)
                                                      .arg(QString::fromUtf8(lxw_strerror(lxw_error(error)))));
    return -1;
}

QString XlsWriter::freePath(const QString &name, const QString &suffix)
{
    const QString dir = folder();
    QDir().mkpath(dir);
    const QString base = safeName(name);
    QString path = QDir(dir).filePath(QStringLiteral("%1.%2").arg(base, suffix));
    // Example: if "Отчет.xlsx" exists, the name tried next is "Отчет (2).xlsx", then "Отчет
    // (3).xlsx". A name is taken only if it exists at the moment of the call.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(dir).filePath(QStringLiteral("%1 (%2).%3").arg(base).arg(n).arg(suffix));
    return path;
}

int XlsWriter::XlsOpen(const QString &name)
{
    discard();
    m_failed = false;
    m_widths.clear();
    m_path = freePath(name, QStringLiteral("xlsx"));
    lxw_workbook_options options{};
    // In libxlsxwriter's constant_memory mode a row is flushed once a later row is started, so
    // cells must come in increasing row order; temporary files go to the system temp folder.
    options.constant_memory = LXW_TRUE;
    const QByteArray tmp = QDir::tempPath().toLocal8Bit();
    options.tmpdir = const_cast<char *>(tmp.constData());
    const QByteArray file = QFile::encodeName(m_path);
    m_book = workbook_new_opt(file.constData(), &options);
    if (!m_book) {
        fail(QStringLiteral("Ошибка"),
             QStringLiteral("Ошибка открытия файла Microsoft Excel.\nФайл %1 не создан.").arg(QDir::toNativeSeparators(m_path)));
        return -1;
    }
    m_sheet = workbook_add_worksheet(m_book, "Лист1");
    m_bold = workbook_add_format(m_book);
    format_set_bold(m_bold);
    m_text = workbook_add_format(m_book);
    // The "@" number format marks a cell as text in Excel, so a value like "007" keeps its zeros.
    format_set_num_format(m_text, "@");
    m_boldText = workbook_add_format(m_book);
    format_set_bold(m_boldText);
    format_set_num_format(m_boldText, "@");
    return 1;
}

bool XlsWriter::cellReady(int sheet, int column, int row)
{
    if (m_failed || !m_book)
        return false;
    const auto where = [&] {
        return QStringLiteral("Ошибка при записи: лист %1, столбец %2, строка %3").arg(sheet).arg(column).arg(row);
    };
    // Only sheet 1 is ever created, so any other sheet number ends the workbook.
    if (sheet != 1)
        return fail(QStringLiteral("Ошибочный номер листа Microsoft Excel"), where());
    if (column < 1 || row < 1 || column > LXW_COL_MAX || row > LXW_ROW_MAX)
        return fail(QStringLiteral("Ошибка Microsoft Excel"), where());
    return true;
}

void XlsWriter::track(int column, const QString &text, bool bold)
{
    double &w = m_widths[column];
    // Width is counted in characters, with bold taken as 10% wider: "Итого" in bold asks for 5.5.
    w = std::max(w, text.size() * (bold ? 1.1 : 1.0));
}

int XlsWriter::XlsWrite(int sheet, int column, int row, const QString &value, bool asText, bool autoFit, bool bold)
{
    // An empty value writes no cell and widens no column, but it still reports an earlier failure.
    if (value.isEmpty())
        return m_failed ? -1 : 1;
    if (!cellReady(sheet, column, row))
        return -1;
    double number = 0;
    lxw_error e;
    // Cells hold 1-based positions and are written at 0-based positions; a number written this way
    // takes the default format unless it is bold.
    if (!asText && readsAsNumber(value, &number)) {
        e = worksheet_write_number(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), number, bold ? m_bold : nullptr);
    } else {
        const QByteArray utf8 = value.toUtf8();
        e = worksheet_write_string(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), utf8.constData(),
                                   asText ? (bold ? m_boldText : m_text) : (bold ? m_bold : nullptr));
    }
    if (e != LXW_NO_ERROR)
        return writeFailed(sheet, column, row, e);
    if (autoFit)
        track(column, value, bold);
    return 1;
}

int XlsWriter::XlsWrite(int sheet, int column, int row, double value, bool autoFit, bool bold)
{
    if (!cellReady(sheet, column, row))
        return -1;
    const lxw_error e = worksheet_write_number(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), value,
                                               bold ? m_bold : nullptr);
    if (e != LXW_NO_ERROR)
        return writeFailed(sheet, column, row, e);
    if (autoFit) {
        // the width of the number as Excel shows it, without making its text
        const double a = std::fabs(value);
        // Example: -1234.5 has 4 integer digits, plus 4 for the fraction, plus 1 for the sign,
        // which gives 9, or 9.9 in bold; 0.25 gives 1 + 4 = 5. Digits are capped at 15.
        const int digits = a < 1 ? 1 : int(std::floor(std::log10(a))) + 1;
        const bool fraction = value != std::floor(value);
        double &w = m_widths[column];
        w = std::max(w, (std::min(digits, 15) + (fraction ? 4 : 0) + (value < 0 ? 1 : 0)) * (bold ? 1.1 : 1.0));
    }
    return 1;
}

int XlsWriter::XlsShow(bool visible)
{
    // With false, or after a failure, nothing is finished; a workbook still open waits for discard
    // or the destructor, which remove its file.
    if (!visible || !m_book || m_failed)
        return 1;
    // libxlsxwriter has no autofit: the widest value, a little air, within Excel's limits
    for (auto it = m_widths.cbegin(); it != m_widths.cend(); ++it)
        worksheet_set_column(m_sheet, lxw_col_t(it.key() - 1), lxw_col_t(it.key() - 1), std::min(it.value() + 2.0, 100.0),
                             nullptr);
    // Closing writes the file. The widths set above add 2 characters and stop at 100, so a widest
    // value of 9.9 gives a column of 11.9.
    const lxw_error e = workbook_close(m_book);
    m_book = nullptr;
    m_sheet = nullptr;
    if (e != LXW_NO_ERROR) {
        QFile::remove(m_path);
        m_failed = true;
        shell().error(m_parent, QStringLiteral("Ошибка открытия файла Microsoft Excel.\nФайл %1 не записан: %2")
                                    .arg(QDir::toNativeSeparators(m_path), QString::fromUtf8(lxw_strerror(e))));
        return 1;
    }
    // The file is finished whether or not the desktop has a program for it; if it has none, the
    // user is told the path.
    if (!shell().openDocument(m_path))
        shell().message(m_parent, QStringLiteral("Экспорт"),
                        QStringLiteral("Таблица сохранена в файл:\n%1\n\nПрограмма для открытия таблиц не найдена.")
                            .arg(QDir::toNativeSeparators(m_path)),
                        Shell::Icon::Information);
    return 1;
}

// --- ExportProgress --------------------------------------------------------------------------------

ExportProgress::ExportProgress(QWidget *parent, const QString &what, int total)
    : m_dialog(new QProgressDialog(what, QStringLiteral("Отмена"), 0, std::max(total, 1), parent)), m_total(total)
{
    // The range is at least 0..1, because a 0..0 range would make QProgressDialog show a busy
    // indicator instead of a count.
    m_dialog->setWindowTitle(QStringLiteral("Экспорт"));
    m_dialog->setWindowModality(Qt::WindowModal);
    // The window appears only when the export is expected to last longer than 400 ms.
    m_dialog->setMinimumDuration(400);
    // Without autoClose and autoReset, reaching the maximum neither hides nor resets the window;
    // only close() removes it.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setValue(0);
}

ExportProgress::~ExportProgress() { close(); }

void ExportProgress::close()
{
    // After close(), step() returns true and cancelled() returns false, so an export loop can keep
    // calling them.
    delete m_dialog;
    m_dialog = nullptr;
}

bool ExportProgress::step(int done)
{
    if (!m_dialog)
        return true;
    // a repaint and the cancel button every few dozen rows is enough and costs little
    if (done == m_total || done % 64 == 0) {
        // Example: with 100 rows the label and bar are updated at 0, 64 and 100; processEvents
        // lets a click on "Отмена" arrive.
        m_dialog->setLabelText(QStringLiteral("Записано строк: %1 из %2").arg(done).arg(m_total));
        m_dialog->setValue(std::min(done, std::max(m_total, 1)));
        QCoreApplication::processEvents();
    }
    // The cancel flag is read on every call, but a new click is only seen after one of the
    // periodic processEvents.
    return !m_dialog->wasCanceled();
}

bool ExportProgress::cancelled() const { return m_dialog && m_dialog->wasCanceled(); }
