/*
 * Handles production orders in mnf_app.app_doc and their specification lines. OrdersWindow lists
 * the orders and owns an OrderEditor for the header (customer, executor, production and shipping
 * dates) and an OrderLinesWindow. The row button opens that window modally for the current order.
 * OrderLinesWindow loads one order's lines through a parameterised query, paints lines with state
 * 0 pink, passes adds to OrderLineEditor and leaves deletes to orderflow. OrderLineEditor picks a
 * product, reads its cost price, demands paint for flagged products and passes the new line to
 * orderflow::addLine. showOrder must run first, since the line editor takes the order from the
 * window's doc_id.
 */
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

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Reads a flag as text after trimming. "1", or anything starting with t or T such as "true" or " T
// ", gives true. "0", "f" or empty text give false.
bool flagOf(const QVariant &v)
{
    const QString t = v.toString().trimmed();
    return t == QLatin1String("1") || t.startsWith(QLatin1Char('t'), Qt::CaseInsensitive);
}

}  // namespace

// --- OrderEditor ---------------------------------------------------------------------------------------

OrderEditor::OrderEditor(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "mnf_app.app_doc", QStringLiteral("Ведение данных (43)"), QStringLiteral("Заявка в производство"),
               parent)
{
    setObjectName(QStringLiteral("Form43"));
    setModes(ModeAdd, ModeChange);
    // The boxes show captions only. The keys live in doc_jp_id and doc_person_id, which loadFields
    // sets and which complete() and addColumns read.
    customerBox = new QLineEdit(this);
    customerButton = new QPushButton(QStringLiteral("..."), this);
    executorBox = new QLineEdit(this);
    executorButton = new QPushButton(QStringLiteral("..."), this);
    productionDateEdit = new DateEdit(this);
    shippingDateEdit = new DateEdit(this);
    customerBox->setMinimumWidth(320);
    auto *jp = new QWidget(this);
    auto *jpRow = pickerRow(customerBox, customerButton);
    // Each picker row is wrapped in its own widget with zero margins, so the form row adds no
    // inset around it.
    jpRow->setContentsMargins(0, 0, 0, 0);
    jp->setLayout(jpRow);
    auto *person = new QWidget(this);
    auto *personRow = pickerRow(executorBox, executorButton);
    personRow->setContentsMargins(0, 0, 0, 0);
    person->setLayout(personRow);
    addFieldRow(QStringLiteral("Контрагент:"), jp);
    addFieldRow(QStringLiteral("Исполнитель:"), person);
    addFieldRow(QStringLiteral("Дата пр-ва:"), productionDateEdit);
    addFieldRow(QStringLiteral("Дата отгрузки:"), shippingDateEdit);
    on(customerButton, &QPushButton::clicked, [this] { chooseCustomer(); });
    on(executorButton, &QPushButton::clicked, [this] { chooseExecutor(); });
    finishSetup();
}

void OrderEditor::chooseCustomer()
{
    guard([&] {
        // doc_jp_id and customerBox are passed together with mode 43, the order-header mode that
        // the employees list also accepts as a picker.
        pickInto(m_ctx, pickers::Contractor, this, 43, doc_jp_id, customerBox);
    });
}

void OrderEditor::chooseExecutor()
{
    guard([&] {
        pickInto(m_ctx, pickers::Person, this, 43, doc_person_id, executorBox);
    });
}

// Zero means not chosen, so both a customer and an executor are needed. clearFields leaves both
// keys as they were, so an add after a save starts out already complete.
bool OrderEditor::complete() const { return doc_person_id != 0 && doc_jp_id != 0; }

// Shipping before production is most likely a slip of the calendar, but may be meant.
bool OrderEditor::confirmed()
{
    // Equal dates pass without a question. Only a strictly earlier shipping date asks: production
    // 10.03.2024 with shipping 09.03.2024 prompts with both dates, and answering no returns false.
    return shippingDateEdit->date() >= productionDateEdit->date()
        || shell().question(this, QStringLiteral("Запрос"),
                            QStringLiteral("Дата отгрузки (%1) раньше даты производства (%2). Продолжить?")
                                .arg(shippingDateEdit->date().toString(QStringLiteral("dd.MM.yyyy")),
                                     productionDateEdit->date().toString(QStringLiteral("dd.MM.yyyy"))));
}

// customer and executor stay as last chosen: orders come in runs from one customer
void OrderEditor::clearFields()
{
    // The base clearFields is not called, which is what keeps the customer and executor texts and
    // keys.
    productionDateEdit->setDate(QDate::currentDate());
    shippingDateEdit->setDate(QDate::currentDate());
}

void OrderEditor::loadFields(const Dataset &row)
{
    productionDateEdit->setDate(row.value(QStringLiteral("d_mnf")).toDate());
    shippingDateEdit->setDate(row.value(QStringLiteral("d_out")).toDate());
    executorBox->setText(row.asString(QStringLiteral("s_person_caption")).trimmed());
    customerBox->setText(row.asString(QStringLiteral("s_jp_caption")).trimmed());
    doc_person_id = row.asKey(QStringLiteral("id_person"));
    // The customer key is read from id_jp, while addColumns writes it to id_jur_person.
    doc_jp_id = row.asKey(QStringLiteral("id_jp"));
}

void OrderEditor::addColumns(sql::Statement &st) const
{
    // Only these four columns are written; the base addColumns is not called for this form.
    st.key("id_jur_person", doc_jp_id)
        .key("id_person", doc_person_id)
        .date("d_mnf", productionDateEdit->date())
        .date("d_out", shippingDateEdit->date());
}

// --- OrdersWindow ---------------------------------------------------------------------------------------

OrdersWindow::OrdersWindow(AppContext &ctx, QWidget *parent)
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
    setEditor(orderEditor = new OrderEditor(ctx, this));
    linesWindow = new OrderLinesWindow(ctx, this);
    m_relocateAfterAdd = false;
    // The button column is the last one in the list, the id column declared with the true flag.
    on(listGrid, &DataGrid::cellButtonClicked, [this] { openRow(); });
    finishSetup();
}

void OrdersWindow::openRow()
{
    guard([this] {
        if (m_ds.isEmpty())
            return;
        linesWindow->mode = 1;
        // showOrder loads the current order's header and lines before the window is shown modally.
        linesWindow->showOrder(m_ds);
        linesWindow->showModal(this);
    });
}

void OrdersWindow::deleteRow()
{
    guard([this] {
        if (m_ds.isEmpty())
            return;
        const qint64 id = m_ds.asKey(QStringLiteral("id"));
        // An order with any line in work cannot be deleted and only shows an error. Otherwise
        // stranded lines change the question: with 0 of them it is the plain one, and with, say, 2
        // it adds that their reserve of goods will be released.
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

// --- OrderLinesWindow ---------------------------------------------------------------------------------------

OrderLinesWindow::OrderLinesWindow(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form42"));
    setWindowTitle(QStringLiteral("Ведение данных (42)"));
    // :id_app_doc is bound by showOrder. The paint join applies only when id_ral is not 0, so a
    // line without paint gets a null ral_s_code.
    lines = new Dataset(ctx.dm, QStringLiteral("app_spec42"),
                        QStringLiteral("select as1.id, as1.id_ii, ii.marka as ii_s_caption, ii.id_msm, m.s_identification as "
                                       "msm_s_caption, as1.cnt, as1.id_app_doc, as1.state, ii2.marka as ral_s_code, as1.price, "
                                       "as1.cost_price from mnf_app.app_spec as1 left join cmn_inventory_items.inventory_items "
                                       "ii on ii.id = as1.id_ii left join cmn_inventory_items.inventory_items ii2 on "
                                       "as1.id_ral <> 0 and ii2.id = as1.id_ral left join cmn_msm.msm m on m.id = ii.id_msm "
                                       "where as1.id_app_doc = :id_app_doc order by as1.id"),
                        this);
    linesGrid = new DataGrid(this);
    linesGrid->setDataset(lines);
    linesGrid->setColumns({{QStringLiteral("ii_s_caption"), QStringLiteral("Изделие"), 260},
                           {QStringLiteral("cnt"), QStringLiteral("Количество"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("msm_s_caption"), QStringLiteral("Ед. изм."), 65, Qt::AlignCenter},
                           {QStringLiteral("ral_s_code"), QStringLiteral("Цвет"), 110},
                           {QStringLiteral("price"), QStringLiteral("Цена"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("cost_price"), QStringLiteral("Себес."), 90, Qt::AlignRight | Qt::AlignVCenter}});
    // A line whose state key is 0 is painted pink and others keep the default. Lines with a
    // non-zero state are the ones deleteLine treats as accepted into work.
    linesGrid->gridModel()->rowBackground = [this](int row) {
        return values::keyOf(lines->value(row, lines->fieldIndex(QStringLiteral("state")))) == 0 ? DataGrid::pink() : QColor();
    };
    addButton = new QPushButton(QStringLiteral("Добавить"), this);
    addButton->setDefault(true);
    deleteButton = new QPushButton(QStringLiteral("Удалить"), this);
    movementsButton = new QPushButton(QStringLiteral("Движение"), this);
    exitButton = new QPushButton(QStringLiteral("Выход"), this);
    auto *buttons = buttonBar({addButton, deleteButton, movementsButton}, {exitButton});
    headerLabel = layDocumentLines(this, QStringLiteral("Заявка"), linesGrid, buttons);
    // The editor receives this window so that save can read doc_id from it.
    lineEditor = new OrderLineEditor(ctx, this, this);
    on(addButton, &QPushButton::clicked, [this] { addLine(); });
    on(deleteButton, &QPushButton::clicked, [this] { deleteLine(); });
    onRow(movementsButton, linesGrid, [this] { openMovements(); });
    // Exit rejects, and QDialog::reject ends in done(), which closes the lines dataset.
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(800, 480);
    finishSetup();
}

void OrderLinesWindow::showOrder(const Dataset &order)
{
    // doc_id is kept for the header text and for the line editor's saves.
    doc_id = order.asKey(QStringLiteral("id"));
    headerLabel->setText(QStringLiteral("Номер: %1    Контрагент: %2\nДата пр-ва: %3    Дата отгр.: %4    Исполнитель: %5")
                             .arg(doc_id)
                             .arg(order.asString(QStringLiteral("s_jp_caption")).trimmed(),
                                  displayText(order.value(QStringLiteral("d_mnf")), Dataset::Kind::Date),
                                  displayText(order.value(QStringLiteral("d_out")), Dataset::Kind::Date),
                                  order.asString(QStringLiteral("s_person_caption")).trimmed()));
    // Closing before the new parameter is bound makes the reopen load only this order's lines.
    lines->close();
    lines->setParam(QStringLiteral("id_app_doc"), doc_id);
    lines->open();
}

void OrderLinesWindow::openMovements()
{
    guard([this] {
        // Nothing opens on an empty list. The key passed is the current line's id.
        if (!lines->isEmpty())
            m_ctx.registry.open(QString::fromLatin1(openers::OrderLineMovements), this, lines->asKey(QStringLiteral("id")));
    });
}

void OrderLinesWindow::addLine()
{
    guard([&] {
        // The editor is reset for this order. The lines reload only when the dialog is accepted,
        // which save does after a line has been added.
        lineEditor->clearForAdd(doc_id);
        if (lineEditor->showModal(this) == QDialog::Accepted)
            lines->reopen();
    });
}

void OrderLinesWindow::deleteLine()
{
    guard([&] {
        if (lines->isEmpty())
            return;
        const qint64 line = lines->asKey(QStringLiteral("id"));
        QString question = QStringLiteral("Удалить строку?");
        // State 0 asks the plain question. A non-zero state that is not stranded shows an error
        // and deletes nothing. A non-zero stranded state asks the longer question about releasing
        // the reserve.
        if (values::keyOf(lines->value(QStringLiteral("state"))) != 0) {
            // a reserved line whose process is gone can only go, giving its reserve back
            if (!orderflow::stranded(*m_ctx.dm, line)) {
                shell().error(this, QStringLiteral("Невозможно удалить принятую в работу строку спецификации!"));
                return;
            }
            question = QStringLiteral("У строки нет техпроцесса с операциями: запустить её в работу нельзя.\n"
                                      "Удалить строку и снять резерв ТМЦ по ней?");
        }
        // The row is remembered before the question, so the grid can return to it after the
        // reload.
        linesGrid->rememberRow();
        if (!shell().question(this, QStringLiteral("Удаление"), question))
            return;
        // On a UserError the list is still reloaded and the row restored before rethrowing. The
        // grid then shows whatever the failed attempt left, and the error leaves the guarded
        // lambda.
        try {
            orderflow::deleteLine(*m_ctx.dm, line);
        } catch (const UserError &) {
            lines->reopen();
            linesGrid->restoreRow();
            throw;
        }
        lines->reopen();
        linesGrid->restoreRow();
    });
}

void OrderLinesWindow::done(int r)
{
    // The dataset is closed on every end of the dialog; showOrder opens it again for the next
    // order.
    lines->close();
    Form::done(r);
}

// --- OrderLineEditor ---------------------------------------------------------------------------------------

OrderLineEditor::OrderLineEditor(AppContext &ctx, OrderLinesWindow *lines, QWidget *parent) : Form(parent), m_ctx(ctx), m_lines(lines)
{
    setObjectName(QStringLiteral("Form44"));
    setWindowTitle(QStringLiteral("Ведение данных (44)"));
    orderGroup = new QGroupBox(QStringLiteral("Заявка в производство №"), this);
    auto *form = new QFormLayout(orderGroup);
    productBox = new QLineEdit(this);
    productButton = new QPushButton(QStringLiteral("..."), this);
    productBox->setMinimumWidth(300);
    form->addRow(QStringLiteral("Изделие:"), pickerRow(productBox, productButton));
    costPriceLabel = new QLabel(this);
    form->addRow(QStringLiteral("Себестоимость:"), costPriceLabel);
    quantityBox = new NumEdit(this, true);
    quantityBox->setField(QStringLiteral("Количество"), sql::tFloat);
    unitLabel = new QLabel(this);
    auto *cnt = new QHBoxLayout;
    cnt->addWidget(quantityBox, 1);
    cnt->addWidget(unitLabel);
    form->addRow(QStringLiteral("Количество:"), cnt);
    paintBox = new TableLookup(ctx.dm, QStringLiteral("cmn_inventory_items.inventory_items"), this, QStringLiteral("marka"),
                               QStringLiteral("id_type = 3"));
    form->addRow(QStringLiteral("RAL:"), paintBox);
    priceBox = new NumEdit(this, true);
    priceBox->setField(QStringLiteral("Цена"), sql::tMoney);
    form->addRow(QStringLiteral("Цена:"), priceBox);
    laySaveCancel(this, orderGroup, &saveButton, &cancelButton);
    on(productButton, &QPushButton::clicked, [this] { chooseProduct(); });
    on(saveButton, &QPushButton::clicked, [this] { save(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    finishSetup();
}

void OrderLineEditor::clearForAdd(qint64 orderId)
{
    // Mode 1 is the only mode in which save adds a line.
    mode = 1;
    ii_id = gds_id = 0;
    ral_flag = 0;
    cost_price.clear();
    priceBox->clear();
    productBox->clear();
    quantityBox->clear();
    costPriceLabel->clear();
    unitLabel->clear();
    // The paint table is opened here and closed in done(). Its key is cleared so that no paint is
    // preselected.
    paintBox->openTable();
    paintBox->setKeyValue(QVariant());
    orderGroup->setTitle(QStringLiteral("Заявка в производство № %1").arg(orderId));
}

void OrderLineEditor::chooseProduct()
{
    guard([&] {
        RowPicker *items = m_ctx.registry.picker(QString::fromLatin1(pickers::Item));
        // With no item picker registered, a default-constructed PickResult is checked instead. The
        // picker is asked with mode 5.
        const PickResult r = items ? items->pick(this, 5) : PickResult();
        if (!r.done)
            return;
        ii_id = r.id;
        gds_id = values::keyOf(r.row.value(QStringLiteral("id_gds")));
        // This flag decides whether save demands a paint choice.
        ral_flag = flagOf(r.row.value(QStringLiteral("ral"))) ? 1 : 0;
        productBox->setText(r.caption.trimmed());
        unitLabel->setText(r.row.value(QStringLiteral("s_identification")).toString().trimmed());
        // The cost price is read from the item itself as an exact decimal. It feeds the price
        // check and is stored with the line.
        cost_price = values::exactDecimal(
            m_ctx.dm->scalar(sql::Sql("select ii.cost_price from cmn_inventory_items.inventory_items ii where ii.id=") << sql::key(ii_id)));
        costPriceLabel->setText(displayText(cost_price, Dataset::Kind::Decimal));
    });
}

void OrderLineEditor::save()
{
    guard([&] {
        // Paint is not among these fields; it is checked next, and only for products with the ral
        // flag.
        if (productBox->text().trimmed().isEmpty() || quantityBox->text().trimmed().isEmpty() || priceBox->text().trimmed().isEmpty()) {
            shell().error(this, QStringLiteral("Все поля должны быть заполнены!"));
            return;
        }
        // paint stays 0 for products without the ral flag, even if a paint is selected in the box.
        qint64 paint = 0;
        if (ral_flag != 0) {
            if (!paintBox->hasChoice()) {
                shell().error(this, QStringLiteral("Необходимо указать RAL!"));
                return;
            }
            paint = paintBox->keyId();
        }
        // numbers are read as they will be stored before anything is decided on them: a line of
        // nothing would reserve and launch nothing, a price of nothing sell for nothing
        const QString cntText = quantityBox->positiveNumber();
        const QString priceText = priceBox->positiveNumber();
        // Compared as doubles: a price of 90 against a cost of 100 asks, while 100 against 100
        // passes. Answering no leaves the editor open.
        if (priceText.toDouble() < cost_price.toDouble()
            && !shell().question(this, QStringLiteral("Запрос"), QStringLiteral("Цена ниже себестоимости! Принять цену?")))
            return;
        // All the checks above run in any mode, but only mode 1 goes on to add.
        if (mode != 1)
            return;
        orderflow::NewLine line;
        // The order key comes from the lines window's doc_id, set by showOrder.
        line.order = m_lines->doc_id;
        line.item = ii_id;
        line.paint = paint;
        line.source = gds_id;
        line.cnt = cntText;
        line.price = priceText;
        line.costPrice = cost_price;
        orderflow::addLine(*m_ctx.dm, line);
        // accept runs only after addLine returns, so an exception from addLine leaves the dialog
        // open.
        accept();
    });
}

void OrderLineEditor::done(int r)
{
    // Closes the paint table that clearForAdd opened, whether the dialog was saved or cancelled.
    paintBox->closeTable();
    Form::done(r);
}
