#pragma once
#include <QString>
#include <QStringList>

// Site configuration: the built-in account's password, the access code, the access groups'
// login names and the port of driver connections. Read from an INI file:
//   $PLENOR_SITE_CONFIG, else <user config>/plenor-erp/site.ini, else /etc/plenor-erp/site.ini.
// Nothing here is compiled in; a missing file leaves every value empty (no access code, no
// built-in login) and port 5432.
struct SiteConfig {
    QString sysPassword;
    QString accessCode;
    QStringList acceptorLogins;
    QStringList fullLogins;
    QStringList readonlyLogins;
    int port = 5432;
    QString path;  // the file read, empty when none was found
    // It holds passwords and says who has which rights: true when users other than its owner
    // may read it, or change it (its mode, or another account owning it).
    bool readableByOthers = false;
    bool writableByOthers = false;
    // A folder on its path in which others may replace it (writable by them without the sticky
    // bit, or owned by another account than its user or root); empty when none.
    QString replaceableIn;

    static SiteConfig load();
    static SiteConfig fromFile(const QString &path);
    static QString defaultPath();
};
