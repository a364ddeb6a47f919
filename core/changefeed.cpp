/*
 * Keeps one libpq connection that only listens for change notifications, driven by Qt socket
 * notifiers so it never blocks the window. start() stores the target and begins a non-blocking
 * connect. onReadable and onWritable feed PQconnectPoll until it succeeds, then send LISTEN, and
 * the state moves from Subscribing to Listening once every result of that command has come back
 * OK. From then on, each wake-up collects the pending notifications, drops those from ownBackend,
 * and emits the distinct table names. Every failure goes through fail(), which drops the
 * connection and, while the feed is started, arms the single-shot retry timer with a doubling
 * wait.
 */
#include "core/changefeed.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>
#include <vector>

// The timer is single-shot and only fail() arms it, so at most one reconnect attempt is pending at
// a time.
ChangeFeed::ChangeFeed(QObject *parent) : QObject(parent), m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &ChangeFeed::connectNow);
}

ChangeFeed::~ChangeFeed() { stop(); }

void ChangeFeed::start(const Target &target)
{
    // Finishes any earlier connection, emitting lost() if it was listening, before the new target
    // replaces the old one.
    stop();
    m_target = target;
    m_started = true;
    // Cleared so that the first successful LISTEN after start reports again = false.
    m_everListened = false;
    m_backoffMs = 0;
    connectNow();
}

void ChangeFeed::stop()
{
    m_started = false;
    m_retry->stop();
    // lost() is emitted only after a listening() it pairs with, never for a connection that had
    // not yet subscribed.
    const bool wasListening = m_state == State::Listening;
    drop();
    m_state = State::Idle;
    if (wasListening)
        emit lost();
}

int ChangeFeed::backendPid() const { return m_conn && m_state == State::Listening ? PQbackendPID(m_conn) : 0; }

// libpq connects without blocking: each step waits for the socket, read or write as it asks.
void ChangeFeed::connectNow()
{
    // A call that arrives after stop() does nothing.
    if (!m_started)
        return;
    drop();
    const QList<QPair<const char *, QByteArray>> params = {
        {"host", m_target.host.toUtf8()},
        {"port", QByteArray::number(m_target.port)},
        {"dbname", m_target.database.toUtf8()},
        {"user", m_target.user.toUtf8()},
        {"password", m_target.password.toUtf8()},
        {"sslmode", m_target.sslmode.toUtf8()},
        {"application_name", QByteArrayLiteral("plenor-erp changes")},
        {"client_encoding", QByteArrayLiteral("UTF8")},
        {"connect_timeout", QByteArrayLiteral("10")},
        // a connection silently gone (a cable, a sleeping laptop) is found by the system's
        // keepalive probes, without a statement
        {"keepalives", QByteArrayLiteral("1")},
        {"keepalives_idle", QByteArrayLiteral("30")},
        {"keepalives_interval", QByteArrayLiteral("10")},
        {"keepalives_count", QByteArrayLiteral("3")},
    };
    std::vector<const char *> keys, values;
    // An empty value is left out so libpq applies its own default, for example an empty sslmode.
    // The pointers point into params, which outlives the connect call.
    for (const auto &p : params) {
        if (p.second.isEmpty())
            continue;
        keys.push_back(p.first);
        values.push_back(p.second.constData());
    }
    // The key and value arrays end with null, as PQconnectStartParams requires. The final argument
    // 0 stops dbname from being read as a whole connection string.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    m_state = State::Connecting;
    m_conn = PQconnectStartParams(keys.data(), values.data(), 0);
    // A null handle or an immediately bad status counts as a failed attempt and is retried after
    // the back-off.
    if (!m_conn || PQstatus(m_conn) == CONNECTION_BAD) {
        fail();
        return;
    }
    watch(false, true);  // libpq's first step writes
}

void ChangeFeed::watch(bool forRead, bool forWrite)
{
    // The socket can change between polling steps, so the notifiers are rebuilt only when the
    // descriptor differs from the one they watch.
    const int fd = m_conn ? PQsocket(m_conn) : -1;
    if (fd != m_fd) {
        delete m_read;
        delete m_write;
        m_read = m_write = nullptr;
        m_fd = fd;
        if (fd >= 0) {
            m_read = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
            m_write = new QSocketNotifier(qintptr(fd), QSocketNotifier::Write, this);
            connect(m_read, &QSocketNotifier::activated, this, &ChangeFeed::onReadable);
            connect(m_write, &QSocketNotifier::activated, this, &ChangeFeed::onWritable);
        }
    }
    if (fd < 0) {
        fail();
        return;
    }
    m_read->setEnabled(forRead);
    m_write->setEnabled(forWrite);
}

void ChangeFeed::pollConnect()
{
    // Each PQconnectPoll answer names the direction to wait for next. A failed poll drops the
    // connection and schedules a retry.
    switch (PQconnectPoll(m_conn)) {
    case PGRES_POLLING_READING: watch(true, false); return;
    case PGRES_POLLING_WRITING: watch(false, true); return;
    case PGRES_POLLING_OK: break;
    default: fail(); return;
    }
    // connected: the one statement this connection ever sends
    PQsetnonblocking(m_conn, 1);
    const QByteArray listen = QByteArrayLiteral("LISTEN ") + changes::kChannel;
    if (!PQsendQuery(m_conn, listen.constData())) {
        fail();
        return;
    }
    m_state = State::Subscribing;
    // PQflush returns 1 while bytes are still queued, which keeps the write notifier on until
    // onWritable has sent the rest; 0 means all was sent and -1 means failure.
    const int flushed = PQflush(m_conn);
    if (flushed < 0)
        fail();
    else
        watch(true, flushed == 1);
}

void ChangeFeed::onWritable()
{
    if (m_state == State::Connecting) {
        pollConnect();
        return;
    }
    // After connecting, the only thing ever written is the rest of the LISTEN command.
    const int flushed = m_conn ? PQflush(m_conn) : -1;
    if (flushed < 0)
        fail();
    else
        watch(true, flushed == 1);
}

void ChangeFeed::onReadable()
{
    if (m_state == State::Connecting) {
        pollConnect();
        return;
    }
    // PQconsumeInput reads whatever the socket holds. A false result means the connection is
    // broken.
    if (!m_conn || !PQconsumeInput(m_conn)) {
        fail();
        return;
    }
    if (m_state == State::Subscribing) {
        bool refused = false;
        // Results are collected only while libpq can return them without blocking. A null result
        // marks the end of the LISTEN command, and refused records any result that was not
        // COMMAND_OK.
        while (!PQisBusy(m_conn)) {
            PGresult *r = PQgetResult(m_conn);
            if (!r) {
                if (refused) {
                    fail();
                    return;
                }
                m_state = State::Listening;
                // The back-off is reset only after a full subscription, so a connection that keeps
                // dropping before it listens keeps waiting longer.
                m_backoffMs = 0;
                const bool again = m_everListened;
                m_everListened = true;
                emit listening(again);
                break;
            }
            refused = refused || PQresultStatus(r) != PGRES_COMMAND_OK;
            PQclear(r);
        }
    }
    // This also runs straight after the switch to Listening, so notifications that came in the
    // same read are not left waiting.
    if (m_state == State::Listening)
        readNotifications();
    if (m_conn && PQstatus(m_conn) == CONNECTION_BAD)
        fail();
}

void ChangeFeed::readNotifications()
{
    // Without an ownBackend function, own is 0, which matches no server process, so nothing is
    // filtered out.
    const int own = ownBackend ? ownBackend() : 0;
    QStringList tables;
    QSet<QString> seen;
    // Each notification is freed, including those that are skipped. The tables are listed in the
    // order they were first seen, each only once.
    while (PGnotify *n = PQnotifies(m_conn)) {
        if (n->be_pid != own) {
            const QString table = QString::fromUtf8(n->extra);
            if (!seen.contains(table)) {
                seen.insert(table);
                tables << table;
            }
        }
        PQfreemem(n);
    }
    if (!tables.isEmpty())
        emit changed(tables);
}

void ChangeFeed::drop()
{
    // The notifiers go before PQfinish closes their socket. m_fd is reset so the next watch()
    // builds new ones.
    delete m_read;
    delete m_write;
    m_read = m_write = nullptr;
    m_fd = -1;
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
}

// The connection is gone or could not be made: try again later, waiting longer each time.
void ChangeFeed::fail()
{
    const bool wasListening = m_state == State::Listening;
    drop();
    m_state = m_started ? State::Waiting : State::Idle;
    if (wasListening)
        emit lost();
    if (!m_started)
        return;
    // With the defaults the waits are 250, 500, 1000 and so on up to 16000 ms, after which the
    // doubled 32000 is capped at 30000.
    m_backoffMs = m_backoffMs == 0 ? m_firstBackoffMs : qMin(m_backoffMs * 2, m_longestBackoffMs);
    m_retry->start(m_backoffMs);
}
