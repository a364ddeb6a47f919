#include "directories/operation_types.h"

#include "app/context.h"
#include "app/datamodule.h"
#include "app/sqltext.h"
#include "ui/widgets.h"

#include <QLineEdit>

using sqltext::quoteTrimmed;

TForm9::TForm9(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, &ctx.dm->operation_type, QStringLiteral("Ведение оераций"), QStringLiteral("Данные о позиции"), parent)
{
    setObjectName(QStringLiteral("Form9"));
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    addRow(QStringLiteral("Операция"), Edit1);
    addRow(QStringLiteral("Описание"), Edit2);
    finishSetup();
}

bool TForm9::complete() const { return !Edit1->text().trimmed().isEmpty(); }

void TForm9::write()
{
    if (Tag == ModeAdd)
        dm().cmd_all.CommandText = QStringLiteral("insert into mnf_operation.operation_type(s_caption, s_description)VALUES(")
                                   + quoteTrimmed(Edit1->text()) + QStringLiteral(" ,") + quoteTrimmed(Edit2->text())
                                   + QLatin1Char(')');
    else
        dm().cmd_all.CommandText = QStringLiteral("UPDATE mnf_operation.operation_type SET s_caption=")
                                   + quoteTrimmed(Edit1->text()) + QStringLiteral(", s_description=")
                                   + quoteTrimmed(Edit2->text()) + QStringLiteral(" where id=") + listId();
    dm().cmd_all.Execute();
}

void TForm9::FormShow()
{
    Form::FormShow();
    Edit1->setFocus();
}

TForm8::TForm8(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->operation_type, QStringLiteral("Операции"),
               {{QStringLiteral("s_caption"), QStringLiteral("Операции"), 280},
                {QStringLiteral("s_description"), QStringLiteral("Описание"), 400}},
               parent)
{
    setObjectName(QStringLiteral("Form8"));
    finishSetup();
}

void TForm8::FormActivate()
{
    ListForm::FormActivate();
    EditSearch->setFocus();
}

void TForm8::Button1Click()
{
    TForm9 *e = m_ctx.forms.Form9;
    e->Edit1->clear();
    e->Edit2->clear();
    showEditor(e, TForm9::ModeAdd, {}, Stay);
}

void TForm8::changeRow()
{
    if (m_ds.isEmpty())
        return;
    TForm9 *e = m_ctx.forms.Form9;
    showEditor(e, TForm9::ModeChange, [&] {
        e->Edit1->setText(m_ds.asString(QStringLiteral("s_caption")).trimmed());
        e->Edit2->setText(m_ds.asString(QStringLiteral("s_description")).trimmed());
    }, true);
}

void TForm8::Button3Click()
{
    deleteById(QStringLiteral("Удалить строку?"), QStringLiteral("delete from mnf_operation.operation_type where id="));
}
