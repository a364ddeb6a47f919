#pragma once
#include "core/siteconfig.h"

#include <QString>

// Who is logged in: filled by the login, read by every window that needs the user or applies
// the access rules that concern it.
struct Session {
    // Membership in the access groups (login names compare exactly, case included). A name in
    // none of them is an ordinary user.
    struct Access {
        bool acceptor = false;
        bool full = false;
        bool readOnly = false;
    };

    QString user_login;
    QString user_password;
    qint64 user_id = 0;
    qint64 person_id = 0;
    int cur_smena = 1;  // current shift, 1..3, 4 = overtime
    Access access;

    static Access accessOf(const SiteConfig &site, const QString &login)
    {
        return {site.acceptorLogins.contains(login), site.fullLogins.contains(login),
                site.readonlyLogins.contains(login)};
    }
};
