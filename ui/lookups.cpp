/*
 * Each lookup owns a dataset built as "select * from" the table, with the optional where clause,
 * ordered by listField. The box has no source until openTable reopens that dataset and points the
 * box at it.
 */
#include "ui/lookups.h"

#include "core/dataset.h"

TableLookup::TableLookup(DataModule *dm, const QString &table, QWidget *parent, const QString &listField,
                         const QString &where)
    : LookupCombo(parent),
      m_table(new Dataset(dm, table,
                          QStringLiteral("select * from %1%2 order by %3")
                              .arg(table, where.isEmpty() ? QString() : QStringLiteral(" where ") + where, listField),
                          this)),
      m_listField(listField)
{
    // Until openTable runs, the box has no rows to offer.
    setSource(nullptr, QStringLiteral("id"), listField);
}

void TableLookup::openTable()
{
    m_table->reopen();
    setSource(m_table, QStringLiteral("id"), m_listField);
}

void TableLookup::closeTable() { m_table->close(); }
