/*
 * Sets up the contractor editor and the contractors list. The editor binds four text boxes to
 * jur_person columns in add and change modes; the list shows full name, ОГРН and ИНН, serves as a
 * picker and opens the editor.
 */
#include "directories/contractors.h"

#include "ui/context.h"
#include "core/datamodule.h"

// Contractors' values go in as typed, not trimmed.
ContractorEditor::ContractorEditor(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "cmn_contractor.jur_person", QStringLiteral("Ведение контрагентов"), QStringLiteral("Данные о позиции"), parent)
{
    setObjectName(QStringLiteral("Form14"));
    setModes(ModeAdd, ModeChange);
    // Text::AsTyped keeps leading and trailing blanks as entered; only the full name is required.
    nameBox = addText(QStringLiteral("Наименование"), "s_caption", Text::AsTyped);
    fullNameBox = addText(QStringLiteral("Полное ниамен."), "s_full_caption", Text::AsTyped, Need::Required);
    innBox = addText(QStringLiteral("ИНН"), "s_inn", Text::AsTyped);
    ogrnBox = addText(QStringLiteral("ОГРН"), "s_ogrn", Text::AsTyped);
    finishSetup();
}

ContractorsWindow::ContractorsWindow(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->jur_person, QStringLiteral("Контрагенты"),
               {{QStringLiteral("s_full_caption"), QStringLiteral("Наименование"), 380},
                {QStringLiteral("s_ogrn"), QStringLiteral("ОГРН"), 150},
                {QStringLiteral("s_inn"), QStringLiteral("ИНН"), 130}},
               parent)
{
    setObjectName(QStringLiteral("Form34"));
    // The window is offered as a picker in modes 43 and 61.
    setPickerModes({43, 61});
    // A pick takes its caption from the full name column.
    m_pickCaptionField = QStringLiteral("s_full_caption");
    setEditor(contractorEditor = new ContractorEditor(ctx, this));
    setDeleteStatement("delete from cmn_contractor.jur_person where id=");
    finishSetup();
}
