#pragma once
#include "app/context.h"
#include "ui/form.h"

#include <QMap>
#include <functional>
#include <initializer_list>

class QAction;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;
class Dataset;
class ListForm;

// "PLENOR.ERP": the hub every screen is opened from. Its creation creates the data module (with
// the start-up connection) and the login window; its timer checks the build stamp every 30 s.
class TForm1 : public Form {
    Q_OBJECT
public:
    // startupConnection: the connection string of the start-up connection (default data source,
    // built-in account); empty to start without one.
    TForm1(const SiteConfig &site, const QStringList &args, const QString &startupConnection,
           QWidget *parent = nullptr);
    ~TForm1() override;

    AppContext ctx;
    TDataModule6 *DataModule6;
    TForm23 *Form23;

    int build_date = 0;
    int build_time = 0;
    QTimer *Timer1;
    QMenuBar *MainMenu1;
    QPushButton *Button1;  // hidden cancel button: Esc closes the window

    // Ends the application (tests replace it).
    std::function<void()> terminate;

    // Compares the build with the stamp in the database; see buildstamp. Returns false when
    // the stamp could not be read.
    bool CheckBuildStamp();
    void Timer1Timer() { CheckBuildStamp(); }
    void applyAccessGroups(const QString &login);
    void ClearDatabaseClick();
    void ExitClick();

    // Menu entries by path, "Справочники/Контрагенты"; top-level menus by title.
    QAction *entry(const QString &path) const { return m_entries.value(path); }
    QMenu *menu(const QString &title) const { return m_menus.value(title); }
    // Enables every entry whose window exists (windows register in ctx.forms); call after
    // creating the windows.
    void updateEntries();

private:
    QAction *addEntry(QMenu *m, const QString &title, std::function<void()> handler, bool available);
    // Opens the datasets, runs before, shows the window modally, closes the datasets and runs
    // after. An error opening a dataset is shown and the window is not.
    void openWindow(Form *w, const QList<Dataset *> &datasets,
                    const std::function<void()> &before = {}, const std::function<void()> &after = {});
    // A list opened from the menu manages its rows (mode 0) with "Добавить" and "Удалить" shown.
    static void manageRows(ListForm *w);
    // An entry that opens a window (once it exists) around the given shared datasets.
    void windowEntry(QMenu *m, const QString &title, std::function<Form *()> window,
                     std::initializer_list<Dataset *> datasets, std::function<void()> before = {});

    QMap<QString, QAction *> m_entries;
    QMap<QString, QMenu *> m_menus;
    QMap<QAction *, std::function<bool()>> m_available;
};
