// Catalogue list performance on 100,000 items: open (read and the window's own sort) and the
// memory held after it and at its peak beside libpq reading the same SQL; a filter keystroke and
// a first title-click sort beside the same work in bare Qt/STL. An acceptance into stock, a
// reservation and a launch of an order line beside their final statements sent bare (the launch's
// as it sent them); the planning list on 10,000 open lines beside libpq reading it; 100 finished
// lines received beside their statements sent bare; a report of 10,000 rows laid out beside the
// same pages drawn by a bare painter loop. Prints "BENCH <name> <ours> <floor> <ratio>" (ms or
// KiB; medians of interleaved runs) and, on stderr, the spread of each (lowest and highest run)
// and the machine's load. Also: the planning list read again as a live list does beside opening
// it; an acceptance with the stock ledger beside one without it, and the movements window's list
// of 100,000 movements beside libpq; a commit on another connection until the client's shown list
// has the row and is painted (goal: 1 s), beside a bare libpq listener reading the list; the
// client idle for a minute (statements its connections started: 0). Then, on a database of their
// own with about 100,000 rows in every list: the stock, receipt orders, production orders,
// planning, journal and timesheet lists as their windows open them beside libpq reading the same
// statements, and eight workstations at once accepting, reserving and saving shift records ("BENCH
// contention_<action> <actions/s, 8 workers> <actions/s, 1 worker> <ratio>" with the latencies and
// failures beside). "plenor-bench lists" or "plenor-bench contention" runs only those.
#include "core/datamodule.h"
#include "app/loginwindow.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "core/changefeed.h"
#include "ui/livelists.h"
#include "warehouse/receipts.h"
#include "orders/orderflow.h"
#include "orders/planning.h"
#include "shopfloor/shiftwork.h"
#include "reports/layouts.h"
#include "ui/bandedreport.h"
#include "ui/shell.h"
#include "ui/xlsx.h"
#include "warehouse/goodsreceipt.h"
#include "warehouse/movements.h"
#include "warehouse/stockmoves.h"
#include "core/errors.h"
#include "listfixture.h"
#include "testdb.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QLineEdit>
#include <sys/select.h>
#include <xlsxwriter.h>
#include <libpq-fe.h>
#include <algorithm>
#include <charconv>
#include <string>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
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

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
long statusKiB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray want = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(want))
            return line.mid(want.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The most memory resident while work runs, above what was resident before it (KiB). Free heap
// is given back first and the peak mark reset, so every page the work touches counts, on both
// sides alike.
template <class F>
double peakKiB(F &&work)
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return -1;
    clear.close();
    const long before = statusKiB("VmRSS");
    work();
    return double(statusKiB("VmHWM") - before);
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed()) : QString();
}

void printBench(const char *name, double ours, double floor)
{
    std::printf("BENCH %s %.2f %.2f %.2f\n", name, ours, floor, floor > 0 ? ours / floor : 0.0);
    std::fflush(stdout);
}

// The medians of interleaved runs; their spread and the load while they ran on stderr.
void printRuns(const char *name, const std::vector<double> &ours, const std::vector<double> &floor)
{
    printBench(name, median(ours), median(floor));
    const auto [ol, oh] = std::minmax_element(ours.begin(), ours.end());
    const auto [fl, fh] = std::minmax_element(floor.begin(), floor.end());
    std::fprintf(stderr, "  %s: ours %.2f..%.2f, floor %.2f..%.2f over %zu runs; load average %s\n", name, *ol, *oh, *fl,
                 *fh, ours.size(), qPrintable(loadAverage()));
}

// Files written are not opened: no desktop here.
class QuietShell : public Shell {
public:
    void message(QWidget *, const QString &, const QString &text, Icon) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    bool question(QWidget *, const QString &, const QString &, Icon) override { return false; }
    int showModal(QDialog *) override { return 0; }
    bool openDocument(const QString &) override { return true; }
};

// The statement last started on each of the server processes, read from another database (the
// statistics of this one stay untouched); the database's transactions so far.
struct Activity {
    QStringList started;
    long long transactions = 0;
};

Activity activity(const QString &database, const QList<int> &pids)
{
    Activity a;
    const QByteArray info = QStringLiteral("host=127.0.0.1 port=%1 dbname=postgres user=sys password=%2")
                                .arg(testenv::port()).arg(testenv::sysPassword()).toUtf8();
    PGconn *c = PQconnectdb(info.constData());
    for (int pid : pids) {
        PGresult *r = PQexec(c, QStringLiteral("select coalesce(query_start::text, '') || ' ' || coalesce(query, '') from "
                                               "pg_stat_activity where pid = %1").arg(pid).toUtf8().constData());
        a.started << (PQntuples(r) ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QStringLiteral("gone"));
        PQclear(r);
    }
    PGresult *r = PQexec(c, QStringLiteral("select xact_commit + xact_rollback from pg_stat_database where datname = '%1'")
                                .arg(database).toUtf8().constData());
    a.transactions = PQntuples(r) ? std::atoll(PQgetvalue(r, 0, 0)) : -1;
    PQclear(r);
    PQfinish(c);
    return a;
}

int changedStarts(const Activity &before, const Activity &after)
{
    int n = 0;
    for (int i = 0; i < before.started.size(); ++i)
        n += before.started[i] != after.started[i];
    return n;
}

// A client logged in with the stock window shown. Another connection commits a stock row: the
// time until the client's list has the row and the grid is painted (goal: within a second),
// beside a bare libpq listener told of the commit reading the same list. Then the client idle
// for a minute: how many of its two connections (the data module's and the feed's) started a
// statement, read from the server's statistics.
void liveLists(TestDb &db, PGconn *writer)
{
    QuietShell quiet;  // the login's modal showing of the main window returns at once
    installShell(&quiet);
    MainWindow client(SiteConfig::load(), {QStringLiteral("127.0.0.1"), db.name()}, testenv::connString(db.name()));
    createWindows(client);
    client.terminate = [] {};
    client.loginWindow->passwordBox->setText(SiteConfig::load().accessCode);
    client.loginWindow->logIn();
    if (!QTest::qWaitFor([&] { return client.changeFeed->isListening(); }, 10000)) {
        std::fprintf(stderr, "live lists: the feed does not listen\n");
        return;
    }
    auto *window = client.ctx.registry.window<StockWindow>();
    Dataset &stock = client.dataModule->stock;
    stock.open();
    window->show();
    QTest::qWait(200);
    const QByteArray info = QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=sys password=%3")
                                .arg(testenv::port()).arg(db.name(), testenv::sysPassword()).toUtf8();
    PGconn *listener = PQconnectdb(info.constData());
    PQclear(PQexec(listener, "LISTEN plenor_changes"));
    const QByteArray stockSql = stock.sql().toUtf8();
    const int item = stock.fieldIndex(QStringLiteral("id_ii"));
    auto shows = [&](int id) {
        for (int r = 0; r < stock.recordCount(); ++r)
            if (stock.value(r, item).toInt() == id)
                return true;
        return false;
    };
    auto insert = [&](int id) {
        PQclear(PQexec(writer, QStringLiteral("insert into stk_stocks.stock(id_stock, id_ii, count, price, reserve) values "
                                              "(7, %1, 1, 1, 0)").arg(id).toUtf8().constData()));
    };
    std::vector<double> ours, floor;
    for (int run = 0; run < 2 * kRuns - 1; ++run) {
        QTest::qWait(2 * LiveLists::kFoldMs + 500);  // each commit its own read, none folded or paused
        const int mine = 3000 + run, bare = 4000 + run;
        ours.push_back(timeMs([&] {
            insert(mine);
            QEventLoop wait;
            QObject::connect(client.liveLists, &LiveLists::reread, &wait, [&] {
                if (shows(mine))
                    wait.quit();
            });
            QTimer::singleShot(5000, &wait, &QEventLoop::quit);
            wait.exec();
            window->stockGrid->viewport()->repaint();
        }));
        floor.push_back(timeMs([&] {
            insert(bare);
            bool told = false;
            while (!told) {
                fd_set in;
                FD_ZERO(&in);
                FD_SET(PQsocket(listener), &in);
                select(PQsocket(listener) + 1, &in, nullptr, nullptr, nullptr);
                PQconsumeInput(listener);
                while (PGnotify *n = PQnotifies(listener)) {
                    told = true;
                    PQfreemem(n);
                }
            }
            PGresult *res = PQexec(listener, stockSql.constData());
            size_t touched = 0;
            for (int r = 0; r < PQntuples(res); ++r)
                for (int c = 0; c < PQnfields(res); ++c)
                    touched += size_t(PQgetlength(res, r, c));
            PQclear(res);
        }));
        // the client reads the bare row too: that read is over before the next commit's fold
        if (!QTest::qWaitFor([&] { return shows(bare); }, 5000))
            std::fprintf(stderr, "live lists: the bare row %d is not shown\n", bare);
    }
    PQfinish(listener);
    std::vector<double> reads;
    for (int run = 0; run < kRuns; ++run)
        reads.push_back(timeMs([&] {
            stock.close();
            stock.open();
        }));
    std::fprintf(stderr, "live lists: %d stock rows shown (opening them: %.1f ms); worst %.1f ms\n", stock.recordCount(),
                 median(reads), *std::max_element(ours.begin(), ours.end()));
    printBench("notify_to_repaint", median(ours), median(floor));

    // idle: the statistics settled first (an idle server process reports within 10 s)
    const QList<int> pids = {client.dataModule->backendPid(), client.changeFeed->backendPid()};
    QTest::qWait(12000);
    const Activity before = activity(db.name(), pids);
    QTest::qWait(60000);
    const Activity after = activity(db.name(), pids);
    std::fprintf(stderr, "idle minute: the database's transactions %lld (its other sessions and autovacuum included); "
                         "last statements: %s\n",
                 after.transactions - before.transactions, qPrintable(after.started.join(QStringLiteral(" | "))));
    printBench("idle_minute_statements", changedStarts(before, after), 0);
    // the instrument sees statements: without the feed the stamp timer reads every 30 s
    client.changeFeed->stop();
    const Activity stopped = activity(db.name(), pids);
    QTest::qWait(31000);
    std::fprintf(stderr, "idle, the feed stopped (the stamp timer as before): %d of 2 connections sent statements in 31 s\n",
                 changedStarts(stopped, activity(db.name(), pids)));
    window->hide();
    stock.close();
    installShell(nullptr);
}

}  // namespace

// --- lists on 100,000 rows and eight workstations at once ------------------------------------

namespace {

struct Spread {
    double median, min, max;
};

Spread spreadOf(std::vector<double> v)
{
    if (v.empty())
        return {0, 0, 0};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

// The floor: libpq reading the same statement over its own connection, every byte of it.
PGconn *libpqTo(TestDb &db)
{
    const QByteArray conninfo = QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=sys password=%3")
                                    .arg(testenv::port()).arg(db.name(), testenv::sysPassword()).toUtf8();
    PGconn *pg = PQconnectdb(conninfo.constData());
    if (PQstatus(pg) != CONNECTION_OK)
        qFatal("libpq: %s", PQerrorMessage(pg));
    // as the client's own connection sets them (a cloned database has no settings of its own)
    PQclear(PQexec(pg, "SET jit = off"));
    PQclear(PQexec(pg, "SET datestyle = 'ISO, DMY'"));
    return pg;
}

size_t g_touched = 0;

void libpqReadAll(PGconn *pg, const QByteArray &sql)
{
    PGresult *res = PQexec(pg, sql.constData());
    if (PQresultStatus(res) != PGRES_TUPLES_OK)
        qFatal("libpq: %s", PQresultErrorMessage(res));
    const int rows = PQntuples(res), cols = PQnfields(res);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            g_touched += size_t(PQgetlength(res, r, c)) + (PQgetisnull(res, r, c) ? 1 : 0);
    PQclear(res);
}

// One list as its window opens it (the read, then the window's own sort) beside libpq reading
// the same statements; interleaved runs, medians and their spread.
void benchListOpen(const char *name, DataModule &dm, PGconn *pg, const QList<std::pair<QString, QVariantMap>> &queries,
                   const QString &sort)
{
    std::vector<std::unique_ptr<Dataset>> lists;
    QList<QByteArray> bound;
    for (const auto &[sql, params] : queries) {
        lists.push_back(std::make_unique<Dataset>(&dm, QStringLiteral("bench_list"), sql));
        for (auto p = params.begin(); p != params.end(); ++p)
            lists.back()->setParam(p.key(), p.value());
        bound << sql::Template(sql).bind(params).text().toUtf8();
    }
    std::vector<double> ours, floor, read, sorted;
    int rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        for (auto &l : lists) {
            l->close();
            l->setSort(QString());
        }
        double r = 0, s = 0;
        ours.push_back(timeMs([&] {
            for (auto &l : lists) {
                r += timeMs([&] { l->open(); });
                s += timeMs([&] { l->setSort(sort); });
            }
        }));
        read.push_back(r);
        sorted.push_back(s);
        floor.push_back(timeMs([&] {
            for (const QByteArray &b : bound)
                libpqReadAll(pg, b);
        }));
    }
    for (auto &l : lists)
        rows += l->recordCount();
    const Spread o = spreadOf(ours), f = spreadOf(floor);
    std::fprintf(stderr, "%s: %d rows; ours %.1f ms (%.1f..%.1f; read %.1f, sort %.1f), libpq %.1f ms (%.1f..%.1f)\n", name,
                 rows, o.median, o.min, o.max, median(read), median(sorted), f.median, f.min, f.max);
    printBench(name, o.median, f.median);
}

// Stock, receipt orders, production orders, planning, the journal's shift list and the
// timesheet's month, each about 100,000 rows (tests/support/listfixture.sql).
void benchLists(TestDb &db)
{
    DataModule &dm = db.dm();
    PGconn *pg = libpqTo(db);
    benchListOpen("open_stock_vs_libpq", dm, pg, {{dm.stock.sql(), {}}}, QStringLiteral("ii_caption ASC"));
    benchListOpen("open_receipt_orders_vs_libpq", dm, pg, {{dm.stock_in.sql(), {}}}, QStringLiteral("date_in DESC"));
    benchListOpen("open_orders_vs_libpq", dm, pg, {{dm.app_doc.sql(), {}}},
                  QStringLiteral("d_date DESC, s_person_caption ASC"));
    benchListOpen("open_planning_100k_vs_libpq", dm, pg, {{PlanningWindow::listSql(), {}}}, QString());
    const QVariantMap day{{QStringLiteral("data"), QDate(2026, 12, 15)}, {QStringLiteral("OK"), QStringLiteral("ta")}};
    benchListOpen("open_journal_vs_libpq", dm, pg, {{dm.firstShiftRecords.sql(), day}}, QString());
    const QVariantMap month{{QStringLiteral("mnth"), 12}, {QStringLiteral("yea"), 2026}};
    benchListOpen("open_timesheet_vs_libpq", dm, pg,
                  {{dm.firstShiftHours.sql(), month}, {dm.secondShiftHours.sql(), month}, {dm.thirdShiftHours.sql(), month}}, QString());
    PQfinish(pg);
}

// Workers at once, each a workstation of its own (its own connection in its own thread),
// started together; each does its share of actions and times every one.
struct Contention {
    double perSecond = 0;
    std::vector<double> latencies;  // ms
    int failures = 0;
    QStringList failed;
};

Contention runWorkers(const QString &database, int workers, int each,
                      const std::function<void(DataModule &, int worker, int i)> &action)
{
    std::mutex m;
    std::condition_variable cv;
    int ready = 0;
    bool go = false;
    Contention c;
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            const QString name = QStringLiteral("bench_ws_%1").arg(w);
            std::vector<double> mine;
            QStringList failed;
            {
                DataModule dm(nullptr, name);
                if (!dm.openConnection(testenv::connString(database)))
                    qFatal("workstation %d: %s", w, qPrintable(dm.lastConnectError()));
                {
                    std::unique_lock<std::mutex> lock(m);
                    ++ready;
                    cv.notify_all();
                    cv.wait(lock, [&] { return go; });
                }
                for (int i = 0; i < each; ++i) {
                    try {
                        mine.push_back(timeMs([&] { action(dm, w, i); }));
                    } catch (const UserError &e) {
                        failed << e.text();
                    } catch (const SqlError &e) {
                        failed << e.text();
                    } catch (const std::exception &e) {
                        failed << QString::fromUtf8(e.what());
                    }
                }
            }
            QSqlDatabase::removeDatabase(name);
            std::lock_guard<std::mutex> lock(m);
            c.latencies.insert(c.latencies.end(), mine.begin(), mine.end());
            c.failures += int(failed.size());
            c.failed += failed;
        });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return ready == workers; });
    }
    QElapsedTimer wall;
    {
        std::lock_guard<std::mutex> lock(m);
        go = true;
        wall.start();
    }
    cv.notify_all();
    for (std::thread &t : threads)
        t.join();
    c.perSecond = double(workers * each) / (double(wall.nsecsElapsed()) / 1e9);
    return c;
}

// "BENCH contention_<action> <actions/s, 8 workers> <actions/s, 1 worker> <1-worker / 8-worker
// rate>" and beside it the 8 workers' 95th-percentile latency, the single worker's median and
// the failures (any failure, a lock timeout included, fails the benchmark).
void benchContention(const char *name, const QString &database, int each,
                     const std::function<void(DataModule &, int run, int worker, int i)> &action)
{
    const int kWorkers = 8, kContentionRuns = 3;
    std::vector<double> eight, one, eightLat, oneLat;
    int failures = 0;
    QStringList failed;
    for (int run = 0; run < kContentionRuns; ++run) {
        // interleaved: one worker, then eight, on fresh rows each time
        const Contention single = runWorkers(database, 1, each, [&](DataModule &dm, int, int i) {
            action(dm, 2 * run, kWorkers, i);
        });
        const Contention many = runWorkers(database, kWorkers, each, [&](DataModule &dm, int w, int i) {
            action(dm, 2 * run + 1, w, i);
        });
        one.push_back(single.perSecond);
        eight.push_back(many.perSecond);
        oneLat.insert(oneLat.end(), single.latencies.begin(), single.latencies.end());
        eightLat.insert(eightLat.end(), many.latencies.begin(), many.latencies.end());
        failures += single.failures + many.failures;
        failed += single.failed + many.failed;
    }
    std::sort(eightLat.begin(), eightLat.end());
    const double p95 = eightLat.empty() ? 0 : eightLat[size_t(std::ceil(0.95 * double(eightLat.size()))) - 1];
    const Spread e = spreadOf(eight), o = spreadOf(one), ol = spreadOf(oneLat);
    std::fprintf(stderr, "%s: 8 workers %.0f/s (%.0f..%.0f), 1 worker %.0f/s (%.0f..%.0f); latency 1 worker median %.2f ms "
                         "(%.2f..%.2f), 8 workers median %.2f p95 %.2f max %.2f ms; %d failures%s%s\n",
                 name, e.median, e.min, e.max, o.median, o.min, o.max, ol.median, ol.min, ol.max,
                 eightLat.empty() ? 0.0 : eightLat[eightLat.size() / 2], p95, eightLat.empty() ? 0.0 : eightLat.back(),
                 failures, failed.isEmpty() ? "" : ": ", qPrintable(failed.value(0)));
    std::printf("BENCH %s %.2f %.2f %.2f p95_ms %.2f median_1_worker_ms %.2f failures %d\n", name, e.median, o.median,
                e.median > 0 ? o.median / e.median : 0.0, p95, ol.median, failures);
    std::fflush(stdout);
}

// Eight workstations at once through the services, each on rows of its own that meet on one
// shared row: receipt lines of one item (its cost is averaged one acceptance after another),
// order lines made from one material (its stock rows), shift records on the lines of one order
// made from one material (the stock row their write-off takes from).

void benchContentions(TestDb &db)
{
    const int kEach = 40, kSlots = 2 * 3 * 8;  // runs × workers: rows are never used twice
    const int lines = kEach * kSlots;
    db.exec(QStringLiteral(
        "insert into cmn_inventory_items.inventory_items(id, marka, id_type, id_msm, massa) values "
        "(900001, 'Лист (конкуренция)', 0, 1, 0), (900002, 'Заготовка (конкуренция)', 1, 1, 0), "
        "(900003, 'Изделие (конкуренция)', 2, 4, 1), (900004, 'Труба (конкуренция)', 0, 2, 0);"
        "insert into stk_stocks.stock(id_stock, id_ii, count, price, reserve) values (100, 900001, 10, 5, 0), "
        "(100, 900002, 1000000000, 5, 0), (100, 900004, 9000000, 5, 9000000);"
        // a receipt order per worker and run
        "insert into stk_stocks.stock_in(id, date_in, id_accomp_doc, id_jur_pers, id_department) select 900000 + k, "
        "'2026-12-01', k::text, 2, 100 from generate_series(1, %2) k;"
        "insert into stk_stocks.spec_in(id, id_stock_in, id_gds, id_msm, cnt_gds, price) select 900000 + n, "
        "900001 + (n - 1) / %3, 900001, 1, 1 + n % 3, 5 + n % 7 from generate_series(1, %1) n;"
        "insert into mnf_proc_tech.proc_tech(id, id_inventory_items, s_caption, id_gds) values (900001, 900003, 'ТП', 900002);"
        "insert into mnf_operation.operation(id, id_type, id_state, price, id_inventory_items, id_proc_tech, orderby) values "
        "(900001, 1, 1, 10, 900003, 900001, 1), (900002, 2, 0, 12, 900003, 900001, 2);"
        "insert into mnf_app.app_doc(id, d_date, id_jur_person, id_person, d_mnf, d_out) select 900000 + n, now(), 2, 12, "
        "current_date, current_date from generate_series(1, %1) n;"
        "insert into mnf_app.app_spec(id, id_app_doc, id_ii, cnt, id_ral, id_gds, price) select 900000 + n, 900000 + n, "
        "900003, 1, 0, 900002, 100 from generate_series(1, %1) n;"
        // one order of eight lines in work, eight products from one material, issued from warehouse 100
        "insert into cmn_inventory_items.inventory_items(id, marka, id_type, id_msm, massa) select 910000 + k, "
        "'Изделие ' || k || ' (конкуренция)', 2, 4, 1 from generate_series(1, 9) k;"
        "insert into mnf_proc_tech.proc_tech(id, id_inventory_items, s_caption, id_gds) select 910000 + k, 910000 + k, "
        "'ТП', 900004 from generate_series(1, 9) k;"
        "insert into mnf_operation.operation(id, id_type, id_state, price, id_inventory_items, id_proc_tech, orderby) "
        "select 910000 + 2 * k + m, 1 + m, m, 10, 910000 + k, 910000 + k, 1 + m from generate_series(1, 9) k, "
        "generate_series(0, 1) m;"
        "insert into mnf_app.app_doc(id, d_date, id_jur_person, id_person, d_mnf, d_out) values (910000, now(), 2, 12, "
        "current_date, current_date);"
        "insert into mnf_app.app_spec(id, id_app_doc, id_ii, cnt, id_ral, id_gds, price, state, accept) select 910000 + k, "
        "910000, 910000 + k, 1000000, 0, 900004, 100, 2, true from generate_series(1, 9) k;"
        "insert into mnf_proc_tech.tp_operation(app_spec_id, tp_id, operation_id, cnt, orderby) select 910000 + k, "
        "910000 + k, 910000 + 2 * k + m, 1000000, 1 + m from generate_series(1, 9) k, generate_series(0, 1) m;"
        "insert into stk_stocks.spec_out(id_gds, id_stock_out, id_stock_res, cnt_gds, price, accept, id_app_doc, id_app_spec) "
        "select 900004, 100, 100, 1000000, 5, true, 910000, 910000 + k from generate_series(1, 9) k;"
        "analyze").arg(lines).arg(kSlots).arg(kEach));
    const QString database = db.name();
    // the rows of one slot (a worker of one run)
    const auto row = [&](int run, int worker, int i) { return 900001 + qint64((run * 8 + worker) * kEach + i); };
    benchContention("contention_accept", database, kEach, [&](DataModule &dm, int run, int w, int i) {
        stockmoves::acceptLine(dm, row(run, w % 8, i));
    });
    benchContention("contention_reserve", database, kEach, [&](DataModule &dm, int run, int w, int i) {
        if (!orderflow::reserve(dm, row(run, w % 8, i)).reserved)
            throw UserError(QStringLiteral("не зарезервировано"));
    });
    benchContention("contention_shift_save", database, kEach, [&](DataModule &dm, int, int w, int i) {
        shiftwork::NewRecord r;
        r.worker = 1001 + w;  // a worker of one's own, the single one apart
        r.line = 910001 + w;
        r.qty = QStringLiteral("1");
        r.rejects = QStringLiteral("0");
        r.hours = QStringLiteral("1");
        r.day = QDate(2026, 11, 1 + i % 28);  // a month the journal's fixture leaves empty
        r.shift = 1;
        shiftwork::saveNew(dm, r);
    });
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);  // the report layout measures its texts; the live lists' client has windows
    setClientLocale();
    // "lists", "contention": only those, on a database of their own
    const QStringList only = app.arguments().mid(1);
    const auto listsAndContention = [&] {
        TestDb big(TestDb::demo());
        fillLists(big, kRows);
        if (only.isEmpty() || only.contains(QStringLiteral("lists")))
            benchLists(big);
        if (only.isEmpty() || only.contains(QStringLiteral("contention")))
            benchContentions(big);
    };
    if (!only.isEmpty()) {
        listsAndContention();
        return 0;
    }
    TestDb db(TestDb::demo());
    DataModule &dm = db.dm();
    db.exec(QStringLiteral(
        "insert into cmn_inventory_items.inventory_items(marka, id_nom, id_type, id_msm, massa, width, thick, cost_price) "
        "select (array['Лист','Труба','Уголок','Швеллер','Стойка','Полка','Рама','Кронштейн'])[1 + i % 8] "
        "       || ' ' || ((i * 7919) % 100000) || 'x' || (i % 97), "
        "       1 + i % 7, i % 4, 1 + i % 6, (i % 1000) / 7.0, i % 3000, i % 12, (i % 5000) / 3.0 "
        "from generate_series(1, %1) i").arg(kRows - 13));
    db.exec(QStringLiteral("analyze"));
    Dataset &ii = dm.inventory_items;
    const QString sql = DataModule::inventoryItemsSql();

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
    printRuns("open_vs_libpq", ours, floor);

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
    // the most resident while reading, the driver's and libpq's buffers included (KiB)
    ii.close();
    const double oursPeakKiB = peakKiB([&] { ii.open(); });
    ii.close();
    const double floorPeakKiB = peakKiB([&] { held = libpqRead(); });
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
    printRuns("filter_contains", ours, floor);

    // a title click on a column not sorted before (the list read again each run), beside
    // std::sort of the same values parsed from the same decimal texts with std::from_chars
    ours.clear();
    floor.clear();
    const int massa = ii.fieldIndex(QStringLiteral("massa"));
    std::vector<std::string> masses;
    for (int r = 0; r < ii.recordCount(); ++r)
        masses.push_back(ii.value(r, massa).toString().toStdString());
    for (int run = 0; run < kRuns; ++run) {
        ii.setSort(QString());
        ii.reopen();
        ours.push_back(timeMs([&] { ii.setSort(QStringLiteral("massa ASC")); }));
        floor.push_back(timeMs([&] {
            std::vector<double> v(masses.size());
            for (size_t i = 0; i < masses.size(); ++i)
                std::from_chars(masses[i].data(), masses[i].data() + masses[i].size(), v[i]);
            std::sort(v.begin(), v.end());
        }));
    }
    printRuns("sort_first", ours, floor);
    printBench("memory_vs_libpq", oursKiB, floorKiB);
    printBench("memory_peak_vs_libpq", oursPeakKiB, floorPeakKiB);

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
                "select id from cmn_inventory_items.inventory_items where id=" + item + " for no key update",
                "select coalesce(max(price), 0), coalesce(sum(count), 0) from stk_stocks.stock where id_ii=" + item,
                "select set_config('plenor.stock_cause', 'acceptance', true), set_config('plenor.stock_receipt', '900', "
                "true), set_config('plenor.stock_receipt_line', '" + line + "', true), set_config('plenor.stock_order', '', "
                "true), set_config('plenor.stock_order_line', '', true), set_config('plenor.stock_shift_record', '', true)",
                "with balance as (insert into stk_stocks.stock (id_stock, id_ii, count, price) values (900, " + item
                    + ", 30, 6.5) on conflict (id_stock, id_ii) do update set count = stk_stocks.stock.count + "
                      "excluded.count, price = excluded.price returning id), others as (update stk_stocks.stock set "
                      "price=6.5 where id_ii=" + item + " and id not in (select id from balance)) update "
                      "cmn_inventory_items.inventory_items set cost_price = 6.5 where id=" + item,
                "commit"};
            for (const QByteArray &st : statements)
                PQclear(PQexec(pg, st.constData()));
        }));
    }
    printRuns("accept_vs_libpq", ours, floor);

    // 10,000 orders of one line each: products made from a stocked material by a process of two
    // operations; warehouse 901 holds plenty of every material.
    db.exec(QStringLiteral(
        "insert into cmn_department.department(id, s_caption, type) values (901, 'Склад (бенч 2)', 2);"
        "create temp table bench_pair as select p.id as product, g.id as source, p.r as n from "
        "(select id, row_number() over (order by id) r from (select id from cmn_inventory_items.inventory_items "
        "order by id offset 20000 limit 10000) x) p join (select id, row_number() over (order by id) r from (select id "
        "from cmn_inventory_items.inventory_items order by id offset 50000 limit 10000) y) g on g.r = p.r;"
        "update cmn_inventory_items.inventory_items set massa = 2, ral = false where id in (select product from bench_pair);"
        "insert into stk_stocks.stock(id_stock, id_ii, count, price) select 901, source, 1000000, 5 from bench_pair;"
        "insert into mnf_proc_tech.proc_tech(id, id_inventory_items, s_caption, id_gds) select 500000 + n, product, 'ТП', "
        "source from bench_pair;"
        "insert into mnf_operation.operation(id_type, id_state, price, id_inventory_items, id_proc_tech, orderby) "
        "select (select min(id) from mnf_operation.operation_type), 0, 1, product, 500000 + n, k from bench_pair, "
        "generate_series(1, 2) k;"
        "insert into mnf_app.app_doc(id, id_jur_person, id_person, d_mnf, d_out) select 500000 + n, 1, 12, current_date, "
        "current_date from bench_pair;"
        "insert into mnf_app.app_spec(id, id_app_doc, id_ii, cnt, id_ral, id_gds, price) select 500000 + n, 500000 + n, "
        "product, 3, 0, source, 10 from bench_pair;"
        "analyze"));
    auto bare = [&](const QList<QByteArray> &statements) {
        for (const QByteArray &st : statements)
            PQclear(PQexec(pg, st.constData()));
    };
    ours.clear();
    floor.clear();
    for (int run = 0; run < kRuns; ++run) {
        const qint64 mine = 500001 + run;
        ours.push_back(timeMs([&] { orderflow::reserve(dm, mine); }));
        const QByteArray line = QByteArray::number(500011 + run);
        const QByteArray source = db.scalar(QStringLiteral("select id_gds from mnf_app.app_spec where id=") + QString::fromLatin1(line))
                                      .toString().toUtf8();
        const QByteArray product = db.scalar(QStringLiteral("select id_ii from mnf_app.app_spec where id=") + QString::fromLatin1(line))
                                       .toString().toUtf8();
        floor.push_back(timeMs([&] {
            bare({"begin",
                  "select ad.id from mnf_app.app_doc ad join mnf_app.app_spec as1 on as1.id_app_doc = ad.id where as1.id="
                      + line + " for share of ad",
                  "UPDATE mnf_app.app_spec SET accept=true, state=1 WHERE id=" + line + " and not accept and state=0",
                  "select as1.id_ii, as1.id_gds, as1.id_ral, as1.id_app_doc, ii.massa*as1.cnt, ii.ral_cons*as1.cnt, "
                  "coalesce(g.id_type, 0) from mnf_app.app_spec as1 join cmn_inventory_items.inventory_items ii on ii.id = "
                  "as1.id_ii left join cmn_inventory_items.inventory_items g on g.id = as1.id_gds where as1.id=" + line,
                  "select count(*) from mnf_proc_tech.proc_tech pt where pt.id_inventory_items = " + product
                      + " and coalesce(pt.id_gds, 0) = " + source,
                  "select id_ii, id_stock, count - reserve, price from stk_stocks.stock where id_ii in (" + source + ", "
                      + source + ") order by id for update",
                  "select set_config('plenor.stock_cause', 'reservation', true), set_config('plenor.stock_receipt', '', "
                  "true), set_config('plenor.stock_receipt_line', '', true), set_config('plenor.stock_order', '" + line
                      + "', true), set_config('plenor.stock_order_line', '" + line + "', true), "
                  "set_config('plenor.stock_shift_record', '', true)",
                  "with issue as (INSERT INTO stk_stocks.spec_out(id_gds, id_stock_out, id_stock_res, cnt_gds, price, "
                  "d_datetime, accept, id_app_doc, id_app_spec) VALUES(" + source + ", 0, 901, 6, 5, now()::t_datetime, "
                  "false, " + line + ", " + line + ") returning id) UPDATE stk_stocks.stock SET reserve=reserve+6 WHERE "
                  "id_ii=" + source + " and id_stock=901",
                  "commit"});
        }));
    }
    printRuns("reserve_vs_libpq", ours, floor);

    // A launch beside the statements it sent, sent bare for another line of the same shape: ours
    // are logged as they go, and the ids of the line (its issue row, product, source and process)
    // swapped for the other line's (issue rows renumbered first, so that no id reads like a small
    // number in the statements).
    db.exec(QStringLiteral("update stk_stocks.spec_out set id_stock_out = id_stock_res, id = id + 900000 where "
                           "id_app_spec >= 500000"));
    ours.clear();
    floor.clear();
    auto idsOf = [&](qint64 line) {
        const QString l = QString::number(line);
        const QString product = db.scalar(QStringLiteral("select id_ii from mnf_app.app_spec where id=") + l).toString();
        const QString source = db.scalar(QStringLiteral("select id_gds from mnf_app.app_spec where id=") + l).toString();
        return QStringList{l, db.scalar(QStringLiteral("select id from stk_stocks.spec_out where id_app_spec=") + l).toString(),
                           product, source,
                           db.scalar(QStringLiteral("select id from mnf_proc_tech.proc_tech where id_inventory_items=%1 and "
                                                    "id_gds=%2").arg(product, source)).toString()};
    };
    for (int run = 0; run < kRuns; ++run) {
        const QStringList mine = idsOf(500001 + run), other = idsOf(500011 + run);
        QStringList sent;
        dm.setStatementLog([&](const QString &st) { sent << st; });
        ours.push_back(timeMs([&] { orderflow::launch(dm, mine[1].toLongLong()); }));
        dm.setStatementLog({});
        QHash<QString, QString> swap;
        for (int i = 0; i < mine.size(); ++i) {
            if (mine[i].toLongLong() < 1000 || mine[i] == other[i]) {
                std::fprintf(stderr, "launch: ids %s and %s do not tell the lines apart\n", qPrintable(mine.join(',')),
                             qPrintable(other.join(',')));
                return 1;
            }
            swap.insert(mine[i], other[i]);
        }
        static const QRegularExpression number(QStringLiteral("\\b\\d+\\b"));
        QList<QByteArray> statements;
        for (const QString &st : sent) {
            QString bareText;
            qsizetype at = 0;
            for (auto it = number.globalMatch(st); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                bareText += st.mid(at, m.capturedStart() - at) + swap.value(m.captured(), m.captured());
                at = m.capturedEnd();
            }
            statements << (bareText + st.mid(at)).toUtf8();
        }
        if (run == 0)
            std::fprintf(stderr, "launch sends %d statements: %s\n", int(statements.size()),
                         qPrintable(QString::fromUtf8(statements.join(" | "))));
        floor.push_back(timeMs([&] { bare(statements); }));
        if (db.scalar(QStringLiteral("select state from mnf_app.app_spec where id=") + other[0]).toInt() != 2) {
            std::fprintf(stderr, "launch: the bare statements did not launch line %s\n", qPrintable(other[0]));
            return 1;
        }
    }
    printRuns("launch_vs_libpq", ours, floor);

    // the planning list over every line (10,000 and the demo's), as the window opens it
    {
        Dataset plan(&dm, QStringLiteral("bench_plan"), PlanningWindow::listSql());
        const QByteArray planSql = PlanningWindow::listSql().toUtf8();
        ours.clear();
        floor.clear();
        for (int run = 0; run < kRuns; ++run) {
            plan.close();
            ours.push_back(timeMs([&] { plan.open(); }));
            floor.push_back(timeMs([&] {
                PGresult *res = PQexec(pg, planSql.constData());
                const int rows = PQntuples(res), cols = PQnfields(res);
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < cols; ++c)
                        touched += size_t(PQgetlength(res, r, c));
                PQclear(res);
            }));
        }
        std::fprintf(stderr, "planning list: %d lines\n", plan.recordCount());
        printRuns("planning_open_vs_libpq", ours, floor);

        // read again as a live list reads itself (the current row kept by its id) beside opening it
        ours.clear();
        floor.clear();
        auto reread = [&] {
            plan.setCurrentRow(plan.recordCount() / 2);
            ours.push_back(timeMs([&] { plan.refresh(); }));
        };
        auto reopen = [&] {
            floor.push_back(timeMs([&] {
                plan.close();
                plan.open();
            }));
        };
        for (int run = 0; run < 2 * kRuns - 1; ++run) {  // each first half the time
            if (run % 2) {
                reopen();
                reread();
            } else {
                reread();
                reopen();
            }
        }
        printRuns("reread_vs_open", ours, floor);
    }
    liveLists(db, pg);
    // One shift save on a month of 10,000 shift records: launched lines of the bench orders, work
    // on their first task (record, timesheet booking, progress, write-off), beside the same
    // statements bare. The month's records carry no hours, so the day's booking stays within 24.
    db.exec(QStringLiteral(
        "update mnf_app.app_spec set state=2, accept=true where id between 500021 and 500040;"
        "insert into stk_stocks.spec_out(id_gds, id_stock_out, id_stock_res, cnt_gds, price, accept, id_app_doc, id_app_spec) "
        "select id_gds, 901, 901, 6, 5, true, id_app_doc, id from mnf_app.app_spec where id between 500021 and 500040;"
        "insert into mnf_proc_tech.tp_operation(app_spec_id, tp_id, operation_id, cnt, orderby) select as1.id, o.id_proc_tech, "
        "o.id, as1.cnt, o.orderby from mnf_app.app_spec as1 join mnf_proc_tech.proc_tech pt on pt.id_inventory_items = "
        "as1.id_ii and pt.id_gds = as1.id_gds join mnf_operation.operation o on o.id_proc_tech = pt.id where as1.id between "
        "500021 and 500040;"
        "insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, data, smena, time, ok, id_doc, id_doc_item) select "
        "12, 1, 1, 1, 1, date '2026-12-01' + (i % 28), 1 + i % 3, 0, 'no', 1, 1 from generate_series(1, 10000) i;"
        "analyze"));
    ours.clear();
    floor.clear();
    for (int run = 0; run < kRuns; ++run) {
        shiftwork::NewRecord r;
        r.worker = 12;
        r.line = 500021 + run;
        r.qty = QStringLiteral("1");
        r.rejects = QStringLiteral("0");
        r.hours = QStringLiteral("2");
        r.day = QDate(2026, 12, 15);
        r.shift = 1;
        ours.push_back(timeMs([&] { shiftwork::saveNew(dm, r); }));
        const QByteArray line = QByteArray::number(500031 + run);
        const QByteArray item = db.scalar(QStringLiteral("select id_ii from mnf_app.app_spec where id=") + QString::fromLatin1(line))
                                    .toString().toUtf8();
        const QByteArray task = db.scalar(QStringLiteral("select min(id) from mnf_proc_tech.tp_operation where app_spec_id=")
                                          + QString::fromLatin1(line)).toString().toUtf8();
        const QByteArray out = db.scalar(QStringLiteral("select id from stk_stocks.spec_out where id_app_spec=") + QString::fromLatin1(line))
                                   .toString().toUtf8();
        floor.push_back(timeMs([&] {
            bare({"begin",
                  "select as1.id_app_doc, as1.id_ii, as1.state, as1.id_ral, ii.massa, ii.ral_cons from mnf_app.app_spec as1 join "
                  "cmn_inventory_items.inventory_items ii on ii.id = as1.id_ii where as1.id=" + line + " for update of as1",
                  "select t.id, t.tp_id, t.operation_id, t.cnt - t.done, o.price, t.orderby = (select min(t2.orderby) from "
                  "mnf_proc_tech.tp_operation t2 where t2.app_spec_id = t.app_spec_id), pt.id_gds from mnf_proc_tech.tp_operation "
                  "t left join mnf_operation.operation o on o.id = t.operation_id left join mnf_proc_tech.proc_tech pt on pt.id = "
                  "t.tp_id where t.app_spec_id=" + line + " and t.cnt > t.done order by t.orderby, t.id limit 1",
                  "insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, time, vvod, ok, prize, "
                  "id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) values(12, " + item + ", 1, 1, 1, 0, "
                  "'2026-12-15', 1, 0, 2, now(), 'no', 0, 1, " + line + ", 0, " + item + ", 0) returning id",
                  "UPDATE mnf_proc_tech.tp_operation SET done=done+1 WHERE id=" + task,
                  "UPDATE mnf_app.app_spec SET done=done+1 WHERE id=" + line,
                  "select id, id_gds, id_stock_out, cnt_gds - cnt_written from stk_stocks.spec_out where id_app_spec=" + line
                      + " and accept order by id for update",
                  "select s.id, s.id_stock, s.id_ii, s.count, s.reserve from stk_stocks.stock s where (s.id_stock, s.id_ii) in "
                  "(select so.id_stock_out, so.id_gds from stk_stocks.spec_out so where so.id_app_spec=" + line
                      + " and so.accept) order by s.id for update of s",
                  "select set_config('plenor.stock_cause', 'writeoff', true), set_config('plenor.stock_receipt', '', "
                  "true), set_config('plenor.stock_receipt_line', '', true), set_config('plenor.stock_order', '1', true), "
                  "set_config('plenor.stock_order_line', '" + line + "', true), set_config('plenor.stock_shift_record', "
                  "'1', true)",
                  "with issued as (UPDATE stk_stocks.spec_out SET cnt_written=cnt_written+2 WHERE id=" + out
                      + " returning id) UPDATE stk_stocks.stock SET reserve=reserve-2, count=count-2 WHERE id_ii=" + item
                      + " and id_stock=901",
                  "select accounts_dep.book_h_tabel(12, '2026-12-15', 1)",
                  "commit"});
        }));
    }
    printRuns("shift_save_vs_libpq", ours, floor);

    // "Сохранить" of 100 chosen finished lines (each its own action, as the receipt window walks
    // them) beside the same statements sent bare; every line of another product, each with two
    // shift records and stock in the finished-goods warehouse.
    const int kChosen = 100, kReceiptRuns = 3;
    db.exec(QStringLiteral(
        "insert into cmn_department.department(id, s_caption, type) values (902, 'Склад ГП (бенч)', 0), (903, 'Участок', -1);"
        "insert into stk_stocks.stock_in(id, date_in, id_jur_pers, id_department) values (902, current_date, 903, 902);"
        "insert into mnf_app.app_doc(id, id_jur_person, id_person) values (902, 1, 1);"
        "create temp table bench_goods as select item, row_number() over (order by item) as n from (select id as item "
        "from cmn_inventory_items.inventory_items order by id offset 20000 limit %1) g;"
        "insert into mnf_app.app_spec(id, id_app_doc, id_ii, cnt, done, id_gds, state, accept, accept_stock, gds_price, "
        "job_price) select 700000 + n, 902, item, 3, 3, 0, 3, true, 1, 100, 50 from bench_goods;"
        "insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, id_doc_item) select 12, item, 1, "
        "10, 3, 0, current_date, 1, 700000 + n from bench_goods cross join generate_series(1, 2);"
        "insert into stk_stocks.stock(id_stock, id_ii, count, price, job_price, gds_price) select 902, item, 5, 100, 40, 60 "
        "from bench_goods;"
        "analyze").arg(kChosen * 2 * kReceiptRuns));
    ours.clear();
    floor.clear();
    for (int run = 0; run < kReceiptRuns; ++run) {
        const qint64 mine = 700001 + qint64(run) * 2 * kChosen, bare0 = mine + kChosen;
        ours.push_back(timeMs([&] {
            for (int i = 0; i < kChosen; ++i)
                goodsreceipt::receiveLine(dm, 902, mine + i);
        }));
        std::vector<QByteArray> items;
        for (int i = 0; i < kChosen; ++i)
            items.push_back(db.scalar(QStringLiteral("select id_ii from mnf_app.app_spec where id=%1").arg(bare0 + i))
                                .toString().toUtf8());
        floor.push_back(timeMs([&] {
            for (int i = 0; i < kChosen; ++i) {
                const QByteArray line = QByteArray::number(bare0 + i), &item = items[size_t(i)];
                bare({"begin",
                      "select id_department from stk_stocks.stock_in where id=902 for share",
                      "update mnf_app.app_spec set accept_stock=2, id_stock_in=902 where id=" + line
                          + " and accept_stock=1 and state=3 returning id_ii, done, job_price, gds_price, (job_price + "
                            "gds_price)::t_money, id_app_doc",
                      "select id from cmn_inventory_items.inventory_items where id=" + item + " for no key update",
                      "select c + 3, (p*c + 150) / nullif(c + 3, 0), (jp*c + 50) / nullif(c + 3, 0), (gp*c + 100) / "
                      "nullif(c + 3, 0) from (select coalesce(max(price), 0) p, coalesce(max(job_price), 0) jp, "
                      "coalesce(max(gds_price), 0) gp, coalesce(sum(count), 0) c from stk_stocks.stock where id_ii=" + item + ") s",
                      "INSERT INTO stk_stocks.spec_in(id_gds, id_stock_in, id_msm, cnt_gds, price, id_app_spec, accept) VALUES("
                          + item + ", 902, 4, 3, 150, " + line + ", true) returning id",
                      "select set_config('plenor.stock_cause', 'goods_receipt', true), set_config('plenor.stock_receipt', "
                      "'902', true), set_config('plenor.stock_receipt_line', '1', true), set_config('plenor.stock_order', "
                      "'902', true), set_config('plenor.stock_order_line', '" + line + "', true), "
                      "set_config('plenor.stock_shift_record', '', true)",
                      "insert into stk_stocks.stock (id_stock, id_ii, count, price, job_price, gds_price) values (902, " + item
                          + ", 3, 81.25, 31.25, 50) on conflict (id_stock, id_ii) do update set count = stk_stocks.stock.count "
                            "+ excluded.count, price = excluded.price, job_price = excluded.job_price, gds_price = "
                            "excluded.gds_price",
                      "UPDATE stk_stocks.stock SET price=81.25, job_price=31.25, gds_price=50 WHERE id_ii=" + item,
                      "UPDATE cmn_inventory_items.inventory_items set cost_price = 81.25 WHERE id=" + item,
                      "UPDATE accounts_dep.smena SET ok='ok' where id_doc_item=" + line,
                      "commit"});
            }
        }));
    }
    std::fprintf(stderr, "goods receipt: %d lines received\n",
                 db.scalar(QStringLiteral("select count(*) from mnf_app.app_spec where id > 700000 and accept_stock=2")).toInt());
    printRuns("goods_receipt_100_vs_libpq", ours, floor);

    // What the stock ledger adds to an action: one acceptance (a line of an item the acceptance
    // bench above stocked) with the server writing its movements, beside the same acceptance with
    // the ledger's triggers switched off (the cause is told either way): at most 1.15. An
    // acceptance is a millisecond or two: 150 of each, the median, in blocks of 25 that take
    // turns, so a busy moment of the machine falls on both alike and switching the triggers
    // (which makes the next statements read the table's definition again) is rare.
    const int kLedgerBlock = 25, kLedgerBlocks = 6;
    db.exec(QStringLiteral(
        "insert into stk_stocks.spec_in(id, id_stock_in, id_gds, id_msm, cnt_gds, price) select 910000 + r, 900, id, 1, 30, 7 "
        "from (select id, row_number() over (order by id) r from (select s.id_ii::integer id from stk_stocks.stock s where "
        "s.id_stock = 900 order by s.id_ii offset 5000 limit %1) x) y; analyze stk_stocks.spec_in")
                .arg(2 * kLedgerBlock * kLedgerBlocks));
    ours.clear();
    floor.clear();
    for (int block = 0; block < 2 * kLedgerBlocks; ++block) {
        const bool ledger = block % 2 == 0;
        if (block > 0)
            db.exec(ledger ? QStringLiteral("alter table stk_stocks.stock enable trigger user")
                           : QStringLiteral("alter table stk_stocks.stock disable trigger user"));
        for (int i = 0; i < kLedgerBlock; ++i) {
            const qint64 line = 910001 + qint64(block) * kLedgerBlock + i;
            (ledger ? ours : floor).push_back(timeMs([&] { stockmoves::acceptLine(dm, line); }));
        }
    }
    db.exec(QStringLiteral("alter table stk_stocks.stock enable trigger user"));
    printBench("accept_with_ledger_vs_without", median(ours), median(floor));

    // "Движение ТМЦ" of an item with 100,000 movements in the month (documents of every kind),
    // its list read as the window opens it, beside libpq reading the same SQL: within 2×.
    db.exec(QStringLiteral(
        "insert into stk_stocks.movement(d_datetime, id_stock, id_ii, f_count, f_reserve, price, count_after, reserve_after, "
        "n_cause, id_stock_in, id_spec_in, id_app_doc, id_app_spec, id_smena) select timestamp '2026-12-01' + i * interval "
        "'20 second', 900, 13, 1, i % 2, 5, i, i / 2, 2 + i % 7, case when i % 3 = 0 then 1 end, case when i % 3 = 0 then 1 "
        "end, case when i % 3 > 0 then 1 end, case when i % 3 > 0 then 1 end, case when i % 3 = 2 then 1 end "
        "from generate_series(1, 100000) i; analyze stk_stocks.movement"));
    {
        Dataset moves(&dm, QStringLiteral("bench_movements"), StockMovementsWindow::placeSql());
        const QVariantMap params{{QStringLiteral("id_stock"), 900}, {QStringLiteral("id_ii"), 13},
                                 {QStringLiteral("d_from"), QDate(2026, 12, 1)}, {QStringLiteral("d_to"), QDate(2027, 1, 1)}};
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            moves.setParam(it.key(), it.value());
        const QByteArray movesSql = sql::Template(StockMovementsWindow::placeSql()).bind(params).text().toUtf8();
        PQclear(PQexec(pg, "SET datestyle = 'ISO, DMY'"));  // as every connection of the client reads dates
        ours.clear();
        floor.clear();
        for (int run = 0; run < 9; ++run) {
            moves.close();
            ours.push_back(timeMs([&] { moves.open(); }));
            floor.push_back(timeMs([&] {
                PGresult *res = PQexec(pg, movesSql.constData());
                const int rows = PQntuples(res), cols = PQnfields(res);
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < cols; ++c)
                        touched += size_t(PQgetlength(res, r, c));
                PQclear(res);
            }));
        }
        std::fprintf(stderr, "movements: %d rows\n", moves.recordCount());
        printBench("movement_open_vs_libpq", median(ours), median(floor));
    }

    // A workbook of 100,000 report rows (text, text, text, number, number, as the product export
    // writes them) through our writer, beside libxlsxwriter writing the same cells bare.
    QuietShell quiet;
    installShell(&quiet);
    QTemporaryDir out;
    XlsWriter::setFolder(out.path());
    const int kSheetRows = 100000;
    std::vector<QString> noms, vids;
    for (int i = 0; i < 1000; ++i) {
        noms.push_back(QStringLiteral("Стеллаж СТ-%1 2000x1000x500").arg(i));
        vids.push_back(QStringLiteral("Сборка (цвет: %1)").arg(i % 9));
    }
    ours.clear();
    floor.clear();
    for (int run = 0; run < 3; ++run) {
        ours.push_back(timeMs([&] {
            XlsWriter x(nullptr);
            x.XlsOpen(QStringLiteral("bench"));
            for (int c = 1; c <= 5; ++c)
                x.XlsWrite(1, c, 1, QStringLiteral("Заголовок"), true, true, true);
            for (int r = 0; r < kSheetRows; ++r) {
                x.XlsWrite(1, 1, r + 2, noms[size_t(r % 1000)], true, true, false);
                x.XlsWrite(1, 2, r + 2, vids[size_t(r % 1000)], true, true, false);
                x.XlsWrite(1, 3, r + 2, QStringLiteral("Готовая продукция"), true, true, false);
                x.XlsWrite(1, 4, r + 2, r * 0.25, true);
                x.XlsWrite(1, 5, r + 2, double(r % 97), true);
            }
            x.XlsShow(true);
        }));
        floor.push_back(timeMs([&] {
            const QByteArray file = QFile::encodeName(out.filePath(QStringLiteral("bare.xlsx")));
            lxw_workbook_options o{};
            o.constant_memory = LXW_TRUE;
            lxw_workbook *wb = workbook_new_opt(file.constData(), &o);
            lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
            lxw_format *bold = workbook_add_format(wb);
            format_set_bold(bold);
            lxw_format *text = workbook_add_format(wb);
            format_set_num_format(text, "@");
            for (int c = 0; c < 5; ++c)
                worksheet_write_string(ws, 0, lxw_col_t(c), "Заголовок", bold);
            for (int r = 0; r < kSheetRows; ++r) {
                worksheet_write_string(ws, lxw_row_t(r + 1), 0, noms[size_t(r % 1000)].toUtf8().constData(), text);
                worksheet_write_string(ws, lxw_row_t(r + 1), 1, vids[size_t(r % 1000)].toUtf8().constData(), text);
                worksheet_write_string(ws, lxw_row_t(r + 1), 2, "Готовая продукция", text);
                worksheet_write_number(ws, lxw_row_t(r + 1), 3, r * 0.25, nullptr);
                worksheet_write_number(ws, lxw_row_t(r + 1), 4, double(r % 97), nullptr);
            }
            workbook_close(wb);
        }));
        for (const QString &f : QDir(out.path()).entryList({QStringLiteral("*.xlsx")}))
            QFile::remove(out.filePath(f));
    }
    printRuns("export_100k_vs_libxlsxwriter", ours, floor);

    // A report of 10,000 rows (one order each): its layout and pagination beside the same pages
    // drawn by a bare painter loop into a PDF as "Сохранить PDF" writes it (the same texts at
    // the same places in the same fonts; nothing measured, broken or cut).
    db.exec(QStringLiteral(
        "insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, time, id_doc, id_doc_item) "
        "select 4, 12, 12, 55, 1 + i % 5, i % 2, date '2026-10-01' + (i % 30), 1, i % 7, 8, 100000 + i, 0 "
        "from generate_series(1, 10000) i; analyze"));
    Dataset rep(&dm, QStringLiteral("bench_report"), layouts::sql(layouts::Report::Orders));
    rep.setParam(QStringLiteral("data1"), QDate(2026, 10, 1));
    rep.setParam(QStringLiteral("data2"), QDate(2026, 11, 1));
    rep.open();
    report::Rendered rendered;
    auto drawBare = [&](const report::Rendered &r) {
        QPdfWriter pdf(out.filePath(QStringLiteral("bare.pdf")));
        pdf.setResolution(300);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), r.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        const double dpm = 300 / 25.4;
        QPainter p(&pdf);
        p.setPen(Qt::black);
        for (int i = 0; i < r.pages.size(); ++i) {
            if (i > 0)
                pdf.newPage();
            for (const report::Item &it : r.pages[i].items) {
                const QRectF box(it.rect.left() * dpm, it.rect.top() * dpm, it.rect.width() * dpm, it.rect.height() * dpm);
                if (it.frame) {
                    p.drawRect(box);
                    continue;
                }
                QFont f(QStringLiteral("DejaVu Sans"));
                f.setPixelSize(std::max(1, int(std::lround(it.points * 25.4 / 72.0 * dpm))));
                f.setBold(it.bold);
                p.setFont(f);
                const int flags = int(it.align | Qt::AlignVCenter) | Qt::TextSingleLine;
                if (it.lines.isEmpty()) {
                    p.drawText(box, flags, it.text);
                    continue;
                }
                for (int l = 0; l < it.lines.size(); ++l)
                    p.drawText(box.translated(0, l * it.lineStep * dpm), flags, it.lines[l]);
            }
        }
    };
    ours.clear();
    floor.clear();
    for (int run = 0; run < 3; ++run) {
        ours.push_back(timeMs([&] {
            rendered = report::render(layouts::layout(layouts::Report::Orders, rep, QStringLiteral("bench")));
        }));
        floor.push_back(timeMs([&] { drawBare(rendered); }));
    }
    std::fprintf(stderr, "report: %d rows, %d pages\n", rep.recordCount(), int(rendered.pages.size()));
    printRuns("report_10k_layout_vs_paint", ours, floor);
    installShell(nullptr);
    PQfinish(pg);
    listsAndContention();
    return 0;
}
