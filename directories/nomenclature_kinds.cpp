/*
 * Edits and lists nomenclature kinds. Each kind has a required name and a warehouse lookup over
 * cmn_department.department. The list's third column carries a button on the kind's id; clicking
 * it opens, through the registry, the items of the current kind.
 */
#include "directories/nomenclature_kinds.h"

#include "core/datamodule.h"
#include "ui/context.h"

NomenclatureKindEditor::NomenclatureKindEditor(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "cmn_inventory_items.nomenclature", QStringLiteral("Номенклатура"), QStringLiteral("Данные о позиции"), parent)
{
    setObjectName(QStringLiteral("Form29"));
    setModes(ModeAdd, ModeChange);
    nameBox = addText(QStringLiteral("Наименование"), "s_caption", Text::Trimmed, Need::Required);
    // Unlike the name, this lookup is added without Need::Required.
    warehouseBox = addLookup(QStringLiteral("Склад"), "id_department", QStringLiteral("cmn_department.department"));
    finishSetup();
}

NomenclatureKindsWindow::NomenclatureKindsWindow(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->nomenclature, QStringLiteral("Номенклатура"),
               {{QStringLiteral("s_caption"), QStringLiteral("Наименование"), 320},
                {QStringLiteral("s_department"), QStringLiteral("Подразделение"), 260},
                {QStringLiteral("id"), QString(), 32, Qt::AlignCenter, true}},
               parent)
{
    setObjectName(QStringLiteral("Form28"));
    setEditor(kindEditor = new NomenclatureKindEditor(ctx, this));
    setDeleteStatement("delete from cmn_inventory_items.nomenclature where id=");
    on(listGrid, &DataGrid::cellButtonClicked, [this] { showItemsOfKind(); });
    finishSetup();
}

// The catalogue showing the current kind; items added there get that kind.
void NomenclatureKindsWindow::showItemsOfKind()
{
    guard([this] {
        if (m_ds.isEmpty())
            return;
        // The current kind's id is the argument handed to the opener, with this window as parent.
        m_ctx.registry.open(QString::fromLatin1(openers::ItemsOfKind), this, m_ds.asKey(QStringLiteral("id")));
    });
}
