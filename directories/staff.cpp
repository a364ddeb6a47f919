#include "directories/staff.h"

#include "app/context.h"
#include "app/sqltext.h"
#include "directories/lookups.h"
#include "ui/widgets.h"

#include <QLineEdit>

using sqltext::quote;

TForm2::TForm2(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, nullptr, QStringLiteral("Работники"), QStringLiteral("Данные о работнике"), parent),
      cmd_person(ctx.dm, QStringLiteral("cmd_person"))
{
    setObjectName(QStringLiteral("Form2"));
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    Edit3 = new QLineEdit(this);
    LCB_department = new TableLookup(ctx.dm, QStringLiteral("cmn_department.department"), this);
    LCB_staffpos = new TableLookup(ctx.dm, QStringLiteral("hrms_staffpos.staffpos"), this);
    LCB_roles = new TableLookup(ctx.dm, QStringLiteral("adm_role.roles"), this);
    addRow(QStringLiteral("Фамилия"), Edit1);
    addRow(QStringLiteral("Имя"), Edit2);
    addRow(QStringLiteral("Отчество"), Edit3);
    addRow(QStringLiteral("Подразделение"), LCB_department);
    addRow(QStringLiteral("Должность"), LCB_staffpos);
    addRow(QStringLiteral("Роль"), LCB_roles);
    finishSetup();
}

void TForm2::openLookups()
{
    LCB_department->openTable();
    LCB_staffpos->openTable();
    LCB_roles->openTable();
}

void TForm2::closeLookups()
{
    LCB_department->closeTable();
    LCB_staffpos->closeTable();
    LCB_roles->closeTable();
}

void TForm2::FormShow()
{
    Form::FormShow();
    Edit1->setFocus();
}

bool TForm2::complete() const
{
    for (const QLineEdit *e : {Edit1, Edit2, Edit3})
        if (e->text().trimmed().isEmpty())
            return false;
    return LCB_department->keyInt() != 0 && LCB_staffpos->keyInt() != 0 && LCB_roles->keyInt() != 0;
}

void TForm2::write()
{
    const QString second = Edit1->text().trimmed(), first = Edit2->text().trimmed(), third = Edit3->text().trimmed();
    const QString full = quote(second + QLatin1Char(' ') + first + QLatin1Char(' ') + third);
    const QString pos = QString::number(LCB_staffpos->keyInt()), dep = QString::number(LCB_department->keyInt()),
                  role = QString::number(LCB_roles->keyInt());
    if (Tag == ModeAdd)
        cmd_person.CommandText = QStringLiteral("INSERT INTO cmn_contractor.person (s_caption, s_second_name, s_first_name, "
                                                "s_third_name, id_staffpos, id_department, id_role)VALUES(")
                                 + full + QStringLiteral(", ") + quote(second) + QStringLiteral(", ") + quote(first)
                                 + QStringLiteral(", ") + quote(third) + QStringLiteral(", ") + pos + QStringLiteral(", ")
                                 + dep + QStringLiteral(", ") + role + QLatin1Char(')');
    else
        cmd_person.CommandText = QStringLiteral("UPDATE cmn_contractor.person SET s_caption=") + full
                                 + QStringLiteral(", s_second_name=") + quote(second) + QStringLiteral(", s_first_name=")
                                 + quote(first) + QStringLiteral(", s_third_name=") + quote(third)
                                 + QStringLiteral(", id_staffpos=") + pos + QStringLiteral(", id_department=") + dep
                                 + QStringLiteral(", id_role=") + role + QStringLiteral(" where cmn_contractor.person.id=")
                                 + QString::number(edit_person_id);
    cmd_person.Execute();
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
    m_pickerModes = {11, 43, 61};
    finishSetup();
}

void TForm5::FormActivate()
{
    ListForm::FormActivate();
    if (EditSearch->isVisible())
        EditSearch->setFocus();
}

void TForm5::Button1Click()
{
    TForm2 *e = m_ctx.forms.Form2;
    e->Edit1->clear();
    e->Edit2->clear();
    e->Edit3->clear();
    e->setWindowTitle(QStringLiteral("Заведение данных нового работника"));
    showEditor(e, TForm2::ModeAdd, [e] { e->openLookups(); }, Reopen);
}

void TForm5::changeRow()
{
    if (m_ds.isEmpty())
        return;
    TForm2 *e = m_ctx.forms.Form2;
    e->setWindowTitle(QStringLiteral("Изменение данных работника"));
    showEditor(e, TForm2::ModeChange, [&] {
        e->openLookups();
        e->Edit1->setText(m_ds.asString(QStringLiteral("s_second_name")).trimmed());
        e->Edit2->setText(m_ds.asString(QStringLiteral("s_first_name")).trimmed());
        e->Edit3->setText(m_ds.asString(QStringLiteral("s_third_name")).trimmed());
        e->LCB_roles->setKeyValue(m_ds.value(QStringLiteral("role_id")));
        e->LCB_department->setKeyValue(m_ds.value(QStringLiteral("dep_id")));
        e->LCB_staffpos->setKeyValue(m_ds.value(QStringLiteral("staff_id")));
        e->edit_person_id = m_ds.asInt(QStringLiteral("id"));
    }, Reopen | Relocate);
}

void TForm5::Button3Click()
{
    if (m_ds.isEmpty())
        return;
    const QString id = m_ds.asString(QStringLiteral("id"));
    Command &cmd = m_ctx.forms.Form2->cmd_person;
    deleteCurrent(QStringLiteral("Удалить работника?"), [&] {
        cmd.CommandText = QStringLiteral("delete from cmn_contractor.person where id =") + sqltext::integer(id);
        cmd.Execute();
    });
}
