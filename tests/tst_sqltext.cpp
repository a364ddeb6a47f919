/*
 * Data-driven Qt tests pin down how sqltext turns user text and variants into SQL fragments.
 * decimal swaps the decimal separator or throws UserError, quote wraps text in apostrophes and
 * doubles any inside, bindParams substitutes named parameters, and integer trims and then checks
 * its input. Each _data slot fills the rows that the slot of the same name reads with QFETCH.
 */
#include "app/errors.h"
#include "app/sqltext.h"

#include <QtTest>

// Composing SQL text: numbers, quoting, dates and parameters. No database needed.
class TestSqlText : public QObject {
    Q_OBJECT
private slots:
    // Columns are the raw text, the separator to emit and the expected SQL. A comma or a point in
    // the input becomes delim, so "12.5" with delim "," gives "12,5". Blank input yields "0",
    // outer spaces are dropped and an empty delim acts as ".".
    void decimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delim");
        QTest::addColumn<QString>("sql");
        QTest::newRow("comma becomes point") << "12,5" << "." << "12.5";
        QTest::newRow("point stays") << "12.5" << "." << "12.5";
        QTest::newRow("integer stays") << "7" << "." << "7";
        QTest::newRow("empty is zero") << "" << "." << "0";
        QTest::newRow("blank is zero") << "  " << "." << "0";
        QTest::newRow("empty delim counts as point") << "12,5" << "" << "12.5";
        QTest::newRow("comma delim") << "12.5" << "," << "12,5";
        QTest::newRow("negative") << "-3,25" << "." << "-3.25";
        QTest::newRow("leading separator") << ",5" << "." << ".5";
        QTest::newRow("trimmed") << " 4,0 " << "." << "4.0";
    }
    void decimal()
    {
        QFETCH(QString, text);
        QFETCH(QString, delim);
        QFETCH(QString, sql);
        QCOMPARE(sqltext::decimal(text, delim), sql);
    }

    // Each row has two separators, letters, a statement after a closing parenthesis, a bare sign
    // or comma, or exponent notation. Each must throw UserError instead of returning text.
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
    }
    void decimalRefused()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(UserError, sqltext::decimal(text, QStringLiteral(".")));
    }

    // Only the apostrophe is doubled and backslashes pass through unchanged. So "O'Neil" becomes
    // 'O''Neil', and a quote followed by a parenthesis stays inside the literal.
    void quote_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sql");
        QTest::newRow("plain") << "Сталь" << "'Сталь'";
        QTest::newRow("apostrophe") << "O'Neil" << "'O''Neil'";
        QTest::newRow("backslash untouched") << "C:\\temp\\" << "'C:\\temp\\'";
        QTest::newRow("closing attempt") << "x'); delete from ver; --" << "'x''); delete from ver; --'";
        QTest::newRow("empty") << "" << "''";
    }
    void quote()
    {
        QFETCH(QString, text);
        QFETCH(QString, sql);
        QCOMPARE(sqltext::quote(text), sql);
    }

    // Parameter names are matched whole. ":id" inside a quoted literal and the "::" cast are left
    // alone. A string is quoted with doubling, an int goes in bare, a date becomes quoted
    // day.month.year text, and a null QVariant becomes NULL.
    void bindParams()
    {
        QVariantMap p{{QStringLiteral("id"), 5}, {QStringLiteral("s_name"), QStringLiteral("O'Neil")},
                      {QStringLiteral("data"), QDate(2026, 3, 9)}};
        QCOMPARE(sqltext::bindParams(QStringLiteral("select x::t_id from t where id=:id and s=:s_name and d=:data and c=':id'"), p),
                 QStringLiteral("select x::t_id from t where id=5 and s='O''Neil' and d='09.03.2026' and c=':id'"));
        QCOMPARE(sqltext::literal(QVariant()), QStringLiteral("NULL"));
    }

    // Spaces around the digits are trimmed, but a space between digits or empty text throws
    // UserError.
    void integer()
    {
        QCOMPARE(sqltext::integer(QStringLiteral(" 42 ")), QStringLiteral("42"));
        QVERIFY_THROWS_EXCEPTION(UserError, sqltext::integer(QStringLiteral("4 2")));
        QVERIFY_THROWS_EXCEPTION(UserError, sqltext::integer(QStringLiteral("")));
    }
};

// GUI-less main: none of these slots builds a widget.
QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"
