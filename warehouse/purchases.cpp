#include "warehouse/purchases.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/values.h"
#include "ui/context.h"
#include "ui/display.h"
#include "ui/shell.h"
#include "ui/widgets.h"
#include "warehouse/stockmoves.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char *const kLinesSql =
    "select ps.id, ps.id_purchase_doc, ps.id_gds as id_ii, ii.marka as ii_s_caption, ii.id_msm, m.s_identification "
    "as msm_s_caption, ps.cnt, ps.state, ps.gds_price, case when ps.state=0 then 'Оформление' when ps.state=1 then "
    "'Закупка' else 'На складе' end as s_state from stk_purchase.purchase_spec ps left join "
    "cmn_inventory_items.inventory_items ii on ii.id = ps.id_gds left join cmn_msm.msm m on m.id = ii.id_msm ";

}  // namespace

// --- TForm60 ---------------------------------------------------------------------------------------

TForm60::TForm60(AppContext &ctx, QWidget *parent)
    : ListForm(ctx,
               *new Dataset(ctx.dm, QStringLiteral("purchase_doc"),
                            QStringLiteral(
                                "SELECT distinct pd.id, pd.d_date, jp.s_full_caption s_jp_caption, p.s_caption "
                                "s_person_caption, d_in, jp.id as id_jp, p.id as id_person, pd.xmin::text row_version, (select "
                                "sum(ps.gds_price*ps.cnt) from stk_purchase.purchase_spec ps  where ps.id_purchase_doc "
                                "= pd.id) as all_price FROM stk_purchase.purchase_doc pd , cmn_contractor.jur_person "
                                "jp, cmn_contractor.person p where pd.id_jur_person = jp.id and pd.id_person = p.id  "
                                "order by d_date desc"),
                            ctx.dm),
               QStringLiteral("Завки на закупку (60)"),
               {{QStringLiteral("id"), QStringLiteral("№ заявки"), 80, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("s_person_caption"), QStringLiteral("Исполнитель"), 200},
                {QStringLiteral("s_jp_caption"), QStringLiteral("Контрагент"), 220},
                {QStringLiteral("d_in"), QStringLiteral("Дата поставки"), 100, Qt::AlignCenter},
                {QStringLiteral("d_date"), QStringLiteral("Дата заведения"), 140, Qt::AlignCenter},
                {QStringLiteral("all_price"), QStringLiteral("Сумма"), 100, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("id"), QString(), 32, Qt::AlignCenter, true}},
               parent)
{
    setObjectName(QStringLiteral("Form60"));
    purchase_doc = &m_ds;
    setSearchField(QString());
    setEditor(Form61 = new TForm61(ctx, this));
    Form62 = new TForm62(ctx, this, this);
    on(DBGridEh1, &DBGridEh::cellButtonClicked, [this] { LinesButtonClick(); });
    finishSetup();
}

void TForm60::DBGridEh1DblClick() { LinesButtonClick(); }

void TForm60::LinesButtonClick()
{
    guard([this] {
        if (m_ds.isEmpty())
            return;
        Form62->showRequest(m_ds);
        Form62->showModal(this);
    });
}

void TForm60::Button3Click()
{
    guard([this] {
        if (m_ds.isEmpty())
            return;
        const qint64 id = m_ds.asKey(QStringLiteral("id"));
        deleteCurrent(QStringLiteral("Удалить заявку (будут удалены все строки спецификации)?"),
                      [&] { deleteRow(sql::Sql("delete from stk_purchase.purchase_doc where id=") << sql::key(id)); });
    });
}

// --- TForm61 ---------------------------------------------------------------------------------------

TForm61::TForm61(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "stk_purchase.purchase_doc", QStringLiteral("Ведение данных (61)"), QStringLiteral("Заявка на закупку"),
               parent)
{
    setObjectName(QStringLiteral("Form61"));
    setModes(ModeAdd, ModeChange);
    Edit1 = new QLineEdit(this);
    ButtonSupplier = ellipsisButton(this);
    auto *supplier = new QWidget(this);
    auto *supplierRow = pickerRow(Edit1, ButtonSupplier);
    supplierRow->setContentsMargins(0, 0, 0, 0);
    supplier->setLayout(supplierRow);
    addRow(QStringLiteral("Контрагент:"), supplier);
    DateTimePicker1 = new DateEdit(this);
    addRow(QStringLiteral("Дата поставки:"), DateTimePicker1);
    Edit2 = new QLineEdit(this);
    ButtonPerformer = ellipsisButton(this);
    auto *performer = new QWidget(this);
    auto *performerRow = pickerRow(Edit2, ButtonPerformer);
    performerRow->setContentsMargins(0, 0, 0, 0);
    performer->setLayout(performerRow);
    addRow(QStringLiteral("Исполнитель:"), performer);
    on(ButtonSupplier, &QPushButton::clicked, [this] { SupplierButtonClick(); });
    on(ButtonPerformer, &QPushButton::clicked, [this] { PerformerButtonClick(); });
    finishSetup();
}

bool TForm61::complete() const { return performer_id != 0 && supplier_id != 0; }

// supplier and employee stay as last chosen
void TForm61::clearFields() { DateTimePicker1->setDate(QDate::currentDate().addDays(1)); }

void TForm61::loadFields(const Dataset &row)
{
    DateTimePicker1->setDate(row.value(QStringLiteral("d_in")).toDate());
    Edit2->setText(row.asString(QStringLiteral("s_person_caption")).trimmed());
    Edit1->setText(row.asString(QStringLiteral("s_jp_caption")).trimmed());
    performer_id = row.asKey(QStringLiteral("id_person"));
    supplier_id = row.asKey(QStringLiteral("id_jp"));
}

void TForm61::addColumns(sql::Statement &st) const
{
    st.key("id_jur_person", supplier_id).key("id_person", performer_id).date("d_in", DateTimePicker1->date());
}

void TForm61::SupplierButtonClick()
{
    guard([this] {
        pickInto(m_ctx, pickers::Contractor, this, 61, supplier_id, Edit1);
    });
}

void TForm61::PerformerButtonClick()
{
    guard([this] {
        pickInto(m_ctx, pickers::Person, this, 61, performer_id, Edit2);
    });
}

// --- TForm62 ---------------------------------------------------------------------------------------

TForm62::TForm62(AppContext &ctx, TForm60 *list, QWidget *parent) : Form(parent), m_ctx(ctx), m_list(list)
{
    setObjectName(QStringLiteral("Form62"));
    setWindowTitle(QStringLiteral("Заявка на закупку (62)"));
    purchase_spec = new Dataset(ctx.dm, QStringLiteral("purchase_spec"),
                                QString::fromUtf8(kLinesSql)
                                    + QStringLiteral("where ps.id_purchase_doc = :id_purchase_doc order by ii_s_caption"),
                                this);
    DBGridEh1 = new DBGridEh(this);
    DBGridEh1->setDataset(purchase_spec);
    DBGridEh1->setColumns({{QStringLiteral("ii_s_caption"), QStringLiteral("МТР"), 280},
                           {QStringLiteral("cnt"), QStringLiteral("Количество"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("msm_s_caption"), QStringLiteral("Ед. изм."), 70, Qt::AlignCenter},
                           {QStringLiteral("gds_price"), QStringLiteral("Цена"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("s_state"), QStringLiteral("Состояние"), 110, Qt::AlignCenter}});
    Button1 = new QPushButton(QStringLiteral("Добавить"), this);
    Button3 = new QPushButton(QStringLiteral("Удалить"), this);
    Button4 = new QPushButton(QStringLiteral("Выход"), this);
    auto *buttons = buttonBar({Button1, Button3}, {Button4});
    LabelHeader = layDocumentLines(this, QStringLiteral("Заявка"), DBGridEh1, buttons);
    Form63 = new TForm63(ctx, this, this);
    on(Button1, &QPushButton::clicked, [this] { Button1Click(); });
    on(Button3, &QPushButton::clicked, [this] { Button3Click(); });
    on(DBGridEh1, &DBGridEh::rowDoubleClicked, [this] { DBGridEh1DblClick(); });
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
    resize(720, 460);
    finishSetup();
}

void TForm62::showRequest(const Dataset &request)
{
    cur_purchase_doc = request.asKey(QStringLiteral("id"));
    LabelHeader->setText(QStringLiteral("Номер: %1    Контрагент: %2\nИсполнитель: %3    Дата отгр.: %4")
                             .arg(cur_purchase_doc)
                             .arg(request.asString(QStringLiteral("s_jp_caption")).trimmed(),
                                  request.asString(QStringLiteral("s_person_caption")).trimmed(),
                                  displayText(request.value(QStringLiteral("d_in")), Dataset::Kind::Date)));
    purchase_spec->close();
    purchase_spec->setParam(QStringLiteral("id_purchase_doc"), cur_purchase_doc);
    purchase_spec->open();
}

void TForm62::DBGridEh1DblClick()
{
    guard([this] {
        if (purchase_spec->isEmpty())
            return;
        const qint64 id = purchase_spec->asKey(QStringLiteral("id"));
        const int state = purchase_spec->asInt(QStringLiteral("state"));
        try {
            stockmoves::togglePurchaseLine(*m_ctx.dm, id, state);
        } catch (const ConflictError &) {
            reopenKeepingRow(DBGridEh1, *purchase_spec);
            throw;
        }
        reopenKeepingRow(DBGridEh1, *purchase_spec);
    });
}

void TForm62::Button1Click()
{
    guard([this] {
        Form63->item_id = 0;
        Form63->Edit2->clear();
        Form63->Edit3->clear();
        Form63->Edit1->clear();
        Form63->Label2->clear();
        Form63->findChild<QGroupBox *>()->setTitle(QStringLiteral("Заявка на закупку № %1").arg(cur_purchase_doc));
        Form63->showModal(this);
    });
}

void TForm62::Button3Click()
{
    guard([this] {
        if (purchase_spec->isEmpty())
            return;
        if (purchase_spec->asInt(QStringLiteral("state")) != 0) {
            shell().error(this, QStringLiteral("Невозможно удалить принятую строку спецификации!"));
            return;
        }
        const qint64 id = purchase_spec->asKey(QStringLiteral("id"));
        DBGridEh1->rememberRow();
        if (!shell().question(this, QStringLiteral("Удаление"), QStringLiteral("Удалить строку?")))
            return;
        m_ctx.dm->transaction([&] {
            // only a line still being drawn up: one moved on meanwhile stays
            if (m_ctx.dm->execute(sql::Sql("delete from stk_purchase.purchase_spec where id=") << sql::key(id)
                                  << " and state=0") == 0)
                throw ConflictError(QStringLiteral("Строку уже изменил или удалил другой пользователь."));
        });
        reopenKeepingRow(DBGridEh1, *purchase_spec);
        reopenKeepingRow(m_list->DBGridEh1, m_list->dataset());
    });
}

void TForm62::done(int r)
{
    purchase_spec->close();
    Form::done(r);
}

// --- TForm63 ---------------------------------------------------------------------------------------

TForm63::TForm63(AppContext &ctx, TForm62 *lines, QWidget *parent) : Form(parent), m_ctx(ctx), m_lines(lines)
{
    setObjectName(QStringLiteral("Form63"));
    setWindowTitle(QStringLiteral("Закупка (63)"));
    auto *group = new QGroupBox(QStringLiteral("Заявка на закупку № "), this);
    auto *form = new QFormLayout(group);
    Edit2 = new QLineEdit(this);
    ButtonItem = ellipsisButton(this);
    Label2 = new QLabel(this);
    auto *item = pickerRow(Edit2, ButtonItem, Label2);
    form->addRow(QStringLiteral("МТР:"), item);
    Edit3 = new NumEdit(this, true);
    Edit3->setField(QStringLiteral("Количество"), sql::tFloat);
    Edit1 = new NumEdit(this, true);
    Edit1->setField(QStringLiteral("Цена"), sql::tMoney);
    form->addRow(QStringLiteral("Количество:"), Edit3);
    form->addRow(QStringLiteral("Цена:"), Edit1);
    laySaveCancel(this, group, &Button1, &Button2);
    Edit2->setMinimumWidth(300);
    on(ButtonItem, &QPushButton::clicked, [this] { ItemButtonClick(); });
    connect(Button1, &QPushButton::clicked, this, &TForm63::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    finishSetup();
}

void TForm63::ItemButtonClick()
{
    guard([this] {
        RowPicker *items = m_ctx.registry.picker(QString::fromLatin1(pickers::Item));
        const PickResult r = items ? items->pick(this, 63) : PickResult();
        if (!r.done)
            return;
        item_id = r.id;
        Edit2->setText(r.caption);
        Label2->setText(r.row.value(QStringLiteral("s_identification")).toString().trimmed());
    });
}

void TForm63::Button1Click()
{
    guard([this] {
        if (Edit2->text().trimmed().isEmpty() || Edit3->text().trimmed().isEmpty() || Edit1->text().trimmed().isEmpty()) {
            shell().error(this, QStringLiteral("Все поля должны быть заполнены!"));
            return;
        }
        const QString cnt = Edit3->positiveNumber();
        const QString price = Edit1->positiveNumber();
        TDataModule6 &dm = *m_ctx.dm;
        dm.transaction([&] {
            // the request is locked so that two workstations cannot both add the same item
            dm.select(sql::Sql("select id from stk_purchase.purchase_doc where id=") << sql::key(m_lines->cur_purchase_doc)
                      << " for update");
            if (dm.scalar(sql::Sql("SELECT count(ps.*) as cnt FROM stk_purchase.purchase_spec ps  where ps.id_gds =")
                          << sql::key(item_id) << " and ps.id_purchase_doc = " << sql::key(m_lines->cur_purchase_doc))
                    .toInt() > 0)
                throw UserError(QStringLiteral("Такая позиция есть в спецификации!"));
            dm.execute(sql::Statement::insert("stk_purchase.purchase_spec")
                           .key("id_gds", item_id)
                           .decimal("cnt", cnt)
                           .key("id_purchase_doc", m_lines->cur_purchase_doc)
                           .decimal("gds_price", price)
                           .sql());
        });
        m_lines->purchase_spec->reopen();
        if (auto *list = m_ctx.registry.window<TForm60>())
            reopenKeepingRow(list->DBGridEh1, list->dataset());
        accept();
    });
}

// --- TForm65 ---------------------------------------------------------------------------------------

TForm65::TForm65(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form65"));
    setWindowTitle(QStringLiteral("Заявки на закупку (65)"));
    purchase_spec = new Dataset(ctx.dm, QStringLiteral("purchase_spec65"),
                                QString::fromUtf8(kLinesSql) + QStringLiteral("where ps.state = 1 order by ii_s_caption"), this);
    DBGridEh1 = new DBGridEh(this);
    DBGridEh1->setDataset(purchase_spec);
    DBGridEh1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGridEh1->setColumns({{QStringLiteral("ii_s_caption"), QStringLiteral("Наименование"), 260},
                           {QStringLiteral("msm_s_caption"), QStringLiteral("Ед. изм."), 70, Qt::AlignCenter},
                           {QStringLiteral("cnt"), QStringLiteral("Количество"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("id_purchase_doc"), QStringLiteral("Заявка"), 70, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("gds_price"), QStringLiteral("Цена"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("s_state"), QStringLiteral("Состояние"), 100, Qt::AlignCenter}});
    Button1 = new QPushButton(QStringLiteral("Выбрать"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Выход"), this);
    auto *buttons = buttonBar({}, {Button1, Button2});
    auto *v = new QVBoxLayout(this);
    v->addWidget(DBGridEh1, 1);
    v->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TForm65::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    resize(740, 420);
    finishSetup();
}

void TForm65::FormShow()
{
    guard([this] { purchase_spec->reopen(); });
}

// Each selected line is claimed before it is written into the order: a line another
// storekeeper took first is skipped and said so.
void TForm65::Button1Click()
{
    guard([this] {
        const QModelIndexList rows = DBGridEh1->selectionModel()->selectedRows();
        if (purchase_spec->isEmpty() || rows.isEmpty())
            return;
        QList<qint64> lines;
        for (const QModelIndex &i : rows)
            lines << values::keyOf(purchase_spec->value(i.row(), purchase_spec->fieldIndex(QStringLiteral("id"))));
        const int taken = stockmoves::takePurchaseLines(*m_ctx.dm, cur_stock_in, lines);
        if (taken < lines.size())
            shell().warning(this, QStringLiteral("Строк взято: %1 из %2: остальные уже взял в приход другой "
                                                 "пользователь.").arg(taken).arg(lines.size()));
        accept();
    });
}

void TForm65::done(int r)
{
    purchase_spec->close();
    Form::done(r);
}
