/*
 * Finds and reads the site INI file, and records how exposed that file is. defaultPath picks the
 * environment variable, then the user's config file if it exists, else the system path. fromFile
 * returns the defaults when the file is missing. Otherwise it checks the file's permission bits
 * and, on Unix, the owners and modes of the file and of each folder above it, before reading the
 * keys through QSettings.
 */
#include "core/siteconfig.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

QString SiteConfig::defaultPath()
{
    // A non-empty variable wins even when no file exists there.
    const QString env = qEnvironmentVariable("PLENOR_SITE_CONFIG");
    if (!env.isEmpty())
        return env;
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                         + QStringLiteral("/plenor-erp/site.ini");
    // The system path is returned without checking that it exists.
    if (QFileInfo::exists(user))
        return user;
    return QStringLiteral("/etc/plenor-erp/site.ini");
}

static QStringList names(const QSettings &s, const QString &key)
{
    QStringList out;
    const QVariant v = s.value(key);
    // QSettings gives a string list when the INI value has unquoted commas; a single name arrives
    // as a string and is split here. Names are trimmed and blanks dropped: "a, ,b" gives a and b.
    const QStringList raw = v.metaType().id() == QMetaType::QStringList ? v.toStringList()
                                                                        : v.toString().split(QLatin1Char(','));
    for (const QString &n : raw)
        if (!n.trimmed().isEmpty())
            out << n.trimmed();
    return out;
}

SiteConfig SiteConfig::fromFile(const QString &path)
{
    SiteConfig c;
    // When the file is missing, path stays empty and both flags stay false.
    if (!QFileInfo::exists(path))
        return c;
    c.path = path;
    const QFileDevice::Permissions p = QFileInfo(path).permissions();
    c.readableByOthers = p & (QFileDevice::ReadOther | QFileDevice::ReadGroup);
    c.writableByOthers = p & (QFileDevice::WriteOther | QFileDevice::WriteGroup);
#ifdef Q_OS_UNIX
    // whoever may change a folder above it may put another file in its place
    const uid_t me = geteuid();
    struct stat st;
    const QByteArray file = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // A file owned by neither this effective user nor root counts as writable by others.
    if (::stat(file.constData(), &st) == 0 && st.st_uid != me && st.st_uid != 0)
        c.writableByOthers = true;
    // Walks from the file's folder up through its parents to the root, stopping at the first
    // exposed folder, which is recorded. A folder whose stat fails is passed over.
    for (QString dir = QFileInfo(path).absolutePath();; dir = QFileInfo(dir).path()) {
        if (::stat(QFile::encodeName(dir).constData(), &st) == 0
            && (((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)) || (st.st_uid != me && st.st_uid != 0))) {
            c.writableByOthers = true;
            c.replaceableIn = dir;
            break;
        }
        if (QDir(dir).isRoot())
            break;
    }
#endif
    QSettings s(path, QSettings::IniFormat);
    c.sysPassword = s.value(QStringLiteral("database/sys_password")).toString();
    // The port is 5432 when the key is absent; toInt yields 0 on non-numeric text.
    c.port = s.value(QStringLiteral("database/port"), 5432).toInt();
    c.accessCode = s.value(QStringLiteral("login/access_code")).toString();
    c.acceptorLogins = names(s, QStringLiteral("groups/acceptor_logins"));
    c.fullLogins = names(s, QStringLiteral("groups/full_logins"));
    c.readonlyLogins = names(s, QStringLiteral("groups/readonly_logins"));
    return c;
}

SiteConfig SiteConfig::load() { return fromFile(defaultPath()); }
