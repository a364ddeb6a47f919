#pragma once
#include <QHash>
#include <QSet>
#include <QString>

class DataModule;

// The tables a query reads, as the server names them ("stk_stocks.stock"): the relations its
// text names, schema-qualified (or after FROM / JOIN in the public schema, "ver"), a view
// standing for the base tables behind it, however deep. The database's relations are read once.
class RelationMap {
public:
    // One statement on the data module's connection: every table and view of the database and
    // what each view reads. Throws SqlError.
    void load(DataModule &dm);
    bool isLoaded() const { return m_loaded; }

    QSet<QString> tablesRead(const QString &sql) const;
    // The base tables of a relation (a table: itself); empty for a name the database lacks.
    QSet<QString> baseTables(const QString &relation) const { return m_base.value(relation.toLower()); }

    // For a map made without a server: a relation and what it reads directly (nothing: a table).
    void add(const QString &relation, const QStringList &reads = {});
    void resolve();

private:
    QHash<QString, QStringList> m_reads;  // relation -> relations it reads directly (views)
    QHash<QString, QSet<QString>> m_base;
    bool m_loaded = false;
};
