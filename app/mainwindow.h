#pragma once
#include "ui/context.h"
#include "ui/form.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;
class ChangeFeed;
class Dataset;
class DataModule;
class LiveLists;
class LoginWindow;

// "PLENOR.ERP": the hub every screen is opened from. Its creation creates the data module (with
// the start-up connection), the login window, the change feed and the live lists. The build
// stamp is checked when the feed announces a change of ver (and when it starts listening);
// while the feed has no connection (before the login too), its timer checks every 30 s.
// It owns the menus and their order; the subsystems bind the entries of their windows.
class MainWindow : public Form, public MenuHost {
    Q_OBJECT
public:
    // startupConnection: the connection string of the start-up connection (default data source,
    // built-in account); empty to start without one.
    MainWindow(const SiteConfig &site, const QStringList &args, const QString &startupConnection,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    AppContext ctx;
    DataModule *dataModule;
    LoginWindow *loginWindow;

    int build_date = 0;
    int build_time = 0;
    QTimer *stampTimer;
    ChangeFeed *changeFeed;
    LiveLists *liveLists;
    QMenuBar *mainMenu;
    QPushButton *exitButton;  // hidden cancel button: Esc closes the window

    // Ends the application (tests replace it).
    std::function<void()> terminate;

    // Compares the build with the stamp in the database; see buildstamp. Returns false when
    // the stamp could not be read.
    bool checkBuildStamp();
    void recheckBuildStamp() { checkBuildStamp(); }
    // The access groups of the login: the menus here, then every window's own rules.
    void applyAccessGroups(const QString &login);
    // Starts listening for other workstations' changes with the session's account, on the
    // server and database the data module is connected to.
    void startChangeFeed();
    void clearDatabase();
    void exitApplication();

    // Menu entries by path, "Справочники/Контрагенты"; top-level menus by title.
    QAction *entry(const QString &path) const { return m_entries.value(path); }
    // The entries bound to a window, and the window an entry opens (null once it is gone).
    QStringList boundEntries() const { return m_windowOf.keys(); }
    Form *boundWindow(const QString &path) const { return m_windowOf.value(path); }
    QMenu *menu(const QString &title) const { return m_menus.value(title); }

    void bindWindow(const QString &path, Form *window, const QList<Dataset *> &datasets,
                    const std::function<void()> &before = {}) override;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QAction *addEntry(QMenu *m, const QString &title, std::function<void()> handler = {});
    // Opens the datasets, runs before, shows the window modally and closes the datasets. An
    // error opening a dataset is shown and the window is not.
    void openWindow(const QPointer<Form> &w, const QList<Dataset *> &datasets, const std::function<void()> &before);

    QMap<QString, QAction *> m_entries;
    QSet<QAction *> m_bound;  // entries a subsystem bound to a window
    QMap<QString, QPointer<Form>> m_windowOf;
    QMap<QString, QMenu *> m_menus;
    bool m_delimReported = false;
};
