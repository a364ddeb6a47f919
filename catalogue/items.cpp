/*
 * Keeps the inventory item catalogue. ItemEditor edits one item row and writes its four numeric
 * columns, plus a paint flag derived from the paint use. ItemList is the shared list base: it
 * controls the name and kind sort orders and colours painted rows green. ItemsWindow is the main
 * list, which opens the editor, shows one item's processes and builds the picker query.
 * SourceMaterialPicker and ItemPicker both use that query, one with its own long-lived dataset and
 * one with a dataset built for each pick.
 */
#include "catalogue/items.h"

#include "catalogue/processes.h"
#include "core/datamodule.h"
#include "core/errors.h"
#include "core/values.h"
#include "ui/context.h"
#include "ui/lookups.h"
#include "ui/shell.h"
#include "ui/widgets.h"

#include <QLineEdit>
#include <QPushButton>

// --- ItemEditor ---------------------------------------------------------------------------------------

ItemEditor::ItemEditor(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "cmn_inventory_items.inventory_items", QStringLiteral("Ведение (7)"), QStringLiteral("Данные ТМЦ"), parent)
{
    setObjectName(QStringLiteral("Form7"));
    setModes(ModeAdd, ModeChange);
    nameBox = addText(QStringLiteral("Наименование"), "marka", Text::Trimmed, Need::Required);
    massBox = new NumEdit(this);
    lengthBox = new NumEdit(this);
    thicknessBox = new NumEdit(this);
    paintUseBox = new NumEdit(this);
    const std::initializer_list<std::pair<NumEdit *, QString>> numbers{
        {massBox, QStringLiteral("Масса")}, {lengthBox, QStringLiteral("Длина (мм)")},
        {thicknessBox, QStringLiteral("Толщина (мм)")}, {paintUseBox, QStringLiteral("Расход краски")}};
    // Each number box gets a float field type and a labelled form row. The pairs exist only to set
    // these up.
    for (const auto &[box, label] : numbers) {
        box->setField(label, sql::tFloat);
        addFieldRow(label, box);
    }
    kindBox = addLookup(QStringLiteral("Вид номенклатуры"), "id_nom",
                        QStringLiteral("cmn_inventory_items.nomenclature"));
    // a window opened for adding keeps the type and unit chosen at its previous use
    typeBox = addLookup(QStringLiteral("Тип"), "id_type", QStringLiteral("cmn_inventory_items.ii_type"),
                        Need::Required, nullptr, true);
    unitBox = addLookup(QStringLiteral("Ед. изм."), "id_msm", QStringLiteral("cmn_msm.msm"), Need::Required, nullptr,
                        true, QStringLiteral("s_identification"));
    finishSetup();
}

void ItemEditor::clearFields()
{
    EditForm::clearFields();
    // defaultKind comes from the window's def_id_nom in addRow, and a value of zero or below
    // leaves the kind empty.
    if (defaultKind > 0)
        kindBox->setKeyValue(defaultKind);
    // The four number boxes are cleared here, after the base fields are cleared.
    for (QLineEdit *e : {static_cast<QLineEdit *>(massBox), static_cast<QLineEdit *>(lengthBox),
                         static_cast<QLineEdit *>(thicknessBox), static_cast<QLineEdit *>(paintUseBox)})
        e->clear();
}

void ItemEditor::loadFields(const Dataset &row)
{
    EditForm::loadFields(row);
    massBox->setNumber(row.value(QStringLiteral("massa")));
    // The length box shows the width column, and addColumns writes it back to that same column.
    lengthBox->setNumber(row.value(QStringLiteral("width")));
    thicknessBox->setNumber(row.value(QStringLiteral("thick")));
    paintUseBox->setNumber(row.value(QStringLiteral("ral_cons")));
}

void ItemEditor::addColumns(sql::Statement &st) const
{
    EditForm::addColumns(st);
    // For example, a paint use of 0.5 sets ral to 1 and a use of 0 sets it to 0. The ral column
    // then drives the green row colour in ItemList.
    const QString paint = paintUseBox->number();  // painted when it takes any paint
    st.decimal("massa", massBox->number())
        .decimal("width", lengthBox->number())
        .decimal("thick", thicknessBox->number())
        .set("ral", sql::isPositive(paint) ? sql::expr("1::t_boolean") : sql::expr("0::t_boolean"))
        .decimal("ral_cons", paint);
}

// --- ItemList ------------------------------------------------------------------------------------

ItemList::ItemList(AppContext &ctx, Dataset &ds, const QString &title, const QList<GridColumn> &columns,
                   QWidget *parent)
    : ListForm(ctx, ds, title, columns, parent)
{
    setSearchField(QStringLiteral("marka"), true);
    // The default order applies only when the dataset has no sort yet, so a sort set by the caller
    // is kept.
    if (ds.sort().isEmpty())
        ds.setSort(QStringLiteral("marka, s_nom ASC"));
    m_pickCaptionField = QStringLiteral("marka");
    // A row turns green only when the dataset has a ral column and its key in that row is 1.
    // Without the column, rows get the default colour.
    listGrid->gridModel()->rowBackground = [this](int row) {
        const int f = m_ds.fieldIndex(QStringLiteral("ral"));
        return f >= 0 && values::keyOf(m_ds.value(row, f)) == 1 ? DataGrid::green() : QColor();
    };
    connect(listGrid, &DataGrid::titleClicked, this, [this](const QString &field) { guard([&] { sortByTitle(field); }); });
}

// The list is read when the window becomes active; the window's own order applies to a list it
// opened itself, and a title-click order stays after an edit.
void ItemList::windowActivated()
{
    ListForm::windowActivated();
    guard([this] {
        // The dataset is opened only when it is closed, for example after done closed it, so an
        // already open list keeps its rows and order.
        if (!m_ds.isOpen()) {
            m_ds.setSort(QStringLiteral("marka, s_nom ASC"));
            m_ds.open();
        }
    });
    if (searchBox->isVisible())
        searchBox->setFocus();
}

// Each showing starts in name order, however the list was opened (a picker reads its rows before
// it is shown); a title click holds for the rest of the showing.
void ItemList::windowShown()
{
    ListForm::windowShown();
    guard([this] { m_ds.setSort(QStringLiteral("marka, s_nom ASC")); });
}

void ItemList::sortByTitle(const QString &field)
{
    // A click toggles between directions. Any DESC in the current sort switches to ascending,
    // otherwise to descending on the clicked field. For example, clicking marka on "marka, s_nom
    // ASC" gives "marka DESC, s_nom ASC", and clicking s_nom after that gives "s_nom, marka ASC".
    // Clicks on other titles change nothing.
    const bool desc = m_ds.sort().contains(QLatin1String("DESC"));
    if (field == QLatin1String("marka"))
        m_ds.setSort(desc ? QStringLiteral("marka, s_nom ASC") : QStringLiteral("marka DESC, s_nom ASC"));
    else if (field == QLatin1String("s_nom"))
        m_ds.setSort(desc ? QStringLiteral("s_nom, marka ASC") : QStringLiteral("s_nom DESC, marka ASC"));
}

void ItemList::done(int r)
{
    // Closing on finish makes the next activation read the list again in name order.
    m_ds.close();
    ListForm::done(r);
}

// --- ItemsWindow ---------------------------------------------------------------------------------------

ItemsWindow::ItemsWindow(AppContext &ctx, Dataset &ds, QWidget *parent)
    : ItemList(ctx, ds, QStringLiteral("ТМЦ (3)"),
               {{QStringLiteral("marka"), QStringLiteral("Наименование"), 260},
                {QStringLiteral("s_nom"), QStringLiteral("Вид номенклатуры"), 150},
                {QStringLiteral("cost_price"), QStringLiteral("Себес."), 80, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("s_identification"), QStringLiteral("Ед. изм."), 60, Qt::AlignCenter},
                {QStringLiteral("width"), QStringLiteral("Длина"), 70, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("thick"), QStringLiteral("Толщина"), 70, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("massa"), QStringLiteral("Масса"), 70, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("s_ral"), QStringLiteral("Краска"), 55, Qt::AlignCenter},
                {QStringLiteral("ral_cons"), QStringLiteral("Расх. кр."), 70, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("s_type"), QStringLiteral("Тип ТМЦ"), 130},
                {QStringLiteral("s_caption_gds"), QStringLiteral("Исходный ТМЦ"), 170},
                {QStringLiteral("tp_cnt"), QStringLiteral("ТП"), 40, Qt::AlignCenter},
                {QStringLiteral("id"), QString(), 32, Qt::AlignCenter, true}},
               parent)
{
    setObjectName(QStringLiteral("Form3"));
    // These are the same mode numbers that ItemPicker::pick switches on.
    setPickerModes({2, 3, 4, 5, 63});
    m_relocateAfterAdd = true;
    addButton->setDefault(false);
    // Enter opens the selected row for change rather than adding a row.
    changeButton->setDefault(true);
    setDeleteStatement("delete from cmn_inventory_items.inventory_items where id=");
    // A cell button opens the process list for the current row.
    on(listGrid, &DataGrid::cellButtonClicked, [this] { showProcesses(); });
    finishSetup();
}

void ItemsWindow::showSources(bool shown)
{
    // The column is found by its field name rather than by position, so its place in the column
    // list may change.
    const auto &cols = listGrid->gridModel()->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols.at(i).field == QLatin1String("s_caption_gds"))
            listGrid->setColumnHidden(i, !shown);
}

void ItemsWindow::setItemEditor(ItemEditor *editor)
{
    itemEditor = editor;
    setEditor(editor);
}

void ItemsWindow::addRow()
{
    guard([this] {
        if (!itemEditor)
            return;
        // The kind is handed to the editor before it opens, so clearFields can preset it.
        itemEditor->defaultKind = def_id_nom;
        openEditor(true);
    });
}

void ItemsWindow::changeRow()
{
    if (itemEditor && !m_ds.isEmpty())
        openEditor(false);
}

bool ItemsWindow::canPick()
{
    // Only mode 5 is checked. It refuses a pick of an item with no process, counted directly in
    // the database at the moment of picking.
    if (mode != 5)
        return true;
    const qint64 id = m_ds.asKey(QStringLiteral("id"));
    const int processes = dm().scalar(sql::Sql("select count(*) as cnt from mnf_proc_tech.proc_tech pt "
                                               "where pt.id_inventory_items = ") << sql::key(id)).toInt();
    if (processes == 0) {
        shell().error(this, QStringLiteral("Техпроцесс не найден!"));
        return false;
    }
    return true;
}

void ItemsWindow::done(int r)
{
    // The reset keeps a later opening from the menu from presetting the kind chosen by the
    // ItemsOfKind opener.
    def_id_nom = -1;
    ItemList::done(r);
}

// The process list for one item is the list itself, not a picker: its processes can be changed
// there. Its search starts empty and narrows the item's processes only; afterwards the list is
// as the menu left it.
void ItemsWindow::showProcesses()
{
    guard([this] {
        auto *list = m_ctx.registry.window<ProcessesWindow>();
        // Nothing happens when the process window is not registered, the item list is empty, or
        // the process window refuses to open.
        if (!list || m_ds.isEmpty() || list->refuseWhileOpen(this))
            return;
        Dataset &pt = dm().proc_tech;
        list->ii_id = m_ds.asKey(QStringLiteral("id"));
        list->ii_marka = m_ds.asString(QStringLiteral("marka")).trimmed();
        // The destructor restores the process window's mode and search text, and leaves the
        // process dataset closed and unfiltered. It does this on every exit, including an
        // exception while showing.
        struct Restore {
            ProcessesWindow *list;
            Dataset &pt;
            int tag;
            QString search;
            ~Restore()
            {
                list->mode = tag;
                pt.close();
                pt.setFiltered(false);
                pt.setFilter(QString());
                list->searchBox->setText(search);
            }
        } restore{list, pt, list->mode, list->searchBox->text()};
        list->searchBox->clear();
        pt.close();
        pt.setFilter(QStringLiteral("id_inventory_items=%1").arg(list->ii_id));
        pt.setFiltered(true);
        pt.open();
        // The window is shown under mode 2, and the mode it had before is put back when the
        // showing ends.
        list->mode = 2;
        list->showModal(this);
        // the item's process count may have changed
        listGrid->rememberRow();
        m_ds.reopen();
        listGrid->restoreRow();
    });
}

// An item is listed once per process where the row picks the process (its source material
// shown), once where processes do not matter.
QString ItemsWindow::pickerSql(const QString &ending, bool perProcess)
{
    // The grouped subquery counts processes per item, and coalesce gives 0 for an item with none.
    // In per-process form, an item with three processes yields three rows, each with its own
    // id_gds and source name. Otherwise both columns are typed nulls, so the column set stays the
    // same. The ending is appended verbatim and carries the where clause and any order.
    return QStringLiteral(
               "select ii.*, (CASE ii.ral WHEN true THEN '+' END) as s_ral, it.s_caption as s_type, n.s_caption "
               "as s_nom, s_identification, coalesce(tc.tp_cnt, 0) as tp_cnt, ")
        + (perProcess ? QStringLiteral("pt2.id_gds, ii2.marka as s_caption_gds ")
                      : QStringLiteral("null::numeric as id_gds, null::text as s_caption_gds "))
        + QStringLiteral(
               "from cmn_inventory_items.inventory_items ii left join cmn_inventory_items.ii_type it on ii.id_type = "
               "it.id left join cmn_inventory_items.nomenclature n on ii.id_nom = n.id left join cmn_msm.msm m on "
               "m.id = ii.id_msm left join (select pt.id_inventory_items, count(pt.id) as tp_cnt from "
               "mnf_proc_tech.proc_tech pt group by pt.id_inventory_items) tc on tc.id_inventory_items = ii.id ")
        + (perProcess ? QStringLiteral("left join mnf_proc_tech.proc_tech pt2 on ii.id=pt2.id_inventory_items left join "
                                       "cmn_inventory_items.inventory_items ii2 on ii2.id=pt2.id_gds ")
                      : QString())
        + ending;
}

// --- SourceMaterialPicker -------------------------------------------------------------------------------------

SourceMaterialPicker::SourceMaterialPicker(AppContext &ctx, QWidget *parent)
    : ItemList(ctx, *new Dataset(ctx.dm, QStringLiteral("items303"),
                                 ItemsWindow::pickerSql(QStringLiteral("where ii.id_type <> 1 and ii.id_type <> 3"), false), ctx.dm),
               QStringLiteral("ТМЦ (3)"),
               {{QStringLiteral("marka"), QStringLiteral("Наименование"), 260},
                {QStringLiteral("s_nom"), QStringLiteral("Номенклатура"), 150},
                {QStringLiteral("s_identification"), QStringLiteral("Ед. изм."), 60, Qt::AlignCenter},
                {QStringLiteral("width"), QStringLiteral("Длина"), 70, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("thick"), QStringLiteral("Толщина"), 70, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("massa"), QStringLiteral("Масса"), 70, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("s_ral"), QStringLiteral("Краска"), 55, Qt::AlignCenter},
                {QStringLiteral("ral_cons"), QStringLiteral("Расх. кр."), 70, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("s_type"), QStringLiteral("Тип ТМЦ"), 110}},
               parent)
{
    setObjectName(QStringLiteral("Form303"));
    // items points at the dataset this picker was given in its constructor.
    items = &m_ds;
    // Only mode 3 is listed for this picker, and with add and delete hidden it can only pick or
    // change.
    setPickerModes({3});
    addButton->setVisible(false);
    deleteButton->setVisible(false);
    changeButton->setDefault(true);
    finishSetup();
}

// --- ItemPicker -----------------------------------------------------------------------------------

PickResult ItemPicker::pick(QWidget *opener, int mode)
{
    // The mode chooses the where clause, an optional client-side filter and the per-process form.
    // Modes 5 and 63 give one row per process. Mode 5 also hides items whose tp_cnt is 0.
    QString ending;
    QString filter;
    bool perProcess = false;  // the row decides the line's process and source
    switch (mode) {
    case 2: ending = QStringLiteral("where ii.id_type <> 0"); break;
    case 5:
        ending = QStringLiteral("where ii.id_type <> 0 order by ii.marka");
        filter = QStringLiteral("tp_cnt>0");
        perProcess = true;
        break;
    case 63:
        ending = QStringLiteral("where ii.id_type = 0 order by ii.marka");
        perProcess = true;
        break;
    case 4: ending = QStringLiteral("where ii.id_type <> 1 order by ii.marka"); break;  // no blanks are bought
    // Every mode number not named above falls here.
    default: ending = QStringLiteral("where ii.id_type <> -1"); break;  // 3: every item
    }
    // The dataset and the window exist only for this call and are destroyed when the pick returns.
    Dataset items(m_ctx.dm, QStringLiteral("item_picker"), ItemsWindow::pickerSql(ending, perProcess));
    items.setSort(QStringLiteral("marka, s_nom ASC"));
    if (!filter.isEmpty()) {
        items.setFilter(filter);
        items.setFiltered(true);
    }
    ItemsWindow list(m_ctx, items, opener);
    // The source column is visible only when the rows carry a source, that is, in the per-process
    // form.
    list.showSources(perProcess);
    return list.pick(opener, mode);
}
