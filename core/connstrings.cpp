#include "core/connstrings.h"

namespace connstrings {

const char *const kDefaultDataSource = "plenor_erp_dev";

QString odbcValue(const QString &v)
{
    const bool needs = v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('{'))
                       || v.contains(QLatin1Char('}')) || v != v.trimmed();
    if (!needs)
        return v;
    QString e = v;
    e.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + e + QLatin1Char('}');
}

// The driver passes a braced UID on with its braces: a login name that needs quoting goes to
// the server through pqopt, in libpq's own quoting, instead.
static QString userPart(const QString &user)
{
    if (odbcValue(user) == user)
        return QStringLiteral("UID=") + user;
    QString libpq = user;
    libpq.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    libpq.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    QString braced = QStringLiteral("user='") + libpq + QLatin1Char('\'');
    braced.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QStringLiteral("pqopt={") + braced + QLatin1Char('}');
}

// LFConversion is off: with it on, every line feed of a saved text came back as CR LF and the
// next unchanged save wrote that back. Protocol 7.4-1: an error ends the whole transaction, as a
// user action does anyway; the driver's default wraps every statement in a savepoint of its own
// (a subtransaction per statement, paid by every action and held by every row it locks).
QString driverOptions()
{
    return QStringLiteral(
        "ReadOnly=0;Protocol=7.4-1;FakeOidIndex=0;ShowOidColumn=0;RowVersioning=0;ShowSystemTables=0;"
        "Fetch=100;UnknownSizes=0;MaxVarcharSize=255;MaxLongVarcharSize=8190;"
        "Debug=0;CommLog=0;UseDeclareFetch=0;TextAsLongVarchar=1;UnknownsAsLongVarchar=0;"
        "BoolsAsChar=1;Parse=0;ExtraSysTablePrefixes=;LFConversion=0;UpdatableCursors=1;"
        "TrueIsMinus1=0;BI=0;ByteaAsLongVarBinary=1;UseServerSidePrepare=1;LowerCaseIdentifier=0;"
        "D6=-101;OptionalErrors=0;XaOpt=1");
}

QString attribute(const QString &connectionString, const QString &key)
{
    const QString &s = connectionString;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype eq = s.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString name = s.mid(i, eq - i).trimmed();
        QString value;
        qsizetype j = eq + 1;
        if (j < s.size() && s.at(j) == QLatin1Char('{')) {
            for (++j; j < s.size(); ++j) {
                if (s.at(j) == QLatin1Char('}')) {
                    if (j + 1 < s.size() && s.at(j + 1) == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        ++j;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += s.at(j);
            }
            const qsizetype end = s.indexOf(QLatin1Char(';'), j);
            j = end < 0 ? s.size() : end;
        } else {
            const qsizetype end = s.indexOf(QLatin1Char(';'), j);
            value = s.mid(j, (end < 0 ? s.size() : end) - j);
            j = end < 0 ? s.size() : end;
        }
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
        i = j + 1;
    }
    return QString();
}

QString driverForm(const QString &server, const QString &database, const QString &user,
                   const QString &password, int port)
{
    return QStringLiteral("DRIVER={PostgreSQL UNICODE};DATABASE=") + odbcValue(database)
           + QStringLiteral(";SERVER=") + odbcValue(server) + QStringLiteral(";PORT=")
           + QString::number(port) + QLatin1Char(';') + userPart(user)
           + QStringLiteral(";PWD=") + odbcValue(password) + QStringLiteral(";SSLmode=allow;")
           + driverOptions();
}

QString dataSourceForm(const QString &dataSource, const QString &user, const QString &password)
{
    return QStringLiteral("DSN=") + odbcValue(dataSource) + QLatin1Char(';') + userPart(user)
           + QStringLiteral(";PWD=") + odbcValue(password) + QLatin1Char(';') + driverOptions();
}

}  // namespace connstrings
