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

TForm45::TForm45(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form45"));
    setWindowTitle(QStringLiteral("Производство (45)"));
    auto *top = new QHBoxLayout;
    RadioButton1 = new QRadioButton(QStringLiteral("Смена №1"), this);
    RadioButton2 = new QRadioButton(QStringLiteral("Смена №2"), this);
    RadioButton3 = new QRadioButton(QStringLiteral("Смена №3"), this);
    RadioButton4 = new QRadioButton(QStringLiteral("Переработка"), this);
    RadioButton1->setChecked(true);
    DateT = new DateEdit(this);
    CBox1 = new QCheckBox(QStringLiteral("Выходной"), this);
    for (QWidget *w : {static_cast<QWidget *>(DateT), static_cast<QWidget *>(RadioButton1),
                       static_cast<QWidget *>(RadioButton2), static_cast<QWidget *>(RadioButton3),
                       static_cast<QWidget *>(RadioButton4), static_cast<QWidget *>(CBox1)})
        top->addWidget(w);
    top->addStretch();
    DBGrid2 = new DBGridEh(this);
    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Добавить"), this);
    Button2 = new QPushButton(QStringLiteral("Изменить"), this);
    Button3 = new QPushButton(QStringLiteral("Удалить"), this);
    Button5 = new QPushButton(QStringLiteral("Принять"), this);
    Button6 = new QPushButton(QStringLiteral("Принять ВСЕ"), this);
    Button6->setVisible(false);
    Button7 = new QPushButton(QStringLiteral("Заявки"), this);
    Button8 = new QPushButton(QStringLiteral("Обновить"), this);
    Button3->setVisible(false);
    Button5->setVisible(false);
    for (QPushButton *b : {Button1, Button2, Button7, Button3, Button5, Button8})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(exit);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(DBGrid2, 1);
    v->addLayout(buttons);
    DBGrid2->setDataset(&ctx.dm->Smena1);
    DBGrid2->setColumns({{QStringLiteral("fio"), QStringLiteral("Фамилия И.О."), 170},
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
    int shift = 1;
    for (QRadioButton *r : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
        const int n = shift++;
        connect(r, &QRadioButton::toggled, this, [this, n](bool on) {
            if (on)
                guard([&] { chooseShift(n); });
        });
    }
    chooseShift(1);
    connect(DateT, &QDateEdit::dateChanged, this, [this] { DateTChange(); });
    DateT->installEventFilter(this);
    connect(Button1, &QPushButton::clicked, this, &TForm45::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm45::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm45::Button3Click);
    connect(Button5, &QPushButton::clicked, this, &TForm45::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm45::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm45::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TForm45::Button8Click);
    resize(1120, 560);
    finishSetup();
}

// Enter in the date box takes the typed date and goes to its records, as choosing one does; it
// does not press "Добавить".
bool TForm45::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == DateT && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            DateT->interpretText();
            DBGrid2->setFocus();
            return true;
        }
    }
    return Form::eventFilter(watched, e);
}

void TForm45::Button7Click()
{
    guard([this] { m_ctx.registry.open(QString::fromLatin1(openers::Planning), this, true); });
}

// Acceptors accept rows but do not enter them; the read-only group only looks at the journal.
void TForm45::applyAccess(const Session &s)
{
    const Session::Access &a = s.access;
    const bool edit = !a.acceptor && !a.readOnly;
    Button1->setEnabled(edit);
    Button2->setEnabled(edit);
    Button3->setEnabled(edit);
    Button5->setEnabled(a.acceptor || a.full);
    Button6->setEnabled(a.acceptor || a.full);
    for (QWidget *w : std::initializer_list<QWidget *>{RadioButton1, RadioButton2, RadioButton3, RadioButton4, CBox1,
                                                       Button8, DBGrid2, DateT})
        w->setEnabled(!a.readOnly);
}

QList<Dataset *> TForm45::lists() const
{
    TDataModule6 &dm = *m_ctx.dm;
    return {&dm.Smena1, &dm.Smena2, &dm.Smena3, &dm.Smena4};
}

Dataset &TForm45::currentList() const
{
    const int shift = m_ctx.session.cur_smena;
    return *lists().value(shift >= 1 && shift <= 4 ? shift - 1 : 0);
}

void TForm45::markWeekend(bool clearOnWeekday)
{
    const bool weekend = DateT->date().dayOfWeek() >= 6;
    if (weekend || clearOnWeekday)
        CBox1->setChecked(weekend);
}

// Each showing: today's date, and shift 1's list read for it; the others wait for "Обновить" or
// a change of date.
void TForm45::FormShow()
{
    guard([this] {
        {
            const QSignalBlocker quiet(DateT);
            DateT->setDate(QDate::currentDate());
        }
        markWeekend(false);
        for (Dataset *d : lists()) {
            d->close();
            d->setParam(QStringLiteral("data"), DateT->date());
            if (d->param(QStringLiteral("OK")).isNull())
                d->setParam(QStringLiteral("OK"), QStringLiteral("ta"));
        }
        m_ctx.dm->Smena1.open();
        DBGrid2->setDataset(&currentList());
    });
}

void TForm45::chooseShift(int shift)
{
    m_ctx.session.cur_smena = shift;
    DBGrid2->setDataset(&currentList());
    int n = 1;
    for (QRadioButton *r : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
        const bool chosen = n++ == shift;
        QFont f = r->font();
        f.setBold(chosen);
        r->setFont(f);
        r->setStyleSheet(chosen ? QStringLiteral("QRadioButton { color: green; }") : QString());
    }
}

// Every shift list read again (for a new date when given), under the wait cursor.
void TForm45::readLists(const QDate &day)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const struct Restore {
        ~Restore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    for (Dataset *d : lists()) {
        d->close();
        if (day.isValid())
            d->setParam(QStringLiteral("data"), day);
        d->open();
    }
}

void TForm45::DateTChange()
{
    guard([this] {
        readLists(DateT->date());
        markWeekend(true);
        DBGrid2->setFocus();
    });
}

void TForm45::Button8Click()
{
    guard([this] { readLists(QDate()); });
}

void TForm45::Button1Click()
{
    guard([this] {
        if (!Form11)
            return;
        Form11->prepareNew(DateT->date());
        Form11->showModal(this);
        currentList().reopen();
    });
}

void TForm45::Button2Click()
{
    guard([this] {
        Dataset &list = currentList();
        if (Form11 && list.isOpen() && !list.isEmpty() && list.asString(QStringLiteral("ok")).trimmed() != QLatin1String("ok")) {
            Form11->prepareChange(list);
            Form11->showModal(this);
        }
        if (list.isOpen())
            list.reopen();
    });
}

// A record's work is already counted in its line, the stock and the timesheet: it is corrected,
// not deleted.
void TForm45::Button3Click()
{
    guard([this] {
        if (currentList().isOpen() && !currentList().isEmpty())
            shell().error(this, QStringLiteral("Запись журнала не удаляется: её работа уже учтена в строке заявки, на складе "
                                               "и в табеле. Исправьте её кнопкой «Изменить»."));
    });
}

namespace {

// Accepts one record that has its material use entered; false (with the message) otherwise.
bool acceptRecord(TDataModule6 &dm, QWidget *parent, qint64 id)
{
    if (dm.scalar(sql::Sql("select count(id) as id_cnt from accounts_dep.smena_gds_use sgu where sgu.id_smena = ")
                  << sql::key(id)).toInt() == 0) {
        shell().error(parent, QStringLiteral("Не заведен расход ТМЦ!"));
        return false;
    }
    dm.transaction([&] { dm.execute(sql::Sql("select accounts_dep.smena__accept_row_hwo(") << sql::key(id) << ")"); });
    return true;
}

}  // namespace

void TForm45::Button5Click()
{
    guard([this] {
        Dataset &list = currentList();
        if (!list.isOpen() || list.isEmpty() || list.asString(QStringLiteral("ok")).trimmed() == QLatin1String("ok"))
            return;
        DBGrid2->rememberRow();
        acceptRecord(*m_ctx.dm, this, list.asKey(QStringLiteral("id")));
        list.reopen();
        DBGrid2->restoreRow();
    });
}

void TForm45::Button6Click()
{
    guard([this] {
        Dataset &list = currentList();
        if (!list.isOpen())
            return;
        QList<qint64> ids;
        for (int r = 0; r < list.recordCount(); ++r)
            if (list.value(r, list.fieldIndex(QStringLiteral("ok"))).toString().trimmed() != QLatin1String("ok"))
                ids << values::keyOf(list.value(r, list.fieldIndex(QStringLiteral("id"))));
        DBGrid2->rememberRow();
        for (qint64 id : ids)
            acceptRecord(*m_ctx.dm, this, id);
        list.reopen();
        DBGrid2->restoreRow();
    });
}
