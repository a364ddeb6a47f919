/*
 * Tests the catalogue of inventory items, its use as a picker in several modes, technological
 * processes and their operations, each over a fresh clone of the demo database. Every test queues
 * answers and modal actions on the scripted shell before it calls the window method that opens a
 * dialog. It then checks the messages and questions the shell recorded, and reads committed rows
 * through the side connection. catalogue() and editProcess() open windows the way the client does,
 * and cleanup's stop() also fails any test whose stock and ledger disagree. Some cases add or
 * remove rows by SQL first, and one runs a second workstation in a thread against a held lock.
 */
#include "app/mainwindow.h"
#include "app/startup.h"
#include "catalogue/items.h"
#include "catalogue/operations.h"
#include "catalogue/processes.h"
#include "core/errors.h"
#include "directories/nomenclature_kinds.h"
#include "directories/operation_types.h"
#include "drive.h"
#include "appfixture.h"
#include "scriptedshell.h"
#include "testdb.h"
#include "ui/lookups.h"
#include "ui/widgets.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <thread>

// The catalogue, its pickers, technological processes and their operations, over the demo
// enterprise (items 1-13, processes 1-5).
class TestCatalogue : public QObject, public AppFixture {
    Q_OBJECT

    ItemsWindow *catalogue()
    {
        ItemsWindow *c = w<ItemsWindow>();
        // Managing mode: mode 0, with the change button editing rather than choosing, as
        // reentrantPickerLeavesTheCatalogueIntact checks.
        c->manageRows();
        c->windowActivated();  // reads the list, as the window's activation does
        return c;
    }
    // A process open in the editor the way the process list opens it.
    ProcessEditor *editProcess(int id)
    {
        ProcessesWindow *list = w<ProcessesWindow>();
        // Reopening makes rows a test inserted by SQL visible before the locate. A missing id is
        // fatal, since the editor would otherwise open on the wrong row.
        dm().proc_tech.reopen();
        if (!dm().proc_tech.locate(QStringLiteral("id"), id))
            qFatal("no process %d", id);
        ProcessEditor *e = list->processEditor;
        // prepareExisting reads the header from the current proc_tech row, which the locate above
        // has just set.
        e->prepareExisting(dm().proc_tech);
        return e;
    }

private slots:
    void initTestCase() { setClientLocale(); }
    void init()
    {
        // A new clone for every test, so rows one test inserts or deletes never reach another.
        start(TestDb::demo());
    }
    void cleanup() { stop(); }

    // --- items ------------------------------------------------------------------------------------

    void paintFlagFollowsTheConsumption_data()
    {
        QTest::addColumn<QString>("consumption");
        QTest::addColumn<QString>("stored");  // ral_cons|ral
        // Both "0,5" with a decimal comma and "1.25" with a point are read as numbers, and any
        // consumption above zero sets the ral flag. Empty and zero both store 0 with the flag 0.
        QTest::newRow("empty") << "" << "0.000000|0";
        QTest::newRow("one half with a comma") << "0,5" << "0.500000|1";
        QTest::newRow("zero") << "0" << "0.000000|0";
        QTest::newRow("with a point") << "1.25" << "1.250000|1";
    }
    void paintFlagFollowsTheConsumption()
    {
        QFETCH(QString, consumption);
        QFETCH(QString, stored);
        ItemsWindow *list = catalogue();
        // The editor action is queued before addRow, because addRow opens the editor modally and
        // the shell runs the next queued action inside it.
        inside<ItemEditor>([&](ItemEditor *e) {
            QCOMPARE(e->focusWidget(), e->nameBox);
            // The name is typed with spaces around it, while the queries below look for it without
            // them, so the save must trim it.
            e->nameBox->setText(QStringLiteral("  Новое изделие "));
            e->massBox->setText(QStringLiteral("2,5"));
            e->paintUseBox->setText(consumption);
            e->typeBox->setKeyValue(2);
            e->unitBox->setKeyValue(4);
            e->save();
        });
        list->addRow();
        // QVERIFY2 prints the last message text when a message was shown.
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        QCOMPARE(one(QStringLiteral("select ral_cons||'|'||ral::int from cmn_inventory_items.inventory_items where marka='Новое изделие'")),
                 stored);
        // no kind chosen: 0; the mass exact; the cost price untouched
        QCOMPARE(one(QStringLiteral("select id_nom||'|'||massa||'|'||cost_price from cmn_inventory_items.inventory_items where marka='Новое изделие'")),
                 QStringLiteral("0|2.500000|0.000000"));
    }

    void itemSaveRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("mass");
        QTest::addColumn<QString>("message");
        // A name of spaces counts as empty, and a key of -1 below clears the box to a null value.
        // Each of the three missing fields gives the same refusal.
        QTest::newRow("no name") << "  " << 2 << 4 << "1" << "Все поля должны быть заполнены!";
        QTest::newRow("no type") << "Х" << -1 << 4 << "1" << "Все поля должны быть заполнены!";
        QTest::newRow("no unit") << "Х" << 2 << -1 << "1" << "Все поля должны быть заполнены!";
        QTest::newRow("not a number") << "Х" << 2 << 4 << "1,2,3" << "Поле «Масса»: «1,2,3» не является числом.";
    }
    void itemSaveRefusals()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(int, unit);
        QFETCH(QString, mass);
        QFETCH(QString, message);
        ItemsWindow *list = catalogue();
        const int before = count(QStringLiteral("select count(*) from cmn_inventory_items.inventory_items"));
        bool open = false;
        inside<ItemEditor>([&](ItemEditor *e) {
            e->nameBox->setText(name);
            e->massBox->setText(mass);
            e->typeBox->setKeyValue(type < 0 ? QVariant() : QVariant(type));
            e->unitBox->setKeyValue(unit < 0 ? QVariant() : QVariant(unit));
            e->save();
            // Visibility is read inside the action, because once the action returns the shell
            // closes a still-visible dialog with done.
            open = e->isVisible();
        });
        list->addRow();
        QVERIFY(open);
        QCOMPARE(sh->messages.size(), 1);
        QCOMPARE(sh->lastText(), message);
        // An unchanged count shows that the refused save wrote no row.
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_inventory_items.inventory_items")), before);
    }

    void itemListedOncePerProcessAndSorts()
    {
        // A second process for item 8, the "Стойка" item; the catalogue lists an item once per
        // process, so that item now appears twice.
        db->exec(QStringLiteral("insert into mnf_proc_tech.proc_tech(id, id_inventory_items, s_caption, id_gds) values (6, 8, 'Стойка из трубы', 3)"));
        ItemsWindow *list = catalogue();
        Dataset &ii = dm().inventory_items;
        QCOMPARE(ii.recordCount(), 14);  // 13 items, "Стойка" twice
        QStringList sources;
        for (int r = 0; r < ii.recordCount(); ++r)
            if (ii.value(r, ii.fieldIndex(QStringLiteral("marka"))).toString() == QStringLiteral("Стойка стеллажа 2000"))
                sources << ii.value(r, ii.fieldIndex(QStringLiteral("s_caption_gds"))).toString();
        sources.sort();
        QCOMPARE(sources, (QStringList{"Лист г/к 2 мм 1250x2500", "Труба проф. 40x20x2"}));
        // The default order is by marka, with s_nom as the ascending tie-break.
        QCOMPARE(ii.sort(), QStringLiteral("marka, s_nom ASC"));
        list->sortByTitle(QStringLiteral("marka"));
        QCOMPARE(ii.sort(), QStringLiteral("marka DESC, s_nom ASC"));
        // When sorted descending by marka, this name comes first among the 14 rows.
        QCOMPARE(ii.value(0, ii.fieldIndex(QStringLiteral("marka"))).toString(), QStringLiteral("Эмаль ПФ-115 серая RAL 7035"));
        list->sortByTitle(QStringLiteral("marka"));
        QCOMPARE(ii.sort(), QStringLiteral("marka, s_nom ASC"));
        list->sortByTitle(QStringLiteral("s_nom"));
        QCOMPARE(ii.sort(), QStringLiteral("s_nom DESC, marka ASC"));
        list->sortByTitle(QStringLiteral("marka"));  // the test is on the whole sort text
        QCOMPARE(ii.sort(), QStringLiteral("marka, s_nom ASC"));
        // painted items are light green; the filter finds a part of the name
        QVERIFY(ii.locate(QStringLiteral("marka"), QStringLiteral("Ворота распашные 3000x2000")));
        // Column 0 of the current row carries the painted item's background, light green (238,
        // 255, 238).
        QCOMPARE(list->listGrid->model()->index(ii.currentRow(), 0).data(Qt::BackgroundRole).value<QColor>(),
                 QColor(238, 255, 238));
        list->searchBox->setText(QStringLiteral("стеллаж"));
        // The search text is in lower case while the names start with a capital, so the match
        // ignores case as well as position.
        QCOMPARE(ii.recordCount(), 4);  // both "Стойка" rows, "Полка", "Стеллаж": a part of the name
        list->searchBox->clear();
        QCOMPARE(ii.recordCount(), 14);
    }

    void kindPreselectedFromTheKindsWindowOnly()
    {
        NomenclatureKindsWindow *kinds = w<NomenclatureKindsWindow>();
        // Managing mode on the kinds window, with kind 6 made current before its items are shown.
        kinds->mode = 0;
        dm().nomenclature.reopen();
        QVERIFY(dm().nomenclature.locate(QStringLiteral("id"), 6));
        qint64 kindInside = -1;
        int rowsInside = -1;
        // The items window opens modally. Its action queues the editor's action first and then
        // calls addRow, because that editor is the next modal to open.
        sh->modals << [&](QDialog *d) {
            auto *list = qobject_cast<ItemsWindow *>(d);
            rowsInside = dm().inventory_items.recordCount();
            inside<ItemEditor>([&](ItemEditor *e) { kindInside = e->kindBox->keyId(); });
            list->addRow();
            return int(QDialog::Rejected);
        };
        kinds->showItemsOfKind();
        // The count is taken inside the window, proving that the items list was restricted to the
        // kind while it was open.
        QCOMPARE(rowsInside, 2);  // the kind's two items
        QCOMPARE(kindInside, qint64(6));
        // After the window closes, the items dataset is closed and its filter cleared, so later
        // openings list every item.
        QVERIFY(!dm().inventory_items.isOpen());
        QVERIFY(!dm().inventory_items.filtered());
        // from the main menu afterwards nothing is preselected
        sh->modals << [&](QDialog *d) {
            auto *list = qobject_cast<ItemsWindow *>(d);
            inside<ItemEditor>([&](ItemEditor *e) { kindInside = e->kindBox->keyId(); });
            list->addRow();
            return int(QDialog::Rejected);
        };
        // The same items window is opened from the main menu entry.
        main->entry(QStringLiteral("Справочники/ТМЦ"))->trigger();
        // A keyId of 0 means that no kind is preselected.
        QCOMPARE(kindInside, qint64(0));
    }

    void referencedItemIsNotDeleted()
    {
        ItemsWindow *list = catalogue();
        QVERIFY(dm().inventory_items.locate(QStringLiteral("marka"), QStringLiteral("Лист г/к 2 мм 1250x2500")));
        // The Yes answer for the delete confirmation is queued before deleteRow asks.
        sh->answers << true;
        list->deleteRow();
        QCOMPARE(sh->questions.last().text, QStringLiteral("Удалить строку?"));
        QCOMPARE(sh->messages.size(), 1);
        // startsWith is used because the message goes on after the section name.
        QVERIFY2(sh->lastText().startsWith(QStringLiteral("Запись нельзя удалить: на неё ссылаются записи раздела «Техпроцессы»")),
                 qPrintable(sh->lastText()));
        // Item 1 is the sheet located above; it is still there.
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_inventory_items.inventory_items where id=1")), 1);
        // an unreferenced one goes
        db->exec(QStringLiteral("insert into cmn_inventory_items.inventory_items(id, marka, id_type, id_msm) values (30, 'Лишнее', 0, 4)"));
        dm().inventory_items.reopen();
        QVERIFY(dm().inventory_items.locate(QStringLiteral("marka"), QStringLiteral("Лишнее")));
        sh->answers << true;
        list->deleteRow();
        // Still one message: the second deletion added none.
        QCOMPARE(sh->messages.size(), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_inventory_items.inventory_items where id=30")), 0);
    }

    // --- the catalogue as a picker ------------------------------------------------------------------

    void pickerModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("refusal");
        // The mode numbers, as the row names show: 2 is a process's product, 3 its source, 4 a
        // receipt line, 5 an order line and 63 a purchase line.
        QTest::newRow("product: no purchased material") << 2 << "Лист г/к 2 мм 1250x2500" << false << "";
        QTest::newRow("product") << 2 << "Стойка стеллажа 2000" << true << "";
        QTest::newRow("source: every item") << 3 << "Грунт ГФ-021" << true << "";
        QTest::newRow("receipt line") << 4 << "Лист г/к 2 мм 1250x2500" << true << "";
        QTest::newRow("order line: only items with a process") << 5 << "Болт М8x20 оцинк." << false << "";
        QTest::newRow("order line") << 5 << "Ворота распашные 3000x2000" << true << "";
        QTest::newRow("purchase line: purchased material only") << 63 << "Стойка стеллажа 2000" << false << "";
        QTest::newRow("purchase line") << 63 << "Уголок 50x50x5" << true << "";
    }
    void pickerModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, item);
        QFETCH(bool, listed);
        RowPicker *picker = main->ctx.registry.picker(QString::fromLatin1(pickers::Item));
        QVERIFY(picker);
        bool found = false;
        QString button;
        // openRow on the located row chooses it, and returning d->result() hands back the result
        // that choice left. When the item is not listed, the result stays the Rejected that
        // showModal set.
        sh->modals << [&](QDialog *d) {
            auto *list = qobject_cast<ItemsWindow *>(d);
            button = list->changeButton->text();
            found = list->dataset().locate(QStringLiteral("marka"), item);
            if (found)
                list->openRow();
            return d->result();
        };
        // The opener is a plain widget that is never shown; it only parents the pick.
        QWidget opener;
        const PickResult r = picker->pick(&opener, mode);
        QCOMPARE(button, QStringLiteral("Выбрать"));
        QCOMPARE(found, listed);
        QCOMPARE(r.done, listed);
        if (listed) {
            QCOMPARE(r.caption, item);
            QCOMPARE(r.row.value(QStringLiteral("marka")).toString(), item);
            QVERIFY(r.row.contains(QStringLiteral("s_identification")));
            QVERIFY(r.row.contains(QStringLiteral("id_gds")));
            // Painted items carry "+" in the s_ral column, as in the catalogue.
            if (item.startsWith(QStringLiteral("Ворота")))  // painted: marked as in the catalogue
                QCOMPARE(r.row.value(QStringLiteral("s_ral")).toString(), QStringLiteral("+"));
        }
    }

    // An item with two processes: where the row decides the process (order and purchase lines,
    // the catalogue) it is listed once per process with its source material shown; where
    // processes do not matter (a process's product or source, a receipt line) once.
    void itemRowsPerProcessOnlyWhereTheProcessIsPicked_data()
    {
        QTest::addColumn<int>("mode");  // 0: the catalogue; 303: the source picker of a new process
        QTest::addColumn<QStringList>("sources");  // the rack's rows, as the source column reads
        QTest::addColumn<bool>("shown");           // the source column
        QTest::newRow("catalogue") << 0 << QStringList{"Полка стеллажа 1000x500", "Стойка стеллажа 2000"} << true;
        QTest::newRow("order line") << 5 << QStringList{"Полка стеллажа 1000x500", "Стойка стеллажа 2000"} << true;
        QTest::newRow("process product") << 2 << QStringList{""} << false;
        QTest::newRow("process source") << 3 << QStringList{""} << false;
        QTest::newRow("receipt line") << 4 << QStringList{""} << false;
        QTest::newRow("source of a new process") << 303 << QStringList{""} << false;
    }
    void itemRowsPerProcessOnlyWhereTheProcessIsPicked()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, sources);
        QFETCH(bool, shown);
        // Gives item 10, the rack, a second process whose source is item 9, next to its demo
        // process with another source.
        db->exec(QStringLiteral("insert into mnf_proc_tech.proc_tech(id, id_inventory_items, s_caption, id_gds) "
                                "values (6, 10, 'Стеллаж из полок', 9)"));
        QStringList got;
        bool columnShown = false;
        // Collects the rack's values in the source column, which are empty where the rack is
        // listed once, and whether that column is visible in the list's grid.
        const auto look = [&](ListForm *l) {
            const Dataset &ds = l->dataset();
            for (int r = 0; r < ds.recordCount(); ++r)
                if (ds.value(r, ds.fieldIndex(QStringLiteral("marka"))).toString() == QStringLiteral("Стеллаж СТ-1 2000x1000x500"))
                    got << ds.value(r, ds.fieldIndex(QStringLiteral("s_caption_gds"))).toString();
            got.sort();
            const auto &cols = l->listGrid->gridModel()->columns();
            for (int c = 0; c < cols.size(); ++c)
                columnShown = columnShown || (cols[c].field == QLatin1String("s_caption_gds") && !l->listGrid->isColumnHidden(c));
        };
        // Mode 0 means the catalogue itself. 303 is this test's own code for the source-material
        // picker, which is then called with mode 3.
        if (mode == 0) {
            look(catalogue());
        } else {
            sh->modals << [&](QDialog *d) {
                look(qobject_cast<ListForm *>(d));
                return int(QDialog::Rejected);
            };
            QWidget opener;
            main->ctx.registry.picker(QString::fromLatin1(mode == 303 ? pickers::SourceMaterial : pickers::Item))
                ->pick(&opener, mode == 303 ? 3 : mode);
        }
        QCOMPARE(got, sources);
        QCOMPARE(columnShown, shown);
    }

    // An order line picking an item without a process: refused, the list stays open.
    void orderLinePickNeedsAProcess()
    {
        // Removes process 5 and every row that refers to it, in an order the references allow, so
        // item 12 is left without a process.
        db->exec(QStringLiteral("delete from accounts_dep.smena where i_id=12; delete from mnf_proc_tech.tp_operation where tp_id=5;"
                                "update mnf_app.app_spec set state=0 where id_ii=12; delete from mnf_app.app_spec where id_ii=12;"
                                "delete from mnf_operation.operation where id_proc_tech=5; delete from mnf_proc_tech.proc_tech where id=5"));
        // A separate dataset and window on the picker SQL, limited to id_type <> 0, so the
        // registry's shared catalogue is not touched.
        Dataset items(&dm(), QStringLiteral("t"), ItemsWindow::pickerSql(QStringLiteral("where ii.id_type <> 0")));
        ItemsWindow list(main->ctx, items, main.get());
        items.open();
        // Mode 5 is the order-line picker.
        list.mode = 5;
        QVERIFY(items.locate(QStringLiteral("marka"), QStringLiteral("Секция ограждения 2500x1500")));
        // Shown so that the test can check the window is still open after the refusal.
        list.show();
        list.changeOrChooseRow();
        QCOMPARE(sh->lastText(), QStringLiteral("Техпроцесс не найден!"));
        QVERIFY(list.isVisible());
        // pick_done stays 0 because no row was chosen.
        QCOMPARE(list.pick_done, 0);
    }

    // The catalogue open to manage items underneath; a process editor opened from it uses the
    // catalogue as a picker: the list underneath keeps its rows, filter, sort, mode and buttons.
    void reentrantPickerLeavesTheCatalogueIntact()
    {
        ItemsWindow *list = catalogue();
        Dataset &ii = dm().inventory_items;
        // Filter, sort and current row are set here so that all three can be compared after the
        // nested picker has run.
        list->searchBox->setText(QStringLiteral("стойка"));
        list->sortByTitle(QStringLiteral("marka"));
        QVERIFY(ii.locate(QStringLiteral("marka"), QStringLiteral("Стойка стеллажа 2000")));
        const int rows = ii.recordCount();
        const QString sort = ii.sort();
        // the item's processes, a new process for it, its product picked again
        QString picked;
        bool otherInstance = false;
        // Three nested modal levels. Each level's action queues the next level's action before
        // calling the method that opens it, since the shell takes the next queued action whenever
        // a modal opens.
        sh->modals << [&](QDialog *d) {  // the process list
            auto *processes = qobject_cast<ProcessesWindow *>(d);
            sh->modals << [&](QDialog *d2) {  // the process editor
                auto *editor = qobject_cast<ProcessEditor *>(d2);
                sh->modals << [&](QDialog *d3) {  // the catalogue as picker
                    auto *p = qobject_cast<ItemsWindow *>(d3);
                    // The picker must be a different ItemsWindow from the managing one; sharing
                    // one instance would overwrite its mode, rows and buttons.
                    otherInstance = p && p != list;
                    if (p && p->dataset().locate(QStringLiteral("marka"), QStringLiteral("Полка стеллажа 1000x500")))
                        p->openRow();
                    return d3->result();
                };
                // chooseProduct opens the catalogue as a picker and fills productBox from the
                // chosen row.
                editor->chooseProduct();
                picked = editor->productBox->text();
                return int(QDialog::Rejected);
            };
            processes->addRow();
            return int(QDialog::Rejected);
        };
        list->showProcesses();
        QVERIFY(otherInstance);
        QCOMPARE(picked, QStringLiteral("Полка стеллажа 1000x500"));
        QVERIFY(ii.isOpen());
        QCOMPARE(ii.recordCount(), rows);
        QCOMPARE(ii.sort(), sort);
        QCOMPARE(ii.asString(QStringLiteral("marka")), QStringLiteral("Стойка стеллажа 2000"));
        QCOMPARE(list->mode, 0);
        QCOMPARE(list->changeButton->text(), QStringLiteral("Изменить"));
        QVERIFY(!list->addButton->isHidden());
        // The process dataset opened on the way is closed again when its windows close.
        QVERIFY(!dm().proc_tech.isOpen());
        QVERIFY(sh->messages.isEmpty());
    }

    // --- processes ------------------------------------------------------------------------------------

    void processHeaderSaveRules()
    {
        ProcessesWindow *list = w<ProcessesWindow>();
        dm().proc_tech.open();
        ProcessEditor *e = list->processEditor;
        e->prepareNew(0, QString());
        QCOMPARE(e->mode, 1);
        QVERIFY(!e->addButton->isEnabled());
        QVERIFY(!e->saveExitButton->isEnabled());
        // nothing typed: nothing to save, nothing asked
        QCOMPARE(e->saveHeader(), ProcessEditor::Save::Nothing);
        QVERIFY(sh->questions.isEmpty());
        // a name without product and source
        e->captionBox->setText(QStringLiteral("Новый ТП"));
        QCOMPARE(e->saveHeader(), ProcessEditor::Save::Failed);
        QCOMPARE(sh->lastText(), QStringLiteral("Все поля должны быть заполнены."));
        // "Сохранить и выйти" after a refusal keeps the window and the typed name
        e->show();
        e->saveAndExit();
        QVERIFY(e->isVisible());
        QCOMPARE(e->captionBox->text(), QStringLiteral("Новый ТП"));
        // first save inserts, takes this insert's id and switches to mode 0
        e->ii_id = 10;
        e->productBox->setText(QStringLiteral("Стеллаж СТ-1 2000x1000x500"));
        e->gds_id = 8;
        e->sourceBox->setText(QStringLiteral("Стойка стеллажа 2000"));
        // Yes is queued for the save confirmation that the first insert asks.
        sh->answers << true;
        QCOMPARE(e->saveHeader(), ProcessEditor::Save::Saved);
        QCOMPARE(sh->questions.last().caption, QStringLiteral("Сохраннение"));
        // Taken right after the save, max(id) is the row just inserted.
        const qint64 id = db->scalar(QStringLiteral("select max(id) from mnf_proc_tech.proc_tech")).toLongLong();
        QCOMPARE(e->pt_id, id);
        QCOMPARE(e->mode, 0);
        QCOMPARE(e->headerGroup->title(), QStringLiteral("Техпроцесс № %1").arg(id));
        QVERIFY(e->addButton->isEnabled());
        // unchanged: writes nothing, asks nothing
        const int asked = int(sh->questions.size());
        QCOMPARE(e->saveHeader(), ProcessEditor::Save::Nothing);
        QCOMPARE(int(sh->questions.size()), asked);
        e->reject();
    }

    // Two items of one name: switching the product between them is a change, and the process's
    // operations follow their product.
    void sameNamedProductsAreToldApart()
    {
        // A second item, id 20, with the same name as item 8; only the id tells them apart.
        db->exec(QStringLiteral("insert into cmn_inventory_items.inventory_items(id, marka, id_type, id_msm) values (20, 'Стойка стеллажа 2000', 1, 4)"));
        ProcessEditor *e = editProcess(1);
        QCOMPARE(e->ii_id, qint64(8));
        // Only the id changes while the text stays the same, so the change must be detected by the
        // id.
        e->ii_id = 20;  // picked: the other item with the same name
        e->productBox->setText(QStringLiteral("Стойка стеллажа 2000"));
        sh->answers << true;
        QCOMPARE(e->saveHeader(), ProcessEditor::Save::Saved);
        QCOMPARE(one(QStringLiteral("select id_inventory_items from mnf_proc_tech.proc_tech where id=1")), QStringLiteral("20"));
        // Process 1's three operations all moved to item 20 along with the product.
        QCOMPARE(count(QStringLiteral("select count(*) from mnf_operation.operation where id_proc_tech=1 and id_inventory_items=20")), 3);
        e->reject();
    }

    void processPriceIsTheSumOfItsOperations()
    {
        dm().proc_tech.open();
        QVERIFY(dm().proc_tech.locate(QStringLiteral("id"), 1));
        // 12.5 + 18 + 9 = 39.5. The editor shows it as "39,5" with the locale's decimal comma.
        QCOMPARE(dm().proc_tech.asDecimalText(QStringLiteral("full_price")), QStringLiteral("39.5"));
        ProcessEditor *e = editProcess(1);
        QCOMPARE(e->totalBox->text(), QStringLiteral("39,5"));
        // a process without operations is listed with price 0
        db->exec(QStringLiteral("insert into mnf_proc_tech.proc_tech(id, id_inventory_items, s_caption, id_gds) values (7, 9, 'Пустой', 1)"));
        dm().proc_tech.reopen();
        QVERIFY(dm().proc_tech.locate(QStringLiteral("id"), 7));
        QCOMPARE(dm().proc_tech.asDecimalText(QStringLiteral("full_price")), QStringLiteral("0"));
        e->reject();
        // a new process, no operation yet: its total is 0, not empty
        e->prepareNew(0, QString());
        // prepareNew resets the total to "0".
        QCOMPARE(e->totalBox->text(), QStringLiteral("0"));
    }

    // A process stays while production refers to it: the order lines that name its product and
    // source (in any state) or work tasks; through the list and through SQL alike. Demo lines:
    // order 1 and 3 make the rack by process 3, order 2 the gate by process 4 (line 2).
    void processInUseIsNotDeleted_data()
    {
        QTest::addColumn<int>("process");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");  // the refusal's beginning; empty: deleted
        const QString gate = QStringLiteral("Техпроцесс № 4 используется в заявках в производство (№ 2): удалить его нельзя.");
        // Process 4 is referred to by order 2's line, whether that line is entered, reserved or
        // launched; the refusal is the same in each case.
        QTest::newRow("line entered") << 4 << "" << gate;
        QTest::newRow("line reserved") << 4 << "update mnf_app.app_spec set state=1, accept=true where id=2" << gate;
        QTest::newRow("line launched")
            << 4 << "update mnf_app.app_spec set state=2, accept=true where id=2;"
                    "insert into mnf_proc_tech.tp_operation(app_spec_id, tp_id, operation_id, cnt, orderby) values (2,4,8,2,1)"
            << gate;
        QTest::newRow("lines of two orders, one received")
            << 3 << "" << "Техпроцесс № 3 используется в заявках в производство (№ 1, 3): удалить его нельзя.";
        // Six more orders, 10 to 15, each with a line naming item 11 with source 4, which are
        // process 4's product and source. Only the first five numbers are listed, then an
        // ellipsis: 2, 10, 11, 12, 13, ….
        QTest::newRow("lines of more than five orders")
            << 4 << "insert into mnf_app.app_doc(id, id_jur_person, id_person) select n, 5, 12 from generate_series(10, 15) n;"
                    "insert into mnf_app.app_spec(id_app_doc, id_ii, cnt, id_gds) select n, 11, 1, 4 from generate_series(10, 15) n"
            << "Техпроцесс № 4 используется в заявках в производство (№ 2, 10, 11, 12, 13, …): удалить его нельзя.";
        // A work task alone on process 2 gives a different refusal from the order-line one.
        QTest::newRow("work tasks") << 2 << "insert into mnf_proc_tech.tp_operation(app_spec_id, tp_id, operation_id, cnt) values (1, 2, 4, 5)"
                                    << "Техпроцесс № 2 уже используется в производстве";
        QTest::newRow("unused: goes with its operations") << 2 << "" << "";
        QTest::newRow("lines gone: goes") << 4 << "delete from mnf_app.app_spec where id=2" << "";
    }
    void processInUseIsNotDeleted()
    {
        QFETCH(int, process);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        if (!setup.isEmpty())
            db->exec(setup);
        const QString operations = QStringLiteral("select count(*) from mnf_operation.operation where id_proc_tech=%1").arg(process);
        const int before = count(operations);
        QString bySql;
        try {
            // Tries the delete straight in SQL and rolls it back, so the row is still there for
            // the window path below.
            db->exec(QStringLiteral("begin; delete from mnf_proc_tech.proc_tech where id=%1; rollback").arg(process));
        } catch (const SqlError &e) {
            bySql = e.text();
        }
        // The SQL delete is refused exactly when the window is expected to refuse.
        QCOMPARE(!bySql.isEmpty(), !message.isEmpty());
        ProcessesWindow *list = w<ProcessesWindow>();
        list->manageRows();
        dm().proc_tech.reopen();
        QVERIFY(dm().proc_tech.locate(QStringLiteral("id"), process));
        sh->answers << true;
        list->deleteRow();
        QCOMPARE(sh->questions.last().text, QStringLiteral("Удалить строку (будет удалена вся спецификация ТП)?"));
        if (message.isEmpty()) {
            QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
            QCOMPARE(count(QStringLiteral("select count(*) from mnf_proc_tech.proc_tech where id=%1").arg(process)), 0);
            QCOMPARE(count(operations), 0);
            QVERIFY(!dm().proc_tech.locate(QStringLiteral("id"), process));
        } else {
            QCOMPARE(sh->messages.size(), 1);
            QVERIFY2(sh->lastText().startsWith(message), qPrintable(sh->lastText()));
            // The window's message and the server's error carry the same text.
            QVERIFY2(bySql.contains(message), qPrintable(bySql));
            QCOMPARE(count(QStringLiteral("select count(*) from mnf_proc_tech.proc_tech where id=%1").arg(process)), 1);
            QCOMPARE(count(operations), before);
        }
    }

    // The header of a process lines name: its name may change, its product and source not (the
    // lines would lose it).
    void headerOfAProcessInUse_data()
    {
        // 0 leaves the product or source unchanged.
        QTest::addColumn<int>("product");  // 0: unchanged
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        const QString refused = QStringLiteral("Техпроцесс № 4 используется в заявках в производство (№ 2): изделие и исходный ТМЦ изменить нельзя.");
        QTest::newRow("renamed") << 0 << 0 << "Ворота: сварка и окраска" << "";
        QTest::newRow("other source") << 0 << 3 << "" << refused;
        QTest::newRow("other product") << 12 << 0 << "" << refused;
    }
    void headerOfAProcessInUse()
    {
        QFETCH(int, product);
        QFETCH(int, source);
        QFETCH(QString, caption);
        QFETCH(QString, message);
        ProcessEditor *e = editProcess(4);
        if (product) {
            e->ii_id = product;
            e->productBox->setText(QStringLiteral("Секция ограждения 2500x1500"));
        }
        if (source) {
            e->gds_id = source;
            e->sourceBox->setText(QStringLiteral("Другой ТМЦ"));
        }
        if (!caption.isEmpty())
            e->captionBox->setText(caption);
        sh->answers << true;
        e->show();
        e->save();
        QCOMPARE(sh->lastText(), message);
        // A rename keeps product 11 and source 4 with the new caption; a refused change leaves all
        // three as they were in the demo.
        QCOMPARE(one(QStringLiteral("select id_inventory_items||'/'||id_gds||'/'||s_caption from mnf_proc_tech.proc_tech where id=4")),
                 message.isEmpty() ? QStringLiteral("11/4/") + caption : QStringLiteral("11/4/Ворота: сварка каркаса"));
        // All four of the process's operations stay with item 11 in every case.
        QCOMPARE(count(QStringLiteral("select count(*) from mnf_operation.operation where id_proc_tech=4 and id_inventory_items=11")), 4);
        e->reject();
    }

    // Operations of a process lines name may go, but not the last one: launch would find nothing.
    void lastOperationOfAProcessInUse_data()
    {
        QTest::addColumn<int>("process");
        QTest::addColumn<QString>("left");      // operations left before the one deleted in the window
        QTest::addColumn<QString>("message");
        // Lists the ids to keep; the other operations of the process are deleted first. Process
        // 4's operations are 8 to 11.
        QTest::newRow("one of several") << 4 << "8,9,10,11" << "";
        QTest::newRow("the last one")
            << 4 << "11" << "Операция № 4 — последняя в техпроцессе № 4, который используется в заявках в производство (№ 2): удалить её нельзя.";
        QTest::newRow("the last one of an unused process") << 2 << "5" << "";
    }
    void lastOperationOfAProcessInUse()
    {
        QFETCH(int, process);
        QFETCH(QString, left);
        QFETCH(QString, message);
        // The id list is pasted as it is into "not in (...)".
        db->exec(QStringLiteral("delete from mnf_operation.operation where id_proc_tech=%1 and id not in (%2)").arg(process).arg(left));
        ProcessEditor *e = editProcess(process);
        Dataset &ops = dm().operation;
        // The last row is made current, and that row is the one the window deletes.
        ops.setCurrentRow(ops.recordCount() - 1);
        sh->answers << true;
        e->show();
        e->deleteOperation();
        QCOMPARE(sh->lastText(), message);
        // n is the number of ids kept; for example, "8,9,10,11" gives 4, and a successful delete
        // leaves 3.
        const int n = int(left.split(QLatin1Char(',')).size());
        QCOMPARE(count(QStringLiteral("select count(*) from mnf_operation.operation where id_proc_tech=%1").arg(process)),
                 message.isEmpty() ? n - 1 : n);
        QCOMPARE(ops.recordCount(), message.isEmpty() ? n - 1 : n);
        e->reject();
    }

    // Two technologists deleting the last two operations of process 4 at once (line 2 names it):
    // the second waits for the first, then finds its operation the last one.
    void lastTwoOperationsDeletedAtOnce()
    {
        // With 8 and 9 gone, 10 and 11 are the last two operations of process 4.
        db->exec(QStringLiteral("delete from mnf_operation.operation where id in (8, 9)"));
        QString failure;
        {
            // The holder deletes operation 10 in an open transaction and keeps its locks, while
            // the second workstation's delete of 11 waits. Once the holder commits, 11 is the last
            // operation left and is refused.
            testenv::LockHolder first(db->name(), QStringLiteral("delete from mnf_operation.operation where id=10"));
            std::thread second = testenv::workstation(db->name(), [](DataModule &m) {
                m.transaction([&] { m.execute(sql::Sql("delete from mnf_operation.operation where id=") << sql::key(11)); });
            }, &failure);
            // The pause gives the second workstation time to block on the lock before it is
            // released.
            QThread::msleep(600);
            first.release();
            second.join();
        }
        QVERIFY2(failure.contains(QStringLiteral("Операция № 4 — последняя в техпроцессе № 4")), qPrintable(failure));
        // Only operation 11 remains for process 4.
        QCOMPARE(one(QStringLiteral("select string_agg(id::text, ',') from mnf_operation.operation where id_proc_tech=4")),
                 QStringLiteral("11"));
    }

    // --- operations -----------------------------------------------------------------------------------

    void nextOperationNumber_data()
    {
        QTest::addColumn<QString>("numbers");
        QTest::addColumn<QString>("proposed");
        // The proposed number is the highest so far plus one, so after 1, 2 and 5 it is 6; gaps
        // are not filled.
        QTest::newRow("first operation") << "" << "1";
        QTest::newRow("after 1, 2 and 5") << "1,2,5" << "6";
    }
    void nextOperationNumber()
    {
        QFETCH(QString, numbers);
        QFETCH(QString, proposed);
        // A new process 9 for item 9, with no operations until the rows below add them.
        db->exec(QStringLiteral("insert into mnf_proc_tech.proc_tech(id, id_inventory_items, s_caption, id_gds) values (9, 9, 'Новый', 1)"));
        for (const QString &n : numbers.split(QLatin1Char(','), Qt::SkipEmptyParts))
            db->exec(QStringLiteral("insert into mnf_operation.operation(id_type, id_state, price, id_inventory_items, id_proc_tech, orderby) values (1, 1, 1, 9, 9, %1)").arg(n));
        ProcessEditor *e = editProcess(9);
        inside<OperationEditor>([&](OperationEditor *o) {
            QCOMPARE(o->numberBox->text(), proposed);
            QVERIFY(o->typeBox->text().isEmpty());
            QCOMPARE(o->type_id, qint64(0));  // no type carried over from the last use
            QVERIFY(o->resultBox->keyValue().isNull());
        });
        e->addOperation();
        e->reject();
    }

    void operationSaveRules_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("type");
        QTest::addColumn<int>("result");  // -1 none
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("outcome");  // stored price, or the message
        // Prices are stored with four decimals; an empty price is stored as 0.
        QTest::newRow("price with a comma") << "4" << true << 1 << "12,5" << "12.5000";
        QTest::newRow("price with a point") << "4" << true << 0 << "12.5" << "12.5000";
        QTest::newRow("empty price") << "4" << true << 1 << "" << "0.0000";
        QTest::newRow("no type") << "4" << false << 1 << "1" << "Все поля должны быть заполнены!";
        QTest::newRow("no result") << "4" << true << -1 << "1" << "Все поля должны быть заполнены!";
        QTest::newRow("no number") << "" << true << 1 << "1" << "Все поля должны быть заполнены!";
        QTest::newRow("number used") << "2" << true << 1 << "1" << "Операция № 2 в этом техпроцессе уже есть. Выберите другой номер.";
        // The number must lie in 1..1000000, so both 0 and 1000001 are refused.
        QTest::newRow("number 0") << "0" << true << 1 << "1" << "№ по порядку — целое число от 1 до 1000000.";
        QTest::newRow("number past the box's range") << "1000001" << true << 1 << "1" << "№ по порядку — целое число от 1 до 1000000.";
    }
    void operationSaveRules()
    {
        QFETCH(QString, number);
        QFETCH(bool, type);
        QFETCH(int, result);
        QFETCH(QString, price);
        QFETCH(QString, outcome);
        ProcessEditor *e = editProcess(1);  // operations 1, 2, 3 priced 12.5, 18, 9
        // An outcome that starts with a digit is the stored price; otherwise it is the expected
        // refusal text.
        const bool stored = outcome.at(0).isDigit();
        inside<OperationEditor>([&](OperationEditor *o) {
            o->numberBox->setText(number);
            if (type) {
                // The type picker's action is queued inside the editor's action, before chooseType
                // opens the picker.
                inside<OperationTypesWindow>([](OperationTypesWindow *types) {
                    QVERIFY(types->dataset().locate(QStringLiteral("s_caption"), QStringLiteral("Сварка")));
                    types->openRow();
                });
                o->chooseType();
                QCOMPARE(o->typeBox->text(), QStringLiteral("Сварка"));
            }
            o->resultBox->setKeyValue(result < 0 ? QVariant() : QVariant(result));
            o->priceBox->setText(price);
            o->save();
            // The editor closes only after a successful save.
            QCOMPARE(o->isVisible(), !stored);
        });
        e->addOperation();
        if (stored) {
            QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
            QCOMPARE(one(QStringLiteral("select price||'|'||id_state||'|'||id_inventory_items from mnf_operation.operation where id_proc_tech=1 and orderby=4")),
                     outcome + QStringLiteral("|%1|8").arg(result));
            QCOMPARE(dm().operation.recordCount(), 4);
            // 39.5 + 12.5 = 52, while an empty price leaves "39,5"; startsWith allows for decimal
            // places after 52.
            QVERIFY(e->totalBox->text().startsWith(price.isEmpty() ? QStringLiteral("39,5") : QStringLiteral("52")));
        } else {
            QCOMPARE(sh->lastText(), outcome);
            // A refused save leaves process 1 with its three operations.
            QCOMPARE(count(QStringLiteral("select count(*) from mnf_operation.operation where id_proc_tech=1")), 3);
        }
        e->reject();
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test, with init before and
// cleanup after every one.
QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
