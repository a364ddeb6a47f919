/*
 * Edits and lists operation types, each with a required name and a description capped at 4000
 * characters. The list is also registered as the operation-type picker, for mode 10. Every
 * activation moves focus to its search box.
 */
#include "directories/operation_types.h"

#include "core/datamodule.h"
#include "ui/context.h"
#include "ui/widgets.h"

OperationTypeEditor::OperationTypeEditor(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "mnf_operation.operation_type", QStringLiteral("Ведение оераций"), QStringLiteral("Данные о позиции"), parent)
{
    setObjectName(QStringLiteral("Form9"));
    setModes(ModeAdd, ModeChange);
    nameBox = addText(QStringLiteral("Операция"), "s_caption", Text::Trimmed, Need::Required);
    descriptionBox = addText(QStringLiteral("Описание"), "s_description");
    // The description's 4000-character cap is set here, apart from addText, which sets no limit
    // for it.
    setMaxLength(descriptionBox, 4000);
    finishSetup();
}

OperationTypesWindow::OperationTypesWindow(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->operation_type, QStringLiteral("Операции"),
               {{QStringLiteral("s_caption"), QStringLiteral("Операции"), 280},
                {QStringLiteral("s_description"), QStringLiteral("Описание"), 400}},
               parent)
{
    setObjectName(QStringLiteral("Form8"));
    // A single mode, 10, is given, together with the true flag that the employees list does not
    // pass.
    setPickerModes({10}, true);
    setEditor(operationTypeEditor = new OperationTypeEditor(ctx, this));
    setDeleteStatement("delete from mnf_operation.operation_type where id=");
    finishSetup();
}

void OperationTypesWindow::windowActivated()
{
    ListForm::windowActivated();
    // Focus is set without the visibility check the employees list makes.
    searchBox->setFocus();
}
