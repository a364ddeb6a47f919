#include "directories/operation_types.h"

#include "core/datamodule.h"
#include "ui/context.h"
#include "ui/widgets.h"

TForm9::TForm9(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "mnf_operation.operation_type", QStringLiteral("Ведение оераций"), QStringLiteral("Данные о позиции"), parent)
{
    setObjectName(QStringLiteral("Form9"));
    setModes(ModeAdd, ModeChange);
    Edit1 = addText(QStringLiteral("Операция"), "s_caption", Text::Trimmed, Need::Required);
    Edit2 = addText(QStringLiteral("Описание"), "s_description");
    setMaxLength(Edit2, 4000);
    finishSetup();
}

TForm8::TForm8(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->operation_type, QStringLiteral("Операции"),
               {{QStringLiteral("s_caption"), QStringLiteral("Операции"), 280},
                {QStringLiteral("s_description"), QStringLiteral("Описание"), 400}},
               parent)
{
    setObjectName(QStringLiteral("Form8"));
    setPickerModes({10}, true);
    setEditor(Form9 = new TForm9(ctx, this));
    setDeleteStatement("delete from mnf_operation.operation_type where id=");
    finishSetup();
}

void TForm8::FormActivate()
{
    ListForm::FormActivate();
    EditSearch->setFocus();
}
