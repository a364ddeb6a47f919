/*
 * Shows a Dataset as a read-only grid of whole-row selection, and exports or prints what it shows.
 * GridModel maps each GridColumn to a field index of the dataset and resolves these again on every
 * reset. It answers the display, edit, alignment and style roles through optional row and cell
 * callbacks. DataGrid keeps the view's current row and the dataset's current row in step in both
 * directions, and m_syncing stops each direction from echoing the other. ButtonDelegate draws the
 * "…" button of button columns, reports presses on it and shows cut texts in a tooltip. Excel
 * export and printing both take their columns from shownColumns.
 */
#include "ui/grid.h"
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QGroupBox>

#include "core/dataset.h"
#include "ui/bandedreport.h"
#include "ui/display.h"
#include "ui/guard.h"
#include "ui/xlsx.h"

#include <QAction>
#include <QApplication>
#include <QRegularExpression>
#include <QScrollBar>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

void GridModel::setDataset(Dataset *ds)
{
    // The reset brackets the whole swap, so a view never queries a half-changed model. The old
    // dataset is disconnected first so its resets no longer reach this model.
    beginResetModel();
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    if (m_ds) {
        // The dataset's own reopen is relayed as a model reset. Field indices are looked up again
        // before the reset ends, because they depend on the dataset's fields.
        connect(m_ds, &Dataset::aboutToReset, this, [this] { beginResetModel(); });
        connect(m_ds, &Dataset::reset, this, [this] {
            resolve();
            endResetModel();
        });
    }
    resolve();
    endResetModel();
}

void GridModel::setColumns(const QList<GridColumn> &cols)
{
    beginResetModel();
    m_cols = cols;
    resolve();
    endResetModel();
}

void GridModel::resolve()
{
    // -1 marks a column whose field cannot be resolved, or every column when there is no dataset.
    // data() answers nothing for such columns.
    m_fieldIdx.assign(size_t(m_cols.size()), -1);
    if (!m_ds)
        return;
    for (int i = 0; i < m_cols.size(); ++i)
        m_fieldIdx[size_t(i)] = m_ds->fieldIndex(m_cols.at(i).field);
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_ds ? 0 : m_ds->recordCount();
}

int GridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_cols.size()); }

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_ds)
        return QVariant();
    const int row = index.row(), col = index.column();
    // After resolve, m_fieldIdx has one entry per column, so any valid index's column can be used
    // to read it.
    const int f = m_fieldIdx[size_t(col)];
    switch (role) {
    case Qt::DisplayRole:
        // an untitled button column shows only its button; a titled one its value beside it
        if (f < 0 || (m_cols.at(col).button && m_cols.at(col).title.isEmpty()))
            return QVariant();
        return displayText(m_ds->value(row, f), m_ds->fieldKind(f));
    case Qt::EditRole:
        return f < 0 ? QVariant() : m_ds->value(row, f);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_cols.at(col).align);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    // The three style roles are computed together. The row callbacks give the defaults, and
    // cellStyle may override any of them for one cell. An invalid colour returns no value, so the
    // view's palette applies. A font is returned only when a callback could have changed it.
    case Qt::FontRole: {
        QColor bg = rowBackground ? rowBackground(row) : QColor();
        QColor fg = rowForeground ? rowForeground(row) : QColor();
        QFont font = rowFont ? rowFont(row, QApplication::font()) : QApplication::font();
        if (cellStyle)
            cellStyle(row, col, fg, bg, font);
        if (role == Qt::BackgroundRole)
            return bg.isValid() ? QVariant(bg) : QVariant();
        if (role == Qt::ForegroundRole)
            return fg.isValid() ? QVariant(fg) : QVariant();
        return rowFont || cellStyle ? QVariant(font) : QVariant();
    }
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && section >= 0 && section < m_cols.size()) {
        if (role == Qt::DisplayRole)
            return m_cols.at(section).title;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        if (role == Qt::ForegroundRole && titleForeground) {
            const QColor c = titleForeground(section);
            if (c.isValid())
                return c;
        }
    }
    return QVariant();
}

namespace {

// Draws the ellipsis button at the right of a cell and reports presses on it.
class ButtonDelegate : public QStyledItemDelegate {
public:
    ButtonDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    static QRect buttonRect(const QRect &cell)
    {
        // The button is a square one pixel taller than the row on each side, but never wider than
        // the cell. A cell spanning x 100..199 with height 20 gets w = 22 and a button from x 178,
        // 22 wide.
        const int w = qMin(cell.height() + 2, cell.width());
        return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
    }

    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &idx) const override
    {
        QStyledItemDelegate::paint(p, opt, idx);
        if (!isButton(idx))
            return;
        QStyleOptionButton b;
        // The button is inset by a pixel so its frame stays inside the cell's grid lines.
        b.rect = buttonRect(opt.rect).adjusted(1, 1, -1, -1);
        b.text = QStringLiteral("…");
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        QApplication::style()->drawControl(QStyle::CE_PushButton, &b, p);
    }

    bool editorEvent(QEvent *e, QAbstractItemModel *m, const QStyleOptionViewItem &opt,
                     const QModelIndex &idx) override
    {
        // The release is what counts, and only inside the button. The row is selected first, so
        // the row whose button was pressed is the chosen one when the signal is handled. Returning
        // true keeps the view from treating the release as an ordinary click.
        if (isButton(idx) && e->type() == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(e);
            if (buttonRect(opt.rect).contains(me->position().toPoint())) {
                m_grid->selectRow(idx.row());
                emit m_grid->cellButtonClicked(m_grid->gridModel()->columns().at(idx.column()).field);
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(e, m, opt, idx);
    }

    // A text the cell cannot show whole (wider than the cell, or more than one line) shows
    // whole in a tooltip.
    bool helpEvent(QHelpEvent *e, QAbstractItemView *view, const QStyleOptionViewItem &opt,
                   const QModelIndex &idx) override
    {
        if (e->type() == QEvent::ToolTip && idx.isValid()) {
            const QString text = cutText(opt, idx);
            if (!text.isEmpty()) {
                QToolTip::showText(e->globalPos(), text, view->viewport(), opt.rect);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(e, view, opt, idx);
    }

private:
    QString cutText(const QStyleOptionViewItem &opt, const QModelIndex &idx) const
    {
        QStyleOptionViewItem o(opt);
        // The option is filled with the cell's text as the view would draw it. The whole text
        // comes from the display role.
        initStyleOption(&o, idx);
        if (o.text.isEmpty())
            return QString();
        const QString whole = idx.data(Qt::DisplayRole).toString();
        // Rows are one line high and never wrap, so any text of several lines always goes to the
        // tooltip.
        if (whole.contains(QLatin1Char('\n')) || o.text.contains(QChar::LineSeparator))
            return whole;
        const QStyle *style = o.widget ? o.widget->style() : QApplication::style();
        QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &o, o.widget);
        // In a button column the text's room ends one pixel before the button.
        if (isButton(idx))
            room.setRight(std::min(room.right(), buttonRect(o.rect).left() - 1));
        // A focus-frame margin plus one pixel is kept on each side. With 100 px of room and a
        // margin of 3, a text wider than 94 px gets the tooltip.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, o.widget) + 1;
        return o.fontMetrics.horizontalAdvance(o.text) > room.width() - 2 * margin ? whole : QString();
    }
    bool isButton(const QModelIndex &idx) const
    {
        // A column beyond the column list counts as having no button.
        const auto &cols = m_grid->gridModel()->columns();
        return idx.column() < cols.size() && cols.at(idx.column()).button;
    }
    DataGrid *m_grid;
};

}  // namespace

DataGrid::DataGrid(QWidget *parent) : QTableView(parent), m_model(new GridModel(this))
{
    setModel(m_model);
    setItemDelegate(new ButtonDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    setWordWrap(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font's line height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        const auto &cols = m_model->columns();
        if (col >= 0 && col < cols.size())
            emit titleClicked(cols.at(col).field, col);
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &) { emit rowDoubleClicked(); });
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *toExcel = new QAction(QStringLiteral("Экспорт в Excel"), this);
    toExcel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // WidgetShortcut makes Ctrl+E and the print key act only while this grid has the focus, so two
    // grids in one window do not compete for them.
    toExcel->setShortcutContext(Qt::WidgetShortcut);
    auto *toPrinter = new QAction(QStringLiteral("Печать"), this);
    toPrinter->setShortcut(QKeySequence::Print);
    toPrinter->setShortcutContext(Qt::WidgetShortcut);
    addAction(toExcel);
    addAction(toPrinter);
    // Both actions run inside the guard, with the grid as the parent of any message.
    connect(toExcel, &QAction::triggered, this, [this] { guarded(this, [this] { exportToExcel(); }); });
    connect(toPrinter, &QAction::triggered, this, [this] { guarded(this, [this] { printList(); }); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur) {
                // m_syncing is set while followDataset moves the selection, so that move is not
                // written back to the dataset. Setting it here likewise makes the dataset's
                // currentChanged fall through in followDataset.
                if (m_syncing || !dataset() || !cur.isValid())
                    return;
                m_syncing = true;
                dataset()->setCurrentRow(cur.row());
                m_syncing = false;
            });
    // Every model reset clears the selection, whether it comes from a new dataset, new columns or
    // a reopen. The selection is then placed again on the dataset's current row.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (dataset())
            followDataset(dataset()->currentRow());
    });
}

void DataGrid::setDataset(Dataset *ds)
{
    // The old dataset's currentChanged must stop reaching this grid before the model switches to
    // the new one.
    if (dataset())
        disconnect(dataset(), nullptr, this, nullptr);
    m_model->setDataset(ds);
    if (ds) {
        connect(ds, &Dataset::currentChanged, this, &DataGrid::followDataset);
        followDataset(ds->currentRow());
    }
}

void DataGrid::setColumns(const QList<GridColumn> &cols)
{
    m_model->setColumns(cols);
    // Widths are set by position after the model reset, so column i takes cols[i].width.
    for (int i = 0; i < cols.size(); ++i)
        setColumnWidth(i, cols.at(i).width);
}

void DataGrid::followDataset(int row)
{
    if (m_syncing)
        return;
    m_syncing = true;
    // A row outside the model, such as -1 in an empty dataset, clears the selection. Otherwise the
    // current column is kept, and qMax turns "no current index" (-1) into column 0.
    if (row >= 0 && row < m_model->rowCount()) {
        const QModelIndex idx = m_model->index(row, qMax(0, currentIndex().column()));
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    } else {
        selectionModel()->clearSelection();
    }
    m_syncing = false;
}

DataGrid::Place DataGrid::place() const
{
    // The row itself is not stored, because restorePlace takes the dataset's current row instead.
    return {verticalScrollBar()->value(), horizontalScrollBar()->value(), qMax(0, currentIndex().column())};
}

void DataGrid::restorePlace(const Place &p)
{
    // The scroll ranges are brought up to date with the rows just read first. Without this,
    // setValue would be clipped to the old, possibly shorter range.
    executeDelayedItemsLayout();  // the scroll ranges of the rows read
    const int row = dataset() ? dataset()->currentRow() : -1;
    if (row >= 0 && row < m_model->rowCount() && p.column < m_model->columnCount()) {
        m_syncing = true;
        // NoUpdate moves the current index without touching the selection. m_syncing keeps this
        // move from being written back to the dataset.
        selectionModel()->setCurrentIndex(m_model->index(row, p.column), QItemSelectionModel::NoUpdate);
        m_syncing = false;
    }
    verticalScrollBar()->setValue(p.vertical);
    horizontalScrollBar()->setValue(p.horizontal);
}

// The position is kept as the dataset's record number, or 0 without a dataset. restoreRow ignores
// 0 and an empty dataset.
void DataGrid::rememberRow() { m_remembered = dataset() ? dataset()->recNo() : 0; }

void DataGrid::restoreRow()
{
    if (dataset() && !dataset()->isEmpty() && m_remembered > 0)
        dataset()->setRecNo(m_remembered);
}

// Lays out a document window: a titled group holding a header label, the "Спецификация:" caption,
// the grid taking all spare height, and the bar. Returns the header label so the caller can fill
// it.
QLabel *layDocumentLines(QWidget *window, const QString &groupTitle, DataGrid *grid, QHBoxLayout *bar)
{
    auto *group = new QGroupBox(groupTitle, window);
    auto *header = new QLabel(group);
    (new QVBoxLayout(group))->addWidget(header);
    auto *v = new QVBoxLayout(window);
    v->addWidget(group);
    v->addWidget(new QLabel(QStringLiteral("Спецификация:"), window));
    v->addWidget(grid, 1);
    v->addLayout(bar);
    return header;
}

void reopenKeepingRow(DataGrid *grid, Dataset &ds)
{
    // A reopen loses the position, so the record number is remembered before it and set again
    // after it.
    grid->rememberRow();
    ds.reopen();
    grid->restoreRow();
}

// --- export and print of any list -------------------------------------------------------------------

namespace {

struct ListColumn {
    int gridColumn;
    int field;
    QString title;
    Dataset::Kind kind;
};

// Skips columns whose field is missing, hidden columns and untitled button columns, since the grid
// shows no value in these.
QList<ListColumn> shownColumns(const DataGrid *g)
{
    QList<ListColumn> out;
    const Dataset *ds = g->dataset();
    const auto &cols = g->gridModel()->columns();
    for (int i = 0; i < cols.size(); ++i) {
        const GridColumn &c = cols.at(i);
        const int f = ds ? ds->fieldIndex(c.field) : -1;
        if (f < 0 || g->isColumnHidden(i) || (c.button && c.title.isEmpty()))
            continue;
        // ds is not null here, because f >= 0 needs a dataset.
        out << ListColumn{i, f, c.title, ds->fieldKind(f)};
    }
    return out;
}

bool numeric(Dataset::Kind k) { return k == Dataset::Kind::Integer || k == Dataset::Kind::Decimal; }

}  // namespace

QString DataGrid::listTitle() const
{
    QString t = window()->windowTitle();
    // A trailing count in brackets is dropped, so "Товары (125)" becomes "Товары". An empty title
    // becomes "Список".
    t.remove(QRegularExpression(QStringLiteral("\\s*\\(\\d+\\)\\s*$")));
    return t.trimmed().isEmpty() ? QStringLiteral("Список") : t.trimmed();
}

void DataGrid::exportToExcel()
{
    Dataset *ds = dataset();
    if (!ds || !ds->isOpen())
        return;
    const QList<ListColumn> cols = shownColumns(this);
    XlsWriter xls(window());
    // Any negative result from the writer ends the export at that point.
    if (xls.XlsOpen(listTitle()) < 0)
        return;
    for (int c = 0; c < cols.size(); ++c)
        if (xls.XlsWrite(1, c + 1, 1, cols[c].title, true, true, true) < 0)
            return;
    const int n = ds->recordCount();
    ExportProgress progress(window(), listTitle(), n);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < cols.size(); ++c) {
            const QVariant v = ds->value(r, cols[c].field);
            // Non-null integer and decimal values are written as numbers. Nulls and every other
            // kind are written as the grid's display text.
            const int done = numeric(cols[c].kind) && !v.isNull()
                ? xls.XlsWrite(1, c + 1, r + 2, v.toString().toDouble(), true)
                : xls.XlsWrite(1, c + 1, r + 2, displayText(v, cols[c].kind), true, true, false);
            if (done < 0)
                return;
        }
        // A cancel in the progress window discards the workbook instead of showing it.
        if (!progress.step(r + 1)) {
            xls.discard();
            return;
        }
    }
    progress.close();
    xls.XlsShow(true);
}

void DataGrid::printList()
{
    Dataset *ds = dataset();
    if (!ds || !ds->isOpen())
        return;
    report::preview(window(), report::render(printLayout()));
}

report::Layout DataGrid::printLayout() const
{
    Dataset *ds = dataset();
    const QList<ListColumn> cols = shownColumns(this);
    report::Layout l;
    l.title = listTitle();
    double width = 0;
    for (const ListColumn &c : cols) {
        // Grid pixels are converted to millimetres at 0.2646 each, with at least 12 mm per column.
        // 100 px gives 26.46 mm, while 30 px would give 7.9 mm and so gets 12 mm.
        const double mm = std::max(12.0, columnWidth(c.gridColumn) * 0.2646);
        width += mm;
        // Only the horizontal part of the column's alignment is kept. No horizontal alignment
        // means left.
        const Qt::Alignment a = gridModel()->columns().at(c.gridColumn).align & Qt::AlignHorizontal_Mask;
        l.columns << report::Column{c.title, mm, a ? a : Qt::AlignLeft};
    }
    // When the columns take more than 186 mm in all, the page turns to landscape.
    if (width > 186)
        l.orientation = QPageLayout::Landscape;
    l.rows = ds->recordCount();
    // The row lambda keeps the dataset pointer and reads values only when the layout is rendered,
    // so the dataset must outlive the layout.
    l.detail = [ds, cols](int r) {
        report::Line line;
        for (const ListColumn &c : cols)
            line << report::Cell{displayText(ds->value(r, c.field), c.kind)};
        return line;
    };
    // The footer is one line giving the record count, with one cell spanning every printed column.
    // The vector argument is not used.
    l.footer = [n = l.rows, span = int(cols.size())](const QVector<double> &) {
        return QList<report::Line>{{report::Cell{QStringLiteral("Записей: %1").arg(n), span, true}}};
    };
    return l;
}
