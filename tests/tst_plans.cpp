/*
 * Checks that rewritten list statements read exactly what the old statements in `old` read, and
 * that every foreign key has a supporting index. Each statement is opened as a Dataset with the
 * window's sort, and every row is turned into one line of text. Runs of rows that tie on the sort
 * columns are put in text order, and the lines are hashed with MD5. A pair passes when column
 * names, row count and digest all match. initTestCase must build the shared database first,
 * because the data function already reads its data module.
 */
#include "catalogue/items.h"
#include "core/datamodule.h"
#include "listfixture.h"
#include "orders/planning.h"
#include "warehouse/purchases.h"
#include "testdb.h"

#include <QCryptographicHash>
#include <QtTest>
#include <algorithm>

// Lists rewritten to spare the server needless work read the same rows in the same order as the
// statements they replace. The statements as they were are kept here as the reference; both are
// read as the window reads them (its own sort included) over lists with the awkward cases.
namespace old {

// Reference for the catalogue list; the left join to proc_tech pt2 gives one row per matching
// process, so an item with several processes appears once for each.
const char *const kCatalogue =
    "select ii.*, (CASE ii.ral WHEN true THEN '+' END) as s_ral, it.s_caption as s_type, "
    "n.s_caption as s_nom,  m.s_identification, (select count(pt.id) from  "
    "mnf_proc_tech.proc_tech pt where pt.id_inventory_items = ii.id) as tp_cnt,pt2.id_gds, "
    "ii2.marka as s_caption_gds, ii.xmin::text row_version from cmn_inventory_items.inventory_items ii left join "
    "cmn_inventory_items.ii_type it on ii.id_type = it.id left join "
    "cmn_inventory_items.nomenclature n on ii.id_nom = n.id left join  cmn_msm.msm m on "
    "m.id = ii.id_msm left join mnf_proc_tech.proc_tech pt2 on "
    "ii.id=pt2.id_inventory_items left join cmn_inventory_items.inventory_items ii2 on "
    "ii2.id=pt2.id_gds order by ii.marka";

// Builds the reference picker statement: `ending` is appended after the joins, so it holds the
// where clause and any order. Without `perProcess`, null columns typed numeric and text keep the
// same column list without joining the processes.
QString picker(const QString &ending, bool perProcess)
{
    return QStringLiteral(
               "select ii.*, (CASE ii.ral WHEN true THEN '+' END) as s_ral, it.s_caption as s_type, n.s_caption "
               "as s_nom, s_identification, (select count(pt.id) from mnf_proc_tech.proc_tech pt where "
               "pt.id_inventory_items = ii.id) as tp_cnt, ")
        + (perProcess ? QStringLiteral("pt2.id_gds, ii2.marka as s_caption_gds ")
                      : QStringLiteral("null::numeric as id_gds, null::text as s_caption_gds "))
        + QStringLiteral(
               "from cmn_inventory_items.inventory_items ii left join cmn_inventory_items.ii_type it on ii.id_type = "
               "it.id left join cmn_inventory_items.nomenclature n on ii.id_nom = n.id left join cmn_msm.msm m on "
               "m.id = ii.id_msm ")
        + (perProcess ? QStringLiteral("left join mnf_proc_tech.proc_tech pt2 on ii.id=pt2.id_inventory_items left join "
                                       "cmn_inventory_items.inventory_items ii2 on ii2.id=pt2.id_gds ")
                      : QString())
        + ending;
}

// Reference for receipt orders; cnt_accept counts spec lines still unaccepted, and the department
// join keeps only departments whose type is not 0.
const char *const kReceiptOrders =
    "select si.*, si.xmin::text row_version, jp.s_full_caption as jp_caption, d.s_caption as dep_caption, "
    "d.\"type\" as dep_type, (select "
    "count(si2.id) from stk_stocks.spec_in si2 where si2.accept = false and "
    "si.id=si2.id_stock_in) as cnt_accept from stk_stocks.stock_in si left join cmn_contractor.jur_person "
    "jp on si.id_jur_pers = jp.id, cmn_department.department d where si.id_department = d.id "
    "and d.\"type\" <>0 group by si.id, jp.s_full_caption, d.s_caption, d.\"type\";";

// Reference for production orders, newest date first.
const char *const kOrders =
    "SELECT distinct ad.id, ad.d_date, jp.s_full_caption s_jp_caption, p.s_caption "
    "s_person_caption, d_mnf, d_out, jp.id as id_jp, p.id as id_person, ad.xmin::text as row_version "
    "FROM mnf_app.app_doc ad, "
    "cmn_contractor.jur_person jp, cmn_contractor.person p where ad.id_jur_person = jp.id and "
    "ad.id_person = p.id order by d_date DESC";

// Reference for purchase requests; all_price is the sum of price times count over the document's
// spec lines, and SQL gives null when there are none.
const char *const kPurchaseRequests =
    "SELECT distinct pd.id, pd.d_date, jp.s_full_caption s_jp_caption, p.s_caption "
    "s_person_caption, d_in, jp.id as id_jp, p.id as id_person, pd.xmin::text row_version, (select "
    "sum(ps.gds_price*ps.cnt) from stk_purchase.purchase_spec ps  where ps.id_purchase_doc "
    "= pd.id) as all_price FROM stk_purchase.purchase_doc pd , cmn_contractor.jur_person "
    "jp, cmn_contractor.person p where pd.id_jur_person = jp.id and pd.id_person = p.id  "
    "order by d_date desc";

// Reference for planning; cnt_done is ordered minus done, ad_id_app_doc turns 0 into NULL, and
// both stock columns sum count minus reserve.
const char *const kPlanning =
    "SELECT as1.id, as1.cnt-as1.done as cnt_done, as1.cnt, as1.done, ii.marka ii_s_caption, m.s_identification as "
    "msm_s_caption, as1.id_app_doc, case when as1.id_ral <> 0 then ii.ral_cons*as1.cnt end as ral_need, ii2.marka as ral_s_caption, ii.massa*as1.cnt "
    "as gds_need, ii1.marka as gds_s_caption, as1.id_gds, case when ad.id_app_doc=0 then NULL else ad.id_app_doc end "
    "as ad_id_app_doc, (select sum(s.count - s.reserve) from stk_stocks.stock s where s.id_ii = as1.id_gds) as "
    "stk_gds, (select sum(s.count - s.reserve) from stk_stocks.stock s where as1.id_ral <> 0 and s.id_ii = "
    "as1.id_ral) as stk_ral, case when as1.accept then 'Да' else 'Нет' end as yesno, as1.id_ral, case when "
    "as1.accept_stock=2 then 'Да' else 'Нет' end as yesno_stk "
    "FROM mnf_app.app_spec as1 join mnf_app.app_doc ad on ad.id = as1.id_app_doc "
    "left join cmn_inventory_items.inventory_items ii on ii.id = as1.id_ii "
    "left join cmn_msm.msm m on m.id = ii.id_msm "
    "left join cmn_inventory_items.inventory_items ii2 on as1.id_ral <> 0 and ii2.id = as1.id_ral "
    "left join cmn_inventory_items.inventory_items ii1 on ii1.id = as1.id_gds "
    "order by as1.id_app_doc DESC, as1.id desc";

}  // namespace old

class TestPlans : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDb> db;

    // What one statement yields for comparison; two reads match only when all three fields are
    // equal.
    struct Read {
        int rows = 0;
        QStringList columns;
        // Hex MD5 of all row lines after the tie runs are sorted.
        QByteArray digest;
    };

    // Every field of every row in the order the window shows them. Rows equal in `ties` (the
    // columns of the list's order) come in an order neither statement fixes: within such a run
    // they are taken sorted by their text.
    Read read(const QString &sql, const QString &sort, const QStringList &ties)
    {
        Dataset ds(&db->dm(), QStringLiteral("plans"), sql);
        // The sort is set before open so that rows arrive in the order the window would show them.
        ds.setSort(sort);
        ds.open();
        Read r;
        r.rows = ds.recordCount();
        for (int f = 0; f < ds.fieldCount(); ++f)
            r.columns << ds.fieldName(f);
        // Positions of the tie columns in the result, looked up by name, so each tie column must
        // exist in both statements.
        QList<int> tieFields;
        for (const QString &t : ties)
            tieFields << ds.fieldIndex(t);
        QStringList lines;
        QStringList run;
        QString runKey;
        // Sorts the pending run and moves it to the output. With no tie columns each run holds one
        // row, so the read order is kept unchanged.
        const auto flush = [&] {
            run.sort();
            lines += run;
            run.clear();
        };
        for (int row = 0; row < ds.recordCount(); ++row) {
            QStringList cells;
            for (int f = 0; f < ds.fieldCount(); ++f) {
                const QVariant v = ds.value(row, f);
                // Null is written as "<null>" so that it differs from an empty string.
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            QStringList key;
            for (int f : tieFields)
                key << cells.at(f);
            // The 0x1f separator keeps keys ("ab","c") and ("a","bc") apart.
            const QString k = key.join(QChar(0x1f));
            // A new run starts when the key changes. For keys A, A, B, the two A rows are sorted
            // together before B opens its own run.
            if (tieFields.isEmpty() || k != runKey)
                flush();
            runKey = k;
            run << cells.join(QChar(0x1f));
        }
        // The last run has no later key change to flush it.
        flush();
        r.digest = QCryptographicHash::hash(lines.join(QChar('\n')).toUtf8(), QCryptographicHash::Md5).toHex();
        return r;
    }

private slots:
    void initTestCase()
    {
        // The demo database, filled with 3000 list rows that include the awkward cases, is shared
        // by every test.
        db = std::make_unique<TestDb>(TestDb::demo());
        fillLists(*db, 3000);
    }
    void cleanupTestCase() { db.reset(); }

    void sameRowsSameOrder_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("ties");
        // atLeast is a minimum row count for the old statement, so a pair cannot pass by both
        // reading nothing.
        QTest::addColumn<int>("atLeast");

        // Catalogue and picker lists sort by marka then s_nom, so only rows equal in both columns
        // may swap.
        const QStringList byName{QStringLiteral("marka"), QStringLiteral("s_nom")};
        DataModule &dm = db->dm();
        QTest::newRow("catalogue") << QString::fromUtf8(old::kCatalogue) << DataModule::inventoryItemsSql()
                                   << QStringLiteral("marka, s_nom ASC") << byName << 3500;
        // Same ending for both picker statements, so only the shared body differs.
        const QString forOrderLines = QStringLiteral("where ii.id_type <> 0 order by ii.marka");
        QTest::newRow("item picker by process") << old::picker(forOrderLines, true)
                                                << ItemsWindow::pickerSql(forOrderLines, true)
                                                << QStringLiteral("marka, s_nom ASC") << byName << 2500;
        const QString sources = QStringLiteral("where ii.id_type <> 1 and ii.id_type <> 3");
        QTest::newRow("source material picker") << old::picker(sources, false) << ItemsWindow::pickerSql(sources, false)
                                                << QStringLiteral("marka, s_nom ASC") << byName << 1500;
        // Receipt orders tie only on date_in; rows on one date are compared as a sorted set.
        QTest::newRow("receipt orders") << QString::fromUtf8(old::kReceiptOrders) << dm.stock_in.sql()
                                        << QStringLiteral("date_in DESC") << QStringList{QStringLiteral("date_in")} << 2500;
        // both fix the order whole: compared row by row
        QTest::newRow("production orders") << QString::fromUtf8(old::kOrders) << dm.app_doc.sql()
                                           << QStringLiteral("d_date DESC, s_person_caption ASC") << QStringList() << 2500;
        QTest::newRow("purchase requests") << QString::fromUtf8(old::kPurchaseRequests) << PurchaseRequestsWindow::listSql()
                                           << QStringLiteral("d_date DESC") << QStringList{QStringLiteral("d_date")} << 500;
        // No sort and no ties: planning is compared in the statement's own order, row by row.
        QTest::newRow("planning") << QString::fromUtf8(old::kPlanning) << PlanningWindow::listSql() << QString()
                                  << QStringList() << 3000;
    }
    void sameRowsSameOrder()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, sort);
        QFETCH(QStringList, ties);
        QFETCH(int, atLeast);
        // A row whose two texts were identical would prove nothing.
        QVERIFY(before != after);
        const Read was = read(before, sort, ties);
        const Read is = read(after, sort, ties);
        // The failure message prints the actual row count.
        QVERIFY2(was.rows >= atLeast, qPrintable(QString::number(was.rows)));
        // Columns are compared before rows and digest, so a renamed or reordered column is
        // reported first.
        QCOMPARE(is.columns, was.columns);
        QCOMPARE(is.rows, was.rows);
        QCOMPARE(is.digest, was.digest);
    }

    // Every foreign key of the database, those declared later included, has an index its
    // referencing columns lead: a delete of a referenced row never reads a referencing table whole.
    void everyReferenceLeadsAnIndex()
    {
        // For each foreign key, the query looks for a valid, non-partial index whose leading key
        // columns equal the constraint's columns in order. indkey counts from 0 while ordinality
        // counts from 1, hence `o - 1`. Each key without such an index adds its table and
        // constraint name. coalesce yields '' when every key is covered.
        const QString unindexed = db->scalar(QStringLiteral(
            "select coalesce(string_agg(c.conrelid::regclass || ' ' || c.conname, ', '), '') from pg_constraint c "
            "where c.contype = 'f' and not exists (select 1 from pg_index i where i.indrelid = c.conrelid "
            "and i.indpred is null and i.indisvalid and i.indnkeyatts >= cardinality(c.conkey) and (select bool_and(i.indkey[k.o - 1] = "
            "k.attnum) from unnest(c.conkey) with ordinality k(attnum, o)))")).toString();
        // The message lists the unindexed keys.
        QVERIFY2(unindexed.isEmpty(), qPrintable(unindexed));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestPlans)
#include "tst_plans.moc"
