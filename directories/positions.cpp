#include "directories/positions.h"

#include "app/context.h"
#include "app/datamodule.h"
#include "app/sqltext.h"
#include "directories/lookups.h"

#include <QLineEdit>

using sqltext::quoteTrimmed;

TForm27::TForm27(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, &ctx.dm->staffpos, QStringLiteral("Ведение должностей"), QStringLiteral("Данные о позиции"), parent)
{
    setObjectName(QStringLiteral("Form27"));
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    p_department = new TableLookup(ctx.dm, QStringLiteral("cmn_department.department"), this);
    addRow(QStringLiteral("Наименование"), Edit1);
    addRow(QStringLiteral("Описание"), Edit2);
    addRow(QStringLiteral("Подразделение"), p_department);
    finishSetup();
}

bool TForm27::complete() const { return !Edit1->text().trimmed().isEmpty(); }

void TForm27::write()
{
    const QString dep = QString::number(p_department->keyInt());
    if (Tag == ModeAdd)
        dm().cmd_all.CommandText = QStringLiteral("insert into hrms_staffpos.staffpos(s_caption, s_description, id_department)VALUES(")
                                   + quoteTrimmed(Edit1->text()) + QStringLiteral(" ,") + quoteTrimmed(Edit2->text())
                                   + QStringLiteral(", ") + dep + QLatin1Char(')');
    else
        dm().cmd_all.CommandText = QStringLiteral("UPDATE hrms_staffpos.staffpos SET s_caption=") + quoteTrimmed(Edit1->text())
                                   + QStringLiteral(", s_description=") + quoteTrimmed(Edit2->text())
                                   + QStringLiteral(", id_department=") + dep + QStringLiteral(" where id=") + listId();
    dm().cmd_all.Execute();
}

void TForm27::closeLookups() { p_department->closeTable(); }

TForm26::TForm26(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->staffpos, QStringLiteral("Должности"),
               {{QStringLiteral("s_caption"), QStringLiteral("Наименование"), 260},
                {QStringLiteral("s_description"), QStringLiteral("Описание"), 260},
                {QStringLiteral("s_dep"), QStringLiteral("Подразделение"), 200}},
               parent)
{
    setObjectName(QStringLiteral("Form26"));
    finishSetup();
}

void TForm26::Button1Click()
{
    TForm27 *e = m_ctx.forms.Form27;
    showEditor(e, TForm27::ModeAdd, [e] {
        e->Edit1->clear();
        e->Edit2->clear();
        e->p_department->openTable();
        e->p_department->setKeyValue(QVariant());
    }, false);
}

void TForm26::changeRow()
{
    if (m_ds.isEmpty())
        return;
    TForm27 *e = m_ctx.forms.Form27;
    showEditor(e, TForm27::ModeChange, [&] {
        e->Edit1->setText(m_ds.asString(QStringLiteral("s_caption")).trimmed());
        e->Edit2->setText(m_ds.asString(QStringLiteral("s_description")).trimmed());
        e->p_department->openTable();
        e->p_department->setKeyValue(m_ds.value(QStringLiteral("id_department")));
    }, true);
}

void TForm26::Button3Click()
{
    deleteById(QStringLiteral("Удалить строку?"), QStringLiteral("delete from hrms_staffpos.staffpos where id="));
}
