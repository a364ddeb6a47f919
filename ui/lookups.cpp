#include "ui/lookups.h"

#include "core/dataset.h"

TableLookup::TableLookup(TDataModule6 *dm, const QString &table, QWidget *parent)
    : LookupCombo(parent),
      m_table(new Dataset(dm, table, QStringLiteral("select * from %1 order by s_caption").arg(table), this))
{
    setSource(nullptr, QStringLiteral("id"), QStringLiteral("s_caption"));
}

void TableLookup::openTable()
{
    m_table->reopen();
    setSource(m_table, QStringLiteral("id"), QStringLiteral("s_caption"));
}

void TableLookup::closeTable() { m_table->close(); }
