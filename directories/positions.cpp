/*
 * Edits and lists staff positions in hrms_staffpos.staffpos. The editor has a required name, a
 * description capped at 4000 characters, and a department lookup that is not marked required. The
 * list reads the department caption from the column s_dep.
 */
#include "directories/positions.h"

#include "core/datamodule.h"
#include "ui/context.h"

PositionEditor::PositionEditor(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "hrms_staffpos.staffpos", QStringLiteral("Ведение должностей"), QStringLiteral("Данные о позиции"), parent)
{
    setObjectName(QStringLiteral("Form27"));
    setModes(ModeAdd, ModeChange);
    nameBox = addText(QStringLiteral("Наименование"), "s_caption", Text::Trimmed, Need::Required);
    descriptionBox = addText(QStringLiteral("Описание"), "s_description");
    setMaxLength(descriptionBox, 4000);
    departmentBox = addLookup(QStringLiteral("Подразделение"), "id_department", QStringLiteral("cmn_department.department"));
    finishSetup();
}

PositionsWindow::PositionsWindow(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->staffpos, QStringLiteral("Должности"),
               {{QStringLiteral("s_caption"), QStringLiteral("Наименование"), 260},
                {QStringLiteral("s_description"), QStringLiteral("Описание"), 260},
                {QStringLiteral("s_dep"), QStringLiteral("Подразделение"), 200}},
               parent)
{
    setObjectName(QStringLiteral("Form26"));
    setEditor(positionEditor = new PositionEditor(ctx, this));
    setDeleteStatement("delete from hrms_staffpos.staffpos where id=");
    finishSetup();
}
