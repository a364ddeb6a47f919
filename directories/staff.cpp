/*
 * Edits and lists persons of cmn_contractor.person. TForm2 takes surname, first name and
 * patronymic plus required department, position and role lookups, and its addColumns writes the
 * joined full name before the base columns. TForm5 shows the workers dataset and serves as a
 * person picker in modes 11, 43 and 61. It retitles Form2 for an add or a change before opening
 * it, and deletes the current person after a question.
 */
#include "directories/staff.h"

#include "core/datamodule.h"
#include "ui/context.h"
#include "ui/lookups.h"
#include "ui/widgets.h"

#include <QLineEdit>

// Every box is required; "Добавить" clears the names and leaves the last choices of the lookups.
TForm2::TForm2(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "cmn_contractor.person", QStringLiteral("Работники"), QStringLiteral("Данные о работнике"), parent)
{
    setObjectName(QStringLiteral("Form2"));
    setModes(ModeAdd, ModeChange);
    Edit1 = addText(QStringLiteral("Фамилия"), "s_second_name", Text::Trimmed, Need::Required);
    Edit2 = addText(QStringLiteral("Имя"), "s_first_name", Text::Trimmed, Need::Required);
    Edit3 = addText(QStringLiteral("Отчество"), "s_third_name", Text::Trimmed, Need::Required);
    const QString depTable = QStringLiteral("cmn_department.department");
    LCB_department = addLookup(QStringLiteral("Подразделение"), "id_department", depTable, Need::Required, "dep_id", true);
    LCB_staffpos = addLookup(QStringLiteral("Должность"), "id_staffpos", QStringLiteral("hrms_staffpos.staffpos"),
                             Need::Required, "staff_id", true);
    LCB_roles = addLookup(QStringLiteral("Роль"), "id_role", QStringLiteral("adm_role.roles"), Need::Required, "role_id", true);
    finishSetup();
}

void TForm2::addColumns(sql::Statement &st) const
{
    // The three trimmed parts are joined by single spaces, e.g. "Петров", "Пётр", "Петрович" give
    // "Петров Пётр Петрович". The 254 limit applies to that whole string, spaces included.
    const QString full = Edit1->text().trimmed() + QLatin1Char(' ') + Edit2->text().trimmed() + QLatin1Char(' ')
                         + Edit3->text().trimmed();
    checkLength(QStringLiteral("ФИО (фамилия, имя и отчество вместе)"), full, 254);
    // The full name is stored in s_caption, a column with no box of its own.
    st.text("s_caption", full);
    EditForm::addColumns(st);
}

TForm5::TForm5(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->workers, QStringLiteral("Список рабочих (5)"),
               {{QStringLiteral("s_caption"), QStringLiteral("ФИО"), 260},
                {QStringLiteral("s_staffpos"), QStringLiteral("Должность"), 170},
                {QStringLiteral("s_department"), QStringLiteral("Подразделение"), 170},
                {QStringLiteral("s_role"), QStringLiteral("Роль"), 140}},
               parent)
{
    setObjectName(QStringLiteral("Form5"));
    setPickerModes({11, 43, 61});
    // The editor is created as a child of the list and kept in Form2, which Button1Click and
    // changeRow retitle.
    setEditor(Form2 = new TForm2(ctx, this));
    setDeleteStatement("delete from cmn_contractor.person where id =");
    finishSetup();
}

void TForm5::FormActivate()
{
    ListForm::FormActivate();
    // Focus moves to the search box only while it is visible.
    if (EditSearch->isVisible())
        EditSearch->setFocus();
}

void TForm5::Button1Click()
{
    guard([this] {
        // The title is set inside guard just before the editor opens for an add.
        Form2->setWindowTitle(QStringLiteral("Заведение данных нового работника"));
        openEditor(true);
    });
}

void TForm5::changeRow()
{
    Form2->setWindowTitle(QStringLiteral("Изменение данных работника"));
    openEditor(false);
}

void TForm5::Button3Click()
{
    guard([this] {
        // With no rows there is no current key, so nothing happens.
        if (m_ds.isEmpty())
            return;
        const qint64 id = m_ds.asKey(QStringLiteral("id"));
        deleteCurrent(QStringLiteral("Удалить работника?"),
                      [&] { deleteRow(sql::Sql("delete from cmn_contractor.person where id =") << sql::key(id)); });
    });
}
