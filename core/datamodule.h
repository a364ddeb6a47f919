#pragma once
#include "core/dataset.h"
#include "core/sql.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>

class SqlError;
class DataModule;

// A statement object through which writes are sent (INSERT, UPDATE, DELETE, calls of server
// functions done for their effect). It remembers the last statement it ran; throws SqlError.
class Command {
public:
    Command(DataModule *dm, const QString &name) : m_dm(dm), m_name(name) {}
    int Execute(const sql::Sql &statement);  // rows affected
    const QString &CommandText() const { return m_text; }
    const QString &name() const { return m_name; }

private:
    DataModule *m_dm;
    QString m_name;
    QString m_text;
};

// The shared data module: the one connection, the shared datasets and statement objects, the
// decimal separator. It shows nothing: every failure is thrown as UserError, SqlError or
// InternalError and the window layer reports it.
class DataModule : public QObject {
    Q_OBJECT
public:
    explicit DataModule(QObject *parent = nullptr, const QString &connectionName = QStringLiteral("ADO_DB"));
    ~DataModule() override;

    // --- connection -------------------------------------------------------------------------
    // Opens (or reopens) ADO_DB with an ODBC connection string. On failure returns false and
    // lastConnectError() tells why; the module then has no open connection.
    bool openConnection(const QString &connectionString);
    void closeConnection();
    bool isConnected() const;
    // Whether any connection has been opened in this run.
    bool everConnected() const { return m_everConnected; }
    const QString &connectionString() const { return m_connString; }
    const QString &lastConnectError() const { return m_lastConnectError; }
    QSqlDatabase database() const;
    // The server process of the open connection, read once per (re)connection: what it
    // announces is the client's own doing.
    int backendPid() const { return m_backendPid; }
    // Where the open connection goes, for a second connection of the client to the same
    // database: the driver's server name, the port and SSL mode of the connection string (or of
    // its data source), the database the server names.
    struct ServerAddress {
        QString host;
        int port = 5432;
        QString database;
        QString sslmode;
    };
    ServerAddress serverAddress() const;

    // --- statements (all throw SqlError) ------------------------------------------------------
    // The one way statements reach the server: writes through cmd_all, reads as a forward-only
    // query with exact decimals.
    int execute(const sql::Sql &statement) { return cmd_all.Execute(statement); }
    QSqlQuery select(const sql::Sql &query);
    // The connection's ODBC handle (SQLHDBC), connecting first when the connection was lost; for
    // readers that fetch through the statement API themselves.
    void *odbcConnection();
    // Throws the failure an ODBC handle reports (SQL_HANDLE_STMT or SQL_HANDLE_DBC) as SqlError.
    [[noreturn]] void raiseOdbcFailure(short handleType, void *handle, const QString &sql);
    QVariant scalar(const sql::Sql &query);  // first column of the first row, null when none
    // Writes a change of one existing row (sql::Statement::update, over the version the user
    // saw). No row written means another user changed or deleted it since it was read: a
    // ConflictError saying which, and the action rolls back. Returns the row's new version, for
    // a window that stays open and may save again.
    sql::RowVersion updateRow(const sql::Statement &update);

    // One user action: runs body in one transaction and commits. A failing statement, a refused
    // number or any exception rolls the whole action back and is thrown on. Nested calls join
    // the outer action.
    void transaction(const std::function<void()> &body);
    bool inTransaction() const { return m_depth > 0; }

    // The separator read from ver.delim. Only "." or "," (or nothing) is accepted; anything else
    // is refused (false) and "." used. Numbers are written into SQL text with a point either way.
    bool setDelim(const QString &fromDatabase);
    // Decimal text for SQL (see sql::decimal); throws UserError.
    QString SqlDecimal(const QString &text) const;

    // Every statement as it is sent, the BEGIN, COMMIT and ROLLBACK of an action among them, is
    // handed to log (a benchmark sends the same ones bare); an empty function logs nothing.
    void setStatementLog(std::function<void(const QString &)> log) { m_log = std::move(log); }
    void statementSent(const QString &text) const
    {
        if (m_log)
            m_log(text);
    }

    // How long a statement waits for a row another session holds locked (5 s by default).
    void setLockTimeout(int ms);
    int lockTimeout() const { return m_lockTimeoutMs; }

    QString delim;  // as read, once accepted

    // --- shared statement objects and datasets -----------------------------------------------
    Command cmd_all;
    Dataset Control;
    Dataset workers;
    Dataset operation;
    Dataset operation_type;
    Dataset firstShiftRecords, secondShiftRecords, thirdShiftRecords, overtimeRecords;
    Dataset w_Report, i_Report;
    Dataset firstShiftHours, secondShiftHours, thirdShiftHours;
    Dataset department;
    Dataset inventory_items;
    Dataset ver;
    Dataset staffpos;
    Dataset nomenclature;
    Dataset role;
    Dataset proc_tech;
    Dataset jur_person;
    Dataset stock;
    Dataset stock_in;
    Dataset msm;
    Dataset app_doc;
    Dataset app_spec;
    Dataset spec_out;
    Dataset user;

    QList<Dataset *> sharedDatasets();

    // Stored text of the inventory_items dataset (pickers replace it for a while).
    static QString inventoryItemsSql();
    static QString smenaSql(int shift);
    static QString hTabelSql(int shift);

signals:
    void connectionLost(const QString &message);
    // A statement found the connection lost and opened it again.
    void reconnected();

private:
    friend class Command;
    QSqlQuery run(const QString &text);
    void ensureConnected();
    SqlError failure(const QSqlError &err, const QString &sql, const QString &sqlState, bool atCommit = false);
    SqlError failure(QString text, const QString &sql, const QString &sqlState, bool atCommit);
    static QString statementState(const QSqlQuery &q);
    QString connectionState() const;

    QString m_connName;
    QString m_connString;
    QString m_lastConnectError;
    bool m_lost = false;
    bool m_everConnected = false;
    int m_backendPid = 0;
    QString m_database;
    int m_depth = 0;
    // A statement of the open action failed: the driver has ended the transaction, so the action
    // must not go on to a commit of what follows.
    bool m_actionFailed = false;
    int m_lockTimeoutMs = 5000;
    std::function<void(const QString &)> m_log;
};

// Whether a user action's transaction is open on this thread: a handler guard inside it lets
// failures through to the action, which rolls back, instead of reporting them half-way.
namespace actionscope {
bool active();
}
