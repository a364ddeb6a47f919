#include "shopfloor/shiftentry.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/values.h"
#include "shopfloor/materialuse.h"
#include "shopfloor/shiftwork.h"
#include "ui/context.h"
#include "ui/display.h"
#include "ui/grid.h"
#include "ui/registry.h"
#include "ui/shell.h"
#include "ui/widgets.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QVBoxLayout>

TForm11::TForm11(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("Заведение новой позиции (11)"));
    // quantities read as the lists show them: comma, no needless zeros
    app_spec = new Dataset(ctx.dm, QStringLiteral("app_spec11"),
                           QStringLiteral("SELECT sum(as1.cnt-as1.done) as cnt_done, id_ii, format('%s - %s %s'::text, ii.marka, "
                                          "replace(trim_scale(sum(as1.cnt-as1.done))::text, '.', ','), m.s_identification) "
                                          "AS s_full_caption FROM mnf_app.app_spec as1 join cmn_inventory_items.inventory_items "
                                          "ii on ii.id = as1.id_ii left join cmn_msm.msm m on m.id = ii.id_msm where "
                                          "as1.state=2 group by id_ii, ii.marka, m.s_identification order by ii.marka"),
                           this);
    app_doc_by_gds = new Dataset(ctx.dm, QStringLiteral("app_doc_by_gds"),
                                 QStringLiteral("SELECT as1.id_app_doc, as1.id as id_app_spec, (as1.cnt-as1.done) as cnt_done, "
                                                "format('%s - %s %s, ЗВП №%s от %s'::text, ii.marka, "
                                                "replace(trim_scale(as1.cnt-as1.done)::text, '.', ','), m.s_identification, "
                                                "ad.id, to_char(ad.d_date, 'dd.mm.yyyy')) AS s_full_caption from "
                                                "mnf_app.app_doc ad join mnf_app.app_spec as1 on ad.id = as1.id_app_doc join "
                                                "cmn_inventory_items.inventory_items ii on ii.id = as1.id_ii left join cmn_msm.msm m "
                                                "on m.id = ii.id_msm where as1.state=2 and ii.id=:id_ii order by ad.id, as1.id"),
                                 this);
    fio_smena_gds = new Dataset(ctx.dm, QStringLiteral("fio_smena_gds"),
                                QStringLiteral("select person_temp.id, person.s_caption as s_caption from accounts_dep.person_temp "
                                               "person_temp inner join cmn_contractor.person person on person.id = "
                                               "person_temp.id_person where person_temp.id_smena = :s_id order by person_temp.id"),
                                this);
    GroupBox1 = new QGroupBox(QStringLiteral("Закрыто мастером"), this);
    auto *form = new QFormLayout(GroupBox1);
    LCB_id_doc = new LookupCombo(this);
    LCB_id_doc_item = new LookupCombo(this);
    LCB_id_doc->setMinimumWidth(420);
    Edit1 = new QLineEdit(this);
    Edit1->setFocusPolicy(Qt::NoFocus);
    Button3 = new QPushButton(QStringLiteral("..."), this);
    auto *worker = pickerRow(Edit1, Button3);
    DBText1 = new QLabel(this);
    Edit3 = new NumEdit(this);
    Edit3->setField(QStringLiteral("Кол-во"), sql::tFloat);
    auto *whole = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), this);
    Edit4 = new QLineEdit(QStringLiteral("0"), this);
    Edit4->setValidator(whole);
    DTimeP = new DateEdit(this);
    Edit6 = new QLineEdit(QStringLiteral("0"), this);
    Edit6->setValidator(whole);
    Edit7 = new QLineEdit(this);
    Edit8 = new QLineEdit(this);
    Edit5 = new QLineEdit(this);
    for (QLineEdit *e : {Edit7, Edit8, Edit5})
        e->setEnabled(false);
    form->addRow(QStringLiteral("Продукция"), LCB_id_doc);
    form->addRow(QStringLiteral("Строка"), LCB_id_doc_item);
    form->addRow(QStringLiteral("ФИО"), worker);
    form->addRow(QStringLiteral("Операция"), DBText1);
    form->addRow(QStringLiteral("Кол-во"), Edit3);
    form->addRow(QStringLiteral("Брак"), Edit4);
    form->addRow(QStringLiteral("Дата"), DTimeP);
    form->addRow(QStringLiteral("Время"), Edit6);
    form->addRow(QStringLiteral("Цена база"), Edit7);
    form->addRow(QStringLiteral("Цена итог"), Edit8);
    form->addRow(QStringLiteral("Сумма"), Edit5);
    Button1 = new QPushButton(QStringLiteral("Запись"), this);
    Button1->setDefault(true);
    Button5 = new QPushButton(QStringLiteral("Материал"), this);
    Button5->setEnabled(false);
    Form24 = new TForm24(ctx, this);
    Label10 = new QLabel(this);
    DBGrid2 = new DBGridEh(this);
    DBGrid2->setDataset(fio_smena_gds);
    DBGrid2->setColumns({{QStringLiteral("s_caption"), QStringLiteral("Фамилия Имя Отчество"), 380}});
    Button7 = new QPushButton(QStringLiteral("Добавить"), this);
    Button8 = new QPushButton(QStringLiteral("Удалить"), this);
    Button9 = new QPushButton(QStringLiteral("Сохранить"), this);
    Button2 = new QPushButton(QStringLiteral("Выход"), this);
    auto *v = new QVBoxLayout(this);
    v->addLayout(buttonBar({Button1, Button5}, {Label10}));
    v->addWidget(GroupBox1);
    v->addWidget(new QLabel(QStringLiteral("Бригада"), this));
    v->addWidget(DBGrid2, 1);
    v->addLayout(buttonBar({Button7, Button8}, {Button9, Button2}));
    connect(LCB_id_doc, &QComboBox::activated, this, [this] { ProductChange(); });
    connect(LCB_id_doc_item, &QComboBox::activated, this, [this] { LineChange(); });
    connect(Edit3, &QLineEdit::textChanged, this, [this] { showSum(); });
    connect(Button3, &QPushButton::clicked, this, &TForm11::Button3Click);
    connect(Button1, &QPushButton::clicked, this, &TForm11::Button1Click);
    connect(Button5, &QPushButton::clicked, this, &TForm11::Button5Click);
    connect(Button7, &QPushButton::clicked, this, &TForm11::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TForm11::Button8Click);
    connect(Button9, &QPushButton::clicked, this, &TForm11::Button9Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 640);
    finishSetup();
}

// The sum follows the typing; a half-typed number ("1,,") shows no sum until it reads as one.
void TForm11::showSum()
{
    try {
        Edit5->setText(displayNumber(Edit3->number().toDouble() * m_price, 4));
    } catch (const UserError &) {
        Edit5->clear();
    }
}

void TForm11::setEntering(bool entering)
{
    GroupBox1->setEnabled(entering);
    Button1->setEnabled(entering);
    for (QWidget *w : std::initializer_list<QWidget *>{DBGrid2, Button7, Button8, Button9})
        w->setEnabled(!entering);
}

void TForm11::prepareNew(const QDate &day)
{
    guard([&] {
        Tag = ModeNew;
        setWindowTitle(QStringLiteral("Заведение новой позиции (11)"));
        rec_id = worker_id = brigade_lead_id = 0;
        m_version = sql::RowVersion();
        m_price = 0;
        m_day = day;
        DTimeP->setDate(day);
        DTimeP->setEnabled(true);
        for (QLineEdit *e : std::initializer_list<QLineEdit *>{Edit1, Edit3, Edit5, Edit7, Edit8})
            e->clear();
        Edit3->setEnabled(true);
        Edit4->setText(QStringLiteral("0"));
        Edit4->setEnabled(true);
        Edit6->setText(QStringLiteral("0"));
        DBText1->clear();
        Label10->clear();
        Button5->setEnabled(false);
        fio_smena_gds->close();
        app_spec->reopen();
        app_doc_by_gds->close();
        app_doc_by_gds->setParam(QStringLiteral("id_ii"), 0);
        app_doc_by_gds->open();
        LCB_id_doc->setSource(app_spec, QStringLiteral("id_ii"), QStringLiteral("s_full_caption"));
        LCB_id_doc_item->setSource(app_doc_by_gds, QStringLiteral("id_app_spec"), QStringLiteral("s_full_caption"));
        LCB_id_doc->setEnabled(true);
        LCB_id_doc_item->setEnabled(true);
        Button3->setEnabled(true);
        setEntering(true);
    });
}

// Only the worker and the hours of a record change; what it did to the line and the stock stays.
void TForm11::prepareChange(const Dataset &row)
{
    guard([&] {
        Tag = ModeChange;
        setWindowTitle(QStringLiteral("Изменение данных о позиции (11)"));
        rec_id = row.asKey(QStringLiteral("id"));
        m_version = row.rowVersion();
        worker_id = row.asKey(QStringLiteral("w_id"));
        m_price = row.value(QStringLiteral("cena")).toString().toDouble();
        Edit1->setText(row.asString(QStringLiteral("fio")).trimmed());
        Edit3->setNumber(row.value(QStringLiteral("kol_vo")));
        Edit4->setText(row.asString(QStringLiteral("brak")));
        Edit6->setText(row.asString(QStringLiteral("time")));
        DTimeP->setDate(row.value(QStringLiteral("data")).toDate());
        Edit7->setText(displayNumber(m_price, 4));
        Edit8->setText(Edit7->text());
        showSum();
        DBText1->setText(row.asString(QStringLiteral("vid_oper")).trimmed());
        Label10->setText(QString::number(rec_id));
        Button5->setEnabled(true);
        LCB_id_doc->clear();
        LCB_id_doc->addItem(row.asString(QStringLiteral("marka")).trimmed());
        LCB_id_doc_item->clear();
        LCB_id_doc_item->addItem(QStringLiteral("ЗВП №%1").arg(row.asKey(QStringLiteral("id_doc"))));
        for (QWidget *w : std::initializer_list<QWidget *>{LCB_id_doc, LCB_id_doc_item, Edit3, Edit4, DTimeP})
            w->setEnabled(false);
        Button3->setEnabled(true);
        fio_smena_gds->close();
        setEntering(true);
        for (QWidget *w : std::initializer_list<QWidget *>{DBGrid2, Button7, Button8, Button9})
            w->setEnabled(false);
    });
}

void TForm11::ProductChange()
{
    guard([this] {
        if (Tag != ModeNew)
            return;
        app_doc_by_gds->close();
        app_doc_by_gds->setParam(QStringLiteral("id_ii"), LCB_id_doc->keyId());
        app_doc_by_gds->open();
        LCB_id_doc_item->setSource(app_doc_by_gds, QStringLiteral("id_app_spec"), QStringLiteral("s_full_caption"));
        DBText1->clear();
        Edit1->clear();
        worker_id = 0;
    });
}

void TForm11::showPending()
{
    QSqlQuery t = m_ctx.dm->select(sql::Sql("select ot.s_caption, o.price from mnf_proc_tech.tp_operation t left join "
                                            "mnf_operation.operation o on o.id = t.operation_id left join "
                                            "mnf_operation.operation_type ot on ot.id = o.id_type where t.app_spec_id=")
                                   << sql::key(LCB_id_doc_item->keyId()) << " and t.cnt > t.done order by t.orderby, t.id limit 1");
    const bool any = t.next();
    DBText1->setText(any ? t.value(0).toString().trimmed() : QString());
    m_price = any ? t.value(1).toString().toDouble() : 0;
    Edit7->setText(displayNumber(m_price, 4));
    Edit8->setText(Edit7->text());
    showSum();
}

void TForm11::LineChange()
{
    guard([this] {
        if (Tag != ModeNew)
            return;
        Edit1->clear();
        worker_id = 0;
        if (!LCB_id_doc_item->hasChoice() || !app_doc_by_gds->locate(QStringLiteral("id_app_spec"), LCB_id_doc_item->keyId()))
            return;
        showPending();
        Edit3->setNumber(app_doc_by_gds->value(QStringLiteral("cnt_done")));
    });
}

void TForm11::Button3Click()
{
    guard([this] {
        pickInto(m_ctx, pickers::Person, this, 11, worker_id, Edit1);
    });
}

void TForm11::Button1Click()
{
    guard([this] {
        // as leaving the boxes does: an empty count is 0 (hours without finished pieces)
        for (QLineEdit *e : std::initializer_list<QLineEdit *>{Edit3, Edit4, Edit6})
            if (e->text().trimmed().isEmpty())
                e->setText(QStringLiteral("0"));
        if (Edit1->text().trimmed().isEmpty() || worker_id == 0
            || (Tag == ModeNew && !LCB_id_doc_item->hasChoice())) {
            shell().error(this, QStringLiteral("Все поля должны быть заполнены!"));
            return;
        }
        if (Tag == ModeChange) {
            try {
                shiftwork::change(*m_ctx.dm, rec_id, m_version, worker_id, Edit6->text());
            } catch (const ConflictError &e) {
                // the journal reads the record as it is now
                shell().error(this, e.text());
                done(QDialog::Rejected);
                return;
            }
            accept();
            return;
        }
        shiftwork::NewRecord r;
        r.worker = worker_id;
        r.line = LCB_id_doc_item->keyId();
        r.qty = Edit3->number();  // as it will be stored
        r.rejects = Edit4->text();
        r.hours = Edit6->text();
        r.day = DTimeP->date();
        r.shift = m_ctx.session.cur_smena;
        const shiftwork::Saved saved = shiftwork::saveNew(*m_ctx.dm, r);
        rec_id = saved.id;
        brigade_lead_id = worker_id;
        Label10->setText(QString::number(rec_id));
        Button5->setEnabled(true);
        fio_smena_gds->close();
        fio_smena_gds->setParam(QStringLiteral("s_id"), rec_id);
        fio_smena_gds->open();
        setEntering(false);
        if (!saved.shortage.isEmpty())
            shell().warning(this, saved.shortage);
    });
}

void TForm11::Button5Click()
{
    guard([this] {
        if (rec_id == 0)
            return;
        Form24->openFor(rec_id);
        Form24->showModal(this);
    });
}

void TForm11::Button7Click()
{
    guard([this] {
        if (rec_id == 0)
            return;
        RowPicker *staff = m_ctx.registry.picker(QString::fromLatin1(pickers::Person));
        const PickResult r = staff ? staff->pick(this, 11) : PickResult();
        if (!r.done || r.id == brigade_lead_id)  // the record's own worker is in the brigade already
            return;
        if (m_ctx.dm->scalar(sql::Sql("select count(*) from accounts_dep.person_temp where id_smena=") << sql::key(rec_id)
                             << " and id_person=" << sql::key(r.id)).toInt() > 0) {
            shell().error(this, QStringLiteral("«%1» уже в бригаде.").arg(r.caption));
            return;
        }
        if (!storeBrigade([&] {
                m_ctx.dm->execute(sql::Sql("insert into accounts_dep.person_temp(id_smena, id_person) values(")
                                  << sql::key(rec_id) << ", " << sql::key(r.id) << ")");
            }))
            return;
        fio_smena_gds->reopen();
    });
}

bool TForm11::storeBrigade(const std::function<void()> &statement)
{
    try {
        m_ctx.dm->transaction(statement);
        return true;
    } catch (const SqlError &e) {
        shell().error(this, QStringLiteral("Невозможно сохранить данные в БД!\n\n") + e.text());
        return false;
    }
}

void TForm11::Button8Click()
{
    guard([this] {
        if (fio_smena_gds->isEmpty())
            return;
        m_ctx.dm->transaction([&] {
            m_ctx.dm->execute(sql::Sql("delete from accounts_dep.person_temp where id=")
                              << sql::key(fio_smena_gds->asKey(QStringLiteral("id"))));
        });
        fio_smena_gds->reopen();
    });
}

void TForm11::Button9Click()
{
    guard([this] {
        if (rec_id == 0)
            return;
        if (!storeBrigade([&] {
                m_ctx.dm->execute(sql::Sql("select accounts_dep.divide_between_person(") << sql::key(rec_id) << ")");
            }))
            return;  // the brigade stays named: "Сохранить" again, or "Выход" drops it
        accept();
    });
}

// Leaving without "Сохранить": the brigade named so far is dropped, the record stays its worker's.
void TForm11::done(int r)
{
    guard([&] {
        if (r != QDialog::Accepted && rec_id != 0)
            m_ctx.dm->transaction([&] {
                m_ctx.dm->execute(sql::Sql("delete from accounts_dep.person_temp where id_smena = ") << sql::key(rec_id));
            });
    });
    fio_smena_gds->close();
    Form::done(r);
}
