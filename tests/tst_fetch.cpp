#include "core/blockfetch.h"
#include "core/errors.h"
#include "core/sql.h"
#include "app/startup.h"
#include "scriptedshell.h"
#include "testdb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <algorithm>
#include <numeric>

// How a list reaches the client: read through a cursor in blocks (inside the user's action when
// one is open, else in a transaction of its own), what is not one query read whole, a failure
// part-way leaving the connection as it was; and the first sort of a list that arrives in the
// order asked for.
class TestFetch : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedShell> sh;

    DataModule &dm() { return db->dm(); }

    // Every cell of every row as text, read by Qt's own ODBC query: what the list must hold.
    QStringList expected(const QString &query)
    {
        QSqlQuery q(dm().database());
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!q.exec(query))
            qFatal("%s", qPrintable(query));
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < q.record().count(); ++c)
                cells << (q.isNull(c) ? QStringLiteral("<null>") : q.value(c).toString());
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    static QStringList rowsOf(const Dataset &ds)
    {
        QStringList rows;
        for (int r = 0; r < ds.recordCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < ds.fieldCount(); ++c) {
                const QVariant v = ds.value(r, c);
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    // Whether the server's session is inside a transaction block (one the read left open would
    // hold every later write back from the others).
    bool inTransactionBlock()
    {
        return dm().scalar(sql::Sql("select now() <> statement_timestamp()")).toBool();
    }

    // Each sort in turn gives what a stable sort of the rows as read gives (nulls first, texts
    // without regard to case); the first column names the row.
    void sortsAsStableSort(Dataset &ds, const QStringList &sorts)
    {
        const int n = ds.recordCount();
        std::vector<QVariantList> cells(static_cast<size_t>(n));
        ds.setSort(QString());
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < ds.fieldCount(); ++c)
                cells[size_t(r)] << ds.value(r, c);
        for (const QString &expr : sorts) {
            const std::vector<SortIndex::Key> keys = SortIndex::parse(expr, [&](const QString &f) { return ds.fieldIndex(f); });
            auto compare = [](const QVariant &a, const QVariant &b, Dataset::Kind kind) {
                if (a.isNull() || b.isNull())
                    return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
                if (kind == Dataset::Kind::Text)
                    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
                const double x = kind == Dataset::Kind::Date ? double(a.toDate().toJulianDay()) : a.toDouble();
                const double y = kind == Dataset::Kind::Date ? double(b.toDate().toJulianDay()) : b.toDouble();
                return x < y ? -1 : (y < x ? 1 : 0);
            };
            std::vector<int> read(static_cast<size_t>(n));
            std::iota(read.begin(), read.end(), 0);
            std::stable_sort(read.begin(), read.end(), [&](int a, int b) {
                for (const SortIndex::Key &k : keys) {
                    const int c = compare(cells[size_t(a)][k.field], cells[size_t(b)][k.field], ds.fieldKind(k.field));
                    if (c != 0)
                        return k.desc ? c > 0 : c < 0;
                }
                return false;
            });
            QStringList want;
            for (int r : read)
                want << cells[size_t(r)][0].toString();
            ds.setSort(expr);
            QStringList got;
            for (int r = 0; r < n; ++r)
                got << ds.value(r, 0).toString();
            QCOMPARE(got, want);
        }
    }

private slots:
    void initTestCase() { setClientLocale(); }
    void init()
    {
        sh = std::make_unique<ScriptedShell>();
        db = std::make_unique<TestDb>();
    }
    void cleanup()
    {
        db.reset();
        sh.reset();
    }

    // Whatever the query's shape, the list holds exactly its rows in its order: several blocks
    // and a last short one, an empty result, a closing semicolon, a semicolon inside a text,
    // statements a cursor cannot hold (read whole).
    void everyRowArrives_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("same");  // the rows it gives, read by Qt's own query
        QTest::addColumn<int>("rows");
        const QString wide = QStringLiteral(
            "select i, case when i % 13 = 0 then null else 'Ёж;' || i end as t, (i::numeric / 7)::numeric(20,6) as d, "
            "case when i % 4999 = 0 then repeat('Ж', 9000) end as long_t, date '2026-01-01' + i % 400 as day "
            "from generate_series(1, %1) i order by i desc");
        QTest::newRow("three blocks and a part") << wide.arg(12345) << wide.arg(12345) << 12345;
        QTest::newRow("exactly two blocks") << wide.arg(10000) << wide.arg(10000) << 10000;
        QTest::newRow("empty") << wide.arg(0) << wide.arg(0) << 0;
        QTest::newRow("closing semicolon") << wide.arg(7) + QStringLiteral(" ;  ") << wide.arg(7) << 7;
        const QString quoted = QStringLiteral("select 'a;b' as t, 1 as n -- a note; with a semicolon\n");
        QTest::newRow("semicolons in a text and a note") << quoted << quoted << 1;
        QTest::newRow("two statements, read whole") << QStringLiteral("select 1 as n; select 2 as n")
                                                    << QStringLiteral("select 1 as n") << 1;
        const QString with = QStringLiteral("with x as (select generate_series(1, 6000) as n) select n from x order by n");
        QTest::newRow("a WITH that reads") << with << with << 6000;
        const QString writes = QStringLiteral("with x as (update mnf_operation.operation_type set s_caption = s_caption where "
                                              "false returning id) select n from generate_series(1, 3) n left join x on x.id = n");
        QTest::newRow("a WITH that writes, read whole") << writes << writes << 3;
    }
    void everyRowArrives()
    {
        QFETCH(QString, query);
        QFETCH(QString, same);
        QFETCH(int, rows);
        Dataset ds(&dm(), QStringLiteral("rows"), query);
        ds.open();
        QCOMPARE(ds.recordCount(), rows);
        QCOMPARE(rowsOf(ds), expected(same));
        QVERIFY(!inTransactionBlock());
    }

    // Rows come as one record text each, taken apart by the client: every value reads as the
    // driver reads it cell by cell, whatever the record text must quote; a value of a form the
    // client does not take apart sends the list through the driver cell by cell.
    void recordsReadAsTheDriverReadsCells_data()
    {
        QTest::addColumn<QString>("values");  // a VALUES list of one column
        QTest::addColumn<bool>("cellByCell");
        QTest::newRow("texts the record quotes")
            << QStringLiteral("('a,b'), ('(x)'), ('say \"hi\"'), ('back\\slash'), (E'two\nlines\tand tab'), ('  '), (''), "
                              "(null), (' lead'), ('trail '), ('\"'), ('\\'), ('Ёжик'), ('😀 и ж'), ('NULL'), (repeat('ё,\"', 700))")
            << false;
        QTest::newRow("whole numbers") << QStringLiteral("(0::int8), (-9223372036854775808), (9223372036854775807), (null)") << false;
        QTest::newRow("small numbers") << QStringLiteral("(1::int2), (-32768), (null)") << false;
        QTest::newRow("decimals") << QStringLiteral("(1.50::numeric(15,2)), (-0.001), ('NaN'), (null), (123456789012345.678901)") << false;
        QTest::newRow("doubles") << QStringLiteral("(0.1::float8), (-1e300), ('Infinity'), ('NaN'), (null)") << false;
        QTest::newRow("booleans") << QStringLiteral("(true), (false), (null)") << false;
        QTest::newRow("dates") << QStringLiteral("('2026-12-13'::date), ('0001-01-01'), ('9999-12-31'), (null)") << false;
        QTest::newRow("timestamps") << QStringLiteral("('2026-12-13 09:05:25.123456'::timestamp), ('2026-01-01 00:00:00'), (null)") << false;
        QTest::newRow("instants") << QStringLiteral("('2026-12-13 23:30:00.5+00'::timestamptz), ('2026-06-01 00:00:00+05'), (null)") << false;
        QTest::newRow("other types as text")
            << QStringLiteral("(array['a b', null, 'c\"d']::text), ('{\"k\": [1, \"(,)\"]}'::jsonb::text), "
                              "(interval '1 day 02:03'::text), (row(1, 'x y', null)::text)")
            << false;
        QTest::newRow("texts beginning with U+FEFF, not a byte order mark")
            << QStringLiteral("(E'\\uFEFFабв'), ('ab' || E'\\uFEFF' || 'c'), (E'\\uFEFF'), (E'\\uFFFE\\uFFFF')") << false;
        QTest::newRow("texts longer than one piece of the driver's")
            << QStringLiteral("(repeat('x', 65522)), (repeat('😀\"', 20000)), ('short')") << false;
        QTest::newRow("a date the client does not take apart") << QStringLiteral("('infinity'::date), ('2026-01-01')") << true;
        QStringList days;  // three blocks, the second thread stopped in the first
        for (int i = 0; i < 700; ++i)
            days << QStringLiteral("(date '2026-01-01' + %1)").arg(i);
        days << QStringLiteral("('infinity'::date)");
        QTest::newRow("one such date among many rows") << days.join(QStringLiteral(", ")) << true;
        QTest::newRow("a timestamp before the era") << QStringLiteral("('0044-03-15 12:00:00 BC'::timestamp), ('2026-01-01')") << true;
        QTest::newRow("an instant before the era") << QStringLiteral("('0044-03-15 12:00:00+00 BC'::timestamptz), (null)") << true;
    }
    void recordsReadAsTheDriverReadsCells()
    {
        QFETCH(QString, values);
        QFETCH(bool, cellByCell);
        dm().execute(sql::Sql("set time zone 'Asia/Yekaterinburg'"));  // not the client's zone
        rowreading::setChecked(true);
        rowreading::fallbacks();
        Dataset ds(&dm(), QStringLiteral("values"),
                   QStringLiteral("select n, v, 'после' as after from (values %1) t(v), generate_series(1, 3) n order by n").arg(values));
        ds.open();
        rowreading::setChecked(false);
        QVERIFY(ds.recordCount() > 0);
        const QStringList differences = rowreading::differences();
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
        QCOMPARE(rowreading::fallbacks(), cellByCell ? 1 : 0);
        QCOMPARE(ds.value(0, 2).toString(), QStringLiteral("после"));
    }

    // Inside an action the list is read in the action's own transaction: it sees what the action
    // wrote, commits nothing of it, and what the action then rolls back is gone.
    void readInsideAnActionStaysInIt()
    {
        int seen = -1;
        const bool ok = userAction(dm(), [&] {
            dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption) select 'Операция ' || i from "
                                  "generate_series(1, 6000) i"));
            dm().operation_type.open();
            seen = dm().operation_type.recordCount();
            QCOMPARE(db->scalar(QStringLiteral("select count(*) from mnf_operation.operation_type")).toInt(), 0);
            dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption) values (null)"));  // refused
        });
        QVERIFY(!ok);
        QCOMPARE(seen, 6000);
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from mnf_operation.operation_type")).toInt(), 0);
        dm().operation_type.reopen();
        QCOMPARE(dm().operation_type.recordCount(), 0);
        QVERIFY(!inTransactionBlock());
    }

    // A read the server stops part-way (a block already read) is one refusal; the connection is
    // left out of any transaction, so what follows commits; inside an action the action rolls
    // back whole.
    void failureMidReadLeavesTheConnectionClean_data()
    {
        QTest::addColumn<bool>("inAction");
        QTest::newRow("on its own") << false;
        QTest::newRow("inside an action") << true;
    }
    void failureMidReadLeavesTheConnectionClean()
    {
        QFETCH(bool, inAction);
        Dataset bad(&dm(), QStringLiteral("bad"), QStringLiteral("select 1 / (7000 - i) as n from generate_series(1, 9000) i"));
        const bool ok = userAction(dm(), [&] {
            if (inAction)
                dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption) values ('до чтения')"));
            bad.open();
        });
        QVERIFY(!ok);
        QVERIFY(!bad.isOpen());
        QCOMPARE(sh->messages.size(), 1);
        QVERIFY2(!sh->lastText().contains(QStringLiteral("потеряно")), qPrintable(sh->lastText()));
        QVERIFY(!inTransactionBlock());
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from mnf_operation.operation_type")).toInt(), 0);
        dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption) values ('после')"));
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from mnf_operation.operation_type")).toInt(), 1);
        dm().operation_type.open();
        QCOMPARE(dm().operation_type.recordCount(), 1);
    }

    // The connection lost under a read (before it, or part-way while the blocks already read are
    // being taken apart): one message, and the next read connects again and reads every row.
    void lostConnectionUnderAReadIsRecovered_data()
    {
        QTest::addColumn<bool>("partWay");
        QTest::newRow("before the read") << false;
        QTest::newRow("part-way") << true;
    }
    void lostConnectionUnderAReadIsRecovered()
    {
        QFETCH(bool, partWay);
        const QString pid = dm().scalar(sql::Sql("select pg_backend_pid()")).toString();
        if (!partWay)
            testenv::admin(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
        // part-way: the server process ends itself at the 7000th row, the blocks before it read
        Dataset ds(&dm(), QStringLiteral("rows"), QStringLiteral(
            "select i, case when %1 and i = 7000 and pg_backend_pid() = %2 then pg_terminate_backend(%2) end as gone "
            "from generate_series(1, 9000) i").arg(partWay ? QStringLiteral("true") : QStringLiteral("false"), pid));
        QVERIFY(!userAction(dm(), [&] { ds.open(); }));
        QVERIFY(!ds.isOpen());
        QVERIFY2(sh->lastText().contains(QStringLiteral("Соединение с сервером БД потеряно")), qPrintable(sh->lastText()));
        ds.open();
        QCOMPARE(ds.recordCount(), 9000);
        QVERIFY(dm().scalar(sql::Sql("select pg_backend_pid()")).toString() != pid);
        QVERIFY(!inTransactionBlock());
    }

    // The first sort of a list gives the order a stable sort of the rows as read gives, whether
    // the server sent them in that order already (kept as read) or not (sorted): ties keep their
    // read order, nulls come first, case does not count; the other direction after it as well.
    void firstSortIsTheStableSort_data()
    {
        QTest::addColumn<QString>("order");  // the query's ORDER BY
        QTest::addColumn<QString>("sort");   // the list's first sort
        QTest::addColumn<QString>("then");   // a title click after it
        QTest::newRow("server order folded as ours") << QStringLiteral("lower(name), kind") << QStringLiteral("name, kind ASC")
                                                     << QStringLiteral("name DESC, kind ASC");
        QTest::newRow("server order by the first key only") << QStringLiteral("lower(name)") << QStringLiteral("name, kind ASC")
                                                            << QStringLiteral("name DESC, kind ASC");
        QTest::newRow("server byte order") << QStringLiteral("name collate \"C\", kind collate \"C\"")
                                           << QStringLiteral("name, kind ASC") << QStringLiteral("kind DESC, name ASC");
        QTest::newRow("server order descending") << QStringLiteral("lower(name) desc nulls last, kind")
                                                 << QStringLiteral("name DESC, kind ASC") << QStringLiteral("name, kind ASC");
        QTest::newRow("numbers with ties and nulls") << QStringLiteral("qty nulls first, id") << QStringLiteral("qty ASC")
                                                     << QStringLiteral("qty DESC");
        QTest::newRow("numbers descending") << QStringLiteral("qty desc nulls last, id") << QStringLiteral("qty DESC")
                                            << QStringLiteral("qty ASC");
        QTest::newRow("server order not ours") << QStringLiteral("id desc") << QStringLiteral("name, kind ASC")
                                               << QStringLiteral("name DESC, kind ASC");
    }
    void firstSortIsTheStableSort()
    {
        QFETCH(QString, order);
        QFETCH(QString, sort);
        QFETCH(QString, then);
        // ties on the name (some differing in case only), nulls, names sharing a long prefix,
        // upper and lower case that byte order would part, numbers equal in value but not in text
        db->exec(QStringLiteral(
            "create table sort_rows(id int, name text, kind text, qty numeric(28,6));"
            "insert into sort_rows values "
            "(1,'Лист','Б',2),(2,'лист','А',2),(3,null,'В',null),(4,'Кронштейн усиленный 100','А',1.5),"
            "(5,'Кронштейн усиленный 30x2','А',1.50),(6,'Лист','А',null),(7,'Уголок','В',10),(8,'уголок','В',-1),"
            "(9,null,null,3),(10,'Яблоко','А',2),(11,'абрикос','Б',2),(12,'ЛИСТ','Б',0)"));
        Dataset ds(&dm(), QStringLiteral("sorted"), QStringLiteral("select id, name, kind, qty from sort_rows order by ") + order);
        ds.open();
        sortsAsStableSort(ds, {sort, then});
        // read again, the list keeps its sort and its order
        const QStringList before = rowsOf(ds);
        ds.reopen();
        QCOMPARE(rowsOf(ds), before);
    }

    // Long lists of numbers: negative and positive, equal in value but not in text, zero, nulls,
    // whole numbers and dates, in the server's order and not.
    void longNumberListsSortAsStableSort_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("read in another order") << QStringLiteral("i");
        QTest::newRow("read in the order asked") << QStringLiteral("q nulls first, i");
    }
    void longNumberListsSortAsStableSort()
    {
        QFETCH(QString, order);
        Dataset ds(&dm(), QStringLiteral("numbers"), QStringLiteral(
            "select i, d, n, q from (select i, date '2026-01-01' + (i * 37) % 500 as d, (i * 7919) % 3001 - 1500 as n, "
            "case when i % 17 = 0 then null when i % 5 = 0 then ((i * 13) % 41 - 20)::numeric(28,6) "
            "else (((i * 7919) % 2001 - 1000) / 7.0)::numeric(28,6) end as q from generate_series(1, 9000) i) x order by ") + order);
        ds.open();
        sortsAsStableSort(ds, {QStringLiteral("q ASC"), QStringLiteral("q DESC"), QStringLiteral("n DESC, q ASC"),
                               QStringLiteral("d, q DESC")});
    }

    // Long lists of texts: names that repeat (sorted once per distinct name; case variants and
    // nulls among them) and names that mostly differ (sorted row by row), as read and reversed.
    void longTextListsSortAsStableSort_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("names repeat")
            << QStringLiteral("case when i % 23 = 0 then null when i % 3 = 0 then upper('Работник ' || i % 40) "
                              "else 'работник ' || i % 40 end");
        QTest::newRow("names mostly differ")
            << QStringLiteral("case when i % 23 = 0 then null when i < 5000 then 'Деталь ' || i % 7 "
                              "else 'деталь ' || (i * 7919) % 9001 end");
    }
    void longTextListsSortAsStableSort()
    {
        QFETCH(QString, name);
        Dataset ds(&dm(), QStringLiteral("names"), QStringLiteral(
            "select i, %1 as name, (i * 31) % 7 as k from generate_series(1, 9000) i order by i").arg(name));
        ds.open();
        sortsAsStableSort(ds, {QStringLiteral("name ASC"), QStringLiteral("name DESC"), QStringLiteral("k, name DESC")});
    }
};

QTEST_GUILESS_MAIN(TestFetch)
#include "tst_fetch.moc"
