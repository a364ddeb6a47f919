#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

#include <memory>

class NumEdit;
class QLineEdit;
class TableLookup;
class ProcessesWindow;

// "Ведение (7)": one inventory item. Name, type and unit are required; the paint flag follows
// the paint consumption; the cost price is never written here.
class ItemEditor : public EditForm {
    Q_OBJECT
public:
    explicit ItemEditor(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *nameBox;     // name
    NumEdit *massBox;       // mass
    NumEdit *lengthBox;     // length
    NumEdit *thicknessBox;  // thickness
    NumEdit *paintUseBox;   // paint consumption
    TableLookup *kindBox;
    TableLookup *typeBox;  // the item type
    TableLookup *unitBox;
    enum { ModeAdd = 1, ModeChange = 2 };
    qint64 defaultKind = 0;  // the kind a new item starts with (0: none)

protected:
    void clearFields() override;
    void loadFields(const Dataset &row) override;
    void addColumns(sql::Statement &st) const override;
};

// What the catalogue and its source-material picker share: the filter box on the name
// (contains), the title-click sorts on name and kind, light green rows for painted items, the
// list read when the window becomes active and closed with it.
class ItemList : public ListForm {
    Q_OBJECT
public:
    ItemList(AppContext &ctx, Dataset &ds, const QString &title, const QList<GridColumn> &columns,
             QWidget *parent);
    void windowShown() override;
    void windowActivated() override;
    void sortByTitle(const QString &field);

protected:
    void done(int r) override;
};

// "ТМЦ (3)": the catalogue. From the main menu (mode 0) it manages the items; as a picker it
// serves the process editor (2 product, 3 source), receipt lines (4), order lines (5, items with
// a process only) and purchase lines (63). A picker is an instance of its own over a dataset of
// its own, so it never disturbs a catalogue already open underneath (see ItemPicker).
class ItemsWindow : public ItemList {
    Q_OBJECT
public:
    ItemsWindow(AppContext &ctx, Dataset &ds, QWidget *parent = nullptr);
    ItemEditor *itemEditor = nullptr;  // none in a picker instance
    int def_id_nom = 0;                // kind preselected for new items; -1 after the list closes
    // The management list holds the item editor.
    void setItemEditor(ItemEditor *editor);

    void addRow() override;
    // The ellipsis button of the last column: the item's processes.
    void showProcesses();

    // The query of a picker: the catalogue's columns with the caller's ending; an item once
    // per process (each row with its source material) or, where processes do not matter, once.
    static QString pickerSql(const QString &ending, bool perProcess = true);
    // Whether the column of each row's source material is shown.
    void showSources(bool shown);

protected:
    void changeRow() override;
    bool canPick() override;
    void done(int r) override;
};

// "ТМЦ (3)" for the source material of a process started from the catalogue: its own dataset,
// every item but types 1 and 3.
class SourceMaterialPicker : public ItemList {
    Q_OBJECT
public:
    explicit SourceMaterialPicker(AppContext &ctx, QWidget *parent = nullptr);
    Dataset *items;
};

// The catalogue as a picker for other windows: a fresh list over its own dataset for each use,
// with the mode's query ending and filter; whatever is open underneath stays as it was.
class ItemPicker : public QObject, public RowPicker {
    Q_OBJECT
public:
    ItemPicker(AppContext &ctx, QObject *parent) : QObject(parent), m_ctx(ctx) {}
    PickResult pick(QWidget *opener, int mode) override;
    QList<int> pickerModes() const override { return {2, 3, 4, 5, 63}; }

private:
    AppContext &m_ctx;
};
