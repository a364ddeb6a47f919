#include "directories/nomenclature_kinds.h"

#include "core/datamodule.h"
#include "ui/context.h"

TForm29::TForm29(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "cmn_inventory_items.nomenclature", QStringLiteral("Номенклатура"), QStringLiteral("Данные о позиции"), parent)
{
    setObjectName(QStringLiteral("Form29"));
    setModes(ModeAdd, ModeChange);
    Edit1 = addText(QStringLiteral("Наименование"), "s_caption", Text::Trimmed, Need::Required);
    p_department = addLookup(QStringLiteral("Склад"), "id_department", QStringLiteral("cmn_department.department"));
    finishSetup();
}

TForm28::TForm28(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->nomenclature, QStringLiteral("Номенклатура"),
               {{QStringLiteral("s_caption"), QStringLiteral("Наименование"), 320},
                {QStringLiteral("s_department"), QStringLiteral("Подразделение"), 260},
                {QStringLiteral("id"), QString(), 32, Qt::AlignCenter, true}},
               parent)
{
    setObjectName(QStringLiteral("Form28"));
    setEditor(Form29 = new TForm29(ctx, this));
    setDeleteStatement("delete from cmn_inventory_items.nomenclature where id=");
    on(DBGridEh1, &DBGridEh::cellButtonClicked, [this] { ItemsButtonClick(); });
    finishSetup();
}

// The catalogue showing the current kind; items added there get that kind.
void TForm28::ItemsButtonClick()
{
    guard([this] {
        if (m_ds.isEmpty())
            return;
        m_ctx.registry.open(QString::fromLatin1(openers::ItemsOfKind), this, m_ds.asKey(QStringLiteral("id")));
    });
}
