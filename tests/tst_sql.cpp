/*
 * Checks, without a database, how SQL literals, INSERT/UPDATE statements and parameter templates
 * are written, how the row filter language is read and applied, and how server error states become
 * user messages. Each `_data` slot defines named rows, and its matching slot runs once per row,
 * reading the columns with QFETCH. Rows that must be refused expect a specific exception type:
 * UserError for bad input, InternalError for misuse by the program. All cases compare exact text,
 * so any change in spacing or quoting in the composed SQL breaks them.
 */
#include "core/datamodule.h"
#include "core/dberrors.h"
#include "core/errors.h"
#include "core/rowfilter.h"
#include "core/sql.h"

#include <QtTest>

// Composing SQL text and reading filter expressions: no database needed.
class TestSql : public QObject {
    Q_OBJECT
private slots:
    // The rows show that sql::decimal takes either comma or point as separator and always writes a
    // point. It also trims, drops a leading plus, turns empty or blank text into "0", and keeps a
    // leading separator as is (",5" gives ".5", with no zero added).
    void decimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sql");
        QTest::newRow("comma becomes point") << "12,5" << "12.5";
        QTest::newRow("point stays") << "12.5" << "12.5";
        QTest::newRow("integer stays") << "7" << "7";
        QTest::newRow("empty is zero") << "" << "0";
        QTest::newRow("blank is zero") << "  " << "0";
        QTest::newRow("negative") << "-3,25" << "-3.25";
        QTest::newRow("plus dropped") << "+2,5" << "2.5";
        QTest::newRow("leading separator") << ",5" << ".5";
        QTest::newRow("trimmed") << " 4,0 " << "4.0";
    }
    void decimal()
    {
        QFETCH(QString, text);
        QFETCH(QString, sql);
        // The comparison is exact text, so "4,0" must come out as "4.0" and not be shortened to
        // "4".
        QCOMPARE(sql::decimal(text).text(), sql);
    }

    // Each row must throw: more than one separator, letters, exponent notation, a sign or
    // separator alone, non-ASCII digits, or trailing statement text.
    void decimalRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("two commas") << "1,2,3";
        QTest::newRow("comma and point") << "1,2.3";
        QTest::newRow("letters") << "12abc";
        QTest::newRow("injection") << "1); drop table ver; --";
        QTest::newRow("lone sign") << "-";
        QTest::newRow("lone comma") << ",";
        QTest::newRow("exponent") << "1e5";
        QTest::newRow("arabic-indic digits") << "١٢";
    }
    void decimalRefused()
    {
        QFETCH(QString, text);
        // The row passes only if a UserError is thrown; no exception, or one of another type,
        // fails it.
        QVERIFY_THROWS_EXCEPTION(UserError, sql::decimal(text));
    }

    // Whatever ver.delim holds, only "." and "," (or nothing) are taken; numbers are written
    // with a point either way.
    void delimFromTheDatabase_data()
    {
        // stored is handed to setDelim, accepted is its expected return, and delim is what
        // dm.delim must read afterwards; every refused row expects ".".
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("delim");
        QTest::newRow("point") << "." << true << ".";
        QTest::newRow("comma") << "," << true << ",";
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("padded point") << " . " << true << ".";
        QTest::newRow("injection") << ".5); delete from ver; select (1" << false << ".";
        QTest::newRow("semicolon") << ";" << false << ".";
        QTest::newRow("letter") << "e" << false << ".";
        QTest::newRow("two points") << ".." << false << ".";
    }
    void delimFromTheDatabase()
    {
        QFETCH(QString, stored);
        QFETCH(bool, accepted);
        QFETCH(QString, delim);
        // Only setDelim and SqlDecimal are called here, so no query is run.
        DataModule dm(nullptr, QStringLiteral("no_connection"));
        QCOMPARE(dm.setDelim(stored), accepted);
        QCOMPARE(dm.delim, delim);
        // The same three SqlDecimal results are expected for every row, so the stored separator
        // never changes how numbers are written.
        QCOMPARE(dm.SqlDecimal(QStringLiteral("12,5")), QStringLiteral("12.5"));
        QCOMPARE(dm.SqlDecimal(QStringLiteral("7")), QStringLiteral("7"));
        QCOMPARE(dm.SqlDecimal(QString()), QStringLiteral("0"));
    }

    // Quoting wraps the text in apostrophes, doubles each inner apostrophe and leaves backslashes
    // alone. In "closing attempt" the apostrophe is doubled, so the whole input stays a single
    // literal.
    void text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sql");
        QTest::newRow("plain") << "Сталь" << "'Сталь'";
        QTest::newRow("apostrophe") << "O'Neil" << "'O''Neil'";
        QTest::newRow("backslash untouched") << "C:\\temp\\" << "'C:\\temp\\'";
        QTest::newRow("closing attempt") << "x'); delete from ver; --" << "'x''); delete from ver; --'";
        QTest::newRow("empty") << "" << "''";
    }
    void text()
    {
        QFETCH(QString, text);
        QFETCH(QString, sql);
        QCOMPARE(sql::text(text).text(), sql);
        // sql::trimmed must give the same literal once the added outer spaces are removed; this
        // holds because no row text has spaces at its own ends.
        QCOMPARE(sql::trimmed(QStringLiteral("  ") + text + QStringLiteral(" ")).text(), sql);
    }

    void keys_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("sql");  // empty: refused
        // sql::key accepts integers beyond 32 bits, integer-valued text (with "7.000" written as
        // "7") and null as NULL. It refuses a fraction, a negative value or non-numeric text.
        QTest::newRow("int") << QVariant(42) << "42";
        QTest::newRow("beyond 32 bits") << QVariant(qint64(3000000000)) << "3000000000";
        QTest::newRow("numeric(15,0) as text") << QVariant(QStringLiteral("3000000000")) << "3000000000";
        QTest::newRow("zero fraction") << QVariant(QStringLiteral("7.000")) << "7";
        QTest::newRow("null") << QVariant() << "NULL";
        QTest::newRow("fraction") << QVariant(QStringLiteral("1.5")) << "";
        QTest::newRow("negative") << QVariant(-1) << "";
        QTest::newRow("text") << QVariant(QStringLiteral("1 or 1=1")) << "";
    }
    void keys()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, sql);
        // An empty expected text selects the refusal check instead of a comparison.
        if (sql.isEmpty())
            QVERIFY_THROWS_EXCEPTION(UserError, sql::key(value));
        else
            QCOMPARE(sql::key(value).text(), sql);
    }

    void integerTyped()
    {
        // sql::integer trims outer spaces but refuses an inner space, empty text, and a 20-digit
        // value that exceeds qint64's 19-digit maximum.
        QCOMPARE(sql::integer(QStringLiteral(" 42 ")).text(), QStringLiteral("42"));
        QVERIFY_THROWS_EXCEPTION(UserError, sql::integer(QStringLiteral("4 2")));
        QVERIFY_THROWS_EXCEPTION(UserError, sql::integer(QStringLiteral("")));
        QVERIFY_THROWS_EXCEPTION(UserError, sql::integer(QStringLiteral("99999999999999999999")));
    }

    void statementListsEachColumnOnce()
    {
        // fill adds the same five columns to any Statement. The expected texts show columns in
        // call order, trimmed text, the decimal with a point, the flag as true, and the date as
        // 'dd.MM.yyyy' (9 March 2026 is '09.03.2026').
        auto fill = [](sql::Statement st) {
            return st.trimmed("s_caption", QStringLiteral(" Сталь ")).key("id_department", 3)
                .decimal("price", QStringLiteral("1,5")).flag("b_active", true).date("d_begin", QDate(2026, 3, 9))
                .sql().text();
        };
        // write(true, …) gives an INSERT, and the id argument 0 does not appear in it.
        QCOMPARE(fill(sql::Statement::write(true, "t.x", 0)),
                 QStringLiteral("INSERT INTO t.x(s_caption, id_department, price, b_active, d_begin) "
                                "VALUES ('Сталь', 3, 1.5, true, '09.03.2026')"));
        // write(false, …) with RowVersion::seen gives an UPDATE whose WHERE also requires
        // xmin::text to equal the version seen, so it leaves the row alone if someone has saved it
        // since.
        QCOMPARE(fill(sql::Statement::write(false, "t.x", 17, sql::RowVersion::seen(QStringLiteral("812")))),
                 QStringLiteral("UPDATE t.x SET s_caption='Сталь', id_department=3, price=1.5, b_active=true, "
                                "d_begin='09.03.2026' WHERE id=17 and xmin::text='812'"));
        // RowVersion::unchecked takes a reason and leaves out the xmin condition.
        QCOMPARE(sql::Statement::update("t.x", 17, sql::RowVersion::unchecked("a fixture needs no check")).key("a", 1).sql().text(),
                 QStringLiteral("UPDATE t.x SET a=1 WHERE id=17"));
        QCOMPARE(sql::Statement::insert("t.x").text("a", QStringLiteral("b")).returning("id").sql().text(),
                 QStringLiteral("INSERT INTO t.x(a) VALUES ('b') RETURNING id"));
        // a change without the version the user saw would revert a colleague's save: refused
        QVERIFY_THROWS_EXCEPTION(InternalError, sql::Statement::update("t.x", 17, sql::RowVersion()));
        // The same refusal is expected when write(false, …) is given no version, and below for
        // seen() with empty text.
        QVERIFY_THROWS_EXCEPTION(InternalError, sql::Statement::write(false, "t.x", 17).key("a", 1).sql());
        QVERIFY_THROWS_EXCEPTION(InternalError, sql::RowVersion::seen(QString()));
    }

    void templateParameters()
    {
        // In this template only a colon followed by a name is a parameter: "::" casts, a colon
        // inside a double-quoted identifier and ':id' inside a string literal are not. params()
        // lists names in first-seen order, and :ID is not listed again, so names compare without
        // case; the key "Id" therefore binds both :id and :ID.
        const sql::Template t(QStringLiteral(
            "select x::t_id, d.\"a:b\" from t where id=:id and s=:s_name and d=:data and c=':id' and e=:ID"));
        QCOMPARE(t.params(), (QStringList{"id", "s_name", "data"}));
        const QVariantMap p{{QStringLiteral("Id"), 5}, {QStringLiteral("s_name"), QStringLiteral("O'Neil")},
                            {QStringLiteral("data"), QDate(2026, 3, 9)}};
        // An int is written plain, text is quoted with its apostrophe doubled, and a QDate is
        // written as 'dd.MM.yyyy'.
        QCOMPARE(t.bind(p).text(), QStringLiteral("select x::t_id, d.\"a:b\" from t where id=5 and s='O''Neil' and "
                                                  "d='09.03.2026' and c=':id' and e=5"));
        // a parameter without a value is the program's fault, not a silent NULL
        QVERIFY_THROWS_EXCEPTION(InternalError, t.bind({{QStringLiteral("id"), 5}}));
        // A null QVariant and an invalid QDate become NULL, but a null QString becomes the empty
        // literal ''.
        QCOMPARE(t.bind({{QStringLiteral("id"), QVariant()}, {QStringLiteral("s_name"), QString()},
                         {QStringLiteral("data"), QDate()}}).text(),
                 QStringLiteral("select x::t_id, d.\"a:b\" from t where id=NULL and s='' and d=NULL and c=':id' and e=NULL"));
    }

    // The filter language, read and applied to rows without a database.
    void filterParser_data()
    {
        QTest::addColumn<QString>("expr");
        // matching lists, in row order, the letters of the rows the filter keeps.
        QTest::addColumn<QString>("matching");  // rows (by letter) the filter keeps; "!" refused
        // rows: a = {Абажур, 22}, b = {Бета, 5}, c = {O'Neil, null}, d = {ab%co, 10}
        QTest::newRow("empty keeps all") << "" << "abcd";
        // The Cyrillic lower-case 'аб%' matches "Абажур", so like ignores case.
        QTest::newRow("prefix, any case") << "s_caption like 'аб%'" << "a";
        QTest::newRow("contains") << "s_caption like '%е%'" << "b";
        QTest::newRow("suffix") << "s_caption like '%il'" << "c";
        QTest::newRow("exact like") << "s_caption like 'бета'" << "b";
        QTest::newRow("underscore pattern") << "s_caption like 'O_N%'" << "c";
        QTest::newRow("apostrophe doubled") << "s_caption like 'O''N%'" << "c";
        // In the filter text the pattern is ab\%%, so the backslash makes the first percent
        // literal and only "ab%co" starts with "ab%".
        QTest::newRow("escaped percent is text") << "s_caption like 'ab\\%%'" << "d";
        QTest::newRow("escaped percent inside") << "s_caption like '%\\%c%'" << "d";
        // \%% asks for text starting with a literal percent, and no caption does.
        QTest::newRow("a search for a lone percent") << "s_caption like '\\%%'" << "";
        QTest::newRow("escaped underscore is text") << "s_caption like 'O\\_%'" << "";
        // The filter text is %\\%, that is, a caption containing a backslash; none does.
        QTest::newRow("escaped backslash") << "s_caption like '%\\\\%'" << "";
        QTest::newRow("number equal") << "n=22" << "a";
        // Row d's 10 is kept because the comparison is numeric: as text, "10" sorts before "9".
        // Row b's value is the text "5", and it is compared as a number too.
        QTest::newRow("number compare, not text") << "n>9" << "ad";
        // Row c has a null n and is kept by <>, so null counts as unequal to 5.
        QTest::newRow("null only unequal") << "n<>5" << "acd";
        // This is read as (n>9 and like 'a%') or n=5. Row a fails because "Абажур" starts with a
        // Cyrillic letter, not a Latin a. Row d (10, "ab%co") passes the first part and row b
        // passes n=5, giving "bd".
        QTest::newRow("and binds tighter than or") << "n>9 and s_caption like 'a%' or n=5" << "bd";
        QTest::newRow("text equal") << "s_caption='Бета'" << "b";
        QTest::newRow("unknown field") << "nosuch like 'a%'" << "!";
        QTest::newRow("open quote") << "s_caption like 'a%" << "!";
        QTest::newRow("no operation") << "s_caption 'a'" << "!";
        QTest::newRow("bad joiner") << "n=1 nor n=2" << "!";
        QTest::newRow("missing value") << "n=" << "!";
    }
    void filterParser()
    {
        QFETCH(QString, expr);
        QFETCH(QString, matching);
        const QStringList fields{"s_caption", "n"};
        // lookup lowercases the name and returns its column index, or -1 when the name is unknown.
        auto lookup = [&](const QString &n) { return int(fields.indexOf(n.toLower())); };
        if (matching == QLatin1String("!")) {
            QVERIFY_THROWS_EXCEPTION(UserError, RowFilter::parse(expr, lookup));
            return;
        }
        const RowFilter f = RowFilter::parse(expr, lookup);
        const QList<QVariantList> rows{{QStringLiteral("Абажур"), 22}, {QStringLiteral("Бета"), QStringLiteral("5")},
                                       {QStringLiteral("O'Neil"), QVariant()}, {QStringLiteral("ab%co"), 10}};
        QString got;
        for (int r = 0; r < rows.size(); ++r)
            if (f.isEmpty() || f.matches([&](int field) -> const QVariant & { return rows[r][field]; }))
                got += QChar(u'a' + r);
        QCOMPARE(got, matching);
    }

    // The server's refusals in the user's words, the server's text kept as the detail.
    void refusalsInTheUsersWords_data()
    {
        // state is the SQLSTATE code, server is the raw server text, and sentence is the start the
        // message must have.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("sentence");
        // Both 23503 rows share a code but get different sentences, chosen by the DETAIL wording
        // ("still referenced" versus "is not present"), with the table shown as its section name.
        QTest::newRow("still referenced") << "23503"
            << "ERROR: update or delete on table \"jur_person\" violates foreign key constraint \"x\" on table \"app_doc\"\n"
               "DETAIL: Key (id)=(2) is still referenced from table \"app_doc\".;\nError while executing the query"
            << "Запись нельзя удалить: на неё ссылаются записи раздела «Заявки».";
        QTest::newRow("chosen row gone") << "23503"
            << "ERROR: insert or update on table \"staffpos\" violates foreign key constraint \"y\"\n"
               "DETAIL: Key (fk_id_department)=(7) is not present in table \"department\"."
            << "Выбранная запись раздела «Подразделения» не найдена";
        QTest::newRow("unique") << "23505" << "ERROR: duplicate key value violates unique constraint \"users_s_name_key\""
            << "Такая запись уже есть в разделе «Пользователи».";
        QTest::newRow("not null") << "23502" << "ERROR: null value in column \"s_caption\" of relation \"roles\" violates not-null constraint"
            << "Не заполнено поле «Наименование» (раздел «Роли»).";
        QTest::newRow("too long") << "22001" << "ERROR: value too long for type character varying(30)" << "Текст длиннее";
        QTest::newRow("overflow") << "22003" << "ERROR: numeric field overflow" << "Число слишком велико";
        QTest::newRow("lock timeout") << "55P03" << "ERROR: canceling statement due to lock timeout" << "Запись сейчас изменяет";
        QTest::newRow("statement timeout") << "57014" << "ERROR: canceling statement due to statement timeout"
                                           << "Сервер БД прервал запрос: он выполнялся дольше, чем разрешено.";
        // Code 57014 gets one sentence for a timeout, whether the server writes in English or
        // Russian, and another for "user request", so describe reads the server text as well as
        // the code.
        QTest::newRow("statement timeout, server in Russian") << "57014" << "ОШИБКА: выполнение оператора отменено из-за тайм-аута"
                                                              << "Сервер БД прервал запрос: он выполнялся дольше, чем разрешено.";
        QTest::newRow("cancelled by the administrator") << "57014" << "ERROR: canceling statement due to user request"
                                                        << "Сервер БД прервал запрос. Действие отменено.";
        QTest::newRow("rights") << "42501" << "ERROR: permission denied for table ver"
            << "Недостаточно прав: вашей учётной записи не разрешено изменять раздел «Версия программы».";
        QTest::newRow("deadlock") << "40P01" << "ERROR: deadlock detected" << "Действие столкнулось";
        // For P0001 the message is expected to be the server's own sentence, without the "ERROR: "
        // prefix or the trailing driver text.
        QTest::newRow("our own refusal") << "P0001" << "ERROR: Подразделение «А» не может быть родительским для самого себя.;\nError while executing the query"
            << "Подразделение «А» не может быть родительским для самого себя.";
        QTest::newRow("anything else") << "XX000" << "ERROR: something odd" << "Сервер БД отказал";
    }
    void refusalsInTheUsersWords()
    {
        QFETCH(QString, state);
        QFETCH(QString, server);
        QFETCH(QString, sentence);
        const QString text = dberrors::describe(state, server);
        // Only the start is compared, so short expected sentences leave the rest of the message
        // free.
        QVERIFY2(text.startsWith(sentence), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Error while executing the query")));
        // Apart from P0001, each message must also carry the server text after "Сообщение сервера:
        // ".
        if (state != QLatin1String("P0001"))
            QVERIFY2(text.contains(QStringLiteral("Сообщение сервера: ")), qPrintable(text));
    }
};

// The class is declared in this .cpp with Q_OBJECT, so the moc output included below is needed for
// it to build.
QTEST_GUILESS_MAIN(TestSql)
#include "tst_sql.moc"
