/*
 * Maps each relation in the database to the base tables it reads, and finds the base tables a SQL
 * text touches. load asks the catalog which relations each view's rewrite rules reference, and add
 * stores them under lower-case schema-qualified names. resolve then expands views through other
 * views down to tables. tablesRead only looks names up in that resolved map, so it finds nothing
 * until resolve has run.
 */
#include "core/relations.h"

#include "core/datamodule.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>
#include <functional>

void RelationMap::load(DataModule &dm)
{
    m_reads.clear();
    // Each row gives a relation and a comma-joined list of the other relations its rewrite rules
    // depend on, empty for a plain table; system schemas are left out.
    QSqlQuery q = dm.select(sql::Sql(
        "select n.nspname || '.' || c.relname, coalesce((select string_agg(distinct n2.nspname || '.' || c2.relname, ',') "
        "from pg_rewrite rw join pg_depend d on d.classid = 'pg_rewrite'::regclass and d.objid = rw.oid "
        "and d.refclassid = 'pg_class'::regclass and d.refobjid <> c.oid "
        "join pg_class c2 on c2.oid = d.refobjid join pg_namespace n2 on n2.oid = c2.relnamespace "
        "where rw.ev_class = c.oid and c2.relkind in ('r', 'p', 'v', 'm', 'f')), '') "
        "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
        "where c.relkind in ('r', 'p', 'v', 'm', 'f') and n.nspname <> 'information_schema' "
        "and n.nspname not like 'pg\\_%'"));
    while (q.next()) {
        const QString reads = q.value(1).toString();
        add(q.value(0).toString(), reads.isEmpty() ? QStringList() : reads.split(QLatin1Char(',')));
    }
    resolve();
    m_loaded = true;
}

void RelationMap::add(const QString &relation, const QStringList &reads)
{
    QStringList lower;
    for (const QString &r : reads)
        lower << r.toLower();
    m_reads.insert(relation.toLower(), lower);
}

void RelationMap::resolve()
{
    m_base.clear();
    // depth-first through the views; a view met again on its own path adds nothing
    std::function<QSet<QString>(const QString &, QSet<QString> &)> base = [&](const QString &rel, QSet<QString> &path) {
        // Only relations finished by the outer loop are in m_base, so results are reused across
        // later roots, not within the current descent.
        const auto known = m_base.constFind(rel);
        if (known != m_base.constEnd())
            return *known;
        const QStringList reads = m_reads.value(rel);
        if (reads.isEmpty())
            return QSet<QString>{rel};
        QSet<QString> out;
        path.insert(rel);
        for (const QString &r : reads)
            if (!path.contains(r) && m_reads.contains(r))
                out.unite(base(r, path));
        path.remove(rel);
        return out;
    };
    for (auto it = m_reads.constBegin(); it != m_reads.constEnd(); ++it) {
        QSet<QString> path;
        m_base.insert(it.key(), base(it.key(), path));
    }
}

QSet<QString> RelationMap::tablesRead(const QString &sql) const
{
    // quoted texts and comments name nothing
    QString text;
    text.reserve(sql.size());
    const QString lower = sql.toLower();
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const QChar c = lower.at(i);
        // String literals, with '' as an escaped quote, and -- comments each become one space, so
        // names inside them are not matched.
        if (c == QLatin1Char('\'')) {
            for (++i; i < lower.size(); ++i)
                if (lower.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < lower.size() && lower.at(i + 1) == QLatin1Char('\''))
                        ++i;
                    else
                        break;
                }
            text += QLatin1Char(' ');
        } else if (c == QLatin1Char('-') && i + 1 < lower.size() && lower.at(i + 1) == QLatin1Char('-')) {
            while (i < lower.size() && lower.at(i) != QLatin1Char('\n'))
                ++i;
            text += QLatin1Char(' ');
        } else {
            text += c;
        }
    }
    static const QRegularExpression qualified(QStringLiteral("(?<![\\w.\"])([a-z_][a-z0-9_$]*)\\s*\\.\\s*([a-z_][a-z0-9_$]*)(?![\\w.\"])"));
    static const QRegularExpression bare(QStringLiteral("\\b(?:from|join)\\s+([a-z_][a-z0-9_$]*)(?![\\w.$])"));
    QSet<QString> out;
    for (auto it = qualified.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto base = m_base.constFind(m.captured(1) + QLatin1Char('.') + m.captured(2));
        if (base != m_base.constEnd())
            out.unite(*base);
    }
    // A name after from or join with no schema is looked up in public only. alias.column pairs
    // also fit the qualified pattern but add nothing unless they name a known relation.
    for (auto it = bare.globalMatch(text); it.hasNext();) {
        const auto base = m_base.constFind(QStringLiteral("public.") + it.next().captured(1));
        if (base != m_base.constEnd())
            out.unite(*base);
    }
    return out;
}
