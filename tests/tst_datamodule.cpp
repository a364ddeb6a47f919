/*
 * Runs the data module and its datasets against a live database, one fresh `TestDb` and
 * `ScriptedShell` per test, reaching the module through `dm()`. Each test seeds rows with direct
 * SQL on `db` and then reads or writes through the module. That covers opening and cursor moves,
 * exact decimals, text escaping, client-side filter and sort, block fetching and named parameters.
 * The failure tests run writes inside `userAction` or `guarded` and check three things: one
 * rolled-back transaction, one message collected by the shell, and a connection that still works.
 * `cleanup` checks stock against its movements before both objects are destroyed.
 */
#include "core/errors.h"
#include "core/sql.h"
#include "ui/display.h"
#include "ui/guard.h"
#include "app/startup.h"
#include "scriptedshell.h"
#include "testdb.h"

#include <QtTest>

// The data module and the dataset against a real server through the real ODBC driver.
class TestDataModule : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDb> db;
    // Collects what the code shows the user, so tests can count `messages` and read their
    // captions, icons and `lastText`.
    std::unique_ptr<ScriptedShell> sh;

    // Valid only between `init` and `cleanup`, since the data module belongs to `db` and `db` is
    // recreated for every test.
    DataModule &dm() { return db->dm(); }

    // Twelve contractors with captions chosen for prefix, case and Cyrillic cases.
    void seedContractors()
    {
        // The `s_inn` values include one- and two-digit numbers and a null, so a numeric
        // comparison and a text comparison give different answers. The captions mix upper and
        // lower case in Cyrillic and Latin and include an apostrophe.
        db->exec(QStringLiteral(
            "insert into cmn_contractor.jur_person(s_caption, s_full_caption, s_inn) values "
            "('Абрис','ООО Абрис','1'),('абажур','ООО Абажур','22'),('Альфа','АО Альфа','3'),"
            "('Бета','Бета','40'),('Вега','Вега',null),('O''Neil','O''Neil Ltd','5'),"
            "('Ab Co','Ab Co','6'),('AB Trade','AB Trade','7'),('Гамма','Гамма','8'),"
            "('Дельта','Дельта','9'),('Ёлка','Ёлка','10'),('Жук','Жук','11')"));
    }

private slots:
    // Runs once, before the first `init`, so every test works under the same client locale.
    void initTestCase() { setClientLocale(); }
    // A new shell and database per test keep messages and rows from one test out of the next.
    void init()
    {
        sh = std::make_unique<ScriptedShell>();
        db = std::make_unique<TestDb>();
    }
    void cleanup()
    {
        // the stock agrees with its movements after whatever the test did
        const QString ledger = db ? db->ledgerMismatches() : QString();
        db.reset();
        sh.reset();
        // Verified only after both objects are released, so a failing check still tears the test
        // down.
        QVERIFY2(ledger.isEmpty(), qPrintable(ledger));
    }

    void openReadsFieldsAndKinds()
    {
        // Opened on an empty table: no rows and record number 0, meaning there is no current row.
        dm().role.open();
        QVERIFY(dm().role.isOpen());
        QCOMPARE(dm().role.recordCount(), 0);
        QCOMPARE(dm().role.recNo(), 0);
        // Rows written directly on `db` bypass the dataset, so it only sees them after `reopen`.
        db->exec(QStringLiteral("insert into adm_role.roles(s_name, s_caption, b_active) values ('a','Мастер',true),('b','Архив',false)"));
        dm().role.reopen();
        QCOMPARE(dm().role.recordCount(), 2);
        // The first row after reopening is the one captioned Архив, even though it was inserted
        // second.
        QCOMPARE(dm().role.asString(QStringLiteral("s_caption")), QStringLiteral("Архив"));
        // booleans arrive as "1"/"0" text and are read as integers
        QCOMPARE(dm().role.value(QStringLiteral("b_active")).toString(), QStringLiteral("0"));
        QCOMPARE(dm().role.asInt(QStringLiteral("b_active")), 0);
        // `yesno` shows "-" for the inactive row.
        QCOMPARE(dm().role.asString(QStringLiteral("yesno")), QStringLiteral("-"));
        QVERIFY(dm().role.next());
        QCOMPARE(dm().role.asInt(QStringLiteral("b_active")), 1);
        // Record numbers count from 1, so the second row is 2.
        QCOMPARE(dm().role.recNo(), 2);
        // `next` past the last row returns false and leaves the dataset at eof.
        QVERIFY(!dm().role.next());
        QVERIFY(dm().role.eof());
    }

    void decimalsStayExact()
    {
        // Each value fails a different way if it passes through a double. 12.499999 becomes 12.5
        // at six significant digits, 0.1 has no exact binary form, and 1234567890123.123456 has 19
        // significant digits, more than a double holds.
        db->exec(QStringLiteral("insert into cmn_inventory_items.inventory_items(marka, id_type, massa, cost_price) "
                                "values ('X', 0, 12.499999, 0.1), ('Y', 0, 1234567890123.123456, 0)"));
        dm().inventory_items.open();
        QCOMPARE(dm().inventory_items.asDecimalText(QStringLiteral("massa")), QStringLiteral("12.499999"));
        QCOMPARE(dm().inventory_items.asDecimalText(QStringLiteral("cost_price")), QStringLiteral("0.1"));
        dm().inventory_items.next();
        QCOMPARE(dm().inventory_items.asDecimalText(QStringLiteral("massa")), QStringLiteral("1234567890123.123456"));
        // Display text drops trailing zeros and uses a comma: "12.500000" shows as "12,5".
        QCOMPARE(displayText(QStringLiteral("12.500000"), Dataset::Kind::Decimal), QStringLiteral("12,5"));
    }

    // Each row holds characters that must be escaped inside an SQL literal: apostrophes,
    // backslashes, both together, and non-ASCII punctuation.
    void textRoundTrips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("apostrophe") << "O'Neil";
        QTest::newRow("backslashes") << "C:\\new\\table\\";
        QTest::newRow("quote then backslash") << "it's \\' tricky";
        QTest::newRow("cyrillic") << "ООО «Ёлка» — №5";
    }
    void textRoundTrips()
    {
        QFETCH(QString, text);
        // `userAction` returns true only when the lambda finishes without error and its work is
        // committed.
        QVERIFY(userAction(dm(), [&] {
            dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption, s_description) values (")
                         << sql::text(text) << ", 'x')");
        }));
        // `cmd_all` keeps the text of the last executed statement.
        QVERIFY(dm().cmd_all.CommandText().startsWith(QStringLiteral("insert into mnf_operation.operation_type")));
        dm().operation_type.open();
        // An exact-text `locate` finding the row shows the text was stored unchanged.
        QVERIFY(dm().operation_type.locate(QStringLiteral("s_caption"), text));
        QCOMPARE(dm().operation_type.asString(QStringLiteral("s_caption")), text);
    }

    void sqlDecimalIsOneNumberWhateverDelimSays()
    {
        // The server literal must not depend on the delimiter setting, whether it is empty, a dot
        // or a comma.
        for (const QString &d : {QString(), QStringLiteral("."), QStringLiteral(",")}) {
            QVERIFY(dm().setDelim(d));
            QCOMPARE(dm().SqlDecimal(QStringLiteral("12,5")), QStringLiteral("12.5"));
            // "25.0" shows the server received one numeric 12.5; a comma left in the SQL would
            // have produced two values.
            QCOMPARE(dm().scalar(sql::Sql("select 2 * ") << sql::decimal(QStringLiteral("12,5"))).toString(), QStringLiteral("25.0"));
        }
        // "12;5" is refused. Inside `userAction` that makes the call return false and produce
        // exactly one "Ошибка" message that quotes the input.
        QVERIFY(!userAction(dm(), [&] { dm().execute(sql::Sql("select ") << sql::decimal(QStringLiteral("12;5"))); }));
        QCOMPARE(sh->messages.size(), 1);
        QCOMPARE(sh->messages.first().caption, QStringLiteral("Ошибка"));
        QVERIFY(sh->lastText().contains(QStringLiteral("12;5")));
    }

    void filterExpressions_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QStringList>("captions");
        // `like` matches regardless of case, so 'аб%' finds Абрис and абажур but not Альфа.
        QTest::newRow("two-letter prefix, any case") << "s_caption like 'аб%'" << QStringList{"абажур", "Абрис"};
        QTest::newRow("latin prefix") << "s_caption like 'ab%'" << QStringList{"Ab Co", "AB Trade"};
        // A doubled apostrophe inside the filter literal stands for one apostrophe.
        QTest::newRow("apostrophe in prefix") << "s_caption like 'O''N%'" << QStringList{"O'Neil"};
        QTest::newRow("contains") << "s_full_caption like '%ab%'" << QStringList{"Ab Co", "AB Trade"};
        QTest::newRow("number equal") << "s_inn=22" << QStringList{"абажур"};
        // The comparison is numeric. 22, 40, 10 and 11 are greater than 9, values 1 to 9 are not,
        // and Вега's null `s_inn` matches nothing.
        QTest::newRow("number greater") << "s_inn>9" << QStringList{"абажур", "Бета", "Ёлка", "Жук"};
        QTest::newRow("and") << "s_inn>9 and s_caption like 'Б%'" << QStringList{"Бета"};
        QTest::newRow("or") << "s_caption='Вега' or s_caption='Жук'" << QStringList{"Вега", "Жук"};
        QTest::newRow("no match") << "s_caption like 'zz%'" << QStringList{};
    }
    void filterExpressions()
    {
        QFETCH(QString, expr);
        QFETCH(QStringList, captions);
        seedContractors();
        Dataset &jp = dm().jur_person;
        jp.open();
        // The unfiltered count is captured first so that turning the filter off can be checked
        // against it.
        const int all = jp.recordCount();
        jp.setFilter(expr);
        jp.setFiltered(true);
        QStringList got;
        // While filtered, `recordCount` and `value(row, column)` see only the matching rows.
        for (int r = 0; r < jp.recordCount(); ++r)
            got << jp.value(r, jp.fieldIndex(QStringLiteral("s_caption"))).toString();
        // Compared as sets because the row order under a filter is not what this test checks.
        QCOMPARE(QSet<QString>(got.begin(), got.end()), QSet<QString>(captions.begin(), captions.end()));
        // After filtering, the cursor sits on the first match, or on 0 when nothing matches.
        QCOMPARE(jp.recNo(), captions.isEmpty() ? 0 : 1);
        jp.setFiltered(false);
        QCOMPARE(jp.recordCount(), all);
        // the expression survives a reopen, as a window's filter does after a write
        jp.setFiltered(true);
        // A reopen keeps both the expression and the filtered state, so the count is still the
        // match count.
        jp.reopen();
        QCOMPARE(jp.recordCount(), int(captions.size()));
    }

    void badFilterIsRefused()
    {
        dm().jur_person.open();
        // An unknown field and an unterminated quote are both refused with `UserError` when the
        // filter is set, not later when rows are read.
        QVERIFY_THROWS_EXCEPTION(UserError, dm().jur_person.setFilter(QStringLiteral("nosuch like 'a%'")));
        QVERIFY_THROWS_EXCEPTION(UserError, dm().jur_person.setFilter(QStringLiteral("s_caption like 'a%")));
    }

    void sortExpressions()
    {
        // The dataset's `s_nom` carries the caption of the row's `id_nom` nomenclature, as the
        // expected values show. Лист has one row for each of the two nomenclatures, so the second
        // key decides their order.
        db->exec(QStringLiteral(
            "insert into cmn_inventory_items.nomenclature(id, s_caption) values (1,'Б-вид'),(2,'А-вид');"
            "insert into cmn_inventory_items.inventory_items(marka, id_nom, id_type, massa) values "
            "('Лист',1,0,10),('Лист',2,0,2.5),('Болт',1,0,100),('уголок',2,0,7)"));
        Dataset &ii = dm().inventory_items;
        ii.open();
        auto col = [&](const QString &f) {
            QStringList out;
            for (int r = 0; r < ii.recordCount(); ++r)
                out << ii.value(r, ii.fieldIndex(f)).toString();
            return out;
        };
        // `sort()` returns the expression exactly as it was set. Keys without a direction sort
        // ascending.
        ii.setSort(QStringLiteral("marka, s_nom ASC"));
        QCOMPARE(ii.sort(), QStringLiteral("marka, s_nom ASC"));
        QCOMPARE(col(QStringLiteral("marka")), (QStringList{"Болт", "Лист", "Лист", "уголок"}));
        // The two Лист rows are ordered by `s_nom`: А-вид before Б-вид.
        QCOMPARE(col(QStringLiteral("s_nom")), (QStringList{"Б-вид", "А-вид", "Б-вид", "А-вид"}));
        ii.setSort(QStringLiteral("marka DESC, s_nom DESC"));
        QCOMPARE(col(QStringLiteral("marka")), (QStringList{"уголок", "Лист", "Лист", "Болт"}));
        // Only the two tied Лист rows are checked. With `s_nom DESC`, Б-вид comes first.
        QCOMPARE(col(QStringLiteral("s_nom")).mid(1, 2), (QStringList{"Б-вид", "А-вид"}));
        // numbers sort as numbers, not as text
        ii.setSort(QStringLiteral("massa ASC"));
        // `massa` 2.5, 7, 10, 100 in numeric order. Compared as text, "10" and "100" would come
        // before "2.5".
        QCOMPARE(col(QStringLiteral("marka")), (QStringList{"Лист", "уголок", "Лист", "Болт"}));
        // the cursor stays on its row through a sort
        QVERIFY(ii.locate(QStringLiteral("marka"), QStringLiteral("Болт")));
        ii.setSort(QStringLiteral("massa DESC"));
        QCOMPARE(ii.recNo(), 1);
        QCOMPARE(ii.asString(QStringLiteral("marka")), QStringLiteral("Болт"));
        // Only known direction words are accepted, and anything else raises `UserError`.
        QVERIFY_THROWS_EXCEPTION(UserError, ii.setSort(QStringLiteral("massa UP")));
    }

    void longTextSortsByTheWholeText()
    {
        // names sharing more than the packed prefix, differing only in case, and missing
        db->exec(QStringLiteral(
            "insert into cmn_inventory_items.inventory_items(id, marka, id_type) values "
            "(1,'Кронштейн усиленный 30x2',0),(2,'Кронштейн усиленный 100',0),(3,'кронштейн УСИЛЕННЫЙ 30x2',0),"
            "(4,'Кронштейн',0),(5,'Кронштейн усиленный 100 оцинк.',0),(6,'Болт',0)"));
        Dataset &ii = dm().inventory_items;
        // Replaces the dataset's query so that row 6 has a null `marka` and `id` is column 0.
        ii.setSql(QStringLiteral("select id, case when id = 6 then null else marka end as marka from cmn_inventory_items.inventory_items order by id"));
        ii.open();
        // Ascending: the null first (6), then Кронштейн (4), then "…100" (2) before "…100 оцинк."
        // (5). Rows 1 and 3 differ only in case and keep their id order. Rows 2 and 5 share the
        // long prefix, so only the whole text separates them.
        ii.setSort(QStringLiteral("marka ASC"));
        QStringList ids;
        for (int r = 0; r < ii.recordCount(); ++r)
            ids << ii.value(r, 0).toString();
        // null first; equal-but-for-case rows keep their order
        QCOMPARE(ids, (QStringList{"6", "4", "2", "5", "1", "3"}));
        ii.setSort(QStringLiteral("marka DESC"));
        ids.clear();
        for (int r = 0; r < ii.recordCount(); ++r)
            ids << ii.value(r, 0).toString();
        // Descending reverses the keys but not ties: 1 still precedes 3, and the null row comes
        // last.
        QCOMPARE(ids, (QStringList{"1", "3", "5", "2", "4", "6"}));
        // Closes the dataset, then clears the sort and restores the module's standard query.
        ii.close();
        ii.setSort(QString());
        ii.setSql(DataModule::inventoryItemsSql());
    }

    void datesSortAsDates()
    {
        // One row has no `d_begin`, to place a null among the dates.
        db->exec(QStringLiteral("insert into adm_role.roles(s_caption, d_begin) values "
                                "('a','2026-02-10'),('b','2025-12-31'),('c',null),('d','2026-01-05')"));
        Dataset &role = dm().role;
        role.open();
        role.setSort(QStringLiteral("d_begin DESC"));
        QStringList order;
        for (int r = 0; r < role.recordCount(); ++r)
            order << role.value(r, role.fieldIndex(QStringLiteral("s_caption"))).toString();
        // Descending by date puts the latest first and the null row last.
        QCOMPARE(order, (QStringList{"a", "d", "b", "c"}));
    }

    void recNoAndLocate()
    {
        seedContractors();
        Dataset &jp = dm().jur_person;
        jp.open();
        // `setRecNo` moves the cursor to a 1-based row.
        jp.setRecNo(5);
        QCOMPARE(jp.recNo(), 5);
        jp.setRecNo(1000);  // past the end: the last row
        QCOMPARE(jp.recNo(), jp.recordCount());
        // `locate` moves to the first row whose field equals the value and returns true.
        QVERIFY(jp.locate(QStringLiteral("s_caption"), QStringLiteral("Бета")));
        const int id = jp.asInt(QStringLiteral("id"));
        jp.first();
        // `locate` also accepts an integer value for a numeric field.
        QVERIFY(jp.locate(QStringLiteral("id"), id));
        QCOMPARE(jp.asString(QStringLiteral("s_caption")), QStringLiteral("Бета"));
        // A failed `locate` returns false and leaves the cursor where it was.
        QVERIFY(!jp.locate(QStringLiteral("id"), 99999));
        QCOMPARE(jp.asString(QStringLiteral("s_caption")), QStringLiteral("Бета"));
    }

    // Rows arrive in blocks: nulls in every kind of column, texts longer than the bound buffer,
    // a row count that is no multiple of the block, decimals with many digits, 4-byte characters.
    void blocksOfRowsKeepEveryValue()
    {
        // `Control` serves here as a scratch dataset with its own query.
        Dataset &c = dm().Control;
        // 2501 rows. Every 97th row is null in every column. `long_t` is 9000 Ж plus the number,
        // and only on rows 1, 1001 and 2001. `big` exceeds 32 bits from row 1, since 3000000000 >
        // 2147483647. The emoji needs four UTF-8 bytes, and `dec` keeps 30 fraction digits.
        c.setSql(QStringLiteral(
            "select case when i % 97 = 0 then null else i end as n, "
            "case when i % 97 = 0 then null else i::bigint * 3000000000 end as big, "
            "case when i % 97 = 0 then null else (i::numeric / 7)::numeric(40,30) end as dec, "
            "case when i % 97 = 0 then null else ((i::numeric / 7)::numeric(40,30))::text end as dec_text, "
            "case when i % 97 = 0 then null else 'Ёж 🦔 ' || i end as t, "
            "case when i % 1000 = 1 then repeat('Ж', 9000) || i end as long_t, "
            "case when i % 97 = 0 then null else date '2026-01-01' + i end as d, "
            "case when i % 97 = 0 then null else timestamp '2026-01-01 10:20:30.125' + i * interval '1 minute' end as ts, "
            "case when i % 97 = 0 then null else i % 2 = 0 end as flag "
            "from generate_series(1, 2501) i order by i"));
        // Opening must classify each column by its server type, as the `fieldKind` checks below
        // confirm.
        c.open();
        QCOMPARE(c.recordCount(), 2501);
        QCOMPARE(c.fieldKind(c.fieldIndex(QStringLiteral("n"))), Dataset::Kind::Integer);
        QCOMPARE(c.fieldKind(c.fieldIndex(QStringLiteral("dec"))), Dataset::Kind::Decimal);
        QCOMPARE(c.fieldKind(c.fieldIndex(QStringLiteral("d"))), Dataset::Kind::Date);
        QCOMPARE(c.fieldKind(c.fieldIndex(QStringLiteral("ts"))), Dataset::Kind::DateTime);
        // Visits every row by number, so rows from every fetched block are checked.
        for (int i = 1; i <= 2501; ++i) {
            c.setRecNo(i);
            const bool nul = i % 97 == 0;
            for (const char *f : {"n", "big", "dec", "t", "d", "ts", "flag"})
                QCOMPARE(c.isNull(QString::fromLatin1(f)), nul);
            if (i % 1000 == 1)
                QCOMPARE(c.asString(QStringLiteral("long_t")), QString(9000, QChar(0x416)) + QString::number(i));
            else
                QVERIFY(c.isNull(QStringLiteral("long_t")));
            if (nul)
                continue;
            QCOMPARE(c.asInt(QStringLiteral("n")), i);
            QCOMPARE(c.value(QStringLiteral("big")).toLongLong(), qint64(i) * 3000000000LL);
            // `dec` must match the server's own text of the same value, so all 30 fraction digits
            // survive the fetch.
            QCOMPARE(c.asString(QStringLiteral("dec")), c.asString(QStringLiteral("dec_text")));
            QCOMPARE(c.asString(QStringLiteral("t")), QStringLiteral("Ёж 🦔 %1").arg(i));
            QCOMPARE(c.value(QStringLiteral("d")).toDate(), QDate(2026, 1, 1).addDays(i));
            QCOMPARE(c.value(QStringLiteral("ts")).toDateTime(),
                     QDateTime(QDate(2026, 1, 1), QTime(10, 20, 30, 125)).addSecs(60 * i));
            // The boolean `flag` reads as 1 for even rows and 0 for odd ones.
            QCOMPARE(c.asInt(QStringLiteral("flag")), i % 2 == 0 ? 1 : 0);
        }
        c.close();
    }

    void parametersBindByName()
    {
        db->exec(QStringLiteral("insert into adm_user.users(id, s_name, s_caption) values (7, 'O''Neil', 'x')"));
        // The parameter is set by name before `open`, and a value containing an apostrophe matches
        // the stored row exactly.
        dm().user.setParam(QStringLiteral("s_name"), QStringLiteral("O'Neil"));
        dm().user.open();
        QCOMPARE(dm().user.recordCount(), 1);
        QCOMPARE(dm().user.asInt(QStringLiteral("id")), 7);
        dm().user.close();
        // This value would widen the `where` clause if it were pasted into the SQL text. It
        // matches no row, so it is bound as data.
        dm().user.setParam(QStringLiteral("s_name"), QStringLiteral("' or ''='"));
        dm().user.open();
        QCOMPARE(dm().user.recordCount(), 0);
    }

    void actionRollsBackOnFailingSecondStatement()
    {
        // The second insert breaks the not-null constraint on `s_caption`.
        const bool ok = userAction(dm(), [&] {
            dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption) values ('первая')"));
            dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption) values (null)"));  // not null
        });
        QVERIFY(!ok);
        // A count of zero shows the first insert was rolled back along with the failed one.
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from mnf_operation.operation_type")).toInt(), 0);
        QCOMPARE(sh->messages.size(), 1);
        QCOMPARE(sh->messages.first().caption, QStringLiteral("Ошибка"));
        QCOMPARE(sh->messages.first().icon, Shell::Icon::Error);
        // The user's message names the offending column.
        QVERIFY2(sh->lastText().contains(QStringLiteral("s_caption")), qPrintable(sh->lastText()));
        // the connection is usable afterwards and commits what a good action writes
        QVERIFY(userAction(dm(), [&] { dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption) values ('вторая')")); }));
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from mnf_operation.operation_type")).toInt(), 1);
    }

    // A refusal the action itself lets pass ends the action all the same: neither what came
    // before it nor what the action sends after it is saved, and the user is told.
    void refusalLetPassStillEndsTheAction()
    {
        // The lambda catches the `SqlError` itself, yet the action is still reported as failed.
        const bool ok = userAction(dm(), [&] {
            dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption) values ('до')"));
            try {
                dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption) values (null)"));
            } catch (const SqlError &) {
            }
            dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption) values ('после')"));
        });
        QVERIFY(!ok);
        QCOMPARE(sh->messages.size(), 1);
        QVERIFY2(sh->lastText().contains(QStringLiteral("Действие не сохранено")), qPrintable(sh->lastText()));
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from mnf_operation.operation_type")).toInt(), 0);
        // In PostgreSQL, `now()` is the transaction start and `statement_timestamp()` is the
        // statement start. They are equal only when the statement runs in its own transaction.
        QVERIFY(!dm().scalar(sql::Sql("select now() <> statement_timestamp()")).toBool());  // no transaction left open
        QVERIFY(userAction(dm(), [&] { dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption) values ('снова')")); }));
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from mnf_operation.operation_type")).toInt(), 1);
    }

    void actionInsideAnAttemptIsStillOneTransaction()
    {
        bool inner = true;
        // `guarded` returns true because the inner `userAction` has already caught its own
        // failure. The whole action, including the good first insert, is rolled back.
        QVERIFY(guarded(nullptr, [&] {
            dm().jur_person.open();
            inner = userAction(dm(), [&] {
                dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption) values ('a')"));
                dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption) values (null)"));
            });
        }));
        QVERIFY(!inner);
        QCOMPARE(sh->messages.size(), 1);
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from mnf_operation.operation_type")).toInt(), 0);
        QVERIFY(userAction(dm(), [&] { dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption) values ('b')")); }));
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from mnf_operation.operation_type")).toInt(), 1);
    }

    void refusedNumberWritesNothing()
    {
        const bool ok = userAction(dm(), [&] {
            dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption) values ('a')"));
            // "1,2,3" is not one number. The action fails and the message quotes it.
            dm().execute(sql::Sql("update mnf_operation.operation set price=") << sql::decimal(QStringLiteral("1,2,3")));
        });
        QVERIFY(!ok);
        QCOMPARE(sh->messages.size(), 1);
        QVERIFY(sh->lastText().contains(QStringLiteral("1,2,3")));
        // rolled back: the next action commits on its own and finds nothing of the first
        QVERIFY(userAction(dm(), [&] {
            // Checked inside the next action's transaction: nothing of the first insert remains.
            QCOMPARE(dm().scalar(sql::Sql("select count(*) from mnf_operation.operation_type")).toInt(), 0);
            dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption) values ('b')"));
        }));
        QCOMPARE(db->scalar(QStringLiteral("select string_agg(s_caption, ',') from mnf_operation.operation_type")).toString(),
                 QStringLiteral("b"));
    }

    void lostConnectionIsReportedAndRecovered()
    {
        // The server process id of the current session, kept so the reconnect can be told apart
        // afterwards.
        const QString pid = dm().scalar(sql::Sql("select pg_backend_pid()")).toString();
        const bool ok = userAction(dm(), [&] {
            dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption) values ('до обрыва')"));
            // `testenv::admin` ends the module's session from another connection while the
            // action's transaction is open.
            testenv::admin(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
            dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption) values ('после обрыва')"));
        });
        QVERIFY(!ok);
        QCOMPARE(sh->messages.size(), 1);
        QVERIFY2(sh->lastText().contains(QStringLiteral("Соединение с сервером БД потеряно")), qPrintable(sh->lastText()));
        // The insert made before the break was not kept.
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from mnf_operation.operation_type")).toInt(), 0);
        // the next action reconnects
        QVERIFY(userAction(dm(), [&] { dm().execute(sql::Sql("insert into mnf_operation.operation_type(s_caption) values ('снова')")); }));
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from mnf_operation.operation_type")).toInt(), 1);
        // A different process id shows the module opened a new session.
        QVERIFY(dm().scalar(sql::Sql("select pg_backend_pid()")).toString() != pid);
    }

    void refusedConnectionKeepsClientRunning()
    {
        // A separate module, so that failing to connect leaves the test's own module untouched.
        DataModule other(nullptr, QStringLiteral("refused"));
        // Connection as "sys" with a wrong password must fail, and the reason is kept for
        // `lastConnectError`.
        QVERIFY(!other.openConnection(testenv::connString(db->name(), QStringLiteral("sys"), QStringLiteral("wrong"))));
        QVERIFY(!other.lastConnectError().isEmpty());
        // Opening a dataset without a connection fails inside `guarded`, which returns false after
        // one message to the user.
        QVERIFY(!guarded(nullptr, [&] { other.jur_person.open(); }));
        QCOMPARE(sh->messages.size(), 1);
        // The reported connection error does not contain the password.
        QVERIFY(!other.lastConnectError().contains(QStringLiteral("wrong")));
    }
};

// Runs without a GUI application object. User messages go only to the `ScriptedShell`.
QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
