#pragma once
#include <QString>

// The server's common refusals in the user's words: one Russian sentence naming the table or the
// field as the windows call them, the server's own text kept below it as the detail.
namespace dberrors {

enum class Kind {
    Other,
    ForeignKeyInUse,    // the row is still referenced: not deleted
    ForeignKeyMissing,  // a chosen row does not exist (any more)
    Unique,
    NotNull,
    TooLong,
    NumericOverflow,
    LockTimeout,
    Cancelled,          // a statement timeout, or cancelled by the server's administrator
    NoRights,
    Conflict,           // serialization failure or deadlock
    ConnectionLost,
    Raised              // a refusal our own server functions raise in Russian
};

Kind classify(const QString &sqlState);

// The sentence for a refusal; serverText is the driver's message.
QString describe(const QString &sqlState, const QString &serverText);

// What the windows call a table ("cmn_contractor.person" or "person" -> "Работники"); the name
// itself when it is not known.
QString tableCaption(const QString &table);

}  // namespace dberrors
