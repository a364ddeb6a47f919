/*
 * Shows the production journal for one date, with four record lists from the data module (three
 * shifts and overtime) and one list in the grid at a time. The chosen shift lives in the session's
 * cur_smena, and currentList maps it to its dataset, so each button acts on the list that is
 * shown. A change of date rereads all four lists with the new date parameter. Showing the window
 * resets the date to today without that reread and opens only the first shift's list. Records are
 * added or changed through recordEditor, and accepted through a database function once their
 * material use exists; no record is deleted.
 */
#include "shopfloor/journal.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/session.h"
#include "core/values.h"
#include "ui/shell.h"
#include "shopfloor/shiftentry.h"
#include "ui/context.h"
#include "ui/grid.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QSignalBlocker>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

ShiftJournalWindow::ShiftJournalWindow(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form45"));
    setWindowTitle(QStringLiteral("Производство (45)"));
    auto *top = new QHBoxLayout;
    firstShiftRadio = new QRadioButton(QStringLiteral("Смена №1"), this);
    secondShiftRadio = new QRadioButton(QStringLiteral("Смена №2"), this);
    thirdShiftRadio = new QRadioButton(QStringLiteral("Смена №3"), this);
    overtimeRadio = new QRadioButton(QStringLiteral("Переработка"), this);
    firstShiftRadio->setChecked(true);
    dateEdit = new DateEdit(this);
    weekendCheck = new QCheckBox(QStringLiteral("Выходной"), this);
    for (QWidget *w : {static_cast<QWidget *>(dateEdit), static_cast<QWidget *>(firstShiftRadio),
                       static_cast<QWidget *>(secondShiftRadio), static_cast<QWidget *>(thirdShiftRadio),
                       static_cast<QWidget *>(overtimeRadio), static_cast<QWidget *>(weekendCheck)})
        top->addWidget(w);
    top->addStretch();
    recordsGrid = new DataGrid(this);
    auto *buttons = new QHBoxLayout;
    addButton = new QPushButton(QStringLiteral("Добавить"), this);
    changeButton = new QPushButton(QStringLiteral("Изменить"), this);
    deleteButton = new QPushButton(QStringLiteral("Удалить"), this);
    acceptButton = new QPushButton(QStringLiteral("Принять"), this);
    acceptAllButton = new QPushButton(QStringLiteral("Принять ВСЕ"), this);
    // The accept-all, delete and accept buttons stay hidden even though applyAccess still sets
    // whether they are enabled.
    acceptAllButton->setVisible(false);
    ordersButton = new QPushButton(QStringLiteral("Заявки"), this);
    refreshButton = new QPushButton(QStringLiteral("Обновить"), this);
    deleteButton->setVisible(false);
    acceptButton->setVisible(false);
    for (QPushButton *b : {addButton, changeButton, ordersButton, deleteButton, acceptButton, refreshButton})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(exit);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(recordsGrid, 1);
    v->addLayout(buttons);
    recordsGrid->setDataset(&ctx.dm->firstShiftRecords);
    recordsGrid->setColumns({{QStringLiteral("fio"), QStringLiteral("Фамилия И.О."), 170},
                             {QStringLiteral("marka"), QStringLiteral("Марка изделия"), 180},
                             {QStringLiteral("vid_oper"), QStringLiteral("Операция"), 120},
                             {QStringLiteral("nmn"), QStringLiteral("Вид"), 120},
                             {QStringLiteral("s_caption_color"), QStringLiteral("Цвет"), 90, Qt::AlignCenter},
                             {QStringLiteral("time"), QStringLiteral("Часы"), 45, Qt::AlignRight | Qt::AlignVCenter},
                             {QStringLiteral("kol_vo"), QStringLiteral("Кол-во"), 60, Qt::AlignRight | Qt::AlignVCenter},
                             {QStringLiteral("brak"), QStringLiteral("Брак"), 45, Qt::AlignRight | Qt::AlignVCenter},
                             {QStringLiteral("summa"), QStringLiteral("Итого (р.)"), 80, Qt::AlignRight | Qt::AlignVCenter},
                             {QStringLiteral("ok"), QStringLiteral("OK"), 35, Qt::AlignCenter},
                             {QStringLiteral("vvod"), QStringLiteral("Заведен"), 80, Qt::AlignCenter},
                             {QStringLiteral("id_doc"), QStringLiteral("№ ЗВП"), 55, Qt::AlignRight | Qt::AlignVCenter}});
    // The shift numbers 1 to 4 follow the order of the radios, and each lambda holds its own
    // number by value.
    int shift = 1;
    for (QRadioButton *r : {firstShiftRadio, secondShiftRadio, thirdShiftRadio, overtimeRadio}) {
        const int n = shift++;
        connect(r, &QRadioButton::toggled, this, [this, n](bool on) {
            // toggled fires for the radio being unchecked as well as for the one being checked, so
            // only the checked one calls chooseShift.
            if (on)
                guard([&] { chooseShift(n); });
        });
    }
    // The first radio was checked before this connection existed, so no signal reached chooseShift
    // and it is called directly.
    chooseShift(1);
    connect(dateEdit, &QDateEdit::dateChanged, this, [this] { showDay(); });
    // The filter lets eventFilter catch Enter in the date box.
    dateEdit->installEventFilter(this);
    connect(addButton, &QPushButton::clicked, this, &ShiftJournalWindow::addRecord);
    connect(changeButton, &QPushButton::clicked, this, &ShiftJournalWindow::changeRecord);
    connect(deleteButton, &QPushButton::clicked, this, &ShiftJournalWindow::refuseDelete);
    connect(acceptButton, &QPushButton::clicked, this, &ShiftJournalWindow::acceptCurrentRecord);
    connect(acceptAllButton, &QPushButton::clicked, this, &ShiftJournalWindow::acceptAllRecords);
    connect(ordersButton, &QPushButton::clicked, this, &ShiftJournalWindow::openPlanning);
    connect(refreshButton, &QPushButton::clicked, this, &ShiftJournalWindow::refreshLists);
    resize(1120, 560);
    finishSetup();
}

// Enter in the date box takes the typed date and goes to its records, as choosing one does; it
// does not press "Добавить".
bool ShiftJournalWindow::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == dateEdit && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // interpretText commits the typed text, and a changed date then emits dateChanged,
            // which runs showDay. Returning true consumes the key, so the dialog's default button
            // never receives it.
            dateEdit->interpretText();
            recordsGrid->setFocus();
            return true;
        }
    }
    return Form::eventFilter(watched, e);
}

void ShiftJournalWindow::openPlanning()
{
    guard([this] { m_ctx.registry.open(QString::fromLatin1(openers::Planning), this, true); });
}

// Acceptors accept rows but do not enter them; the read-only group only looks at the journal.
void ShiftJournalWindow::applyAccess(const Session &s)
{
    const Session::Access &a = s.access;
    // Editing is allowed only to users who are neither acceptors nor read-only.
    const bool edit = !a.acceptor && !a.readOnly;
    addButton->setEnabled(edit);
    changeButton->setEnabled(edit);
    deleteButton->setEnabled(edit);
    acceptButton->setEnabled(a.acceptor || a.full);
    acceptAllButton->setEnabled(a.acceptor || a.full);
    // The read-only group also loses the shift choice, the date, Обновить and the grid, so it can
    // only look at what is already shown.
    for (QWidget *w : std::initializer_list<QWidget *>{firstShiftRadio, secondShiftRadio, thirdShiftRadio, overtimeRadio, weekendCheck,
                                                       refreshButton, recordsGrid, dateEdit})
        w->setEnabled(!a.readOnly);
}

QList<Dataset *> ShiftJournalWindow::lists() const
{
    DataModule &dm = *m_ctx.dm;
    return {&dm.firstShiftRecords, &dm.secondShiftRecords, &dm.thirdShiftRecords, &dm.overtimeRecords};
}

Dataset &ShiftJournalWindow::currentList() const
{
    const int shift = m_ctx.session.cur_smena;
    // An out-of-range shift falls back to the first list. For example, cur_smena 4 gives index 3
    // (overtime), while 0 or 5 gives index 0.
    return *lists().value(shift >= 1 && shift <= 4 ? shift - 1 : 0);
}

void ShiftJournalWindow::markWeekend(bool clearOnWeekday)
{
    // dayOfWeek returns 6 for Saturday and 7 for Sunday.
    const bool weekend = dateEdit->date().dayOfWeek() >= 6;
    // On a weekend the box is always checked. On a weekday it is cleared only when clearOnWeekday
    // is true; otherwise it is left as the user set it.
    if (weekend || clearOnWeekday)
        weekendCheck->setChecked(weekend);
}

// Each showing: today's date, and shift 1's list read for it; the others wait for "Обновить" or
// a change of date.
void ShiftJournalWindow::windowShown()
{
    guard([this] {
        {
            // Blocking the signals stops dateChanged from running showDay, which would read all
            // four lists. The blocker ends with the inner block, before markWeekend.
            const QSignalBlocker quiet(dateEdit);
            dateEdit->setDate(QDate::currentDate());
        }
        markWeekend(false);
        for (Dataset *d : lists()) {
            d->close();
            d->setParam(QStringLiteral("data"), dateEdit->date());
            // OK is defaulted only when it is still null, so a value set earlier on the dataset is
            // kept.
            if (d->param(QStringLiteral("OK")).isNull())
                d->setParam(QStringLiteral("OK"), QStringLiteral("ta"));
        }
        // Only the first shift's list is opened. The other three lists stay closed until Обновить
        // or a date change.
        m_ctx.dm->firstShiftRecords.open();
        recordsGrid->setDataset(&currentList());
    });
}

void ShiftJournalWindow::chooseShift(int shift)
{
    // currentList reads this session field, so it must be set before the grid is given its
    // dataset.
    m_ctx.session.cur_smena = shift;
    recordsGrid->setDataset(&currentList());
    int n = 1;
    for (QRadioButton *r : {firstShiftRadio, secondShiftRadio, thirdShiftRadio, overtimeRadio}) {
        const bool chosen = n++ == shift;
        QFont f = r->font();
        f.setBold(chosen);
        r->setFont(f);
        // The chosen shift is shown bold and green, and every other radio gets its plain style
        // back.
        r->setStyleSheet(chosen ? QStringLiteral("QRadioButton { color: green; }") : QString());
    }
}

// Every shift list read again (for a new date when given), under the wait cursor.
void ShiftJournalWindow::readLists(const QDate &day)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The Restore destructor puts the cursor back even when an open throws.
    const struct Restore {
        ~Restore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    for (Dataset *d : lists()) {
        d->close();
        // refreshLists passes an invalid date, so each list keeps its own date parameter and is
        // only read again.
        if (day.isValid())
            d->setParam(QStringLiteral("data"), day);
        d->open();
    }
}

void ShiftJournalWindow::showDay()
{
    guard([this] {
        readLists(dateEdit->date());
        // markWeekend(true) is used here, so moving to a weekday clears the box.
        markWeekend(true);
        recordsGrid->setFocus();
    });
}

void ShiftJournalWindow::refreshLists()
{
    guard([this] { readLists(QDate()); });
}

void ShiftJournalWindow::addRecord()
{
    guard([this] {
        // With no editor assigned, "Добавить" does nothing.
        if (!recordEditor)
            return;
        recordEditor->prepareNew(dateEdit->date());
        recordEditor->showModal(this);
        // The list is reopened after the modal editor returns, whether or not a record was saved,
        // so the grid shows the current rows.
        currentList().reopen();
    });
}

void ShiftJournalWindow::changeRecord()
{
    guard([this] {
        Dataset &list = currentList();
        // Accepted rows, whose ok field trims to "ok", are not edited. The open list is still
        // reread afterwards.
        if (recordEditor && list.isOpen() && !list.isEmpty() && list.asString(QStringLiteral("ok")).trimmed() != QLatin1String("ok")) {
            recordEditor->prepareChange(list);
            recordEditor->showModal(this);
        }
        if (list.isOpen())
            list.reopen();
    });
}

// A record's work is already counted in its line, the stock and the timesheet: it is corrected,
// not deleted.
void ShiftJournalWindow::refuseDelete()
{
    guard([this] {
        // Only a message is shown, and only when the list has rows; nothing is removed.
        if (currentList().isOpen() && !currentList().isEmpty())
            shell().error(this, QStringLiteral("Запись журнала не удаляется: её работа уже учтена в строке заявки, на складе "
                                               "и в табеле. Исправьте её кнопкой «Изменить»."));
    });
}

namespace {

// Accepts one record that has its material use entered; false (with the message) otherwise.
bool acceptRecord(DataModule &dm, QWidget *parent, qint64 id)
{
    // A record with no material-use rows gets a message and is left unaccepted.
    if (dm.scalar(sql::Sql("select count(id) as id_cnt from accounts_dep.smena_gds_use sgu where sgu.id_smena = ")
                  << sql::key(id)).toInt() == 0) {
        shell().error(parent, QStringLiteral("Не заведен расход ТМЦ!"));
        return false;
    }
    // The accept function runs inside a transaction of the data module.
    dm.transaction([&] { dm.execute(sql::Sql("select accounts_dep.smena__accept_row_hwo(") << sql::key(id) << ")"); });
    return true;
}

}  // namespace

void ShiftJournalWindow::acceptCurrentRecord()
{
    guard([this] {
        Dataset &list = currentList();
        // Closed or empty lists and rows already marked ok are skipped.
        if (!list.isOpen() || list.isEmpty() || list.asString(QStringLiteral("ok")).trimmed() == QLatin1String("ok"))
            return;
        // The grid's current row is saved before the reopen and restored after it.
        recordsGrid->rememberRow();
        acceptRecord(*m_ctx.dm, this, list.asKey(QStringLiteral("id")));
        list.reopen();
        recordsGrid->restoreRow();
    });
}

void ShiftJournalWindow::acceptAllRecords()
{
    guard([this] {
        Dataset &list = currentList();
        if (!list.isOpen())
            return;
        // The ids of unaccepted rows are gathered first. Each acceptRecord then runs on its own,
        // so a record without material use shows its message and the rest still proceed. For
        // example, with three unaccepted rows of which one lacks material use, two are accepted
        // and one message is shown.
        QList<qint64> ids;
        for (int r = 0; r < list.recordCount(); ++r)
            if (list.value(r, list.fieldIndex(QStringLiteral("ok"))).toString().trimmed() != QLatin1String("ok"))
                ids << values::keyOf(list.value(r, list.fieldIndex(QStringLiteral("id"))));
        recordsGrid->rememberRow();
        for (qint64 id : ids)
            acceptRecord(*m_ctx.dm, this, id);
        list.reopen();
        recordsGrid->restoreRow();
    });
}
