#pragma once
#include <QHash>
#include <QString>
#include <QVector>

class QProgressDialog;
class QWidget;
struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// The spreadsheet writer: a real .xlsx workbook written row by row in constant memory into the
// user's documents folder, then opened with the desktop's application for it. Sheet, column and
// row count from 1. Every failure is told once over the parent window and ends the workbook; the
// file of an unfinished workbook is removed.
class XlsWriter {
public:
    explicit XlsWriter(QWidget *parent);
    ~XlsWriter();
    XlsWriter(const XlsWriter &) = delete;
    XlsWriter &operator=(const XlsWriter &) = delete;

    // Starts a new workbook named after its content ("Отчет по продукции 01.11.2026-01.12.2026"):
    // "<name>.xlsx" in the documents folder, " (2)", " (3)"… when taken. 1 when ready, −1 after
    // the message.
    int XlsOpen(const QString &name);
    // One cell. An empty value writes nothing. asText keeps the value a string ("007", "3.10");
    // otherwise a value that reads as a number ("12", "-3,5", "7.25") becomes a number. autoFit
    // widens the column to its widest value; bold sets the font. 1 when written, −1 after the
    // message (a write after a failure does nothing and returns −1).
    int XlsWrite(int sheet, int column, int row, const QString &value, bool asText, bool autoFit, bool bold);
    // A number cell.
    int XlsWrite(int sheet, int column, int row, double value, bool autoFit = false, bool bold = false);
    // true: finishes the file and opens it with the desktop's application (where there is none,
    // says where the file is). Always 1, as before; whether it worked is ok().
    int XlsShow(bool visible);

    bool ok() const { return !m_failed; }
    const QString &fileName() const { return m_path; }
    // Drops an unfinished workbook and its file (a cancelled export).
    void discard();

    // Where written files go: the documents folder unless a test or the site says otherwise.
    static QString folder();
    static void setFolder(const QString &dir);
    // A free file there named after its content: "<name>.<suffix>", " (2)", " (3)"… when taken;
    // characters a desktop refuses in names replaced.
    static QString freePath(const QString &name, const QString &suffix);

private:
    bool fail(const QString &caption, const QString &text);
    int writeFailed(int sheet, int column, int row, int error);
    bool cellReady(int sheet, int column, int row);
    void track(int column, const QString &text, bool bold);
    QWidget *m_parent;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_bold = nullptr, *m_text = nullptr, *m_boldText = nullptr;
    QString m_path;
    bool m_failed = false;
    QHash<int, double> m_widths;  // autofit columns: widest value in characters
};

// The progress of a long export: a window with the count and "Отмена" that keeps the client
// responsive; step() is false once the user cancelled. close() takes the window away before the
// written file is shown or told, so it never stands over that message.
class ExportProgress {
public:
    ExportProgress(QWidget *parent, const QString &what, int total);
    ~ExportProgress();
    bool step(int done);
    bool cancelled() const;
    void close();

private:
    QProgressDialog *m_dialog;
    int m_total;
};
