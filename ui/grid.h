#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QTableView>
#include <functional>

#include "ui/bandedreport.h"

class Dataset;

// One grid column: the dataset field it shows, its title, alignment and width; a column with
// button = true draws an ellipsis cell button that raises cellButtonClicked.
struct GridColumn {
    QString field;
    QString title;
    int width = 100;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool button = false;
};

// The columns of a grid over the visible rows of a dataset, with per-row colours and fonts.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject *parent = nullptr);
    void setDataset(Dataset *ds);
    Dataset *dataset() const { return m_ds; }
    void setColumns(const QList<GridColumn> &cols);
    const QList<GridColumn> &columns() const { return m_cols; }

    // Per-row paint hooks; the row is the dataset's visible row. An invalid colour paints nothing.
    std::function<QColor(int row)> rowBackground;
    std::function<QColor(int row)> rowForeground;
    std::function<QFont(int row, const QFont &base)> rowFont;
    // Per-cell paint hook after the row ones: may change the text colour, background and font.
    std::function<void(int row, int column, QColor &fg, QColor &bg, QFont &font)> cellStyle;
    // Title colours per column (an invalid colour: the style's).
    std::function<QColor(int column)> titleForeground;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

private:
    void resolve();
    Dataset *m_ds = nullptr;
    QList<GridColumn> m_cols;
    std::vector<int> m_fieldIdx;
};

// A data-aware grid: whole-row selection kept in step with the dataset's current row,
// double-click, title clicks, cell buttons and a remembered row number for re-location.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);

    void setDataset(Dataset *ds);
    Dataset *dataset() const { return m_model->dataset(); }
    void setColumns(const QList<GridColumn> &cols);
    GridModel *gridModel() const { return m_model; }

    // Remember the current row number before a write; go back to it after the reopen
    // (when the list is not empty; past the end it stays on the new last row).
    void rememberRow();
    void restoreRow();
    int rememberedRow() const { return m_remembered; }

    // Where the user is in the grid beside the dataset's current row (the scroll positions and
    // the current column), kept over a re-read of the rows.
    struct Place {
        int vertical = 0;
        int horizontal = 0;
        int column = 0;
    };
    Place place() const;
    void restorePlace(const Place &p);
    // A cell being edited, a selection being dragged: the user is in the middle of something.
    bool midAction() const { return state() != NoState; }

    // "Экспорт в Excel" and "Печать" of every list (context menu, Ctrl+E, Ctrl+P): the visible
    // columns and the rows in the current filter and order.
    void exportToExcel();
    void printList();
    // The printout of the list as printList() lays it out (an open dataset).
    report::Layout printLayout() const;
    // The list's name for files and printouts: its window's caption without the number.
    QString listTitle() const;

    static QColor pink() { return QColor(255, 238, 238); }
    static QColor green() { return QColor(238, 255, 238); }

signals:
    void rowDoubleClicked();
    void titleClicked(const QString &field, int column);
    void cellButtonClicked(const QString &field);

private:
    void followDataset(int row);
    GridModel *m_model;
    bool m_syncing = false;
    int m_remembered = 0;
};

class QHBoxLayout;
class QLabel;
// Lays out a document's lines window: the document's header group (its label returned for the
// window to fill), "Спецификация:", the lines grid and the bottom bar.
QLabel *layDocumentLines(QWidget *window, const QString &groupTitle, DataGrid *grid, QHBoxLayout *bar);
// After a write: the grid's dataset read again, the grid back on the row number it was on.
void reopenKeepingRow(DataGrid *grid, Dataset &ds);
