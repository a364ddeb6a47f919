#pragma once
#include "ui/form.h"
#include "ui/grid.h"

#include <QList>
#include <functional>

class QFormLayout;
class QGroupBox;
class QPushButton;
class Dataset;
class SearchBox;
class TDataModule6;
struct AppContext;

// A directory list window: a grid over one shared dataset, "Добавить", "Изменить", "Удалить", a
// search box and "Выход". In mode (Tag) 0 it manages its rows; in a picker mode "Изменить"
// (retitled "Выбрать") records the current row as the choice and closes: the caller sets Tag,
// shows the window and reads pick_done / pick_id / pick_caption.
class ListForm : public Form {
    Q_OBJECT
public:
    ListForm(AppContext &ctx, Dataset &ds, const QString &title, const QList<GridColumn> &columns,
             QWidget *parent = nullptr);

    DBGridEh *DBGridEh1;
    SearchBox *EditSearch;
    QPushButton *Button1;  // "Добавить"
    QPushButton *Button2;  // "Изменить" / "Выбрать"
    QPushButton *Button3;  // "Удалить"
    QPushButton *Button4;  // "Выход"

    // The choice made in a picker mode.
    int pick_done = 0;
    int pick_id = 0;
    QString pick_caption;

    virtual void Button1Click() {}
    virtual void Button2Click();
    virtual void Button3Click() {}
    void DBGridEh1DblClick() { Button2Click(); }

    Dataset &dataset() const { return m_ds; }
    void FormShow() override;
    void FormActivate() override;

protected:
    // Picker modes this list serves (empty: any non-zero mode) and the caption field handed over.
    QList<int> m_pickerModes;
    QString m_pickCaptionField = QStringLiteral("s_caption");
    // "Изменить" in mode 0.
    virtual void changeRow() {}

    // Remembers the row, asks the question under "Удаление", runs the statement(s) as one action
    // on Yes, reopens the list; goes back to the row when the list is not empty.
    void deleteCurrent(const QString &question, const std::function<void()> &statements);
    // The usual delete: the statement text followed by the current row's id.
    void deleteById(const QString &question, const QString &statementPrefix);
    // What the list does around an edit window's showing.
    enum EditorFlag { Stay = 0, Relocate = 1, Reopen = 2 };
    // Sets the edit window's mode, fills it and shows it modally. Reopen: the list is closed and
    // reopened afterwards; Relocate: its row number is remembered before and set back at the end.
    void showEditor(Form *editor, int mode, const std::function<void()> &fill, int flags);

    TDataModule6 &dm() const;
    AppContext &m_ctx;
    Dataset &m_ds;
};

// A directory edit window: a titled group of labelled boxes, "Записать" (default) and "Отмена"
// (cancel). "Записать" checks completeness, writes in one action, and closes.
class EditForm : public Form {
    Q_OBJECT
public:
    // list: the shared dataset reopened after a write (none when the window does it itself).
    EditForm(AppContext &ctx, Dataset *list, const QString &title, const QString &group,
             QWidget *parent = nullptr);

    QPushButton *Button1;  // "Записать"
    QPushButton *Button2;  // "Отмена" / "Выход"

    void Button1Click();

protected:
    void addRow(const QString &label, QWidget *w);
    void addWidgetRow(QWidget *w);
    // All required boxes filled?
    virtual bool complete() const = 0;
    // The statements of the write (sent inside one action).
    virtual void write() = 0;
    // After a successful write, before closing: the list's dataset is reopened.
    virtual void afterWrite();
    // The id of the list's current row, as the change statements use it.
    QString listId() const;
    void done(int r) override;
    // The wheel anywhere over the window moves the lookup box that has the focus.
    void wheelEvent(QWheelEvent *e) override;
    // Lookup lists opened for a showing and closed with the window.
    virtual void closeLookups() {}

    TDataModule6 &dm() const;
    AppContext &m_ctx;
    Dataset *m_list;
    QGroupBox *m_group;
    QFormLayout *m_rows;
};
