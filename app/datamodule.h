#pragma once
#include "app/dataset.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>

class QWidget;
class SqlError;

// A statement object whose text is replaced before each use (INSERT, UPDATE, DELETE, calls of
// server functions done for their effect). Execute throws SqlError.
class Command {
public:
    Command(TDataModule6 *dm, const QString &name) : m_dm(dm), m_name(name) {}
    QString CommandText;
    int Execute();
    const QString &name() const { return m_name; }

private:
    TDataModule6 *m_dm;
    QString m_name;
};

// The shared data module: the one connection, the shared datasets and statement objects, the
// decimal separator and the helpers every window composes its SQL with.
class TDataModule6 : public QObject {
    Q_OBJECT
public:
    explicit TDataModule6(QObject *parent = nullptr, const QString &connectionName = QStringLiteral("ADO_DB"));
    ~TDataModule6() override;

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
    QSqlDatabase ADO_DB() const;

    // --- statements (all throw SqlError) ------------------------------------------------------
    QSqlQuery runQuery(const QString &sql);  // forward-only, exact decimals as text
    int exec(const QString &sql);            // rows affected
    QVariant scalar(const QString &sql);     // first column of the first row, null when none

    // One user action: runs body in one transaction. A failing statement, a refused number or a
    // lost connection rolls the whole action back and shows its message; returns false then.
    // Nested calls join the outer action.
    bool action(const std::function<void()> &body, QWidget *parent = nullptr);
    // The same containment without a transaction, for reading (opening lists for a window).
    bool attempt(const std::function<void()> &body, QWidget *parent = nullptr);
    bool inAction() const { return m_depth > 0; }

    // The database error display: the server's message under "Ошибка".
    void showDbError(const SqlError &e, QWidget *parent = nullptr) const;

    // Decimal text for SQL with the server's separator (see sqltext::decimal); throws UserError.
    QString SqlDecimal(const QString &text) const;

    QString delim;

    // --- shared statement objects and datasets -----------------------------------------------
    Command cmd_all;
    Command DelSmena;
    Command H_Tabel_ins;
    Dataset Control;
    Dataset workers;
    Dataset operation;
    Dataset operation_type;
    Dataset Smena1, Smena2, Smena3, Smena4;
    Dataset w_Report, i_Report;
    Dataset H_Tabel_1, H_Tabel_2, H_Tabel_3;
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

private:
    bool run(const std::function<void()> &body, QWidget *parent, bool transaction);
    void ensureConnected();
    SqlError failure(const QSqlError &err, const QString &sql);

    QString m_connName;
    QString m_connString;
    QString m_lastConnectError;
    bool m_lost = false;
    bool m_everConnected = false;
    int m_depth = 0;
    bool m_inTransaction = false;
};
