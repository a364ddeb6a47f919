#include "directories/nomenclature_kinds.h"

#include "app/context.h"
#include "app/datamodule.h"
#include "app/sqltext.h"
#include "directories/lookups.h"

#include <QLineEdit>

using sqltext::quoteTrimmed;

TForm29::TForm29(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, &ctx.dm->nomenclature, QStringLiteral("Номенклатура"), QStringLiteral("Данные о позиции"), parent)
{
    setObjectName(QStringLiteral("Form29"));
    Edit1 = new QLineEdit(this);
    p_department = new TableLookup(ctx.dm, QStringLiteral("cmn_department.department"), this);
    addRow(QStringLiteral("Наименование"), Edit1);
    addRow(QStringLiteral("Склад"), p_department);
    finishSetup();
}

bool TForm29::complete() const { return !Edit1->text().trimmed().isEmpty(); }

void TForm29::write()
{
    const QString dep = QString::number(p_department->keyInt());
    if (Tag == ModeAdd)
        dm().cmd_all.CommandText = QStringLiteral("insert into cmn_inventory_items.nomenclature(s_caption, id_department)VALUES(")
                                   + quoteTrimmed(Edit1->text()) + QStringLiteral(" ,") + dep + QLatin1Char(')');
    else
        dm().cmd_all.CommandText = QStringLiteral("UPDATE cmn_inventory_items.nomenclature SET s_caption=")
                                   + quoteTrimmed(Edit1->text()) + QStringLiteral(", id_department=") + dep
                                   + QStringLiteral(" where id=") + listId();
    dm().cmd_all.Execute();
}

void TForm29::closeLookups() { p_department->closeTable(); }

TForm28::TForm28(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->nomenclature, QStringLiteral("Номенклатура"),
               {{QStringLiteral("s_caption"), QStringLiteral("Наименование"), 320},
                {QStringLiteral("s_department"), QStringLiteral("Подразделение"), 260},
                {QStringLiteral("id"), QString(), 32, Qt::AlignCenter, true}},
               parent)
{
    setObjectName(QStringLiteral("Form28"));
    connect(DBGridEh1, &DBGridEh::cellButtonClicked, this, [this] { ItemsButtonClick(); });
    finishSetup();
}

void TForm28::Button1Click()
{
    TForm29 *e = m_ctx.forms.Form29;
    showEditor(e, TForm29::ModeAdd, [e] {
        e->Edit1->clear();
        e->p_department->openTable();
        e->p_department->setKeyValue(QVariant());
    }, false);
}

void TForm28::changeRow()
{
    if (m_ds.isEmpty())
        return;
    TForm29 *e = m_ctx.forms.Form29;
    showEditor(e, TForm29::ModeChange, [&] {
        e->Edit1->setText(m_ds.asString(QStringLiteral("s_caption")).trimmed());
        e->p_department->openTable();
        e->p_department->setKeyValue(m_ds.value(QStringLiteral("id_department")));
    }, true);
}

void TForm28::Button3Click()
{
    deleteById(QStringLiteral("Удалить строку?"), QStringLiteral("delete from cmn_inventory_items.nomenclature where id="));
}

// The items window arrives with the catalogue; until then the button has nothing to open.
void TForm28::ItemsButtonClick() {}
