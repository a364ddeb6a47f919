#include "orders/documents.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/values.h"
#include "orders/orderflow.h"
#include "ui/context.h"
#include "ui/display.h"
#include "ui/lookups.h"
#include "ui/shell.h"
#include "ui/widgets.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool flagOf(const QVariant &v)
{
    const QString t = v.toString().trimmed();
    return t == QLatin1String("1") || t.startsWith(QLatin1Char('t'), Qt::CaseInsensitive);
}

}  // namespace

// --- TForm43 ---------------------------------------------------------------------------------------

TForm43::TForm43(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "mnf_app.app_doc", QStringLiteral("Ведение данных (43)"), QStringLiteral("Заявка в производство"),
               parent)
{
    setObjectName(QStringLiteral("Form43"));
    setModes(ModeAdd, ModeChange);
    Edit1 = new QLineEdit(this);
    ButtonJp = new QPushButton(QStringLiteral("..."), this);
    Edit2 = new QLineEdit(this);
    ButtonPerson = new QPushButton(QStringLiteral("..."), this);
    DateTimePicker1 = new DateEdit(this);
    DateTimePicker2 = new DateEdit(this);
    Edit1->setMinimumWidth(320);
    auto *jp = new QWidget(this);
    auto *jpRow = pickerRow(Edit1, ButtonJp);
    jpRow->setContentsMargins(0, 0, 0, 0);
    jp->setLayout(jpRow);
    auto *person = new QWidget(this);
    auto *personRow = pickerRow(Edit2, ButtonPerson);
    personRow->setContentsMargins(0, 0, 0, 0);
    person->setLayout(personRow);
    addRow(QStringLiteral("Контрагент:"), jp);
    addRow(QStringLiteral("Исполнитель:"), person);
    addRow(QStringLiteral("Дата пр-ва:"), DateTimePicker1);
    addRow(QStringLiteral("Дата отгрузки:"), DateTimePicker2);
    on(ButtonJp, &QPushButton::clicked, [this] { JpButtonClick(); });
    on(ButtonPerson, &QPushButton::clicked, [this] { PersonButtonClick(); });
    finishSetup();
}

void TForm43::JpButtonClick()
{
    guard([&] {
        pickInto(m_ctx, pickers::Contractor, this, 43, doc_jp_id, Edit1);
    });
}

void TForm43::PersonButtonClick()
{
    guard([&] {
        pickInto(m_ctx, pickers::Person, this, 43, doc_person_id, Edit2);
    });
}

bool TForm43::complete() const { return doc_person_id != 0 && doc_jp_id != 0; }

// Shipping before production is most likely a slip of the calendar, but may be meant.
bool TForm43::confirmed()
{
    return DateTimePicker2->date() >= DateTimePicker1->date()
        || shell().question(this, QStringLiteral("Запрос"),
                            QStringLiteral("Дата отгрузки (%1) раньше даты производства (%2). Продолжить?")
                                .arg(DateTimePicker2->date().toString(QStringLiteral("dd.MM.yyyy")),
                                     DateTimePicker1->date().toString(QStringLiteral("dd.MM.yyyy"))));
}

// customer and executor stay as last chosen: orders come in runs from one customer
void TForm43::clearFields()
{
    DateTimePicker1->setDate(QDate::currentDate());
    DateTimePicker2->setDate(QDate::currentDate());
}

void TForm43::loadFields(const Dataset &row)
{
    DateTimePicker1->setDate(row.value(QStringLiteral("d_mnf")).toDate());
    DateTimePicker2->setDate(row.value(QStringLiteral("d_out")).toDate());
    Edit2->setText(row.asString(QStringLiteral("s_person_caption")).trimmed());
    Edit1->setText(row.asString(QStringLiteral("s_jp_caption")).trimmed());
    doc_person_id = row.asKey(QStringLiteral("id_person"));
    doc_jp_id = row.asKey(QStringLiteral("id_jp"));
}

void TForm43::addColumns(sql::Statement &st) const
{
    st.key("id_jur_person", doc_jp_id)
        .key("id_person", doc_person_id)
        .date("d_mnf", DateTimePicker1->date())
        .date("d_out", DateTimePicker2->date());
}

// --- TForm41 ---------------------------------------------------------------------------------------

TForm41::TForm41(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->app_doc, QStringLiteral("Заявки в производство (41)"),
               {{QStringLiteral("id"), QStringLiteral("№ заявки"), 75, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("s_person_caption"), QStringLiteral("Исполнитель"), 180},
                {QStringLiteral("s_jp_caption"), QStringLiteral("Контрагент"), 250},
                {QStringLiteral("d_mnf"), QStringLiteral("Дата пр-ва"), 85, Qt::AlignCenter},
                {QStringLiteral("d_out"), QStringLiteral("Дата отгруз."), 85, Qt::AlignCenter},
                {QStringLiteral("d_date"), QStringLiteral("Дата заведения"), 150, Qt::AlignCenter},
                {QStringLiteral("id"), QString(), 32, Qt::AlignCenter, true}},
               parent)
{
    setObjectName(QStringLiteral("Form41"));
    setSearchField(QString());  // no field of the orders' query is searched by
    setEditor(Form43 = new TForm43(ctx, this));
    Form42 = new TForm42(ctx, this);
    m_relocateAfterAdd = false;
    on(DBGridEh1, &DBGridEh::cellButtonClicked, [this] { DBGridEh1DblClick(); });
    finishSetup();
}

void TForm41::DBGridEh1DblClick()
{
    guard([this] {
        if (m_ds.isEmpty())
            return;
        Form42->Tag = 1;
        Form42->showOrder(m_ds);
        Form42->showModal(this);
    });
}

void TForm41::Button3Click()
{
    guard([this] {
        if (m_ds.isEmpty())
            return;
        const qint64 id = m_ds.asKey(QStringLiteral("id"));
        const orderflow::OrderLines lines = orderflow::linesOfOrder(dm(), id);
        if (lines.inWork != 0) {
            shell().error(this, QStringLiteral("У ордера есть принятые строки спецификации!\nУдаление невозможно."));
            return;
        }
        deleteCurrent(lines.stranded == 0
                          ? QStringLiteral("Удалить заявку (будут удалены все строки спецификации)?")
                          : QStringLiteral("Удалить заявку (будут удалены все строки спецификации)?\n"
                                           "Резерв ТМЦ по строкам, у которых нет техпроцесса с операциями, будет снят."),
                      [&] { orderflow::deleteOrder(dm(), id); });
    });
}

// --- TForm42 ---------------------------------------------------------------------------------------

TForm42::TForm42(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form42"));
    setWindowTitle(QStringLiteral("Ведение данных (42)"));
    lines = new Dataset(ctx.dm, QStringLiteral("app_spec42"),
                        QStringLiteral("select as1.id, as1.id_ii, ii.marka as ii_s_caption, ii.id_msm, m.s_identification as "
                                       "msm_s_caption, as1.cnt, as1.id_app_doc, as1.state, ii2.marka as ral_s_code, as1.price, "
                                       "as1.cost_price from mnf_app.app_spec as1 left join cmn_inventory_items.inventory_items "
                                       "ii on ii.id = as1.id_ii left join cmn_inventory_items.inventory_items ii2 on "
                                       "as1.id_ral <> 0 and ii2.id = as1.id_ral left join cmn_msm.msm m on m.id = ii.id_msm "
                                       "where as1.id_app_doc = :id_app_doc order by as1.id"),
                        this);
    DBGridEh1 = new DBGridEh(this);
    DBGridEh1->setDataset(lines);
    DBGridEh1->setColumns({{QStringLiteral("ii_s_caption"), QStringLiteral("Изделие"), 260},
                           {QStringLiteral("cnt"), QStringLiteral("Количество"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("msm_s_caption"), QStringLiteral("Ед. изм."), 65, Qt::AlignCenter},
                           {QStringLiteral("ral_s_code"), QStringLiteral("Цвет"), 110},
                           {QStringLiteral("price"), QStringLiteral("Цена"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("cost_price"), QStringLiteral("Себес."), 90, Qt::AlignRight | Qt::AlignVCenter}});
    DBGridEh1->gridModel()->rowBackground = [this](int row) {
        return values::keyOf(lines->value(row, lines->fieldIndex(QStringLiteral("state")))) == 0 ? DBGridEh::pink() : QColor();
    };
    Button1 = new QPushButton(QStringLiteral("Добавить"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Удалить"), this);
    Button3 = new QPushButton(QStringLiteral("Выход"), this);
    auto *buttons = buttonBar({Button1, Button2}, {Button3});
    LabelHeader = layDocumentLines(this, QStringLiteral("Заявка"), DBGridEh1, buttons);
    Form44 = new TForm44(ctx, this, this);
    on(Button1, &QPushButton::clicked, [this] { Button1Click(); });
    on(Button2, &QPushButton::clicked, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    resize(800, 480);
    finishSetup();
}

void TForm42::showOrder(const Dataset &order)
{
    doc_id = order.asKey(QStringLiteral("id"));
    LabelHeader->setText(QStringLiteral("Номер: %1    Контрагент: %2\nДата пр-ва: %3    Дата отгр.: %4    Исполнитель: %5")
                             .arg(doc_id)
                             .arg(order.asString(QStringLiteral("s_jp_caption")).trimmed(),
                                  displayText(order.value(QStringLiteral("d_mnf")), Dataset::Kind::Date),
                                  displayText(order.value(QStringLiteral("d_out")), Dataset::Kind::Date),
                                  order.asString(QStringLiteral("s_person_caption")).trimmed()));
    lines->close();
    lines->setParam(QStringLiteral("id_app_doc"), doc_id);
    lines->open();
}

void TForm42::Button1Click()
{
    guard([&] {
        Form44->clearForAdd(doc_id);
        if (Form44->showModal(this) == QDialog::Accepted)
            lines->reopen();
    });
}

void TForm42::Button2Click()
{
    guard([&] {
        if (lines->isEmpty())
            return;
        const qint64 line = lines->asKey(QStringLiteral("id"));
        QString question = QStringLiteral("Удалить строку?");
        if (values::keyOf(lines->value(QStringLiteral("state"))) != 0) {
            // a reserved line whose process is gone can only go, giving its reserve back
            if (!orderflow::stranded(*m_ctx.dm, line)) {
                shell().error(this, QStringLiteral("Невозможно удалить принятую в работу строку спецификации!"));
                return;
            }
            question = QStringLiteral("У строки нет техпроцесса с операциями: запустить её в работу нельзя.\n"
                                      "Удалить строку и снять резерв ТМЦ по ней?");
        }
        DBGridEh1->rememberRow();
        if (!shell().question(this, QStringLiteral("Удаление"), question))
            return;
        try {
            orderflow::deleteLine(*m_ctx.dm, line);
        } catch (const UserError &) {
            lines->reopen();
            DBGridEh1->restoreRow();
            throw;
        }
        lines->reopen();
        DBGridEh1->restoreRow();
    });
}

void TForm42::done(int r)
{
    lines->close();
    Form::done(r);
}

// --- TForm44 ---------------------------------------------------------------------------------------

TForm44::TForm44(AppContext &ctx, TForm42 *lines, QWidget *parent) : Form(parent), m_ctx(ctx), m_lines(lines)
{
    setObjectName(QStringLiteral("Form44"));
    setWindowTitle(QStringLiteral("Ведение данных (44)"));
    GroupBox1 = new QGroupBox(QStringLiteral("Заявка в производство №"), this);
    auto *form = new QFormLayout(GroupBox1);
    Edit2 = new QLineEdit(this);
    ButtonItem = new QPushButton(QStringLiteral("..."), this);
    Edit2->setMinimumWidth(300);
    form->addRow(QStringLiteral("Изделие:"), pickerRow(Edit2, ButtonItem));
    DBText1 = new QLabel(this);
    form->addRow(QStringLiteral("Себестоимость:"), DBText1);
    Edit3 = new NumEdit(this, true);
    Edit3->setField(QStringLiteral("Количество"), sql::tFloat);
    Label2 = new QLabel(this);
    auto *cnt = new QHBoxLayout;
    cnt->addWidget(Edit3, 1);
    cnt->addWidget(Label2);
    form->addRow(QStringLiteral("Количество:"), cnt);
    LCB_ral = new TableLookup(ctx.dm, QStringLiteral("cmn_inventory_items.inventory_items"), this, QStringLiteral("marka"),
                              QStringLiteral("id_type = 3"));
    form->addRow(QStringLiteral("RAL:"), LCB_ral);
    Edit1 = new NumEdit(this, true);
    Edit1->setField(QStringLiteral("Цена"), sql::tMoney);
    form->addRow(QStringLiteral("Цена:"), Edit1);
    laySaveCancel(this, GroupBox1, &Button1, &Button2);
    on(ButtonItem, &QPushButton::clicked, [this] { ItemButtonClick(); });
    on(Button1, &QPushButton::clicked, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    finishSetup();
}

void TForm44::clearForAdd(qint64 orderId)
{
    Tag = 1;
    ii_id = gds_id = 0;
    ral_flag = 0;
    cost_price.clear();
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    DBText1->clear();
    Label2->clear();
    LCB_ral->openTable();
    LCB_ral->setKeyValue(QVariant());
    GroupBox1->setTitle(QStringLiteral("Заявка в производство № %1").arg(orderId));
}

void TForm44::ItemButtonClick()
{
    guard([&] {
        RowPicker *items = m_ctx.registry.picker(QString::fromLatin1(pickers::Item));
        const PickResult r = items ? items->pick(this, 5) : PickResult();
        if (!r.done)
            return;
        ii_id = r.id;
        gds_id = values::keyOf(r.row.value(QStringLiteral("id_gds")));
        ral_flag = flagOf(r.row.value(QStringLiteral("ral"))) ? 1 : 0;
        Edit2->setText(r.caption.trimmed());
        Label2->setText(r.row.value(QStringLiteral("s_identification")).toString().trimmed());
        cost_price = values::exactDecimal(
            m_ctx.dm->scalar(sql::Sql("select ii.cost_price from cmn_inventory_items.inventory_items ii where ii.id=") << sql::key(ii_id)));
        DBText1->setText(displayText(cost_price, Dataset::Kind::Decimal));
    });
}

void TForm44::Button1Click()
{
    guard([&] {
        if (Edit2->text().trimmed().isEmpty() || Edit3->text().trimmed().isEmpty() || Edit1->text().trimmed().isEmpty()) {
            shell().error(this, QStringLiteral("Все поля должны быть заполнены!"));
            return;
        }
        qint64 paint = 0;
        if (ral_flag != 0) {
            if (!LCB_ral->hasChoice()) {
                shell().error(this, QStringLiteral("Необходимо указать RAL!"));
                return;
            }
            paint = LCB_ral->keyId();
        }
        // numbers are read as they will be stored before anything is decided on them: a line of
        // nothing would reserve and launch nothing, a price of nothing sell for nothing
        const QString cntText = Edit3->positiveNumber();
        const QString priceText = Edit1->positiveNumber();
        if (priceText.toDouble() < cost_price.toDouble()
            && !shell().question(this, QStringLiteral("Запрос"), QStringLiteral("Цена ниже себестоимости! Принять цену?")))
            return;
        if (Tag != 1)
            return;
        orderflow::NewLine line;
        line.order = m_lines->doc_id;
        line.item = ii_id;
        line.paint = paint;
        line.source = gds_id;
        line.cnt = cntText;
        line.price = priceText;
        line.costPrice = cost_price;
        orderflow::addLine(*m_ctx.dm, line);
        accept();
    });
}

void TForm44::done(int r)
{
    LCB_ral->closeTable();
    Form::done(r);
}
