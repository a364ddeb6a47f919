#pragma once
#include "core/datamodule.h"

#include <QString>
#include <functional>
#include <memory>
#include <thread>

// The throwaway server the test command started (see scripts/test.sh).
namespace testenv {
int port();
QString sysPassword();
QString connString(const QString &db, const QString &user = QStringLiteral("sys"),
                   const QString &password = QString());
// Runs one statement on the maintenance database as sys (CREATE / DROP DATABASE, terminating
// backends); throws SqlError.
void admin(const QString &sql);

// A second workstation's action in a thread of its own, on a connection of its own (waiting up
// to 20 s for locks); a refusal it meets is left in *failure.
std::thread workstation(const QString &database, std::function<void(DataModule &)> act, QString *failure);

// A third session holding row locks in an open transaction until release() or destruction, so
// that two workstations can be lined up behind it.
class LockHolder {
public:
    LockHolder(const QString &database, const QString &lockingSelect);
    ~LockHolder();
    void release();

private:
    QString m_name;
    bool m_open = false;
};

// Two workstations lined up behind a lock a third session holds, both started, then let go
// together: each action's refusal lands in its failure text.
void race(const QString &database, const QString &lockingSelect, const std::function<void(DataModule &)> &a,
          const std::function<void(DataModule &)> &b, QString *failureA, QString *failureB);
}  // namespace testenv

// A fresh database cloned from a template for one test case, with a data module connected to
// it as sys. Dropped again when the object goes.
class TestDb {
public:
    explicit TestDb(const QString &tpl = QStringLiteral("plenor_tpl"));
    ~TestDb();
    TestDb(const TestDb &) = delete;
    TestDb &operator=(const TestDb &) = delete;

    const QString &name() const { return m_name; }
    DataModule &dm() { return *m_dm; }
    // Reads through a connection of its own, so a test sees only what was committed.
    QVariant scalar(const QString &sql);
    // Runs set-up statements through that connection (committed at once).
    void exec(const QString &sql);
    // Moves every id sequence past the ids a fixture inserted by hand.
    void syncSequences();
    // Where the stock and its ledger of movements disagree ("7/1: stock 5/0, ledger 4/0", count/
    // reserve, one each), empty when they agree; a failure to ask is told in the text as well.
    QString ledgerMismatches();

    static QString demo() { return QStringLiteral("plenor_demo_tpl"); }

private:
    QString m_name;
    QString m_side;  // the side connection's name
    std::unique_ptr<DataModule> m_dm;
};

// A user action as a handler runs it: one transaction inside the handler guard. False when it
// failed (its message is then in the scripted shell).
bool userAction(DataModule &dm, const std::function<void()> &body);
