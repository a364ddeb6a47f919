#include "directories/roles.h"

#include "app/context.h"
#include "app/datamodule.h"
#include "app/errors.h"
#include "app/sqltext.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using sqltext::quoteTrimmed;

TForm58::TForm58(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, &ctx.dm->role, QStringLiteral("Ведение ролей (58)"), QStringLiteral("Данные о роли"), parent)
{
    setObjectName(QStringLiteral("Form58"));
    Button2->setText(QStringLiteral("Выход"));
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    CheckBox1 = new QCheckBox(QStringLiteral("Активна"), this);
    addRow(QStringLiteral("Ситемное имя"), Edit1);
    addRow(QStringLiteral("Наименование"), Edit2);
    addWidgetRow(CheckBox1);
    finishSetup();
}

bool TForm58::complete() const
{
    return !Edit1->text().trimmed().isEmpty() && !Edit2->text().trimmed().isEmpty();
}

void TForm58::write()
{
    const QString flag = CheckBox1->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    const QString sysName = quoteTrimmed(Edit1->text()), caption = quoteTrimmed(Edit2->text());
    QString &sql = dm().cmd_all.CommandText;
    if (Tag == ModeAdd)
        sql = QStringLiteral("INSERT INTO adm_role.roles(s_name, s_caption, d_begin, b_active)VALUES(") + sysName
              + QStringLiteral(", ") + caption + QStringLiteral(", now()::t_date, ") + flag + QStringLiteral("::t_boolean)");
    else if (CheckBox1->isChecked())
        sql = QStringLiteral("UPDATE adm_role.roles SET s_caption=") + caption + QStringLiteral(", s_name= ") + sysName
              + QStringLiteral(", b_active= ") + flag + QStringLiteral("::t_boolean, d_begin=now()::t_date, d_end=NULL where id=")
              + listId();
    else
        sql = QStringLiteral("UPDATE adm_role.roles SET s_caption=") + caption + QStringLiteral(", s_name= ") + sysName
              + QStringLiteral(", b_active= ") + flag + QStringLiteral("::t_boolean, d_end=now()::t_date where id=") + listId();
    dm().cmd_all.Execute();
}

RolesList::RolesList(AppContext &ctx, const QString &title, const QList<GridColumn> &columns, QWidget *parent)
    : ListForm(ctx, ctx.dm->role, title, columns, parent)
{
}

void RolesList::Button1Click()
{
    TForm58 *e = m_ctx.forms.Form58;
    e->Edit1->clear();
    e->Edit2->clear();
    e->CheckBox1->setChecked(true);
    showEditor(e, TForm58::ModeAdd, {}, Reopen);
}

void RolesList::changeRow()
{
    if (m_ds.isEmpty())
        return;
    TForm58 *e = m_ctx.forms.Form58;
    showEditor(e, TForm58::ModeChange, [&] {
        e->Edit1->setText(m_ds.asString(QStringLiteral("s_name")).trimmed());
        e->Edit2->setText(m_ds.asString(QStringLiteral("s_caption")).trimmed());
        e->CheckBox1->setChecked(m_ds.asInt(QStringLiteral("b_active")) != 0);
    }, Reopen | Relocate);
}

// A role still held by persons is not deleted: they would be left without one.
void RolesList::Button3Click()
{
    if (m_ds.isEmpty())
        return;
    const QString id = m_ds.asString(QStringLiteral("id"));
    const QString caption = m_ds.asString(QStringLiteral("s_caption")).trimmed();
    deleteCurrent(QStringLiteral("Удалить строку?"), [&] {
        const QString key = sqltext::integer(id);
        const int holders = dm().scalar(QStringLiteral("select count(*) from cmn_contractor.person where id_role=") + key).toInt();
        if (holders > 0)
            throw UserError(QStringLiteral("Роль «%1» назначена работникам (%2). Назначьте им другую роль, "
                                           "затем удалите эту.").arg(caption).arg(holders));
        dm().exec(QStringLiteral("delete from adm_role.roles where id=") + key);
    });
}

TForm32::TForm32(AppContext &ctx, QWidget *parent)
    : RolesList(ctx, QStringLiteral("Роли"),
                {{QStringLiteral("s_caption"), QStringLiteral("Наименование"), 320},
                 {QStringLiteral("s_name"), QStringLiteral("Системное имя"), 200}},
                parent)
{
    setObjectName(QStringLiteral("Form32"));
    finishSetup();
}

TForm35::TForm35(AppContext &ctx, QWidget *parent)
    : RolesList(ctx, QStringLiteral("Роли"),
                {{QStringLiteral("s_caption"), QStringLiteral("Наименование"), 240},
                 {QStringLiteral("s_name"), QStringLiteral("Системное имя"), 150},
                 {QStringLiteral("d_begin"), QStringLiteral("Дата начала"), 100, Qt::AlignCenter},
                 {QStringLiteral("d_end"), QStringLiteral("Дата оконч."), 100, Qt::AlignCenter},
                 {QStringLiteral("yesno"), QStringLiteral("Активна"), 70, Qt::AlignCenter}},
                parent)
{
    setObjectName(QStringLiteral("Form35"));
    finishSetup();
}

void TForm35::FormActivate()
{
    RolesList::FormActivate();
    if (!m_ds.isOpen())
        dm().attempt([&] { m_ds.open(); }, this);
}

void TForm35::done(int r)
{
    m_ds.close();
    RolesList::done(r);
}
