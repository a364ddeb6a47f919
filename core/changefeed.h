#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QSocketNotifier;
class QTimer;
struct pg_conn;

// What the server announces: every committed transaction that changed a table of the enterprise
// sends one notification per table on the channel "plenor_changes", its payload the table's
// schema-qualified name (schema/58_notify.sql).
namespace changes {
inline constexpr const char *kChannel = "plenor_changes";
}

// The client's ear on the server: one connection of its own (libpq, the user's own login), which
// only listens on the channel and is woken by its socket; it never sends a statement after its
// LISTEN. A connection that drops is made again with back-off (the one timer, running only while
// there is no connection); lists keep working meanwhile on the data module's connection.
class ChangeFeed : public QObject {
    Q_OBJECT
public:
    struct Target {
        QString host;  // a name, an address or a socket folder
        int port = 5432;
        QString database;
        QString user;
        QString password;
        QString sslmode;  // as libpq spells it; empty: libpq's default
    };

    explicit ChangeFeed(QObject *parent = nullptr);
    ~ChangeFeed() override;

    // Connects (without blocking the window) and listens; again and again after every loss
    // until stop().
    void start(const Target &target);
    void stop();
    bool isListening() const { return m_state == State::Listening; }
    bool isStarted() const { return m_started; }
    // The feed's own server process while it listens (0 otherwise).
    int backendPid() const;

    // Notifications sent by this server process are not reported: the client's own writes (its
    // data module's connection) re-read their lists themselves.
    std::function<int()> ownBackend;

    // Back-off between attempts: the first wait and the longest one (ms).
    void setBackoff(int firstMs, int longestMs)
    {
        m_firstBackoffMs = firstMs;
        m_longestBackoffMs = longestMs;
    }

signals:
    // The tables that changed, each once, of the notifications one wake-up brought.
    void changed(const QStringList &tables);
    // Listening (again): what changed while there was no connection is not known.
    void listening(bool again);
    // The connection dropped (or could not be made); the feed tries again.
    void lost();

private:
    enum class State { Idle, Waiting, Connecting, Subscribing, Listening };
    void connectNow();
    void watch(bool forRead, bool forWrite);
    void onReadable();
    void onWritable();
    void pollConnect();
    void drop();
    void fail();
    void readNotifications();

    Target m_target;
    bool m_started = false;
    State m_state = State::Idle;
    bool m_everListened = false;
    pg_conn *m_conn = nullptr;
    int m_fd = -1;
    QSocketNotifier *m_read = nullptr;
    QSocketNotifier *m_write = nullptr;
    QTimer *m_retry = nullptr;
    int m_firstBackoffMs = 250;
    int m_longestBackoffMs = 30000;
    int m_backoffMs = 0;
};
