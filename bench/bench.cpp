// Catalogue list performance on 100,000 items: open (read and the window's own sort) and the
// memory held beside libpq reading the same SQL; a filter keystroke and a first title-click sort
// beside the same work in bare Qt/STL. Prints "BENCH <name> <ours> <floor> <ratio>" (ms or KiB;
// medians of interleaved runs).
#include "core/datamodule.h"
#include "app/startup.h"
#include "warehouse/stockmoves.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <libpq-fe.h>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {

const int kRows = 100000;
const int kRuns = 5;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F>
double timeMs(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

size_t heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;  // small chunks and mmapped ones alike
}

void report(const char *name, double ours, double floor)
{
    std::printf("BENCH %s %.2f %.2f %.2f\n", name, ours, floor, floor > 0 ? ours / floor : 0.0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    setClientLocale();
    TestDb db(TestDb::demo());
    TDataModule6 &dm = db.dm();
    db.exec(QStringLiteral(
        "insert into cmn_inventory_items.inventory_items(marka, id_nom, id_type, id_msm, massa, width, thick, cost_price) "
        "select (array['Лист','Труба','Уголок','Швеллер','Стойка','Полка','Рама','Кронштейн'])[1 + i % 8] "
        "       || ' ' || ((i * 7919) % 100000) || 'x' || (i % 97), "
        "       1 + i % 7, i % 4, 1 + i % 6, (i % 1000) / 7.0, i % 3000, i % 12, (i % 5000) / 3.0 "
        "from generate_series(1, %1) i").arg(kRows - 13));
    db.exec(QStringLiteral("analyze"));
    Dataset &ii = dm.inventory_items;
    const QString sql = TDataModule6::inventoryItemsSql();

    // The floor: libpq reading the same SQL and every column of every row over its own
    // connection, the same server, the same rows; its result freed the same way ours is closed.
    const QByteArray conninfo = QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=sys password=%3")
                                    .arg(testenv::port()).arg(db.name(), testenv::sysPassword()).toUtf8();
    PGconn *pg = PQconnectdb(conninfo.constData());
    if (PQstatus(pg) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(pg));
        return 1;
    }
    PQclear(PQexec(pg, "SET jit = off"));
    const QByteArray sqlUtf8 = sql.toUtf8();
    size_t touched = 0;
    auto libpqRead = [&]() -> PGresult * {
        PGresult *res = PQexec(pg, sqlUtf8.constData());
        const int rows = PQntuples(res), cols = PQnfields(res);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                touched += size_t(PQgetlength(res, r, c)) + (PQgetisnull(res, r, c) ? 1 : 0);
        return res;
    };

    // open as the window opens the list: read, then its own sort "marka, s_nom"
    std::vector<double> ours, floor;
    for (int run = 0; run < kRuns; ++run) {
        ii.close();
        ii.setSort(QString());
        ours.push_back(timeMs([&] {
            ii.open();
            ii.setSort(QStringLiteral("marka, s_nom"));
        }));
        PGresult *res = nullptr;
        floor.push_back(timeMs([&] { res = libpqRead(); }));
        PQclear(res);
    }
    std::fprintf(stderr, "rows: %d (%zu bytes touched by libpq)\n", ii.recordCount(), touched);
    {  // where the open's time goes: the read alone, then the window's sort
        std::vector<double> read, sort;
        for (int run = 0; run < kRuns; ++run) {
            ii.close();
            ii.setSort(QString());
            read.push_back(timeMs([&] { ii.open(); }));
            sort.push_back(timeMs([&] { ii.setSort(QStringLiteral("marka, s_nom")); }));
        }
        std::fprintf(stderr, "open: read %.1f ms, sort \"marka, s_nom\" %.1f ms\n", median(read), median(sort));
    }
    report("open_vs_libpq", median(ours), median(floor));

    // heap held by the open list beside the libpq result of the same rows (KiB)
    ii.close();
    size_t before = heapInUse();
    ii.open();
    const double oursKiB = double(heapInUse() - before) / 1024.0;
    ii.close();
    before = heapInUse();
    PGresult *held = libpqRead();
    const double floorKiB = double(heapInUse() - before) / 1024.0;
    PQclear(held);
    ii.open();
    ii.setSort(QStringLiteral("marka, s_nom"));

    // one keystroke in the window's filter (contains), with its sort active, beside a plain loop
    // over the same values
    const int marka = ii.fieldIndex(QStringLiteral("marka"));
    std::vector<QString> keys;
    for (int r = 0; r < ii.recordCount(); ++r)
        keys.push_back(ii.value(r, marka).toString());
    ours.clear();
    floor.clear();
    int matched = 0;
    const QString part = QStringLiteral("ба 5");
    for (int run = 0; run < kRuns; ++run) {
        ii.setFiltered(false);
        ours.push_back(timeMs([&] {
            ii.setFilter(QStringLiteral("marka like '%ба 5%'"));
            ii.setFiltered(true);
        }));
        floor.push_back(timeMs([&] {
            std::vector<int> hit;
            for (size_t i = 0; i < keys.size(); ++i)
                if (keys[i].contains(part, Qt::CaseInsensitive))
                    hit.push_back(int(i));
            matched = int(hit.size());
        }));
    }
    std::fprintf(stderr, "filter: %d of %d rows (floor %d)\n", ii.recordCount(), int(keys.size()), matched);
    ii.setFiltered(false);
    report("filter_contains", median(ours), median(floor));

    // a title click on a column not sorted before (the list read again each run), beside
    // std::sort of the same values with the same comparison
    ours.clear();
    floor.clear();
    const int massa = ii.fieldIndex(QStringLiteral("massa"));
    std::vector<QString> masses;
    for (int r = 0; r < ii.recordCount(); ++r)
        masses.push_back(ii.value(r, massa).toString());
    for (int run = 0; run < kRuns; ++run) {
        ii.setSort(QString());
        ii.reopen();
        ours.push_back(timeMs([&] { ii.setSort(QStringLiteral("massa ASC")); }));
        floor.push_back(timeMs([&] {
            std::vector<double> v;
            v.reserve(masses.size());
            for (const QString &m : masses)
                v.push_back(m.toDouble());
            std::stable_sort(v.begin(), v.end());
        }));
    }
    report("sort_first", median(ours), median(floor));
    report("memory_vs_libpq", oursKiB, floorKiB);

    // One acceptance into stock (10,000 stock rows, 100,000 items) beside the floor: the same
    // final statements sent bare in one transaction over libpq.
    db.exec(QStringLiteral(
        "insert into cmn_department.department(id, s_caption, type) values (900, 'Склад (бенч)', 2);"
        "insert into stk_stocks.stock(id_stock, id_ii, count, price) select 900, id, 10, 5 from "
        "cmn_inventory_items.inventory_items order by id limit 10000;"
        "insert into stk_stocks.stock_in(id, date_in, id_jur_pers, id_department) values (900, current_date, 1, 900);"
        "insert into stk_stocks.spec_in(id, id_stock_in, id_gds, id_msm, cnt_gds, price) select 900000 + n, 900, "
        "(select id from cmn_inventory_items.inventory_items order by id offset n * 97 limit 1), 1, 30, 7 "
        "from generate_series(1, 40) n;"
        "analyze"));
    ours.clear();
    floor.clear();
    for (int run = 0; run < kRuns; ++run) {
        const qint64 mine = 900001 + run, bare = 900021 + run;
        ours.push_back(timeMs([&] { stockmoves::acceptLine(dm, mine); }));
        const QByteArray item = db.scalar(QStringLiteral("select id_gds from stk_stocks.spec_in where id=%1").arg(bare))
                                    .toString().toUtf8();
        const QByteArray line = QByteArray::number(bare);
        floor.push_back(timeMs([&] {
            const QList<QByteArray> statements = {
                "begin",
                "select si.id_gds, si.cnt_gds, si.price, so.id_department from stk_stocks.spec_in si join "
                "stk_stocks.stock_in so on so.id = si.id_stock_in where si.id=" + line + " for share of so",
                "update stk_stocks.spec_in set accept=true where id=" + line + " and accept=false",
                "select id from cmn_inventory_items.inventory_items where id=" + item + " for update",
                "select coalesce(max(price), 0), coalesce(sum(count), 0) from stk_stocks.stock where id_ii=" + item,
                "insert into stk_stocks.stock (id_stock, id_ii, count, price) values (900, " + item + ", 30, 6.5) on "
                "conflict (id_stock, id_ii) do update set count = stk_stocks.stock.count + excluded.count, price = "
                "excluded.price",
                "update stk_stocks.stock set price=6.5 where id_ii=" + item,
                "update cmn_inventory_items.inventory_items set cost_price = 6.5 where id=" + item,
                "commit"};
            for (const QByteArray &st : statements)
                PQclear(PQexec(pg, st.constData()));
        }));
    }
    report("accept_vs_libpq", median(ours), median(floor));
    PQfinish(pg);
    return 0;
}
