/*
 * Edits and lists persons of cmn_contractor.person. The editor holds three name parts and three
 * required lookups over department, position and role. On save, addColumns joins the name parts
 * into s_caption and then lets the base class add the remaining columns. The list shows the
 * workers dataset and also serves as a person picker in three modes. It retitles the shared editor
 * before opening it for an add or a change, and deletes the current row by key after a
 * confirmation.
 */
#include "directories/employees.h"

#include "core/datamodule.h"
#include "ui/context.h"
#include "ui/lookups.h"
#include "ui/widgets.h"

#include <QLineEdit>

// Every box is required; "Добавить" clears the names and leaves the last choices of the lookups.
EmployeeEditor::EmployeeEditor(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "cmn_contractor.person", QStringLiteral("Работники"), QStringLiteral("Данные о работнике"), parent)
{
    setObjectName(QStringLiteral("Form2"));
    setModes(ModeAdd, ModeChange);
    surnameBox = addText(QStringLiteral("Фамилия"), "s_second_name", Text::Trimmed, Need::Required);
    firstNameBox = addText(QStringLiteral("Имя"), "s_first_name", Text::Trimmed, Need::Required);
    patronymicBox = addText(QStringLiteral("Отчество"), "s_third_name", Text::Trimmed, Need::Required);
    const QString depTable = QStringLiteral("cmn_department.department");
    departmentBox = addLookup(QStringLiteral("Подразделение"), "id_department", depTable, Need::Required, "dep_id", true);
    positionBox = addLookup(QStringLiteral("Должность"), "id_staffpos", QStringLiteral("hrms_staffpos.staffpos"),
                            Need::Required, "staff_id", true);
    roleBox = addLookup(QStringLiteral("Роль"), "id_role", QStringLiteral("adm_role.roles"), Need::Required, "role_id", true);
    finishSetup();
}

void EmployeeEditor::addColumns(sql::Statement &st) const
{
    // Each part is trimmed on its own and joined by single spaces: " Иванов", "Иван " and
    // "Иванович" give "Иванов Иван Иванович", 20 characters. The 254 limit is checked on that
    // joined string, spaces included.
    const QString full = surnameBox->text().trimmed() + QLatin1Char(' ') + firstNameBox->text().trimmed() + QLatin1Char(' ')
                         + patronymicBox->text().trimmed();
    checkLength(QStringLiteral("ФИО (фамилия, имя и отчество вместе)"), full, 254);
    // s_caption has no box of its own, so it is written here next to the columns the base class
    // adds from the boxes.
    st.text("s_caption", full);
    EditForm::addColumns(st);
}

EmployeesWindow::EmployeesWindow(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->workers, QStringLiteral("Список рабочих (5)"),
               {{QStringLiteral("s_caption"), QStringLiteral("ФИО"), 260},
                {QStringLiteral("s_staffpos"), QStringLiteral("Должность"), 170},
                {QStringLiteral("s_department"), QStringLiteral("Подразделение"), 170},
                {QStringLiteral("s_role"), QStringLiteral("Роль"), 140}},
               parent)
{
    setObjectName(QStringLiteral("Form5"));
    setPickerModes({11, 43, 61});
    setEditor(employeeEditor = new EmployeeEditor(ctx, this));
    // deleteRow below builds its own statement with this same text and the row key.
    setDeleteStatement("delete from cmn_contractor.person where id =");
    finishSetup();
}

void EmployeesWindow::windowActivated()
{
    // Base activation runs first. Focus moves to the search box only when it is visible.
    ListForm::windowActivated();
    if (searchBox->isVisible())
        searchBox->setFocus();
}

void EmployeesWindow::addRow()
{
    guard([this] {
        // The title is set before openEditor(true), so the editor opens already named for an add.
        employeeEditor->setWindowTitle(QStringLiteral("Заведение данных нового работника"));
        openEditor(true);
    });
}

void EmployeesWindow::changeRow()
{
    // The change path retitles the same editor object before opening it with false.
    employeeEditor->setWindowTitle(QStringLiteral("Изменение данных работника"));
    openEditor(false);
}

void EmployeesWindow::deleteRow()
{
    guard([this] {
        // An empty list has no current row, so nothing is asked and nothing is deleted.
        if (m_ds.isEmpty())
            return;
        // The key is read before the question. The callback captures it by reference, which holds
        // because deleteCurrent runs inside this lambda.
        const qint64 id = m_ds.asKey(QStringLiteral("id"));
        deleteCurrent(QStringLiteral("Удалить работника?"),
                      [&] { executeDelete(sql::Sql("delete from cmn_contractor.person where id =") << sql::key(id)); });
    });
}
