/*
 * Maintains roles in adm_role.roles through one editor and two lists that share their delete rule.
 * The editor adds an "Активна" checkbox to the base fields: it is checked for a new role and read
 * from b_active otherwise. On save it writes b_active and stamps begin or end dates. RolesList
 * owns a RoleEditor and refuses to delete a role while persons hold it. The two windows differ in
 * their columns, and the administration window opens its dataset on activation and closes it when
 * the dialog ends.
 */
#include "directories/roles.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "ui/context.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

RoleEditor::RoleEditor(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "adm_role.roles", QStringLiteral("Ведение ролей (58)"), QStringLiteral("Данные о роли"), parent)
{
    setObjectName(QStringLiteral("Form58"));
    setModes(ModeAdd, ModeChange);
    cancelButton->setText(QStringLiteral("Выход"));
    systemNameBox = addText(QStringLiteral("Ситемное имя"), "s_name", Text::Trimmed, Need::Required);
    // Only the system name is capped here, at 30 characters.
    setMaxLength(systemNameBox, 30);
    nameBox = addText(QStringLiteral("Наименование"), "s_caption", Text::Trimmed, Need::Required);
    activeCheck = new QCheckBox(QStringLiteral("Активна"), this);
    addWidgetRow(activeCheck);
    finishSetup();
}

void RoleEditor::clearFields()
{
    EditForm::clearFields();
    // Base clearing runs first, then the box is checked, so a new role starts out active.
    activeCheck->setChecked(true);
}

void RoleEditor::loadFields(const Dataset &row)
{
    EditForm::loadFields(row);
    // Any non-zero b_active checks the box, e.g. 1 checks it and 0 clears it.
    activeCheck->setChecked(row.asInt(QStringLiteral("b_active")) != 0);
}

// Saving a role active stamps d_begin (and clears d_end), inactive stamps d_end; a new role
// starts today.
void RoleEditor::addColumns(sql::Statement &st) const
{
    EditForm::addColumns(st);
    const bool active = activeCheck->isChecked();
    // The flag is sent as an SQL cast expression rather than as a bound value.
    st.set("b_active", sql::expr(active ? "1::t_boolean" : "0::t_boolean"));
    // On add, d_begin is today whether or not the box is checked, and d_end is left alone. On a
    // change while active, d_begin becomes today and d_end is nulled, so even re-saving an active
    // role restarts its period. On a change while inactive, only d_end becomes today.
    if (adding()) {
        st.set("d_begin", sql::expr("now()::t_date"));
    } else if (active) {
        st.set("d_begin", sql::expr("now()::t_date")).set("d_end", sql::null());
    } else {
        st.set("d_end", sql::expr("now()::t_date"));
    }
}

RolesList::RolesList(AppContext &ctx, const QString &title, const QList<GridColumn> &columns, QWidget *parent)
    : ListForm(ctx, ctx.dm->role, title, columns, parent)
{
    setEditor(roleEditor = new RoleEditor(ctx, this));
}

// A role still held by persons is not deleted: they would be left without one.
void RolesList::deleteRow()
{
    guard([this] {
        if (m_ds.isEmpty())
            return;
        const qint64 id = m_ds.asKey(QStringLiteral("id"));
        // The caption is read before the question so the refusal message can name the role.
        const QString caption = m_ds.asString(QStringLiteral("s_caption")).trimmed();
        deleteCurrent(QStringLiteral("Удалить строку?"), [&] {
            // The count runs inside the confirmed callback. With, say, 3 holders, a UserError
            // names the role and the number 3, and the delete statement is never reached.
            const int holders =
                dm().scalar(sql::Sql("select count(*) from cmn_contractor.person where id_role=") << sql::key(id)).toInt();
            if (holders > 0)
                throw UserError(QStringLiteral("Роль «%1» назначена работникам (%2). Назначьте им другую роль, "
                                               "затем удалите эту.").arg(caption).arg(holders));
            executeDelete(sql::Sql("delete from adm_role.roles where id=") << sql::key(id));
        });
    });
}

RolesWindow::RolesWindow(AppContext &ctx, QWidget *parent)
    : RolesList(ctx, QStringLiteral("Роли"),
                {{QStringLiteral("s_caption"), QStringLiteral("Наименование"), 320},
                 {QStringLiteral("s_name"), QStringLiteral("Системное имя"), 200}},
                parent)
{
    setObjectName(QStringLiteral("Form32"));
    finishSetup();
}

RoleAdministrationWindow::RoleAdministrationWindow(AppContext &ctx, QWidget *parent)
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

void RoleAdministrationWindow::windowActivated()
{
    RolesList::windowActivated();
    // The dataset is opened only when it is closed, so repeated activations do not open it again.
    if (!m_ds.isOpen())
        m_ds.open();
}

void RoleAdministrationWindow::done(int r)
{
    // Closing before the base done leaves the dataset closed, so the next activation opens it
    // afresh.
    m_ds.close();
    RolesList::done(r);
}
