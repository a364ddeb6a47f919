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
    // may read it, or change it.
    bool readableByOthers = false;
    bool writableByOthers = false;

    static SiteConfig load();
    static SiteConfig fromFile(const QString &path);
    static QString defaultPath();
};
