#include "ui/livelists.h"

#include "core/changefeed.h"
#include "core/datamodule.h"
#include "core/dataset.h"
#include "core/errors.h"
#include "ui/grid.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

LiveLists::LiveLists(DataModule *dm, ChangeFeed *feed, QObject *parent)
    : QObject(parent), m_dm(dm), m_recheck(new QTimer(this))
{
    m_recheck->setSingleShot(true);
    m_recheck->setInterval(0);
    connect(m_recheck, &QTimer::timeout, this, &LiveLists::recheck);
    connect(feed, &ChangeFeed::changed, this, &LiveLists::changed);
    connect(feed, &ChangeFeed::listening, this, &LiveLists::listening);
}

LiveLists::~LiveLists()
{
    watchUser(false);
    qDeleteAll(m_lists);
}

bool LiveLists::relationsReady()
{
    if (m_relations.isLoaded())
        return true;
    if (m_dm->inTransaction() || !m_dm->isConnected())
        return false;  // never a statement inside the user's action
    try {
        m_relations.load(*m_dm);
    } catch (const SqlError &e) {
        qWarning("live lists: the database's relations were not read: %s", qPrintable(e.text()));
    }
    return m_relations.isLoaded();
}

QSet<QString> LiveLists::tablesOf(const Dataset &ds)
{
    if (!relationsReady())
        return {};
    const QString &sql = ds.sql();
    auto it = m_tablesBySql.find(sql);
    if (it == m_tablesBySql.end())
        it = m_tablesBySql.insert(sql, m_relations.tablesRead(sql));
    QSet<QString> out = *it;
    for (const QString &t : ds.declaredTables())
        out.unite(m_relations.isLoaded() && !m_relations.baseTables(t).isEmpty() ? m_relations.baseTables(t)
                                                                               : QSet<QString>{t.toLower()});
    return out;
}

QList<DataGrid *> LiveLists::shownGrids(const Dataset *ds) const
{
    QList<DataGrid *> out;
    for (QWidget *w : QApplication::allWidgets()) {
        auto *g = qobject_cast<DataGrid *>(w);
        if (!g || !g->isVisible())
            continue;
        Dataset *d = g->dataset();
        if (d && d->isOpen() && d->dataModule() == m_dm && (!ds || d == ds))
            out << g;
    }
    return out;
}

void LiveLists::changed(const QStringList &tables)
{
    const QSet<QString> touched(tables.cbegin(), tables.cend());
    const bool known = relationsReady();
    QSet<Dataset *> seen;
    for (DataGrid *g : shownGrids()) {
        Dataset *ds = g->dataset();
        if (seen.contains(ds))
            continue;
        seen.insert(ds);
        // without the relations every shown list is read: one read too many beats a stale list
        if (!known || tablesOf(*ds).intersects(touched))
            mark(ds);
    }
}

void LiveLists::listening(bool again)
{
    relationsReady();
    if (!again)
        return;
    // what changed while the feed was away is not known: every shown list once
    QSet<Dataset *> seen;
    for (DataGrid *g : shownGrids())
        if (!seen.contains(g->dataset())) {
            seen.insert(g->dataset());
            mark(g->dataset());
        }
}

void LiveLists::mark(Dataset *ds)
{
    List *&l = m_lists[ds];
    if (!l) {
        l = new List;
        l->ds = ds;
        l->fold = new QTimer(this);
        l->fold->setSingleShot(true);
        connect(l->fold, &QTimer::timeout, this, [this, ds] { attempt(ds); });
        // a list the window read again itself (after a write, a new date) or closed needs nothing
        auto settled = [l] {
            l->pending = false;
            l->fold->stop();
        };
        connect(ds, &Dataset::opened, this, settled);
        connect(ds, &Dataset::closed, this, settled);
        connect(ds, &QObject::destroyed, this, [this, ds] {
            if (List *gone = m_lists.take(ds)) {
                delete gone->fold;
                delete gone;
            }
        });
    }
    l->pending = true;
    if (!l->fold->isActive())
        l->fold->start(l->lastRead.isValid() ? int(qMax<qint64>(0, l->pauseMs() - l->lastRead.elapsed())) : 0);
}

void LiveLists::attempt(Dataset *ds)
{
    List *l = m_lists.value(ds);
    if (!l || !l->pending || !l->ds)
        return;
    const QList<DataGrid *> grids = ds->isOpen() ? shownGrids(ds) : QList<DataGrid *>();
    if (grids.isEmpty()) {
        l->pending = false;  // no longer shown: its window reads it when it shows it again
        return;
    }
    // not inside the user's action, nor over a lost connection (the user's next action connects)
    bool userBusy = m_dm->inTransaction() || !m_dm->isConnected();
    for (const DataGrid *g : grids)
        userBusy = userBusy || busy(g);
    if (userBusy) {
        watchUser(true);
        return;
    }
    if (l->lastRead.isValid() && l->lastRead.elapsed() < l->pauseMs()) {
        l->fold->start(int(l->pauseMs() - l->lastRead.elapsed()));
        return;
    }
    l->pending = false;
    QList<DataGrid::Place> places;
    for (const DataGrid *g : grids)
        places << g->place();
    QElapsedTimer took;
    took.start();
    // Nobody asked for this read: a failure of it is no message. The list stays as it was and
    // the user's next action meets the fault (a lost connection) itself.
    bool read = false;
    try {
        ds->refresh();
        read = true;
    } catch (const SqlError &e) {
        qWarning("live lists: %s not read again: %s", qPrintable(ds->name()), qPrintable(e.text()));
    } catch (const InternalError &e) {
        qWarning("live lists: %s not read again: %s", qPrintable(ds->name()), qPrintable(e.text()));
    } catch (const std::exception &e) {
        qWarning("live lists: %s not read again: %s", qPrintable(ds->name()), e.what());
    }
    l->lastTookMs = took.elapsed();
    l->lastRead.start();
    if (!read)
        return;
    for (int i = 0; i < grids.size(); ++i)
        grids[i]->restorePlace(places[i]);
    emit reread(ds);
}

// The user is busy with the grid's window: something opened from it (an editor, a picker, a
// question, a progress window), a mouse button held, a popup (a menu, a drop-down list, a
// calendar), a cell being edited or a selection being dragged.
bool LiveLists::busy(const DataGrid *grid)
{
    const QWidget *win = grid->window();
    if (QGuiApplication::mouseButtons() != Qt::NoButton || QApplication::activePopupWidget())
        return true;
    const QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != win)
        return true;
    for (const QWidget *top : QApplication::topLevelWidgets()) {
        if (top == win || !top->isVisible() || top->windowType() == Qt::ToolTip)
            continue;
        for (const QWidget *p = top->parentWidget(); p; p = p->parentWidget())
            if (p == win)
                return true;
    }
    for (const DataGrid *g : win->findChildren<DataGrid *>())
        if (g->midAction())
            return true;
    return false;
}

void LiveLists::watchUser(bool on)
{
    if (on == m_watching)
        return;
    m_watching = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

// What may end the user's business: a window closed, a button let go, an editor or popup gone.
bool LiveLists::eventFilter(QObject *, QEvent *e)
{
    switch (e->type()) {
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
        if (!m_recheck->isActive())
            m_recheck->start();
        break;
    default:
        break;
    }
    return false;
}

void LiveLists::recheck()
{
    bool waiting = false;
    const QList<List *> lists = m_lists.values();
    for (List *l : lists)
        if (l->pending && l->ds && !l->fold->isActive()) {
            attempt(l->ds);
            waiting = waiting || l->pending;
        }
    if (!waiting)
        watchUser(false);
}
