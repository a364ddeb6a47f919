#include "app/loginwindow.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "catalogue/items.h"
#include "catalogue/processes.h"
#include "core/blockfetch.h"
#include "core/datamodule.h"
#include "drive.h"
#include "orders/documents.h"
#include "scriptedshell.h"
#include "testdb.h"
#include "typing.h"
#include "ui/bandedreport.h"
#include "ui/grid.h"
#include "ui/listform.h"
#include "ui/xlsx.h"
#include "ui/widgets.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// What the kit gives every list window, tried once over every registered window and picker as
// each access group meets them: a window joins by being registered, with no code of its own
// here. Then the two faults a picker chain used to hit.
// The access groups, each by a login of the demo enterprise.
static void groups()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::newRow("full rights") << "chief" << "chief1";
    QTest::newRow("acceptor") << "acc1" << "acc1pw";
    QTest::newRow("ordinary") << "plain" << "plain1";
    QTest::newRow("read-only") << "viewer" << "viewer1";
}

class TestSweep : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedShell> sh;
    std::unique_ptr<TestDb> db;
    std::unique_ptr<MainWindow> main;
    QTemporaryDir m_docs;

    template <class W>
    W *w() { return main->ctx.registry.window<W>(); }
    DataModule &dm() { return *main->dataModule; }
    int count(const QString &sql) { return db->scalar(sql).toInt(); }

    void makeMain()
    {
        main.reset();
        db.reset();
        db = std::make_unique<TestDb>(TestDb::demo());
        main = std::make_unique<MainWindow>(SiteConfig::load(), QStringList{QStringLiteral("127.0.0.1"), db->name()},
                                            testenv::connString(db->name()));
        createWindows(*main);
        main->terminate = [] {};
    }
    void login(const QString &name, const QString &password)
    {
        main->loginWindow->loginBox->setText(name);
        main->loginWindow->passwordBox->setText(password);
        main->loginWindow->logIn();
        QCOMPARE(dm().scalar(sql::Sql("select current_user")).toString(), name);
    }
    QList<ListForm *> lists()
    {
        QList<ListForm *> out;
        for (Form *f : main->ctx.registry.windows())
            if (auto *l = qobject_cast<ListForm *>(f))
                out << l;
        return out;
    }
    QString entryOf(Form *f)
    {
        for (const QString &path : main->boundEntries())
            if (main->boundWindow(path) == f)
                return path;
        return QString();
    }
    // Opens a list as the user reaches it: through its menu entry, or as the window that opens
    // it would (its rows read, shown over the main window).
    void open(ListForm *l, const std::function<void(ListForm *)> &act)
    {
        sh->modals << [act](QDialog *d) {
            act(qobject_cast<ListForm *>(d));
            return d->result();
        };
        const QString path = entryOf(l);
        if (!path.isEmpty()) {
            main->entry(path)->trigger();
            return;
        }
        const DatasetCloser close(l->dataset());
        l->dataset().open();
        l->showModal(main.get());
    }
    // Everything a caller may see of every list while it is not shown.
    QStringList snapshot()
    {
        QStringList out;
        for (ListForm *l : lists()) {
            const Dataset &ds = l->dataset();
            out << QStringLiteral("%1 tag=%2 add=%3 del=%4 b2=%5 def=%6%7 search='%8'%9 open=%10 filter=%11/%12 "
                                  "search=%13 sort=%14 rows=%15 owner=%16")
                       .arg(l->windowTitle())
                       .arg(l->mode)
                       .arg(!l->addButton->isHidden())
                       .arg(!l->deleteButton->isHidden())
                       .arg(l->changeButton->text())
                       .arg(l->addButton->isDefault())
                       .arg(l->changeButton->isDefault())
                       .arg(l->searchBox->text())
                       .arg(!l->searchBox->isHidden())
                       .arg(ds.isOpen())
                       .arg(ds.filtered())
                       .arg(ds.filter(), ds.search(), ds.sort())
                       .arg(ds.recordCount())
                       .arg(l->parentWidget() ? l->parentWidget()->objectName() + l->parentWidget()->windowTitle()
                                              : QStringLiteral("-"));
        }
        return out;
    }
    // Every window belongs to the main window or to another window of the run.
    void ownersLiveAsLong()
    {
        const QList<Form *> all = main->ctx.registry.windows();
        for (Form *f : all) {
            QWidget *p = f->parentWidget();
            QVERIFY2(!p || p == main.get() || all.contains(qobject_cast<Form *>(p)),
                     qPrintable(f->windowTitle() + QStringLiteral(" owned by ") + p->windowTitle()));
        }
    }
    // Rows of a list that read alike in every shown column: "row text ×2", empty when none.
    QStringList alikeRows(ListForm *l)
    {
        const QAbstractItemModel *m = l->listGrid->model();
        QHash<QString, int> seen;
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                if (!l->listGrid->isColumnHidden(c))
                    cells << m->index(r, c).data().toString();
            ++seen[cells.join(QStringLiteral(" | "))];
        }
        QStringList out;
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            if (it.value() > 1)
                out << QStringLiteral("%1 ×%2").arg(it.key()).arg(it.value());
        return out;
    }
    // What a search for a pattern character narrows the list to, where the typed text is the
    // character itself: the rows whose field begins with it (has it, for a contains search).
    int rowsWithText(ListForm *l, const QString &typed)
    {
        const Dataset &ds = l->dataset();
        const int f = ds.fieldIndex(l->searchField());
        int n = 0;
        for (int r = 0; r < ds.recordCount(); ++r) {
            const QString v = ds.value(r, f).toString();
            n += l->searchBox->contains() ? v.contains(typed) : v.startsWith(typed);
        }
        return n;
    }
    // Every list of a shown window exported and laid out for print: the progress window is gone
    // before the user is told where the file is, and no printed text is broken inside a word.
    // What went wrong, one text each; the messages of the exports taken away.
    QStringList exportAndPrint(QWidget *window)
    {
        QStringList faults;
        sh->desktopOpens = false;
        for (DataGrid *g : window->findChildren<DataGrid *>()) {
            if (!g->dataset() || !g->dataset()->isOpen() || !g->isVisibleTo(window))
                continue;
            const qsizetype before = sh->messages.size();
            g->exportToExcel();
            const QList<ScriptedShell::Message> told = sh->messages.mid(before);
            sh->messages.remove(before, told.size());
            if (told.size() != 1 || !told[0].text.startsWith(QStringLiteral("Таблица сохранена в файл:")) || told[0].underProgress)
                faults << QStringLiteral("export of %1: %2%3")
                              .arg(g->listTitle(), told.isEmpty() ? QStringLiteral("nothing told") : told[0].text.left(40),
                                   !told.isEmpty() && told[0].underProgress ? QStringLiteral(" (under the progress window)")
                                                                            : QString());
            for (const QString &b : brokenWords(report::render(g->printLayout())))
                faults << QStringLiteral("print of %1: %2").arg(g->listTitle(), b);
        }
        sh->desktopOpens = true;
        return faults;
    }
    // Texts of a printout broken inside a word: "text → line/line".
    QStringList brokenWords(const report::Rendered &r)
    {
        QStringList out;
        for (const report::Page &p : r.pages)
            for (const report::Item &i : p.items)
                if (i.lines.size() > 1 && i.lines.join(QLatin1Char(' ')).simplified() != QString(i.text).simplified())
                    out << i.text + QStringLiteral(" → ") + i.lines.join(QLatin1Char('/'));
        return out;
    }
    QWidget *keyTarget(ListForm *l) { return l->searchBox->isVisible() ? static_cast<QWidget *>(l->searchBox) : l->listGrid; }
    void noMessages(const QString &where)
    {
        QVERIFY2(sh->messages.isEmpty(), qPrintable(where + QStringLiteral(": ") + sh->lastText()));
        QVERIFY2(sh->questions.isEmpty(), qPrintable(where + QStringLiteral(": ") + sh->questions.value(0).text));
    }

private slots:
    void initTestCase()
    {
        setClientLocale();
        QVERIFY(m_docs.isValid());
        XlsWriter::setFolder(m_docs.path());
        rowreading::setChecked(true);  // every list read both ways, compared
    }
    void init() { sh = std::make_unique<ScriptedShell>(); }
    void cleanup()
    {
        // the stock agrees with its movements after whatever the test did
        const QString ledger = db ? db->ledgerMismatches() : QString();
        main.reset();
        db.reset();
        sh.reset();
        QVERIFY2(ledger.isEmpty(), qPrintable(ledger));
        // every list of every window read as record texts, each as the driver reads its cells
        const QStringList differences = rowreading::differences();
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
        QCOMPARE(rowreading::fallbacks(), 0);
    }

    // Every list window, opened twice as each group: its search box narrows the list and, cleared,
    // gives back exactly the list's own rows (its own condition kept); "%" and "_" typed there
    // are text, not patterns; nothing raises a message. Exported, the progress window is gone
    // before the user is told where the file is; printed, no text is broken inside a word.
    // Every other window of the menu opens and closes twice as well.
    void listWindows_data() { groups(); }
    void listWindows()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        makeMain();
        // numbers as long as their columns hold: printed, each stays one number on one line
        db->exec(QStringLiteral("update cmn_inventory_items.inventory_items set massa = 9999999.999997, "
                                "cost_price = -99999999999.999999 where id = (select min(id) from "
                                "cmn_inventory_items.inventory_items where id > 0)"));
        login(name, password);
        for (ListForm *l : lists()) {
            for (int time = 1; time <= 2; ++time) {
                const QString where = QStringLiteral("%1, %2. time").arg(l->windowTitle()).arg(time);
                bool shown = false, escCloses = false;
                int before = -1, narrowed = -1, after = -1;
                QString ownBefore, ownAfter;
                QStringList wildcards, gridFaults;
                open(l, [&](ListForm *in) {
                    shown = in == l && in->isVisible();
                    Dataset &ds = in->dataset();
                    before = ds.recordCount();
                    ownBefore = ds.filter() + QString::number(ds.filtered());
                    if (in->searchBox->isVisible()) {
                        // the first letter of a row, as a user looking for it would type it
                        const QString typed = ds.isEmpty() ? QStringLiteral("я")
                                                           : ds.asString(in->searchField()).trimmed().left(1);
                        typeText(in->searchBox, typed.isEmpty() ? QStringLiteral("я") : typed);
                        narrowed = ds.recordCount();
                        while (!in->searchBox->text().isEmpty())
                            QTest::keyClick(in->searchBox, Qt::Key_Backspace);
                        for (const QString &wild : {QStringLiteral("%"), QStringLiteral("_")}) {
                            const int expected = rowsWithText(in, wild);
                            typeText(in->searchBox, wild);
                            if (ds.recordCount() != expected)
                                wildcards << QStringLiteral("«%1»: %2 rows, not %3").arg(wild).arg(ds.recordCount()).arg(expected);
                            QTest::keyClick(in->searchBox, Qt::Key_Backspace);
                        }
                    }
                    after = ds.recordCount();
                    ownAfter = ds.filter() + QString::number(ds.filtered());
                    if (time == 1)
                        gridFaults = exportAndPrint(in);
                    QTest::keyClick(keyTarget(in), Qt::Key_Escape);
                    escCloses = !in->isVisible();
                });
                QVERIFY2(shown, qPrintable(where));
                QVERIFY2(escCloses, qPrintable(where + QStringLiteral(": Esc leaves it open")));
                noMessages(where);
                QVERIFY2(narrowed <= before, qPrintable(where));
                QCOMPARE(after, before);
                QCOMPARE(ownAfter, ownBefore);
                QVERIFY2(wildcards.isEmpty(), qPrintable(where + QStringLiteral(": ") + wildcards.join(QStringLiteral("; "))));
                QVERIFY2(gridFaults.isEmpty(), qPrintable(where + QStringLiteral(": ") + gridFaults.join(QStringLiteral("; "))));
            }
        }
        for (const QString &path : main->boundEntries()) {
            Form *f = main->boundWindow(path);
            QAction *entry = main->entry(path);
            if (qobject_cast<ListForm *>(f) || !entry->isEnabled()
                || !main->menu(path.section(QLatin1Char('/'), 0, 0))->isEnabled())
                continue;
            for (int time = 1; time <= 2; ++time) {
                QStringList gridFaults;
                sh->modals << [&](QDialog *d) {
                    if (time == 1)
                        gridFaults = exportAndPrint(d);
                    return d->result();
                };
                entry->trigger();
                const QString where = QStringLiteral("%1, %2. time").arg(path).arg(time);
                noMessages(where);
                QVERIFY2(gridFaults.isEmpty(), qPrintable(where + QStringLiteral(": ") + gridFaults.join(QStringLiteral("; "))));
            }
        }
        ownersLiveAsLong();
    }

    // Every picker in every mode its callers use, as each group, opened through the registry as
    // they open it: no "Добавить" or "Удалить" (and no delete from the handler), "Выбрать" is the
    // default button, a search typed at an earlier use is gone, Esc closes without a choice, Enter
    // chooses; no two rows read alike (an item with two processes says which is which); every
    // list is afterwards as it was.
    void pickers_data() { groups(); }
    void pickers()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        makeMain();
        db->exec(QStringLiteral("insert into mnf_proc_tech.proc_tech(id, id_inventory_items, s_caption, id_gds) "
                                "values (6, 10, 'Стеллаж СТ-1 из полок', 9)"));
        login(name, password);
        QWidget opener;
        for (const QString &pickerName : main->ctx.registry.pickerNames()) {
            RowPicker *picker = main->ctx.registry.picker(pickerName);
            QVERIFY(!picker->pickerModes().isEmpty());
            for (int mode : picker->pickerModes()) {
                const QString where = QStringLiteral("%1, mode %2").arg(pickerName).arg(mode);
                // searches left by earlier uses of the lists
                for (ListForm *l : lists())
                    if (!l->searchField().isEmpty())
                        l->searchBox->setText(QStringLiteral("яяя"));
                const QStringList before = snapshot();
                int rows = -1;
                bool looks = false, kept = false, closed = false;
                QStringList alike;
                sh->modals << [&](QDialog *d) {
                    auto *l = qobject_cast<ListForm *>(d);
                    Dataset &ds = l->dataset();
                    rows = ds.recordCount();
                    alike = alikeRows(l);
                    looks = !l->addButton->isVisible() && !l->deleteButton->isVisible() && l->changeButton->isVisible()
                            && l->changeButton->isDefault() && !l->addButton->isDefault()
                            && l->changeButton->text() == QStringLiteral("Выбрать") && l->searchBox->text().isEmpty()
                            && ds.search().isEmpty();
                    sh->answers << true;  // were a delete asked, the answer would be yes
                    l->deleteRow();
                    kept = sh->questions.isEmpty() && ds.recordCount() == rows;
                    sh->answers.clear();
                    if (l->searchBox->isVisible())
                        typeText(l->searchBox, QStringLiteral("я"));
                    QTest::keyClick(keyTarget(l), Qt::Key_Escape);
                    closed = !l->isVisible();
                    return d->result();
                };
                const PickResult cancelled = picker->pick(&opener, mode);
                QVERIFY2(looks, qPrintable(where));
                QVERIFY2(alike.isEmpty(), qPrintable(where + QStringLiteral(": ") + alike.join(QStringLiteral("; "))));
                QVERIFY2(kept, qPrintable(where + QStringLiteral(": a picker deleted")));
                QVERIFY2(closed && !cancelled.done, qPrintable(where + QStringLiteral(": Esc")));
                int again = -1;
                QString search;
                sh->modals << [&](QDialog *d) {
                    auto *l = qobject_cast<ListForm *>(d);
                    again = l->dataset().recordCount();
                    search = l->searchBox->text();
                    QTest::keyClick(keyTarget(l), Qt::Key_Return);
                    return d->result();
                };
                const PickResult chosen = picker->pick(&opener, mode);
                QCOMPARE(search, QString());
                QCOMPARE(again, rows);
                QVERIFY2(chosen.done == (rows > 0), qPrintable(where + QStringLiteral(": Enter")));
                noMessages(where);
                QCOMPARE(snapshot(), before);
                for (ListForm *l : lists())
                    l->searchBox->clear();
            }
        }
        QVERIFY(sh->modals.isEmpty());
        ownersLiveAsLong();
    }

    // The processes of one catalogue item are the process list itself, not a picker: "Изменить"
    // and a double click open the process; a search left from the menu does not widen the list
    // to every process, and clearing a search keeps the item's processes.
    void processesOfOneItem()
    {
        makeMain();
        ProcessesWindow *processes = w<ProcessesWindow>();
        sh->modals << [](QDialog *d) {
            typeText(qobject_cast<ProcessesWindow *>(d)->searchBox, QStringLiteral("Сек"));
            return int(QDialog::Rejected);
        };
        main->entry(QStringLiteral("Справочники/Техпроцессы"))->trigger();
        QCOMPARE(processes->searchBox->text(), QStringLiteral("Сек"));

        ItemsWindow *items = w<ItemsWindow>();
        items->manageRows();
        items->windowActivated();
        QVERIFY(dm().inventory_items.locate(QStringLiteral("marka"), QStringLiteral("Стойка стеллажа 2000")));
        db->exec(QStringLiteral("insert into mnf_proc_tech.proc_tech(id, id_inventory_items, s_caption, id_gds) "
                                "values (6, 8, 'Стойка из трубы', 3)"));
        QString caption, search;
        int rows = -1, narrowed = -1, cleared = -1;
        QList<qint64> edited;
        sh->modals << [&](QDialog *d) {
            auto *l = qobject_cast<ProcessesWindow *>(d);
            Dataset &ds = l->dataset();
            caption = l->changeButton->text();
            search = l->searchBox->text();
            rows = ds.recordCount();
            for (int i = 0; i < 2; ++i)  // double click, then "Изменить"
                inside<ProcessEditor>(*sh, [&](ProcessEditor *e) { edited << e->pt_id; });
            ds.first();
            l->openRow();
            ds.last();
            l->changeOrChooseRow();
            typeText(l->searchBox, QStringLiteral("Я"));
            narrowed = ds.recordCount();
            l->searchBox->clear();
            cleared = ds.recordCount();
            return int(QDialog::Rejected);
        };
        items->showProcesses();
        QCOMPARE(caption, QStringLiteral("Изменить"));
        QCOMPARE(search, QString());
        QCOMPARE(rows, 2);
        std::sort(edited.begin(), edited.end());
        QCOMPARE(edited, (QList<qint64>{1, 6}));
        QCOMPARE(narrowed, 0);
        QCOMPARE(cleared, 2);
        QCOMPARE(sh->shown, (QStringList{"ProcessesWindow", "ProcessesWindow", "ProcessEditor", "ProcessEditor"}));
        // the list is as the menu left it
        QCOMPARE(processes->mode, 0);
        QCOMPARE(processes->searchBox->text(), QStringLiteral("Сек"));
        QVERIFY(!dm().proc_tech.filtered());
        QVERIFY(sh->messages.isEmpty());
    }

    // An order line's item picker, the process list from a row of it, closed; later the menu's
    // process list: the process list outlived the picker it was shown over. Opened again over
    // itself (the menu's list, a process, its product picker, that row's processes) it says so
    // and the list underneath keeps its rows.
    void pickerChainThenTheMenu()
    {
        makeMain();
        QPointer<ProcessesWindow> processes = w<ProcessesWindow>();
        QWidget *owner = processes->parentWidget();
        OrderLineEditor *line = w<OrderLineEditor>();
        QWidget *shownOver = nullptr;
        bool found = false;
        sh->modals << [&](QDialog *d) {  // the item picker
            auto *picker = qobject_cast<ItemsWindow *>(d);
            found = picker->dataset().locate(QStringLiteral("marka"), QStringLiteral("Секция ограждения 2500x1500"));
            sh->modals << [&](QDialog *d2) {
                shownOver = d2->parentWidget();
                return int(QDialog::Rejected);
            };
            picker->showProcesses();
            QTest::keyClick(picker->searchBox, Qt::Key_Escape);
            return d->result();
        };
        line->chooseProduct();
        QVERIFY(found);
        QVERIFY(shownOver && shownOver != main.get());  // over the picker while shown
        QVERIFY(processes);
        QCOMPARE(processes->parentWidget(), owner);

        int rows = -1, rowsAfter = -1;
        QString caption;
        sh->modals << [&](QDialog *d) {  // the menu's process list
            auto *l = qobject_cast<ProcessesWindow *>(d);
            caption = l->changeButton->text();
            rows = l->dataset().recordCount();
            sh->modals << [&](QDialog *d2) {  // the process
                auto *e = qobject_cast<ProcessEditor *>(d2);
                sh->modals << [&](QDialog *d3) {  // its product picker
                    auto *picker = qobject_cast<ItemsWindow *>(d3);
                    found = picker->dataset().locate(QStringLiteral("marka"), QStringLiteral("Ворота распашные 3000x2000"));
                    picker->showProcesses();
                    QTest::keyClick(picker->searchBox, Qt::Key_Escape);
                    return d3->result();
                };
                e->chooseProduct();
                return int(QDialog::Rejected);
            };
            found = false;
            l->changeOrChooseRow();
            rowsAfter = l->dataset().recordCount();
            return int(QDialog::Rejected);
        };
        main->entry(QStringLiteral("Справочники/Техпроцессы"))->trigger();
        QVERIFY(found);
        QCOMPARE(caption, QStringLiteral("Изменить"));
        QCOMPARE(rows, 5);
        QCOMPARE(rowsAfter, rows);
        QCOMPARE(sh->messages.size(), 1);
        QCOMPARE(sh->lastText(), QStringLiteral("Окно «Техпроцессы (4)» уже открыто: закройте его, чтобы открыть снова."));
        QVERIFY(sh->modals.isEmpty());
        ownersLiveAsLong();
    }

    // The source material of a process started from the catalogue is chosen from a list in name
    // order, however it is opened.
    void sourcePickerSorted()
    {
        makeMain();
        QStringList names;
        QString sort;
        sh->modals << [&](QDialog *d) {
            const Dataset &ds = qobject_cast<ListForm *>(d)->dataset();
            sort = ds.sort();
            for (int r = 0; r < ds.recordCount(); ++r)
                names << ds.value(r, ds.fieldIndex(QStringLiteral("marka"))).toString();
            return int(QDialog::Rejected);
        };
        QWidget opener;
        main->ctx.registry.picker(QString::fromLatin1(pickers::SourceMaterial))->pick(&opener, 3);
        QCOMPARE(sort, QStringLiteral("marka, s_nom ASC"));
        QVERIFY(names.size() > 3);
        for (int i = 1; i < names.size(); ++i)
            QVERIFY2(names[i - 1].compare(names[i], Qt::CaseInsensitive) <= 0, qPrintable(names[i - 1] + " > " + names[i]));
    }
};


QTEST_MAIN(TestSweep)
#include "tst_sweep.moc"
