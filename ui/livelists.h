#pragma once
#include "core/relations.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

class ChangeFeed;
class DataGrid;
class Dataset;
class DataModule;
class QTimer;

// Lists that follow what other workstations commit. When the change feed reports a table, every
// shown grid whose dataset reads it (the tables its query names, a view standing for the tables
// behind it, and those its window declared with Dataset::alsoReads) reads its rows again: the
// current row kept by its id, the filter, search, sort and scroll position as they were. A burst
// is folded: a list reads at most once per kFoldMs (a list whose read takes longer pauses as long
// as it took). Nothing is read while the user is busy with
// the list: a window opened from it (an editor, a picker, a question), a mouse button held, a
// popup or an open cell editor, a drag-selection; the read waits until that ends. After the feed
// was lost and listens again, every shown list reads itself once.
class LiveLists : public QObject {
    Q_OBJECT
public:
    LiveLists(DataModule *dm, ChangeFeed *feed, QObject *parent = nullptr);
    ~LiveLists() override;

    static constexpr int kFoldMs = 500;

    // The base tables a dataset reads, schema-qualified (the database's relations are read
    // once, at the first need).
    QSet<QString> tablesOf(const Dataset &ds);
    // Whether the user is busy with the grid's window or a window opened from it.
    static bool busy(const DataGrid *grid);

signals:
    // A shown list read its rows again for a change another connection committed.
    void reread(Dataset *ds);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    struct List {
        QPointer<Dataset> ds;
        bool pending = false;
        QElapsedTimer lastRead;  // since the end of the last read
        qint64 lastTookMs = 0;
        QTimer *fold = nullptr;
        // The pause after a read: the fold, or as long as the read took when that is longer, so
        // a list that takes long to read leaves the user at least half of the time.
        qint64 pauseMs() const { return qMax<qint64>(kFoldMs, lastTookMs); }
    };
    void changed(const QStringList &tables);
    void listening(bool again);
    void mark(Dataset *ds);
    void attempt(Dataset *ds);
    void recheck();
    void watchUser(bool on);
    bool relationsReady();
    QList<DataGrid *> shownGrids(const Dataset *ds = nullptr) const;

    DataModule *m_dm;
    RelationMap m_relations;
    QHash<QString, QSet<QString>> m_tablesBySql;
    QHash<Dataset *, List *> m_lists;
    QTimer *m_recheck;
    bool m_watching = false;
};
