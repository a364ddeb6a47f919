#include "directories/positions.h"

#include "core/datamodule.h"
#include "ui/context.h"

TForm27::TForm27(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "hrms_staffpos.staffpos", QStringLiteral("Ведение должностей"), QStringLiteral("Данные о позиции"), parent)
{
    setObjectName(QStringLiteral("Form27"));
    setModes(ModeAdd, ModeChange);
    Edit1 = addText(QStringLiteral("Наименование"), "s_caption", Text::Trimmed, Need::Required);
    Edit2 = addText(QStringLiteral("Описание"), "s_description");
    setMaxLength(Edit2, 4000);
    p_department = addLookup(QStringLiteral("Подразделение"), "id_department", QStringLiteral("cmn_department.department"));
    finishSetup();
}

TForm26::TForm26(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->staffpos, QStringLiteral("Должности"),
               {{QStringLiteral("s_caption"), QStringLiteral("Наименование"), 260},
                {QStringLiteral("s_description"), QStringLiteral("Описание"), 260},
                {QStringLiteral("s_dep"), QStringLiteral("Подразделение"), 200}},
               parent)
{
    setObjectName(QStringLiteral("Form26"));
    setEditor(Form27 = new TForm27(ctx, this));
    setDeleteStatement("delete from hrms_staffpos.staffpos where id=");
    finishSetup();
}
