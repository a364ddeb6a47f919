#include "warehouse/receipts.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/values.h"
#include "ui/context.h"
#include "ui/display.h"
#include "ui/lookups.h"
#include "ui/shell.h"
#include "ui/widgets.h"
#include "warehouse/purchases.h"
#include "warehouse/stockmoves.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QVBoxLayout>

// --- TForm36 ---------------------------------------------------------------------------------------

TForm36::TForm36(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form36"));
    setWindowTitle(QStringLiteral("Склад ТМЦ (36)"));
    DBGridEh1 = new DBGridEh(this);
    DBGridEh1->setDataset(&ctx.dm->stock);
    DBGridEh1->setColumns({{QStringLiteral("ii_caption"), QStringLiteral("ТМЦ"), 280},
                           {QStringLiteral("count"), QStringLiteral("Кол-во"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("reserve"), QStringLiteral("Резерв"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("balance"), QStringLiteral("Остаток"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("d_caption"), QStringLiteral("Склад"), 180},
                           {QStringLiteral("price"), QStringLiteral("Цена"), 90, Qt::AlignRight | Qt::AlignVCenter}});
    Button1 = new QPushButton(QStringLiteral("Приход"), this);
    Button2 = new QPushButton(QStringLiteral("Расход"), this);
    Button3 = new QPushButton(QStringLiteral("Выход"), this);
    auto *buttons = buttonBar({Button1, Button2}, {Button3});
    auto *v = new QVBoxLayout(this);
    v->addWidget(DBGridEh1, 1);
    v->addLayout(buttons);
    on(Button1, &QPushButton::clicked, [this] { Button1Click(); });
    on(Button2, &QPushButton::clicked, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    resize(860, 480);
    finishSetup();
}

void TForm36::Button1Click()
{
    guard([this] {
        auto *orders = m_ctx.registry.window<TForm37>();
        Dataset &si = m_ctx.dm->stock_in;
        const DatasetCloser close(si);
        si.close();
        si.setSort(QStringLiteral("date_in DESC"));
        si.open();
        orders->manageRows();
        orders->showModal(this);
        // acceptances moved the stock
        reopenKeepingRow(DBGridEh1, m_ctx.dm->stock);
    });
}

// The issue rows belong to the production orders; reservations and launches there move the
// stock shown here.
void TForm36::Button2Click()
{
    guard([this] {
        if (!m_ctx.registry.open(QString::fromLatin1(openers::IssueRows), this, QVariant()))
            return;
        reopenKeepingRow(DBGridEh1, m_ctx.dm->stock);
    });
}

// --- TForm39 ---------------------------------------------------------------------------------------

TForm39::TForm39(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "stk_stocks.stock_in", QStringLiteral("Ведение приходных ордеров (39)"),
               QStringLiteral("Приходный ордер"), parent)
{
    setObjectName(QStringLiteral("Form39"));
    setModes(ModeAdd, ModeChange);
    Edit1 = new QLineEdit(this);
    Edit1->setEnabled(false);
    DateTimePicker1 = new DateEdit(this);
    Edit2 = new QLineEdit(this);
    Edit2->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,30}")), Edit2));
    cb_jur_person = new TableLookup(ctx.dm, QStringLiteral("cmn_contractor.jur_person"), this, QStringLiteral("s_full_caption"));
    cb_department = new TableLookup(ctx.dm, QStringLiteral("cmn_department.department"), this, QStringLiteral("s_caption"),
                                    QStringLiteral("type = 2"));
    addRow(QStringLiteral("Номер:"), Edit1);
    addRow(QStringLiteral("Дата:"), DateTimePicker1);
    addRow(QStringLiteral("Сопроводит. док-т:"), Edit2);
    addRow(QStringLiteral("Контрагент:"), cb_jur_person);
    addRow(QStringLiteral("Склад:"), cb_department);
    finishSetup();
}

bool TForm39::complete() const
{
    return !cb_jur_person->keyValue().isNull() && !cb_department->keyValue().isNull();
}

void TForm39::clearFields()
{
    cb_jur_person->openTable();
    cb_department->openTable();
    Edit1->clear();
    Edit2->clear();
    DateTimePicker1->setDate(QDate::currentDate());
    cb_jur_person->setKeyValue(QVariant());
    cb_department->setKeyValue(QVariant());
}

void TForm39::loadFields(const Dataset &row)
{
    cb_jur_person->openTable();
    cb_department->openTable();
    Edit1->setText(row.asString(QStringLiteral("id")));
    Edit2->setText(row.asString(QStringLiteral("id_accomp_doc")).trimmed());
    DateTimePicker1->setDate(row.value(QStringLiteral("date_in")).toDate());
    cb_jur_person->setKeyValue(row.value(QStringLiteral("id_jur_pers")));
    cb_department->setKeyValue(row.value(QStringLiteral("id_department")));
}

void TForm39::addColumns(sql::Statement &st) const
{
    if (cb_jur_person->keyValue().isNull() || cb_department->keyValue().isNull())
        throw UserError(QStringLiteral("Все поля должны быть заполнены!"));
    const QString doc = Edit2->text().trimmed();
    st.date("date_in", DateTimePicker1->date())
        .text("id_accomp_doc", doc.isEmpty() ? QStringLiteral("0") : doc)
        .key("id_jur_pers", cb_jur_person->keyId())
        .key("id_department", cb_department->keyId());
}

// An order whose lines are in stock stays at its warehouse: their stock would stay behind.
void TForm39::write()
{
    if (!adding()) {
        QSqlQuery order = dm().select(sql::Sql("select id_department from stk_stocks.stock_in where id=") << sql::key(rowId())
                                      << " for update");
        if (!order.next())
            throw ConflictError(QStringLiteral("Ордер удалил другой пользователь."));
        if (values::keyOf(order.value(0)) != cb_department->keyId()
            && dm().scalar(sql::Sql("select count(*) from stk_stocks.spec_in where accept and id_stock_in=")
                           << sql::key(rowId())).toInt() > 0)
            throw UserError(QStringLiteral("В ордере есть принятые строки: их остатки уже на складе ордера, "
                                           "поэтому склад изменить нельзя."));
    }
    EditForm::write();
}

// --- TForm37 ---------------------------------------------------------------------------------------

TForm37::TForm37(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->stock_in, QStringLiteral("Приходные ордера (37)"),
               {{QStringLiteral("date_in"), QStringLiteral("Дата"), 90, Qt::AlignCenter},
                {QStringLiteral("id"), QStringLiteral("№ ордера"), 80, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("id_accomp_doc"), QStringLiteral("№ сопр. док-та"), 110},
                {QStringLiteral("jp_caption"), QStringLiteral("Контрагент"), 260},
                {QStringLiteral("dep_caption"), QStringLiteral("Склад"), 170},
                {QStringLiteral("id"), QString(), 32, Qt::AlignCenter, true}},
               parent)
{
    setObjectName(QStringLiteral("Form37"));
    // the list's own condition, whoever opens it: purchase warehouses only
    m_ds.setFilter(QStringLiteral("dep_type=2"));
    m_ds.setFiltered(true);
    setSearchField(QString());
    setEditor(Form39 = new TForm39(ctx, this));
    DBGridEh1->gridModel()->rowBackground = [this](int row) {
        return m_ds.value(row, m_ds.fieldIndex(QStringLiteral("cnt_accept"))).toLongLong() > 0 ? DBGridEh::pink() : QColor();
    };
    connect(DBGridEh1, &DBGridEh::titleClicked, this, [this](const QString &f) { guard([&] { TitleClick(f); }); });
    on(DBGridEh1, &DBGridEh::cellButtonClicked, [this] { LinesButtonClick(); });
    finishSetup();
}

void TForm37::DBGridEh1DblClick() { LinesButtonClick(); }

void TForm37::LinesButtonClick()
{
    guard([this] {
        if (m_ds.isEmpty() || !Form38)
            return;
        Form38->showOrder(m_ds);
        Form38->showModal(this);
    });
}

void TForm37::TitleClick(const QString &field)
{
    const bool desc = m_ds.sort().contains(QLatin1String("DESC"));
    if (field == QLatin1String("date_in"))
        m_ds.setSort(desc ? QStringLiteral("date_in, id ASC") : QStringLiteral("date_in DESC, id ASC"));
    else if (field == QLatin1String("id"))
        m_ds.setSort(desc ? QStringLiteral("id ASC") : QStringLiteral("id DESC"));
    else if (field == QLatin1String("id_accomp_doc"))
        m_ds.setSort(desc ? QStringLiteral("id_accomp_doc  ASC, date_in DESC") : QStringLiteral("id_accomp_doc, date_in DESC"));
    else if (field == QLatin1String("jp_caption"))
        m_ds.setSort(desc ? QStringLiteral("jp_caption ASC, date_in DESC") : QStringLiteral("jp_caption, date_in DESC"));
    else if (field == QLatin1String("dep_caption"))
        m_ds.setSort(desc ? QStringLiteral("dep_caption ASC, date_in DESC") : QStringLiteral("dep_caption, date_in DESC"));
}

void TForm37::Button3Click()
{
    guard([this] {
        if (m_ds.isEmpty())
            return;
        const qint64 id = m_ds.asKey(QStringLiteral("id"));
        if (stockmoves::hasAcceptedLines(dm(), id)) {
            shell().error(this, QStringLiteral("У ордера есть принятые строки спецификации!\nУдаление невозможно."));
            return;
        }
        deleteCurrent(QStringLiteral("Удалить ордер (будут удалены все строки спецификации)?"),
                      [&] { stockmoves::deleteOrder(dm(), id); });
    });
}

// --- TForm38 ---------------------------------------------------------------------------------------

TForm38::TForm38(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form38"));
    setWindowTitle(QStringLiteral("Ведение спецификаций (38)"));
    spec_in = new Dataset(ctx.dm, QStringLiteral("spec_in"),
                          QStringLiteral("select ii.marka, si.*, (si.price*si.cnt_gds) as summa, m.s_identification as "
                                         "msm_caption, case when si.accept then 'ok' else 'no' end as plus, "
                                         "si.xmin::text row_version from "
                                         "stk_stocks.spec_in si, cmn_inventory_items.inventory_items ii, cmn_msm.msm m "
                                         "where si.id_gds = ii.id and si.id_msm = m.id and si.id_stock_in = :id_stock_in "
                                         "order by ii.marka"),
                          this);
    DBGridEh1 = new DBGridEh(this);
    DBGridEh1->setDataset(spec_in);
    DBGridEh1->setColumns({{QStringLiteral("marka"), QStringLiteral("ТМЦ"), 280},
                           {QStringLiteral("cnt_gds"), QStringLiteral("Кол-во"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("msm_caption"), QStringLiteral("Ед. изм."), 70, Qt::AlignCenter},
                           {QStringLiteral("price"), QStringLiteral("Цена"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("summa"), QStringLiteral("Сумма"), 100, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("plus"), QString(), 40, Qt::AlignCenter}});
    DBGridEh1->gridModel()->rowBackground = [this](int row) {
        return values::keyOf(spec_in->value(row, spec_in->fieldIndex(QStringLiteral("accept")))) == 0 ? DBGridEh::pink()
                                                                                                       : QColor();
    };
    ButtonRequests = new QPushButton(QStringLiteral("Заявка"), this);
    Button1 = new QPushButton(QStringLiteral("Добавить"), this);
    Button3 = new QPushButton(QStringLiteral("Удалить"), this);
    Button4 = new QPushButton(QStringLiteral("Выход"), this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {ButtonRequests, Button1, Button3})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(Button4);
    LabelHeader = layDocumentLines(this, QStringLiteral("Приходный ордер"), DBGridEh1, buttons);
    Form40 = new TForm40(ctx, this, this);
    on(ButtonRequests, &QPushButton::clicked, [this] { RequestsButtonClick(); });
    on(Button1, &QPushButton::clicked, [this] { Button1Click(); });
    on(Button3, &QPushButton::clicked, [this] { Button3Click(); });
    on(DBGridEh1, &DBGridEh::rowDoubleClicked, [this] { DBGridEh1DblClick(); });
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
    resize(820, 500);
    finishSetup();
}

void TForm38::showOrder(const Dataset &order)
{
    cur_stock_in = order.asKey(QStringLiteral("id"));
    LabelHeader->setText(QStringLiteral("Номер: %1    Дата: %2    Сопроводит. док-т: %3    Контрагент: %4\nСклад: %5")
                             .arg(cur_stock_in)
                             .arg(displayText(order.value(QStringLiteral("date_in")), Dataset::Kind::Date),
                                  order.asString(QStringLiteral("id_accomp_doc")).trimmed(),
                                  order.asString(QStringLiteral("jp_caption")).trimmed(),
                                  order.asString(QStringLiteral("dep_caption")).trimmed()));
    spec_in->close();
    spec_in->setParam(QStringLiteral("id_stock_in"), cur_stock_in);
    spec_in->open();
}

// Acceptance is claimed, averaged and written in one action; a line another workstation
// accepted first is not accepted again.
void TForm38::DBGridEh1DblClick()
{
    guard([this] {
        if (spec_in->isEmpty() || spec_in->asInt(QStringLiteral("accept")) == 1)
            return;
        const qint64 line = spec_in->asKey(QStringLiteral("id"));
        try {
            stockmoves::acceptLine(*m_ctx.dm, line);
        } catch (const ConflictError &) {
            reopenKeepingRow(DBGridEh1, *spec_in);
            throw;
        }
        reopenKeepingRow(DBGridEh1, *spec_in);
        if (m_ctx.dm->stock.isOpen())
            m_ctx.dm->stock.reopen();
    });
}

void TForm38::Button1Click()
{
    guard([this] {
        Form40->Tag = 1;
        Form40->line_id = 0;
        Form40->item_id = 0;
        Form40->msm_id = 0;
        Form40->Edit2->clear();
        Form40->Edit3->clear();
        Form40->Edit4->clear();
        Form40->Label5->clear();
        Form40->setWindowTitle(QStringLiteral("Ведение спецификации (40)"));
        Form40->findChild<QGroupBox *>()->setTitle(QStringLiteral("Приходный ордер № %1").arg(cur_stock_in));
        Form40->showModal(this);
    });
}

void TForm38::Button2Click()
{
    guard([this] {
        if (spec_in->isEmpty())
            return;
        if (spec_in->asInt(QStringLiteral("accept")) == 1) {
            shell().error(this, QStringLiteral("Невозможно изменить принятую строку спецификации!"));
            return;
        }
        DBGridEh1->rememberRow();
        Form40->Tag = 0;
        Form40->line_id = spec_in->asKey(QStringLiteral("id"));
        Form40->line_version = spec_in->rowVersion();
        Form40->item_id = spec_in->asKey(QStringLiteral("id_gds"));
        Form40->msm_id = spec_in->asKey(QStringLiteral("id_msm"));
        Form40->Edit2->setText(spec_in->asString(QStringLiteral("marka")).trimmed());
        Form40->Label5->setText(spec_in->asString(QStringLiteral("msm_caption")).trimmed());
        Form40->Edit3->setNumber(spec_in->value(QStringLiteral("cnt_gds")));
        Form40->Edit4->setNumber(spec_in->value(QStringLiteral("price")));
        if (Form40->showModal(this) != QDialog::Accepted)
            spec_in->reopen();  // a line changed or accepted meanwhile shows as it is now
        DBGridEh1->restoreRow();
    });
}

void TForm38::Button3Click()
{
    guard([this] {
        if (spec_in->isEmpty())
            return;
        if (spec_in->asInt(QStringLiteral("accept")) == 1) {
            shell().error(this, QStringLiteral("Невозможно удалить принятую строку спецификации!"));
            return;
        }
        const qint64 line = spec_in->asKey(QStringLiteral("id"));
        DBGridEh1->rememberRow();
        if (!shell().question(this, QStringLiteral("Удаление"), QStringLiteral("Удалить строку?")))
            return;
        try {
            stockmoves::deleteLine(*m_ctx.dm, line);
        } catch (const UserError &) {
            reopenKeepingRow(DBGridEh1, *spec_in);
            throw;
        }
        reopenKeepingRow(DBGridEh1, *spec_in);
    });
}

void TForm38::RequestsButtonClick()
{
    guard([this] {
        if (!Form65)
            return;
        Form65->cur_stock_in = cur_stock_in;
        Form65->showModal(this);
        reopenKeepingRow(DBGridEh1, *spec_in);
    });
}

// Leaving: the order list reads its unaccepted counts afresh, keeping its place.
void TForm38::done(int r)
{
    spec_in->close();
    guard([this] {
        if (auto *orders = m_ctx.registry.window<TForm37>())
            if (orders->dataset().isOpen())
                reopenKeepingRow(orders->DBGridEh1, orders->dataset());
    });
    Form::done(r);
}

// --- TForm40 ---------------------------------------------------------------------------------------

TForm40::TForm40(AppContext &ctx, TForm38 *lines, QWidget *parent) : Form(parent), m_ctx(ctx), m_lines(lines)
{
    setObjectName(QStringLiteral("Form40"));
    setWindowTitle(QStringLiteral("Ведение спецификации (40)"));
    auto *group = new QGroupBox(QStringLiteral("Приходный ордер № "), this);
    auto *form = new QFormLayout(group);
    Edit2 = new QLineEdit(this);
    ButtonItem = new QPushButton(QStringLiteral("..."), this);
    Label5 = new QLabel(this);
    auto *item = pickerRow(Edit2, ButtonItem, Label5);
    form->addRow(QStringLiteral("ТМЦ:"), item);
    Edit3 = new NumEdit(this);
    Edit3->setField(QStringLiteral("Количество"), sql::tFloat);
    Edit4 = new NumEdit(this);
    Edit4->setField(QStringLiteral("Цена"), sql::tMoney);
    form->addRow(QStringLiteral("Количество:"), Edit3);
    form->addRow(QStringLiteral("Цена:"), Edit4);
    laySaveCancel(this, group, &Button1, &Button2);
    Edit2->setMinimumWidth(300);
    on(ButtonItem, &QPushButton::clicked, [this] { ItemButtonClick(); });
    connect(Button1, &QPushButton::clicked, this, &TForm40::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    finishSetup();
}

void TForm40::ItemButtonClick()
{
    guard([this] {
        RowPicker *items = m_ctx.registry.picker(QString::fromLatin1(pickers::Item));
        const PickResult r = items ? items->pick(this, 4) : PickResult();
        if (!r.done)
            return;
        item_id = r.id;
        msm_id = values::keyOf(r.row.value(QStringLiteral("id_msm")));
        Edit2->setText(r.caption);
        Label5->setText(r.row.value(QStringLiteral("s_identification")).toString().trimmed());
    });
}

void TForm40::Button1Click()
{
    guard([this] {
        if (Edit2->text().trimmed().isEmpty() || Edit3->text().trimmed().isEmpty() || Edit4->text().trimmed().isEmpty()) {
            shell().error(this, QStringLiteral("Все поля должны быть заполнены!"));
            return;
        }
        // a quantity of nothing would divide the average cost by zero; a free delivery is fine
        const QString cnt = Edit3->positiveNumber();
        const QString price = Edit4->number();
        TDataModule6 &dm = *m_ctx.dm;
        try {
            dm.transaction([&] {
                if (Tag == 1) {
                    dm.execute(sql::Statement::insert("stk_stocks.spec_in")
                                   .key("id_gds", item_id)
                                   .key("id_stock_in", m_lines->cur_stock_in)
                                   .key("id_msm", msm_id)
                                   .decimal("cnt_gds", cnt)
                                   .decimal("price", price)
                                   .sql());
                } else {
                    // an accepted line is in stock: it is not changed any more
                    dm.updateRow(sql::Statement::update("stk_stocks.spec_in", line_id, line_version)
                                     .key("id_gds", item_id)
                                     .key("id_stock_in", m_lines->cur_stock_in)
                                     .decimal("cnt_gds", cnt)
                                     .decimal("price", price)
                                     .where("accept", sql::flag(false)));
                }
            });
        } catch (const ConflictError &e) {
            shell().error(this, e.text());
            done(QDialog::Rejected);
            return;
        }
        m_lines->spec_in->reopen();
        accept();
    });
}
