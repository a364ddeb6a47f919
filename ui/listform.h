#pragma once
#include "core/sql.h"
#include "ui/form.h"
#include "ui/grid.h"
#include "ui/registry.h"
#include "ui/rowediting.h"

#include <QList>
#include <functional>

class QPushButton;
class Dataset;
class EditForm;
class SearchBox;
class DataModule;
struct AppContext;

// A directory list window: a grid over one shared dataset, "Добавить", "Изменить", "Удалить", a
// search box and "Выход". In mode 0 it manages its rows through the edit window it holds:
// "Добавить" fills the editor for adding, "Изменить" loads the current row into it; after a
// write the list reads itself again (after a change it goes back to the row number it was on).
// A list that declares picker modes is a picker in any non-zero mode: "Изменить" (retitled
// "Выбрать") records the current row as the choice and closes. pick() is the one way another
// window opens it so: "Добавить" and "Удалить" hidden, "Выбрать" the default button, the search
// box shown and empty; afterwards the list is as it was. A picker never deletes.
class ListForm : public Form, public RowPicker, public RowLister {
    Q_OBJECT
public:
    ListForm(AppContext &ctx, Dataset &ds, const QString &title, const QList<GridColumn> &columns,
             QWidget *parent = nullptr);

    DataGrid *listGrid;
    SearchBox *searchBox;
    QPushButton *addButton;     // "Добавить"
    QPushButton *changeButton;  // "Изменить" / "Выбрать"
    QPushButton *deleteButton;  // "Удалить"
    QPushButton *exitButton;    // "Выход"

    // The choice made in a picker mode.
    int pick_done = 0;
    qint64 pick_id = 0;
    QString pick_caption;
    QVariantMap pick_row;

    virtual void addRow();
    void changeOrChooseRow();
    virtual void deleteRow();
    virtual void openRow() { changeOrChooseRow(); }

    // Opened from the main menu to manage its rows: mode 0, "Добавить" and "Удалить" shown.
    void manageRows();
    // A picker mode: a non-zero mode of a list that offers picking.
    bool isPicker() const;
    // The field the search box narrows the list by; empty when the list has no search box.
    const QString &searchField() const { return m_searchField; }

    Dataset &dataset() const { return m_ds; }
    EditForm *editor() const { return m_editor; }
    void windowShown() override;
    void windowActivated() override;

    PickResult pick(QWidget *opener, int mode) override;
    QList<int> pickerModes() const override { return m_pickerModes; }

    Dataset &listedRows() override { return m_ds; }
    void changeCurrentRow() override { changeOrChooseRow(); }

protected:
    // The edit window this list holds (created as the list's child).
    void setEditor(EditForm *editor);
    // The delete statement up to the id: "delete from … where id=".
    void setDeleteStatement(const sql::Sql &upToId) { m_delete = upToId; }
    // The modes its callers pick in; anyMode: every non-zero mode chooses (otherwise another
    // mode closes without a choice). A list without picker modes is never a picker.
    void setPickerModes(const QList<int> &modes, bool anyMode = false);
    // The search box's field (s_caption unless set; contains: anywhere in the field); empty: the
    // list has no search box.
    void setSearchField(const QString &field, bool contains = false);
    QString m_pickCaptionField = QStringLiteral("s_caption");
    // "Изменить" in mode 0; by default the editor loaded with the current row.
    virtual void changeRow();
    // Whether the current row may be picked in this mode (a refusal shows its own message and
    // keeps the list open).
    virtual bool canPick() { return true; }
    // After "Добавить" the list goes back to the row number it was on (the directories do not).
    bool m_relocateAfterAdd = false;
    // Fills the editor for adding or for the current row, shows it, reads the list again after
    // a write, and after a change goes back to the row number.
    void openEditor(bool adding);

    // Remembers the row, asks the question under "Удаление", runs the statement(s) as one action
    // on Yes, reopens the list; goes back to the row when the list is not empty.
    void deleteCurrent(const QString &question, const std::function<void()> &statements);
    // Runs a delete of the current row; a row already gone is a ConflictError.
    void executeDelete(const sql::Sql &statement);
    void rereadAfterFailure();

    DataModule &dm() const;
    AppContext &m_ctx;
    Dataset &m_ds;
    EditForm *m_editor = nullptr;
    sql::Sql m_delete;

private:
    QList<int> m_pickerModes;
    bool m_anyPickerMode = false;
    QString m_searchField = QStringLiteral("s_caption");
};
