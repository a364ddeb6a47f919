/*
 * A read-only list of stock movements with two modes. Place shows one item in one warehouse over a
 * chosen period, with opening and closing balances. The document modes show every movement of one
 * receipt line or one order line, adding item and warehouse columns. Each show sets m_kind, swaps
 * the dataset's SQL and parameters, and then shows the list modally through showList. The date
 * edits reread the list only in Place mode. The queries are assembled from shared text fragments,
 * so the column order of kColumns fixes the grid's column indices.
 */
#include "warehouse/movements.h"

#include "core/datamodule.h"
#include "core/values.h"
#include "ui/context.h"
#include "ui/display.h"
#include "ui/shell.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// Alignment for the numeric columns.
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// Every movement: when, who, why in the user's words, the document as the user knows it (its
// number and date; only the number of one deleted since), the changes and what the row held
// after them. The texts are bounded (a login has at most 63 characters, the longest document
// text about 115) so the list is read a thousand rows at a time.
const char kColumns[] =
    "select m.d_datetime::timestamp as d_datetime, m.s_login::varchar(63) as s_login, stk_stocks.movement_cause(m.n_cause)::varchar(40) as s_cause, "
    "concat_ws(', ', "
    "case when m.id_stock_in is not null then case when m.n_cause = 8 then 'Приход ГП № ' else 'Приходный ордер № ' end "
    "|| m.id_stock_in || coalesce(' от ' || to_char(si.date_in, 'DD.MM.YYYY'), '') end, "
    "case when m.id_smena is not null then 'Запись журнала № ' || m.id_smena || coalesce(' от ' || to_char(sm.data, "
    "'DD.MM.YYYY'), '') end, "
    "case when m.id_app_doc is not null then 'Заявка № ' || m.id_app_doc || coalesce(' от ' || to_char(ad.d_date, "
    "'DD.MM.YYYY'), '') end)::varchar(160) as s_document, "
    "m.f_count, m.f_reserve, m.count_after, m.reserve_after, m.price";
// The left joins keep movements whose documents were deleted. The trailing space lets the caller
// append its own join or where clause.
const char kDocuments[] =
    " from stk_stocks.movement m left join stk_stocks.stock_in si on si.id = m.id_stock_in "
    "left join accounts_dep.smena sm on sm.id = m.id_smena left join mnf_app.app_doc ad on ad.id = m.id_app_doc ";
// m.id breaks ties between movements with the same timestamp, so the order is stable.
const char kNewestFirst[] = " order by m.d_datetime desc, m.id desc";

// A document's movements may be of several items and warehouses: they are named.
QString documentSql(const char *condition)
{
    // The item and warehouse captions are appended after the nine kColumns fields, so they land at
    // indices 9 and 10. The condition text goes straight after where.
    return QString::fromUtf8(kColumns) + QStringLiteral(", ii.marka as ii_caption, d.s_caption as d_caption")
        + QString::fromUtf8(kDocuments)
        + QStringLiteral("left join cmn_inventory_items.inventory_items ii on ii.id = m.id_ii::integer "
                         "left join cmn_department.department d on d.id = m.id_stock::integer where ")
        + QString::fromUtf8(condition) + QString::fromUtf8(kNewestFirst);
}

// Grid indices of the item and warehouse columns that only documentSql fills; Place mode hides
// them.
const int kItemColumn = 9, kWarehouseColumn = 10;

}  // namespace

QString StockMovementsWindow::placeSql()
{
    // one item in one warehouse, named once above the list: no column says which
    return QString::fromUtf8(kColumns) + QString::fromUtf8(kDocuments)
        + QStringLiteral("where m.id_stock = :id_stock and m.id_ii = :id_ii and m.d_datetime >= :d_from and "
                         "m.d_datetime < :d_to")
        + QString::fromUtf8(kNewestFirst);
}

namespace {

Dataset *movementsDataset(AppContext &ctx)
{
    // Created without an owner, because the list constructor needs it first; the constructor
    // reparents it. The parameters start with no warehouse or item and the current month, from its
    // first day up to the first day of the next month.
    auto *ds = new Dataset(ctx.dm, QStringLiteral("movement"), StockMovementsWindow::placeSql());
    ds->setParam(QStringLiteral("id_stock"), 0);
    ds->setParam(QStringLiteral("id_ii"), 0);
    const QDate today = QDate::currentDate();
    ds->setParam(QStringLiteral("d_from"), QDate(today.year(), today.month(), 1));
    ds->setParam(QStringLiteral("d_to"), QDate(today.year(), today.month(), 1).addMonths(1));
    ds->setParam(QStringLiteral("id_line"), 0);
    return ds;
}

}  // namespace

StockMovementsWindow::StockMovementsWindow(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, *movementsDataset(ctx), QStringLiteral("Движение ТМЦ"),
               {{QStringLiteral("d_datetime"), QStringLiteral("Дата и время"), 130},
                {QStringLiteral("s_login"), QStringLiteral("Пользователь"), 95},
                {QStringLiteral("s_cause"), QStringLiteral("Причина"), 190},
                {QStringLiteral("s_document"), QStringLiteral("Документ"), 250},
                {QStringLiteral("f_count"), QStringLiteral("Кол-во"), 75, kRight},
                {QStringLiteral("f_reserve"), QStringLiteral("Резерв"), 75, kRight},
                {QStringLiteral("count_after"), QStringLiteral("Кол-во после"), 90, kRight},
                {QStringLiteral("reserve_after"), QStringLiteral("Резерв после"), 90, kRight},
                {QStringLiteral("price"), QStringLiteral("Цена после"), 85, kRight},
                {QStringLiteral("ii_caption"), QStringLiteral("ТМЦ"), 200},
                {QStringLiteral("d_caption"), QStringLiteral("Склад"), 150}},
               parent)
{
    setObjectName(QStringLiteral("StockMovements"));
    movements = &m_ds;
    m_ds.setParent(this);
    // a list to read: nothing is added, changed or deleted here
    addButton->hide();
    changeButton->hide();
    deleteButton->hide();
    // Search runs over the document text.
    setSearchField(QStringLiteral("s_document"), true);
    searchBox->setPlaceholderText(QStringLiteral("Поиск по документу"));

    subjectLabel = new QLabel(this);
    periodPanel = new QWidget(this);
    dateFromEdit = new DateEdit(periodPanel);
    dateToEdit = new DateEdit(periodPanel);
    const QDate today = QDate::currentDate();
    // The edits show the period's inclusive last day, the first of next month minus one day;
    // readPeriod adds the day back to get the exclusive bound.
    dateFromEdit->setDate(QDate(today.year(), today.month(), 1));
    dateToEdit->setDate(QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1));
    openingLabel = new QLabel(periodPanel);
    closingLabel = new QLabel(periodPanel);
    auto *period = new QHBoxLayout(periodPanel);
    period->setContentsMargins(0, 0, 0, 0);
    period->addWidget(new QLabel(QStringLiteral("с"), periodPanel));
    period->addWidget(dateFromEdit);
    period->addWidget(new QLabel(QStringLiteral("по"), periodPanel));
    period->addWidget(dateToEdit);
    period->addSpacing(16);
    period->addWidget(openingLabel);
    period->addSpacing(16);
    period->addWidget(closingLabel);
    period->addStretch();
    auto *top = qobject_cast<QVBoxLayout *>(layout());
    // The subject label and the period row go above the list, in that order.
    top->insertWidget(0, subjectLabel);
    top->insertWidget(1, periodPanel);
    // the user's new period, read at once
    for (DateEdit *edit : {dateFromEdit, dateToEdit})
        on(edit, &QDateEdit::dateChanged, [this] {
            // Changes made while hidden do not read; showPlace sets the dates with signals blocked
            // and reads the list itself.
            if (isVisible())
                readPeriod();
        });
    listGrid->setColumnHidden(kItemColumn, true);
    listGrid->setColumnHidden(kWarehouseColumn, true);
    resize(1120, 520);
    finishSetup();
}

void StockMovementsWindow::showPlace(QWidget *opener, qint64 warehouse, qint64 item)
{
    if (refuseWhileOpen(opener))
        return;
    m_kind = Kind::Place;
    // Two scalar subqueries always return one row, so next() succeeds; a missing item or warehouse
    // gives an empty name.
    QSqlQuery names = dm().select(sql::Sql("select (select marka from cmn_inventory_items.inventory_items where id=")
                                  << sql::key(item) << "), (select s_caption from cmn_department.department where id="
                                  << sql::key(warehouse) << ")");
    names.next();
    subjectLabel->setText(QStringLiteral("ТМЦ: %1    Склад: %2")
                              .arg(names.value(0).toString().trimmed(), names.value(1).toString().trimmed()));
    m_ds.close();
    // Document modes replace the SQL, so the Place query is set again on each show.
    m_ds.setSql(placeSql());
    m_ds.setParam(QStringLiteral("id_stock"), warehouse);
    m_ds.setParam(QStringLiteral("id_ii"), item);
    {
        // The blockers keep resetting the dates to the current month from triggering reads with a
        // half-set period.
        const QSignalBlocker from(dateFromEdit), to(dateToEdit);
        const QDate today = QDate::currentDate();
        dateFromEdit->setDate(QDate(today.year(), today.month(), 1));
        dateToEdit->setDate(QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1));
    }
    periodPanel->setVisible(true);
    // Place mode names the item and warehouse in the label, so their columns are hidden.
    listGrid->setColumnHidden(kItemColumn, true);
    listGrid->setColumnHidden(kWarehouseColumn, true);
    // readPeriod binds the dates, computes the balances and opens the dataset before the list is
    // shown.
    readPeriod();
    showList(opener);
}

void StockMovementsWindow::showReceiptLine(QWidget *opener, qint64 line) { showDocument(opener, Kind::ReceiptLine, line); }

void StockMovementsWindow::showOrderLine(QWidget *opener, qint64 line) { showDocument(opener, Kind::OrderLine, line); }

void StockMovementsWindow::showDocument(QWidget *opener, Kind kind, qint64 line)
{
    if (refuseWhileOpen(opener))
        return;
    m_kind = kind;
    // For a receipt line the title is 'Приходный ордер' when the order's department has type 2,
    // otherwise 'Приход ГП'; for an order line it is the order's number and date. Both end with
    // the line's item.
    QSqlQuery doc = kind == Kind::ReceiptLine
        ? dm().select(sql::Sql("select case when exists (select 1 from cmn_department.department d where d.id = "
                               "so.id_department and d.type = 2) then 'Приходный ордер № ' else 'Приход ГП № ' end || "
                               "so.id || ' от ' || coalesce(to_char(so.date_in, 'DD.MM.YYYY'), '') || ', строка «' || "
                               "coalesce(trim(ii.marka), '') || '»' from stk_stocks.spec_in si join stk_stocks.stock_in so on "
                               "so.id = si.id_stock_in left join cmn_inventory_items.inventory_items ii on ii.id = si.id_gds "
                               "where si.id=") << sql::key(line))
        : dm().select(sql::Sql("select 'Заявка № ' || ad.id || ' от ' || to_char(ad.d_date, 'DD.MM.YYYY') || ', строка «' || "
                               "coalesce(trim(ii.marka), '') || '»' from mnf_app.app_spec as1 join mnf_app.app_doc ad on "
                               "ad.id = as1.id_app_doc left join cmn_inventory_items.inventory_items ii on ii.id = as1.id_ii "
                               "where as1.id=") << sql::key(line));
    // When no document row is found, the label falls back to the line's number.
    subjectLabel->setText(QStringLiteral("Документ: %1").arg(doc.next() ? doc.value(0).toString() : QString::number(line)));
    m_ds.close();
    // The condition matches movements by receipt line or by order line, depending on the mode.
    m_ds.setSql(documentSql(kind == Kind::ReceiptLine ? "m.id_spec_in = :id_line" : "m.id_app_spec = :id_line"));
    m_ds.setParam(QStringLiteral("id_line"), line);
    // A document's movements are not limited to a period, so the period row is hidden and the
    // dataset is opened directly.
    periodPanel->setVisible(false);
    listGrid->setColumnHidden(kItemColumn, false);
    listGrid->setColumnHidden(kWarehouseColumn, false);
    m_ds.open();
    showList(opener);
}

void StockMovementsWindow::showList(QWidget *opener)
{
    // The dataset stays bound to this modal show, and the closer comes first so it covers it. The
    // search text from the last show is cleared and the first row, the newest, is selected.
    const DatasetCloser close(m_ds);
    searchBox->clear();
    m_ds.first();
    showModal(opener);
}

void StockMovementsWindow::readPeriod()
{
    // Only Place mode has a period; in the document modes a date change does nothing.
    if (m_kind != Kind::Place)
        return;
    // One day is added to the end date, so all of the last day counts: end date D reads movements
    // before the start of D+1.
    const QDate from = dateFromEdit->date(), to = dateToEdit->date().addDays(1);
    m_ds.setParam(QStringLiteral("d_from"), from);
    m_ds.setParam(QStringLiteral("d_to"), to);
    // the balances are the sums of the movements before each end, as the reconciliation counts
    QSqlQuery b = dm().select(sql::Sql("select coalesce(sum(f_count) filter (where d_datetime < ") << sql::date(from)
                              << "), 0), coalesce(sum(f_reserve) filter (where d_datetime < " << sql::date(from)
                              << "), 0), coalesce(sum(f_count), 0), coalesce(sum(f_reserve), 0) from stk_stocks.movement "
                                 "where id_stock=" << sql::key(m_ds.param(QStringLiteral("id_stock")))
                              << " and id_ii=" << sql::key(m_ds.param(QStringLiteral("id_ii"))) << " and d_datetime < "
                              << sql::date(to));
    b.next();
    openingCount = displayText(values::exactDecimal(b.value(0)), Dataset::Kind::Decimal);
    openingReserve = displayText(values::exactDecimal(b.value(1)), Dataset::Kind::Decimal);
    closingCount = displayText(values::exactDecimal(b.value(2)), Dataset::Kind::Decimal);
    closingReserve = displayText(values::exactDecimal(b.value(3)), Dataset::Kind::Decimal);
    openingLabel->setText(QStringLiteral("Остаток на начало: %1, резерв %2").arg(openingCount, openingReserve));
    closingLabel->setText(QStringLiteral("Остаток на конец: %1, резерв %2").arg(closingCount, closingReserve));
    // An open list is reread in place, staying on its row; the first read opens it.
    if (m_ds.isOpen())
        reopenKeepingRow(listGrid, m_ds);
    else
        m_ds.open();
}
