#pragma once
#include <QString>

// ODBC connection strings of the client.
namespace connstrings {

extern const char *const kDefaultDataSource;  // "plenor_erp_dev"

// A value as ODBC wants it: braced (with "}" doubled) when it holds ";", "{", "}" or edge blanks.
QString odbcValue(const QString &v);

// Driver form: server and database named on the command line.
QString driverForm(const QString &server, const QString &database, const QString &user,
                   const QString &password, int port = 5432);

// Data-source form: a named ODBC data source with the account.
QString dataSourceForm(const QString &dataSource, const QString &user, const QString &password);

// The value of one attribute of a connection string ("PORT", any case; braces taken off); empty
// when the string lacks it.
QString attribute(const QString &connectionString, const QString &key);

// The driver options every connection carries (booleans as "1"/"0" text, long text limits, ...).
QString driverOptions();

}  // namespace connstrings
