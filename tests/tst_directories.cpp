/*
 * Exercises the directory windows for contractors, employees, departments, positions, nomenclature
 * kinds, operation types and roles by calling their handlers directly, then checks both the
 * datasets reached through dm() and the rows in the test database. Each test calls start() in
 * init() and stop() in cleanup(), and seeds its own rows through db->exec. The contractor counts
 * assume exactly one contractor row exists before seeding. A window that would block is answered
 * by a handler queued beforehand through inside<T>, sh->modals or sh->answers, ahead of the call
 * that opens it. sh also records messages, questions and shown windows for the later checks.
 */
#include "app/mainwindow.h"
#include "app/startup.h"
#include "directories/contractors.h"
#include "directories/departments.h"
#include "ui/lookups.h"
#include "directories/nomenclature_kinds.h"
#include "directories/operation_types.h"
#include "directories/positions.h"
#include "directories/roles.h"
#include "directories/employees.h"
#include "drive.h"
#include "appfixture.h"
#include "scriptedshell.h"
#include "testdb.h"
#include "typing.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>
#include <QtTest>

// The directory windows, driven through their handlers as a user's clicks would.
class TestDirectories : public QObject, public AppFixture {
    Q_OBJECT

    void openList(ListForm *w, Dataset &ds)
    {
        // Mode 0 is the menu mode that the pickers test expects a list to return to. The dataset
        // is closed and reopened so that it reads the rows the test has just seeded. The search
        // box is cleared so that no filter narrows the rows.
        w->mode = 0;
        ds.close();
        ds.open();
        w->searchBox->clear();
    }

    // The full captions differ from the short ones, so a check can tell which column a grid shows
    // or a search reads. Together with the one row already present, the list holds five rows after
    // seeding.
    void seedContractors()
    {
        db->exec(QStringLiteral("insert into cmn_contractor.jur_person(s_caption, s_full_caption, s_ogrn, s_inn) values "
                                "('Альфа','АО «Альфа»','111','1001'),('Бета','ООО «Бета»','222','1002'),"
                                "('Вега','Вега Лтд','333','1003'),('Гамма','Гамма ИП','444','1004')"));
    }

private slots:
    // Runs once for the whole test case, before any init().
    void initTestCase() { setClientLocale(); }
    void init()
    {
        // Every test function gets its own started application, and cleanup() stops it again.
        start();
    }
    void cleanup() { stop(); }

    // --- the list-and-edit pattern, once, on the contractors ---------------------------------

    void addChangeAndAddAgain()
    {
        // Four seeded rows plus the existing one gives five rows before the first add.
        seedContractors();
        ContractorsWindow *list = w<ContractorsWindow>();
        openList(list, dm().jur_person);
        // The queued lambda runs against the editor that addRow() opens below, so its checks and
        // its save() happen while the editor is shown.
        inside<ContractorEditor>([list](ContractorEditor *e) {
            QCOMPARE(e->mode, int(ContractorEditor::ModeAdd));
            QVERIFY(e->fullNameBox->text().isEmpty());
            QCOMPARE(e->focusWidget(), e->nameBox);  // typing goes into the first box
            QCOMPARE(e->parentWidget(), static_cast<QWidget *>(list));  // over the window that opened it
            e->nameBox->setText(QStringLiteral("O'Neil"));
            // An apostrophe, an ampersand and a backslash must reach the column unchanged. The
            // query below doubles the apostrophe only inside its own SQL literal.
            e->fullNameBox->setText(QStringLiteral("O'Neil & Sons \\ Ltd"));
            e->innBox->setText(QStringLiteral("7701"));
            e->ogrnBox->setText(QStringLiteral("1027"));
            e->save();
            QCOMPARE(e->result(), int(QDialog::Accepted));
        });
        // The editor checks have already run by the time this returns. The database and dataset
        // checks that follow see the saved row.
        list->addRow();
        QCOMPARE(one(QStringLiteral("select s_full_caption||'|'||s_ogrn||'|'||s_inn from cmn_contractor.jur_person where s_caption='O''Neil'")),
                 QStringLiteral("O'Neil & Sons \\ Ltd|1027|7701"));
        // Six rows: four seeded, one pre-existing and the new one. A dataset that had not been
        // reopened would still report five.
        QCOMPARE(dm().jur_person.recordCount(), 6);  // reopened
        // change the third row and come back to it
        dm().jur_person.setRecNo(3);
        // The id is taken before the change, so the database check targets this row wherever it
        // sorts afterwards.
        const QString id = dm().jur_person.asString(QStringLiteral("id"));
        inside<ContractorEditor>([](ContractorEditor *e) {
            QCOMPARE(e->mode, int(ContractorEditor::ModeChange));
            e->fullNameBox->setText(e->fullNameBox->text() + QStringLiteral(" (изм.)"));
            e->save();
        });
        // In mode 0 this opens the editor in change mode for the current row. Afterwards the list
        // must still sit on row 3.
        list->changeOrChooseRow();
        QCOMPARE(dm().jur_person.recNo(), 3);
        QVERIFY(one(QStringLiteral("select s_full_caption from cmn_contractor.jur_person where id=") + id).endsWith(QStringLiteral(" (изм.)")));
        // "Добавить" after "Изменить" still inserts
        inside<ContractorEditor>([](ContractorEditor *e) {
            // No mode check here: the counts below prove the save inserted a row and did not
            // overwrite row 3.
            e->fullNameBox->setText(QStringLiteral("Новый"));
            e->save();
        });
        list->addRow();
        // Seven rows: the six above plus this insert.
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_contractor.jur_person")), 7);
        // Exactly one row carries the suffix, so the add after a change did not reuse the changed
        // row.
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_contractor.jur_person where s_full_caption like '%(изм.)'")), 1);
        // the edit window loads the saved apostrophe back exactly
        QVERIFY(dm().jur_person.locate(QStringLiteral("s_caption"), QStringLiteral("O'Neil")));
        // Reading the saved text back into the box proves it round-trips through the database
        // exactly.
        inside<ContractorEditor>([](ContractorEditor *e) { QCOMPARE(e->fullNameBox->text(), QStringLiteral("O'Neil & Sons \\ Ltd")); });
        // openRow() on the located row opens its editor. The lambda above then compares the loaded
        // full name.
        list->openRow();
        // None of the steps in this test may have raised a message.
        QVERIFY(sh->messages.isEmpty());
    }

    // No seeding, so only the one pre-existing contractor row is in the table.
    void requiredFieldAndCancel()
    {
        ContractorsWindow *list = w<ContractorsWindow>();
        openList(list, dm().jur_person);
        inside<ContractorEditor>([this](ContractorEditor *e) {
            e->nameBox->setText(QStringLiteral("Только краткое"));
            // A full name made only of spaces counts as empty. Non-blank values, by contrast, are
            // stored untrimmed (see contractorsKeepUntrimmedValues).
            e->fullNameBox->setText(QStringLiteral("   "));
            e->save();
            // The error is raised inside save() itself, before the lambda returns.
            QCOMPARE(sh->messages.size(), 1);
            QCOMPARE(sh->messages.first().caption, QStringLiteral("Ошибка"));
            QCOMPARE(sh->messages.first().text, QStringLiteral("Все поля должны быть заполнены!"));
            // A failed save leaves the dialog not accepted, so the user can still correct the
            // fields.
            QVERIFY(e->result() != QDialog::Accepted);  // stays open
            // Cancel is pressed after the failed save, so nothing is written.
            e->cancelButton->click();                        // "Отмена" discards
        });
        list->addRow();
        // Still one row: the cancelled editor inserted nothing.
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_contractor.jur_person")), 1);
    }

    // An app_doc row pointing at Бета gives the server a reason to refuse deleting that
    // contractor.
    void deleteYesNoAndRefused()
    {
        seedContractors();
        // Person 1 exists so that the app_doc row has a person to reference along with Бета.
        db->exec(QStringLiteral("insert into cmn_contractor.person(id, s_caption) values (1,'x');"
                                "insert into mnf_app.app_doc(id_jur_person, id_person) select id, 1 from cmn_contractor.jur_person where s_caption='Бета'"));
        // Four seeded rows plus the existing one gives five in the list.
        ContractorsWindow *list = w<ContractorsWindow>();
        openList(list, dm().jur_person);
        dm().jur_person.setRecNo(4);
        // Each queued answer is consumed by the next question. false answers No, and the following
        // checks show nothing changed.
        sh->answers << false;
        list->deleteRow();
        QCOMPARE(sh->questions.last().caption, QStringLiteral("Удаление"));
        QCOMPARE(sh->questions.last().text, QStringLiteral("Удалить строку?"));
        // Still five rows, and the position is unchanged after the No.
        QCOMPARE(dm().jur_person.recordCount(), 5);
        QCOMPARE(dm().jur_person.recNo(), 4);
        // refused by the server: its message, the list as it was
        QVERIFY(dm().jur_person.locate(QStringLiteral("s_caption"), QStringLiteral("Бета")));
        // The row number is remembered so the refusal can be shown not to move the list.
        const int row = dm().jur_person.recNo();
        // Yes this time: the delete reaches the server, which refuses it.
        sh->answers << true;
        list->deleteRow();
        QCOMPARE(sh->messages.size(), 1);
        // The shown text carries the server's message, which names the referencing table.
        QVERIFY2(sh->lastText().contains(QStringLiteral("app_doc")), qPrintable(sh->lastText()));
        QCOMPARE(dm().jur_person.recordCount(), 5);
        // After the refusal the list keeps both its row count and its position.
        QCOMPARE(dm().jur_person.recNo(), row);
        // Yes on the last row: deleted, and the list stays on the new last row
        dm().jur_person.last();
        // Yes on the last row deletes it.
        sh->answers << true;
        list->deleteRow();
        // Five rows become four.
        QCOMPARE(dm().jur_person.recordCount(), 4);
        // recNo 4 is the new last row, so the list did not move past the end.
        QCOMPARE(dm().jur_person.recNo(), 4);
    }

    // Only Вега's captions contain "Ве", so the filter leaves a single row. Its grid cell shows
    // the full caption.
    void searchByShortNameWhileFullNamesShow()
    {
        seedContractors();
        ContractorsWindow *list = w<ContractorsWindow>();
        openList(list, dm().jur_person);
        // typeText enters the filter as keystrokes, so the list filters as the user types.
        typeText(list->searchBox, QStringLiteral("Ве"));
        QCOMPARE(dm().jur_person.recordCount(), 1);
        // Column 0 shows the full caption, not the short one that was searched.
        QCOMPARE(list->listGrid->model()->index(0, 0).data().toString(), QStringLiteral("Вега Лтд"));
        list->searchBox->clear();
        // Clearing the search brings all five rows back.
        QCOMPARE(dm().jur_person.recordCount(), 5);
        // The current row is still the one the filter had left.
        QCOMPARE(dm().jur_person.asString(QStringLiteral("s_caption")), QStringLiteral("Вега"));  // still on its row
        dm().jur_person.first();
        // Down arrows in the search box move the dataset, so two presses from the first row land
        // on row 3.
        QTest::keyClick(list->searchBox, Qt::Key_Down);
        QTest::keyClick(list->searchBox, Qt::Key_Down);
        QCOMPARE(dm().jur_person.recNo(), 3);
    }

    // No seeding, so the only other row is the pre-existing one with id 1.
    void contractorsKeepUntrimmedValues()
    {
        ContractorsWindow *list = w<ContractorsWindow>();
        openList(list, dm().jur_person);
        inside<ContractorEditor>([](ContractorEditor *e) {
            e->nameBox->setText(QStringLiteral("  Пробел "));
            e->fullNameBox->setText(QStringLiteral(" Полное "));
            e->save();
        });
        list->addRow();
        // Excluding id 1 skips the pre-existing row. The brackets make the kept leading and
        // trailing spaces visible in the compared string.
        QCOMPARE(one(QStringLiteral("select '['||s_caption||']['||s_full_caption||']' from cmn_contractor.jur_person where id<>1")),
                 QStringLiteral("[  Пробел ][ Полное ]"));
    }

    // --- pickers ---------------------------------------------------------------------------

    void pickers_data()
    {
        // "list" is a code that pickers() maps to a registered picker name. "mode" is passed to
        // pick() unchanged.
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("caption");  // empty: no choice
        // In each row an empty caption means pick() must report that nothing was chosen.
        QTest::newRow("contractor for the order header") << "34" << 43 << "" << "АО «Альфа»";
        QTest::newRow("contractor for the purchase request") << "34" << 61 << "Ве" << "Вега Лтд";
        // The filter matches no contractor, so openRow() has no row to return.
        QTest::newRow("contractor, list filtered to nothing") << "34" << 43 << "Яя" << "";
        QTest::newRow("contractor, a mode it does not serve") << "34" << 5 << "" << "";
        // The stored person caption carries surrounding spaces, while the expected caption here
        // has none.
        QTest::newRow("person for shift work entry") << "5" << 11 << "" << "Иванов Иван Иванович";
        QTest::newRow("person for the order header") << "5" << 43 << "" << "Иванов Иван Иванович";
        QTest::newRow("person, another mode") << "5" << 7 << "" << "";
        QTest::newRow("operation type for the operation window") << "8" << 10 << "" << "Резка";
        // The same operation type comes back with this mode too, just as it does with 10.
        QTest::newRow("operation type, any non-zero mode") << "8" << 99 << "" << "Резка";
    }
    void pickers()
    {
        QFETCH(QString, list);
        QFETCH(int, mode);
        QFETCH(QString, filter);
        QFETCH(QString, caption);
        seedContractors();
        // Builds the department, role and position the person references, plus two operation
        // types. Резка is inserted first.
        db->exec(QStringLiteral("insert into cmn_department.department(id, s_caption) values (1,'Цех');"
                                "insert into adm_role.roles(id, s_caption) values (1,'Рабочий');"
                                "insert into hrms_staffpos.staffpos(id, s_caption, id_department) values (1,'Слесарь',1);"
                                "insert into cmn_contractor.person(s_caption, id_staffpos, id_department, id_role) values ('  Иванов Иван Иванович ',1,1,1);"
                                "insert into mnf_operation.operation_type(s_caption) values ('Резка'),('Сварка')"));
        // "34" selects the contractor picker, "5" the person picker, and any other code the
        // operation type picker.
        const QString name = list == QLatin1String("34") ? QString::fromLatin1(pickers::Contractor)
                           : list == QLatin1String("5")  ? QString::fromLatin1(pickers::Person)
                                                         : QString::fromLatin1(pickers::OperationType);
        // The picker is found by name in the main window's registry. QVERIFY stops the test if no
        // picker is registered under that name.
        RowPicker *picker = main->ctx.registry.picker(name);
        QVERIFY(picker);
        // pick() must make this widget the parent of the list it shows.
        QWidget opener;  // the caller's window
        QWidget *parentInside = nullptr;
        QString buttonInside;
        bool openInside = false;
        // Runs while the list is shown modally. It records the parent, the change button's caption
        // and whether the dataset is open at that moment, applies any filter, then chooses the
        // current row.
        sh->modals << [&](QDialog *d) {
            auto *l = qobject_cast<ListForm *>(d);
            parentInside = d->parentWidget();
            buttonInside = l->changeButton->text();
            openInside = l->dataset().isOpen();
            if (!filter.isEmpty())
                typeText(l->searchBox, filter);
            l->openRow();
            // Returning the dialog's result tells pick() whether openRow() accepted the row.
            return d->result();
        };
        const PickResult r = picker->pick(&opener, mode);
        QCOMPARE(parentInside, &opener);
        QVERIFY(openInside);
        QCOMPARE(buttonInside, QStringLiteral("Выбрать"));
        // A choice is reported exactly when the row expects a caption.
        QCOMPARE(r.done, !caption.isEmpty());
        if (!caption.isEmpty()) {
            QCOMPARE(r.caption, caption);
            // A chosen row always carries a positive id.
            QVERIFY(r.id > 0);
        }
        // Only the list was shown. openRow() in a picker mode returns the row and does not open an
        // editor.
        QCOMPARE(sh->shown.size(), 1);  // no edit window in a picker mode
        // the list is as it was: closed, in its menu mode
        auto *l = dynamic_cast<ListForm *>(picker);
        QVERIFY(!l->dataset().isOpen());
        QCOMPARE(l->mode, 0);
        QVERIFY(sh->messages.isEmpty());
    }

    // --- staff --------------------------------------------------------------------------------

    void employeeNameAndSixRequiredInputs_data()
    {
        // The row number picks which single input is left empty. Row 0 fills all six.
        QTest::addColumn<int>("missing");  // 0 none, 1..3 a name box, 4..6 a lookup
        for (int i = 0; i <= 6; ++i)
            QTest::addRow("missing %d", i) << i;
    }
    void employeeNameAndSixRequiredInputs()
    {
        QFETCH(int, missing);
        db->exec(QStringLiteral("insert into cmn_department.department(id, s_caption) values (1,'Цех');"
                                "insert into adm_role.roles(id, s_caption, b_active) values (1,'Рабочий',false);"
                                "insert into hrms_staffpos.staffpos(id, s_caption, id_department) values (1,'Слесарь',1)"));
        EmployeesWindow *list = w<EmployeesWindow>();
        openList(list, dm().workers);
        inside<EmployeeEditor>([&](EmployeeEditor *e) {
            QCOMPARE(e->windowTitle(), QStringLiteral("Заведение данных нового работника"));
            // A surname of one space counts as missing, just as an empty box does.
            e->surnameBox->setText(missing == 1 ? QStringLiteral(" ") : QStringLiteral("  Петров "));
            e->firstNameBox->setText(missing == 2 ? QString() : QStringLiteral(" Пётр"));
            e->patronymicBox->setText(missing == 3 ? QString() : QStringLiteral("Петрович  "));
            // A null QVariant leaves the lookup without a key, so it counts as unfilled.
            e->departmentBox->setKeyValue(missing == 4 ? QVariant() : QVariant(1));
            e->positionBox->setKeyValue(missing == 5 ? QVariant() : QVariant(1));
            e->roleBox->setKeyValue(missing == 6 ? QVariant() : QVariant(1));  // inactive roles offered too
            e->save();
        });
        list->addRow();
        if (missing) {
            // Any one missing input gives the same message, and no person row is written.
            QCOMPARE(sh->lastText(), QStringLiteral("Все поля должны быть заполнены!"));
            QCOMPARE(count(QStringLiteral("select count(*) from cmn_contractor.person")), 0);
            return;
        }
        QVERIFY(sh->messages.isEmpty());
        // Each part is stored trimmed, and the caption is the three parts joined by single spaces,
        // unlike contractors, which keep their spaces.
        QCOMPARE(one(QStringLiteral("select s_caption||'|'||s_second_name||'|'||s_first_name||'|'||s_third_name from cmn_contractor.person")),
                 QStringLiteral("Петров Пётр Петрович|Петров|Пётр|Петрович"));
        // The saved person appears in the workers list once the list is reopened.
        QCOMPARE(dm().workers.recordCount(), 1);  // employee by default, listed after the reopen
    }

    void employeeChangeKeepsPlaceAndLookupsPersist()
    {
        // Seeds three persons on position 1, department 1 and role 1, plus a second entry in each
        // lookup for the change.
        db->exec(QStringLiteral("insert into cmn_department.department(id, s_caption) values (1,'Цех'),(2,'Склад');"
                                "insert into adm_role.roles(id, s_caption) values (1,'Рабочий'),(2,'Мастер');"
                                "insert into hrms_staffpos.staffpos(id, s_caption, id_department) values (1,'Слесарь',1),(2,'Мастер',1);"
                                "insert into cmn_contractor.person(s_caption, s_second_name, s_first_name, s_third_name, id_staffpos, id_department, id_role) values "
                                "('А А А','А','А','А',1,1,1),('Б Б Б','Б','Б','Б',1,1,1),('В В В','В','В','В',1,1,1)"));
        EmployeesWindow *list = w<EmployeesWindow>();
        openList(list, dm().workers);
        // Row 2 is the person Б Б Б.
        dm().workers.setRecNo(2);
        inside<EmployeeEditor>([](EmployeeEditor *e) {
            QCOMPARE(e->windowTitle(), QStringLiteral("Изменение данных работника"));
            QCOMPARE(e->surnameBox->text(), QStringLiteral("Б"));
            // The lookup shows the caption for the stored position id.
            QCOMPARE(e->positionBox->currentText(), QStringLiteral("Слесарь"));
            e->surnameBox->setText(QStringLiteral("Бе"));
            e->positionBox->setKeyValue(2);
            e->departmentBox->setKeyValue(2);
            e->roleBox->setKeyValue(2);
            e->save();
        });
        // After the save the list stays on row 2.
        list->changeOrChooseRow();
        QCOMPARE(dm().workers.recNo(), 2);
        // The caption is rebuilt from the new surname and the unchanged first name and patronymic.
        QCOMPARE(dm().workers.asString(QStringLiteral("s_caption")), QStringLiteral("Бе Б Б"));
        // s_staffpos reads the position caption through the changed key 2.
        QCOMPARE(dm().workers.asString(QStringLiteral("s_staffpos")), QStringLiteral("Мастер"));
        // "Добавить" after a change: the lookups still show the previous choice
        inside<EmployeeEditor>([](EmployeeEditor *e) {
            // The name box starts empty while all three lookups keep key 2 from the change above.
            QVERIFY(e->surnameBox->text().isEmpty());
            QCOMPARE(e->positionBox->keyId(), 2);
            QCOMPARE(e->departmentBox->keyId(), 2);
            QCOMPARE(e->roleBox->keyId(), 2);
        });
        list->addRow();
        // delete with its own question
        sh->answers << true;
        // Deleting Бе Б Б, with the employee wording of the question.
        list->deleteRow();
        QCOMPARE(sh->questions.last().text, QStringLiteral("Удалить работника?"));
        // Three persons become two.
        QCOMPARE(dm().workers.recordCount(), 2);
    }

    // --- departments ----------------------------------------------------------------------------

    void departmentTypeCodes_data()
    {
        // -1 means the warehouse box stays unchecked. Codes 0 to 2 are both the index chosen in
        // typeBox and the stored type.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain department") << -1 << "";
        QTest::newRow("finished goods") << 0 << "Склад ГП";
        QTest::newRow("blanks") << 1 << "Склад заготовок";
        QTest::newRow("raw material") << 2 << "Склад сырья";
    }
    void departmentTypeCodes()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        DepartmentsWindow *list = w<DepartmentsWindow>();
        openList(list, dm().department);
        inside<DepartmentEditor>([&](DepartmentEditor *e) {
            // A new department starts as a plain one, with the type box disabled.
            QVERIFY(!e->warehouseCheck->isChecked());
            QVERIFY(!e->typeBox->isEnabled());
            e->nameBox->setText(QStringLiteral("Новое"));
            if (code >= 0) {
                e->warehouseCheck->click();
                // Checking the box enables the type box and preselects index 0 before the test
                // picks the wanted code.
                QCOMPARE(e->typeBox->currentIndex(), 0);  // checking selects "Склад ГП"
                QVERIFY(e->typeBox->isEnabled());
                e->typeBox->setCurrentIndex(code);
            }
            e->save();
        });
        list->addRow();
        // For a plain department the expected string becomes "-1||0": an empty s_type and a parent
        // id of 0.
        QCOMPARE(one(QStringLiteral("select type||'|'||s_type||'|'||id_parent from cmn_department.department")),
                 QStringLiteral("%1|%2|0").arg(code).arg(name));
        // listed although it has no parent, and read back into the edit window
        QCOMPARE(dm().department.recordCount(), 1);
        // The editor reads type back from the row, so the checkbox, the selected index and whether
        // the box is enabled all follow the stored code.
        inside<DepartmentEditor>([&](DepartmentEditor *e) {
            QCOMPARE(e->warehouseCheck->isChecked(), code >= 0);
            QCOMPARE(e->typeBox->currentIndex(), code);
            QCOMPARE(e->typeBox->isEnabled(), code >= 0);
            if (code >= 0) {  // unchecking turns a warehouse into a plain department
                e->warehouseCheck->click();
                // Unchecking clears the selection to -1, which is then saved as a plain
                // department.
                QCOMPARE(e->typeBox->currentIndex(), -1);
                e->save();
            }
        });
        list->changeOrChooseRow();
        // Every row of this test ends as a plain department with an empty type name.
        QCOMPARE(one(QStringLiteral("select type||'|'||s_type from cmn_department.department")), QStringLiteral("-1|"));
    }

    void departmentParent()
    {
        // Both departments start without a parent.
        db->exec(QStringLiteral("insert into cmn_department.department(id, s_caption) values (1,'Завод'),(2,'Цех')"));
        DepartmentsWindow *list = w<DepartmentsWindow>();
        openList(list, dm().department);
        QVERIFY(dm().department.locate(QStringLiteral("s_caption"), QStringLiteral("Цех")));
        inside<DepartmentEditor>([](DepartmentEditor *e) {
            // A department without a parent shows key 0 in the parent lookup.
            QCOMPARE(e->parentBox->keyId(), 0);
            e->parentBox->setKeyValue(1);
            e->save();
        });
        list->changeOrChooseRow();
        QVERIFY(dm().department.locate(QStringLiteral("s_caption"), QStringLiteral("Цех")));
        // s_parent shows the parent's caption after the list reloads.
        QCOMPARE(dm().department.asString(QStringLiteral("s_parent")), QStringLiteral("Завод"));
        // a department that is still a parent cannot be deleted
        QVERIFY(dm().department.locate(QStringLiteral("s_caption"), QStringLiteral("Завод")));
        sh->answers << true;
        // Завод is now Цех's parent, so Yes still leads to a refusal message rather than a delete.
        list->deleteRow();
        QCOMPARE(sh->messages.size(), 1);
        // Both departments remain.
        QCOMPARE(dm().department.recordCount(), 2);
    }

    // --- positions, nomenclature kinds, operation types ---------------------------------------

    void positionWithoutDepartmentStaysListed()
    {
        // One department exists but is not chosen at first.
        db->exec(QStringLiteral("insert into cmn_department.department(id, s_caption) values (1,'Цех')"));
        PositionsWindow *list = w<PositionsWindow>();
        openList(list, dm().staffpos);
        inside<PositionEditor>([](PositionEditor *e) {
            // A new position starts with no department key.
            QCOMPARE(e->departmentBox->keyId(), 0);
            e->nameBox->setText(QStringLiteral(" Сварщик "));
            e->descriptionBox->setText(QStringLiteral("MIG/MAG"));
            e->save();
        });
        list->addRow();
        QCOMPARE(dm().staffpos.recordCount(), 1);
        // The name is stored trimmed, and a position without a department stores 0 yet stays in
        // the list.
        QCOMPARE(one(QStringLiteral("select s_caption||'|'||id_department from hrms_staffpos.staffpos")), QStringLiteral("Сварщик|0"));
        inside<PositionEditor>([](PositionEditor *e) {
            // The trimmed name loads back into the editor.
            QCOMPARE(e->nameBox->text(), QStringLiteral("Сварщик"));
            e->departmentBox->setKeyValue(1);
            e->save();
        });
        list->changeOrChooseRow();
        // s_dep shows the department caption once the key is set.
        QCOMPARE(dm().staffpos.asString(QStringLiteral("s_dep")), QStringLiteral("Цех"));
    }

    void wheelOverTheEditWindowMovesTheFocusedLookup()
    {
        db->exec(QStringLiteral("insert into cmn_department.department(id, s_caption) values (1,'А-цех'),(2,'Б-цех')"));
        PositionEditor *e = w<PositionEditor>();
        // The lookup's table is opened and its key cleared first, so the wheel has entries to move
        // through and starts from no selection.
        e->departmentBox->openTable();
        e->departmentBox->setKeyValue(QVariant());
        // Each event carries only a vertical angle delta of dy and is sent to the editor, not to
        // the lookup. A negative dy steps forward through the entries.
        auto wheel = [e](int dy) {
            QWheelEvent w(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(e, &w);
        };
        // With nothing focused the wheel over the editor changes no lookup.
        wheel(-120);  // nothing focused: nothing moves
        QCOMPARE(e->departmentBox->keyId(), 0);
        e->departmentBox->setFocus();
        // From no selection, one step forward selects the first entry.
        wheel(-120);
        QCOMPARE(e->departmentBox->currentText(), QStringLiteral("А-цех"));
        wheel(-120);
        // A step past the last entry leaves the selection on it, with no wrap to the first.
        wheel(-120);  // stays on the last entry
        QCOMPARE(e->departmentBox->currentText(), QStringLiteral("Б-цех"));
        // A positive delta steps back by one entry.
        wheel(120);
        QCOMPARE(e->departmentBox->currentText(), QStringLiteral("А-цех"));
        e->reject();
        // Rejecting the editor closes the lookup's table opened above.
        QVERIFY(!e->departmentBox->table()->isOpen());
    }

    void nomenclatureKindsAndOperationTypes()
    {
        // Type 2 is the raw material warehouse code from departmentTypeCodes_data, so this
        // department is offered as a warehouse.
        db->exec(QStringLiteral("insert into cmn_department.department(id, s_caption, type) values (1,'Склад сырья',2)"));
        NomenclatureKindsWindow *kinds = w<NomenclatureKindsWindow>();
        openList(kinds, dm().nomenclature);
        inside<NomenclatureKindEditor>([](NomenclatureKindEditor *e) {
            e->nameBox->setText(QStringLiteral("Трубы"));
            // The kind is tied to department 1.
            e->warehouseBox->setKeyValue(1);
            e->save();
        });
        kinds->addRow();
        // s_department reads the warehouse caption through the saved key.
        QCOMPARE(dm().nomenclature.asString(QStringLiteral("s_department")), QStringLiteral("Склад сырья"));
        // The third column of the kinds grid is drawn as a button column.
        QCOMPARE(kinds->listGrid->gridModel()->columns().at(2).button, true);

        OperationTypesWindow *types = w<OperationTypesWindow>();
        openList(types, dm().operation_type);
        inside<OperationTypeEditor>([](OperationTypeEditor *e) {
            // addRow() opens the editor in add mode.
            QCOMPARE(e->mode, int(OperationTypeEditor::ModeAdd));
            e->nameBox->setText(QStringLiteral("Гибка"));
            e->save();
        });
        types->addRow();
        inside<OperationTypeEditor>([](OperationTypeEditor *e) {
            // changeOrChooseRow() reopens the row just added, now in change mode.
            QCOMPARE(e->mode, int(OperationTypeEditor::ModeChange));
            e->descriptionBox->setText(QStringLiteral("Листогиб"));
            e->save();
        });
        types->changeOrChooseRow();
        // The description change kept the caption from the add.
        QCOMPARE(one(QStringLiteral("select s_caption||'|'||s_description from mnf_operation.operation_type")),
                 QStringLiteral("Гибка|Листогиб"));
        sh->answers << true;
        types->deleteRow();
        // Yes deletes the only operation type, leaving none.
        QCOMPARE(count(QStringLiteral("select count(*) from mnf_operation.operation_type")), 0);
    }

    // --- roles ----------------------------------------------------------------------------------

    void roleActivityDates()
    {
        RoleAdministrationWindow *admin = w<RoleAdministrationWindow>();
        // The administration window is not opened through openList. Setting mode 0 and activating
        // it is enough for it to open the roles.
        admin->mode = 0;
        admin->windowActivated();  // opens the roles itself
        QVERIFY(dm().role.isOpen());
        // With no rows there is nothing to change, so no editor is shown.
        admin->changeOrChooseRow();  // on an empty list: nothing
        QVERIFY(sh->shown.isEmpty());
        inside<RoleEditor>([](RoleEditor *e) {
            // A new role starts checked as active.
            QVERIFY(e->activeCheck->isChecked());
            e->systemNameBox->setText(QStringLiteral("weld"));
            e->nameBox->setText(QStringLiteral("Сварщики"));
            e->save();
        });
        admin->addRow();
        // The list shows an active role as "+".
        QCOMPARE(dm().role.asString(QStringLiteral("yesno")), QStringLiteral("+"));
        // Adding an active role sets d_begin to today, leaves d_end null and sets b_active.
        QCOMPARE(one(QStringLiteral("select (d_begin = current_date)::int||'|'||coalesce(d_end::text,'-')||'|'||b_active::int from adm_role.roles")),
                 QStringLiteral("1|-|1"));
        // deactivate: d_end today, d_begin kept
        db->exec(QStringLiteral("update adm_role.roles set d_begin = '2025-01-01'"));
        // The fixed past d_begin written above is read into the list before the editor opens.
        dm().role.reopen();     // as a list reads itself after another user's change
        admin->changeOrChooseRow();  // untouched editor: nothing queued, closes without saving
        inside<RoleEditor>([](RoleEditor *e) {
            QCOMPARE(e->systemNameBox->text(), QStringLiteral("weld"));
            e->activeCheck->setChecked(false);
            e->save();
        });
        admin->changeOrChooseRow();
        // Deactivating keeps d_begin at that past date, sets d_end to today and clears b_active.
        QCOMPARE(one(QStringLiteral("select d_begin||'|'||(d_end = current_date)::int||'|'||b_active::int from adm_role.roles")),
                 QStringLiteral("2025-01-01|1|0"));
        // The list now shows the role as "-".
        QCOMPARE(dm().role.asString(QStringLiteral("yesno")), QStringLiteral("-"));
        // reactivate: d_begin today, d_end cleared
        inside<RoleEditor>([](RoleEditor *e) {
            // The editor loads the inactive state back from the row.
            QVERIFY(!e->activeCheck->isChecked());
            e->activeCheck->setChecked(true);
            e->save();
        });
        admin->changeOrChooseRow();
        // Reactivating restarts d_begin today and clears d_end.
        QCOMPARE(one(QStringLiteral("select (d_begin = current_date)::int||'|'||coalesce(d_end::text,'-') from adm_role.roles")),
                 QStringLiteral("1|-"));
        admin->reject();
        // Rejecting the administration window closes the dataset it opened.
        QVERIFY(!dm().role.isOpen());
    }

    void roleHeldByPersonsIsNotDeleted()
    {
        // Two persons hold Мастер, while Пустая is held by nobody.
        db->exec(QStringLiteral("insert into adm_role.roles(id, s_caption) values (1,'Мастер'),(2,'Пустая');"
                                "insert into cmn_contractor.person(s_caption, id_role) values ('x',1),('y',1)"));
        RolesWindow *plain = w<RolesWindow>();
        openList(plain, dm().role);
        QVERIFY(dm().role.locate(QStringLiteral("s_caption"), QStringLiteral("Мастер")));
        sh->answers << true;
        plain->deleteRow();
        QCOMPARE(sh->messages.size(), 1);
        // The refusal names the number of employees holding the role.
        QVERIFY2(sh->lastText().contains(QStringLiteral("назначена работникам (2)")), qPrintable(sh->lastText()));
        // Both roles remain.
        QCOMPARE(count(QStringLiteral("select count(*) from adm_role.roles")), 2);
        QVERIFY(dm().role.locate(QStringLiteral("s_caption"), QStringLiteral("Пустая")));
        sh->answers << true;
        plain->deleteRow();
        // The role held by nobody is deleted.
        QCOMPARE(count(QStringLiteral("select count(*) from adm_role.roles")), 1);
        // the plain list adds through the same editor
        inside<RoleEditor>([](RoleEditor *e) {
            e->systemNameBox->setText(QStringLiteral("n"));
            e->nameBox->setText(QStringLiteral("Новая"));
            e->save();
        });
        plain->addRow();
        // The add raised no new message, so only the earlier refusal remains.
        QCOMPARE(sh->messages.size(), 1);  // only the refusal above
        // Мастер plus the new role gives two rows.
        QCOMPARE(dm().role.recordCount(), 2);
    }

    // --- menu entries ---------------------------------------------------------------------------

    void menuEntriesOpenAndCloseTheirDatasets_data()
    {
        // entry is the menu caption under Справочники, window the class name sh records, and
        // dataset the object name of the dataset among dm()'s children.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("dataset");
        QTest::newRow("departments") << "Подразделения" << "DepartmentsWindow" << "department";
        QTest::newRow("staff") << "Персонал" << "EmployeesWindow" << "workers";
        QTest::newRow("positions") << "Должности" << "PositionsWindow" << "staffpos";
        QTest::newRow("roles") << "Роли" << "RolesWindow" << "role";
        QTest::newRow("contractors") << "Контрагенты" << "ContractorsWindow" << "jur_person";
        QTest::newRow("nomenclature kinds") << "Вид номенклатуры" << "NomenclatureKindsWindow" << "nomenclature";
        QTest::newRow("operation types") << "Операции" << "OperationTypesWindow" << "operation_type";
        QTest::newRow("administration") << "Администрарование" << "RoleAdministrationWindow" << "role";
    }
    void menuEntriesOpenAndCloseTheirDatasets()
    {
        QFETCH(QString, entry);
        QFETCH(QString, window);
        QFETCH(QString, dataset);
        // The dataset is found by object name, so the data row must match it exactly.
        Dataset *ds = dm().findChild<Dataset *>(dataset);
        QVERIFY(ds);
        bool openInside = false;
        int tagInside = -1;
        // Runs while the window is modal. It records the dataset's state and the list's mode, then
        // closes the window as rejected.
        sh->modals << [&](QDialog *d) {
            openInside = ds->isOpen();
            if (auto *l = qobject_cast<ListForm *>(d))
                tagInside = l->mode;
            return int(QDialog::Rejected);
        };
        // Each entry is looked up by its path under the Справочники menu.
        QAction *a = main->entry(QStringLiteral("Справочники/") + entry);
        QVERIFY(a->isEnabled());
        a->trigger();
        // Exactly one window, of the expected class, was shown.
        QCOMPARE(sh->shown, QStringList{window});
        QVERIFY(openInside);
        // Opening from the menu puts the list in mode 0.
        QCOMPARE(tagInside, 0);
        // The dataset is open only while its window is shown and is closed again once the window
        // is closed.
        QVERIFY(!ds->isOpen());
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestDirectories)
#include "tst_directories.moc"
