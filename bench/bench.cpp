// Catalogue list performance on 100,000 items, each figure beside the floor of doing the same
// work with bare Qt/STL: prints "BENCH <name> <ours> <floor> <ratio>" (ms or KiB; medians).
#include "core/datamodule.h"
#include "app/startup.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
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

    // the floor: a bare forward-only fetch of the same rows into one vector
    auto bareFetch = [&](std::vector<QVariant> &cells) {
        QSqlQuery q = dm.select(sql::Sql::stored(sql));
        const int n = q.record().count();
        while (q.next())
            for (int i = 0; i < n; ++i)
                cells.push_back(q.value(i));
    };

    // (a) open beside the bare fetch
    std::vector<double> ours, floor;
    for (int run = 0; run < kRuns; ++run) {
        ii.close();
        ours.push_back(timeMs([&] { ii.open(); }));
        floor.push_back(timeMs([&] {
            std::vector<QVariant> cells;
            bareFetch(cells);
        }));
    }
    std::fprintf(stderr, "rows: %d\n", ii.recordCount());
    report("open", median(ours), median(floor));

    // (d) heap held by the open dataset beside the bare fetch's vector (KiB)
    ii.close();
    size_t before = heapInUse();
    ii.open();
    const double oursKiB = double(heapInUse() - before) / 1024.0;
    ii.close();
    double floorKiB;
    {
        before = heapInUse();
        std::vector<QVariant> cells;
        bareFetch(cells);
        cells.shrink_to_fit();
        floorKiB = double(heapInUse() - before) / 1024.0;
    }
    ii.open();

    // (b) one filter keystroke beside a plain loop over the same values
    const int marka = ii.fieldIndex(QStringLiteral("marka"));
    std::vector<QString> keys;
    for (int r = 0; r < ii.recordCount(); ++r)
        keys.push_back(ii.value(r, marka).toString());
    ours.clear();
    floor.clear();
    int matched = 0;
    const QString prefix = QStringLiteral("Ст");
    for (int run = 0; run < kRuns; ++run) {
        ii.setFiltered(false);
        ours.push_back(timeMs([&] {
            ii.setFilter(QStringLiteral("marka like 'Ст%'"));
            ii.setFiltered(true);
        }));
        floor.push_back(timeMs([&] {
            std::vector<int> hit;
            for (size_t i = 0; i < keys.size(); ++i)
                if (keys[i].startsWith(prefix, Qt::CaseInsensitive))
                    hit.push_back(int(i));
            matched = int(hit.size());
        }));
    }
    std::fprintf(stderr, "filter: %d of %d rows (floor %d)\n", ii.recordCount(), int(keys.size()), matched);
    ii.setFiltered(false);
    report("filter", median(ours), median(floor));

    // (c) a title click that sorts by a column not sorted before (reopened each run), and the
    // click that toggles its direction, beside std::sort of the same keys and comparison
    std::vector<double> toggle;
    ours.clear();
    floor.clear();
    for (int run = 0; run < kRuns; ++run) {
        ii.setSort(QString());
        ii.reopen();
        ours.push_back(timeMs([&] { ii.setSort(QStringLiteral("marka ASC")); }));
        toggle.push_back(timeMs([&] { ii.setSort(QStringLiteral("marka DESC")); }));
        std::vector<QString> copy = keys;
        floor.push_back(timeMs([&] {
            std::sort(copy.begin(), copy.end(), [](const QString &a, const QString &b) {
                return a.compare(b, Qt::CaseInsensitive) < 0;
            });
        }));
    }
    report("sort", median(ours), median(floor));
    report("sort_toggle", median(toggle), median(floor));
    report("memory_kib", oursKiB, floorKiB);
    return 0;
}
