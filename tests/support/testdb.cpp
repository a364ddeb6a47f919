/*
 * Creates a throwaway PostgreSQL database on the test server for each test and gives tests ways
 * into it. A shared admin connection to the maintenance database clones each TestDb from a
 * template and drops it again. Each TestDb keeps a data module for the client and a separate side
 * connection, which scalar, exec, syncSequences and ledgerMismatches use. exec realigns the id
 * sequences after any insert, so hand-written fixture ids and the client's own inserts do not
 * collide. For concurrency tests, workstation runs an action on a thread and connection of its
 * own, LockHolder keeps row locks in an open transaction, and race lines two workstations up
 * behind such a lock and lets them go together.
 */
#include "testdb.h"

#include "core/connstrings.h"
#include "core/errors.h"
#include "core/siteconfig.h"
#include "ui/guard.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

namespace testenv {

// qEnvironmentVariableIntValue returns 0 when the variable is unset or not a number.
int port() { return qEnvironmentVariableIntValue("PLENOR_TEST_PGPORT"); }

QString sysPassword() { return SiteConfig::load().sysPassword; }

QString connString(const QString &db, const QString &user, const QString &password)
{
    // A null password for user sys means the configured sys password; an empty but non-null
    // password is passed as it is. The host is always the loopback address.
    return connstrings::driverForm(QStringLiteral("127.0.0.1"), db, user,
                                   password.isNull() && user == QLatin1String("sys") ? sysPassword() : password,
                                   port());
}

static QSqlDatabase adminDb()
{
    // The admin connection is registered once under a fixed name and reused by later calls.
    // database(name, false) fetches it without opening it, and it is opened here only when closed.
    const QString name = QStringLiteral("test_admin");
    if (!QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(connString(QStringLiteral("postgres")));
    }
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isOpen() && !db.open())
        throw SqlError(db.lastError().text(), QStringLiteral("connect"));
    return db;
}

void admin(const QString &sql)
{
    QSqlQuery q(adminDb());
    if (!q.exec(sql)) {
        // a connection the server dropped (a test killed backends) is opened again once
        adminDb().close();
        QSqlQuery again(adminDb());
        if (!again.exec(sql))
            throw SqlError(again.lastError().text(), sql);
    }
}

}  // namespace testenv

TestDb::TestDb(const QString &tpl)
{
    // Id128 gives 32 hex digits with no braces or dashes; the first 16 after "t_" make an
    // unquoted, lower-case identifier for CREATE DATABASE.
    m_name = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    testenv::admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_name, tpl));
    // The data module's connection name carries this database's name, so clones held at the same
    // time do not share a connection.
    m_dm = std::make_unique<DataModule>(nullptr, QStringLiteral("ADO_DB_") + m_name);
    if (!m_dm->openConnection(testenv::connString(m_name)))
        throw SqlError(m_dm->lastConnectError(), QStringLiteral("connect"));
    m_dm->delim = QStringLiteral(".");
    m_side = QStringLiteral("side_") + m_name;
    QSqlDatabase side = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_side);
    side.setDatabaseName(testenv::connString(m_name));
    // With HighPrecision, numeric values arrive as strings, so tests compare the server's exact
    // digits, such as "2.500000", rather than doubles.
    side.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!side.open())
        throw SqlError(side.lastError().text(), QStringLiteral("connect"));
}

TestDb::~TestDb()
{
    // The data module is destroyed first, so its connection is gone before the drop; WITH (FORCE)
    // ends any other session still attached.
    m_dm.reset();
    {
        QSqlDatabase side = QSqlDatabase::database(m_side, false);
        side.close();
    }
    QSqlDatabase::removeDatabase(m_side);
    // The destructor must not throw, so a failed drop is swallowed.
    try {
        testenv::admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    } catch (const SqlError &) {
        // a leftover database goes with the throwaway cluster
    }
}

QVariant TestDb::scalar(const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(m_side, false));
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(sql))
        throw SqlError(q.lastError().text(), sql);
    // Only the first column of the first row is returned. With no row the QVariant is invalid,
    // which toString reads as an empty string and toInt as 0.
    return q.next() ? q.value(0) : QVariant();
}

void TestDb::exec(const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(m_side, false));
    if (!q.exec(sql)) {
        qWarning("fixture statement failed: %s", qPrintable(q.lastError().text()));
        throw SqlError(q.lastError().text(), sql);
    }
    // fixtures insert ids by hand; the client's own inserts must not collide with them
    if (sql.contains(QLatin1String("insert"), Qt::CaseInsensitive))
        syncSequences();
}

void TestDb::syncSequences()
{
    QSqlQuery q(QSqlDatabase::database(m_side, false));
    // For every column whose default calls nextval, the owning sequence is set to max(column)+1
    // with is_called false, so that value is the next one handed out. For example, ids 1–13 plus a
    // hand-written 30 give 31; an empty table gives 1.
    q.exec(QStringLiteral(
        "DO $$ DECLARE r record; BEGIN "
        "FOR r IN SELECT table_schema, table_name, column_name FROM information_schema.columns "
        "WHERE column_default LIKE 'nextval%' LOOP "
        "EXECUTE format('SELECT setval(pg_get_serial_sequence(%L, %L), (coalesce((SELECT max(%I) FROM %I.%I), 0) + 1)::bigint, false)', "
        "r.table_schema || '.' || r.table_name, r.column_name, r.column_name, r.table_schema, r.table_name); "
        "END LOOP; END $$"));
    // A failed sync is only warned about; the fixture statement itself has already succeeded.
    if (q.lastError().isValid())
        qWarning("syncing sequences failed: %s", qPrintable(q.lastError().text()));
}

QString TestDb::ledgerMismatches()
{
    const QString ask = QStringLiteral(
        "select coalesce(string_agg(format('%s/%s: stock %s/%s, ledger %s/%s', warehouse, item, trim_scale(stock_count), "
        "trim_scale(stock_reserve), trim_scale(ledger_count), trim_scale(ledger_reserve)), '; '), '') from "
        "stk_stocks.ledger_mismatches()");
    // At most two tries: first on the existing side connection, then once more after reopening it.
    // A second failure is returned as text, so stop() fails the test with it instead of throwing.
    for (int attempt = 0;; ++attempt) {
        QSqlDatabase side = QSqlDatabase::database(m_side, false);
        QSqlQuery q(side);
        if (q.exec(ask) && q.next())
            return q.value(0).toString();
        // a test that ended connections may have ended this one too: asked once more over a new one
        if (attempt > 0)
            return QStringLiteral("the ledger could not be checked: ") + q.lastError().text();
        side.close();
        side.open();
    }
}

bool userAction(DataModule &dm, const std::function<void()> &body)
{
    // The body runs inside one data-module transaction, and that runs inside guarded; its result
    // is returned as it is.
    return guarded(nullptr, [&] { dm.transaction(body); });
}

namespace testenv {

std::thread workstation(const QString &database, std::function<void(DataModule &)> act, QString *failure)
{
    return std::thread([database, act, failure] {
        // The thread id makes the connection name unique among the threads running at the same
        // time.
        const QString name = QStringLiteral("ws_%1").arg(quintptr(QThread::currentThreadId()));
        {
            // The data module lives in this block so that it is destroyed before its connection
            // name is removed below.
            DataModule other(nullptr, name);
            if (!other.openConnection(connString(database))) {
                *failure = other.lastConnectError();
                return;
            }
            // The value is 20000, matching the 20 s wait on locks.
            other.setLockTimeout(20000);
            // Only UserError and SqlError are turned into failure text.
            try {
                act(other);
            } catch (const UserError &e) {
                *failure = e.text();
            } catch (const SqlError &e) {
                *failure = e.text();
            }
        }
        QSqlDatabase::removeDatabase(name);
    });
}

LockHolder::LockHolder(const QString &database, const QString &lockingSelect)
    : m_name(QStringLiteral("holder_%1").arg(quintptr(this)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
    db.setDatabaseName(connString(database));
    if (!db.open())
        qFatal("lock holder: %s", qPrintable(db.lastError().text()));
    QSqlQuery q(db);
    // An explicit begin keeps the locks taken by lockingSelect until release commits.
    if (!q.exec(QStringLiteral("begin")) || !q.exec(lockingSelect))
        qFatal("lock holder: %s", qPrintable(q.lastError().text()));
    m_open = true;
}

void LockHolder::release()
{
    // release may run twice, from a caller and then from the destructor; m_open makes the second
    // call do nothing.
    if (!m_open)
        return;
    m_open = false;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name);
        // The commit ends the transaction and frees the rows the waiting workstations are blocked
        // on.
        QSqlQuery(db).exec(QStringLiteral("commit"));
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

LockHolder::~LockHolder() { release(); }

void race(const QString &database, const QString &lockingSelect, const std::function<void(DataModule &)> &a,
          const std::function<void(DataModule &)> &b, QString *failureA, QString *failureB)
{
    LockHolder hold(database, lockingSelect);
    // Both workstations start while the lock is held, so both block on it.
    std::thread ta = workstation(database, a, failureA);
    std::thread tb = workstation(database, b, failureB);
    QThread::msleep(600);  // both are waiting on the lock by now
    // After the commit, the server decides which waiting workstation goes first; the joins wait
    // for both to finish.
    hold.release();
    ta.join();
    tb.join();
}

}  // namespace testenv
