#pragma once
#include <QString>
#include <stdexcept>

// Failures the core reports; the window layer turns each into one message for the user.

// Input the client refuses before it reaches the database (a non-number where a number goes).
// Carries the text shown to the user.
class UserError : public std::runtime_error {
public:
    explicit UserError(const QString &text)
        : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// A statement the server or the driver refused.
class SqlError : public std::runtime_error {
public:
    SqlError(const QString &text, const QString &statement, bool connectionLost = false)
        : std::runtime_error(text.toStdString()), m_text(text), m_statement(statement),
          m_connectionLost(connectionLost) {}
    const QString &text() const { return m_text; }
    const QString &statement() const { return m_statement; }
    bool connectionLost() const { return m_connectionLost; }
    // The SQLSTATE the server gave (empty when none).
    const QString &sqlState() const { return m_sqlState; }
    void setSqlState(const QString &s) { m_sqlState = s; }
    // The connection went while a COMMIT waited for its answer: the action may have been saved.
    bool outcomeUnknown() const { return m_outcomeUnknown; }
    void setOutcomeUnknown(bool on) { m_outcomeUnknown = on; }

private:
    QString m_text;
    QString m_statement;
    bool m_connectionLost;
    QString m_sqlState;
    bool m_outcomeUnknown = false;
};

// A row changed or deleted by another user since the window read it: nothing was written.
class ConflictError : public UserError {
public:
    using UserError::UserError;
};

// A fault of the program itself (a dataset opened without one of its parameters, ...): nothing
// the user did, but reported like the others instead of ending the client.
class InternalError : public std::logic_error {
public:
    explicit InternalError(const QString &text) : std::logic_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};
