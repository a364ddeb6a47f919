#include "directories/contractors.h"

#include "ui/context.h"
#include "core/datamodule.h"

// Contractors' values go in as typed, not trimmed.
TForm14::TForm14(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "cmn_contractor.jur_person", QStringLiteral("Ведение контрагентов"), QStringLiteral("Данные о позиции"), parent)
{
    setObjectName(QStringLiteral("Form14"));
    setModes(ModeAdd, ModeChange);
    Edit2 = addText(QStringLiteral("Наименование"), "s_caption", Text::AsTyped);
    Edit1 = addText(QStringLiteral("Полное ниамен."), "s_full_caption", Text::AsTyped, Need::Required);
    Edit3 = addText(QStringLiteral("ИНН"), "s_inn", Text::AsTyped);
    Edit4 = addText(QStringLiteral("ОГРН"), "s_ogrn", Text::AsTyped);
    finishSetup();
}

TForm34::TForm34(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->jur_person, QStringLiteral("Контрагенты"),
               {{QStringLiteral("s_full_caption"), QStringLiteral("Наименование"), 380},
                {QStringLiteral("s_ogrn"), QStringLiteral("ОГРН"), 150},
                {QStringLiteral("s_inn"), QStringLiteral("ИНН"), 130}},
               parent)
{
    setObjectName(QStringLiteral("Form34"));
    setPickerModes({43, 61});
    m_pickCaptionField = QStringLiteral("s_full_caption");
    setEditor(Form14 = new TForm14(ctx, this));
    setDeleteStatement("delete from cmn_contractor.jur_person where id=");
    finishSetup();
}
