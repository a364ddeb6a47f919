#pragma once
#include "core/sql.h"
#include "ui/form.h"
#include "ui/rowediting.h"

#include <QList>

class QFormLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class Dataset;
class DataModule;
class TableLookup;
struct AppContext;

// A directory edit window: a titled group of labelled boxes, "Записать" (default) and "Отмена"
// (cancel). It owns its fields: the boxes bound to columns of one table are cleared for adding,
// loaded from the list's row for changing (the row's id remembered then), checked for the
// required ones and written as one insert or update listing each column once. "Записать"
// writes in one action and closes; the list that opened it reads itself again. A change is
// written only over the version of the row the list read (its row_version).
class EditForm : public Form, public RowEditor {
    Q_OBJECT
public:
    EditForm(AppContext &ctx, const char *table, const QString &title, const QString &group,
             QWidget *parent = nullptr);

    QPushButton *saveButton;    // "Записать"
    QPushButton *cancelButton;  // "Отмена" / "Выход"

    // The result of a showing that wrote nothing because the row changed under it (or the
    // outcome of the save is unknown): the list reads itself again all the same.
    enum { Stale = 2 };

    // The mode numbers of adding and changing (each directory has its own).
    void setModes(int add, int change);
    // A window that only adds rows (its list never opens it for a change).
    void setAddsOnly() { m_addsOnly = true; }
    int addMode() const { return m_addMode; }
    int changeMode() const { return m_changeMode; }
    bool adding() const { return mode == m_addMode; }

    // The fill half of the lifecycle, run by the list before showing the window.
    void fillForAdd();
    void fillForChange(const Dataset &row);
    // The id of the row being changed, as loaded.
    qint64 rowId() const { return m_rowId; }

    void save();

    const char *editedTable() const override { return m_table; }
    bool changesRows() const override { return !m_addsOnly; }
    qint64 editedRowId() const override { return adding() ? 0 : m_rowId; }
    QStringList asTypedColumns() const override;
    void saveRow() override { save(); }

protected:
    enum class Text { AsTyped, Trimmed };
    enum class Need { Optional, Required };
    // A line box for a text column; loaded from the list field of the same name unless another
    // is given.
    QLineEdit *addText(const QString &label, const char *column, Text how = Text::Trimmed,
                       Need need = Need::Optional, const char *listField = nullptr);
    // The column's length in characters (254 unless set): the box takes no more, and a longer
    // text is refused with the field's name.
    void setMaxLength(QLineEdit *box, int characters);
    // Refuses a text longer than its column, naming the field.
    static void checkLength(const QString &label, const QString &text, int characters);
    // A lookup over a whole directory table for a key column; 0 is written when nothing is
    // chosen. keepOnAdd: "Добавить" leaves the last choice in place.
    TableLookup *addLookup(const QString &label, const char *column, const QString &table,
                           Need need = Need::Optional, const char *listField = nullptr,
                           bool keepOnAdd = false, const QString &shownColumn = QStringLiteral("s_caption"));
    void addFieldRow(const QString &label, QWidget *w);
    void addWidgetRow(QWidget *w);

    // Hooks for what the bound fields do not cover.
    virtual void clearFields();
    virtual void loadFields(const Dataset &row);
    virtual bool complete() const;
    // Whether the user still wants what is filled in written, when it looks like a slip (a
    // question through the shell); false keeps the window open with the input.
    virtual bool confirmed() { return true; }
    // The columns of the write; the bound ones by default.
    virtual void addColumns(sql::Statement &st) const;
    // The statements of the write (sent inside one action); a change goes through
    // DataModule::updateRow over version().
    virtual void write();
    const sql::RowVersion &version() const { return m_version; }
    virtual void openLookups();
    virtual void closeLookups();

    void windowShown() override;
    void done(int r) override;
    // The wheel anywhere over the window moves the lookup box that has the focus.
    void wheelEvent(QWheelEvent *e) override;

    DataModule &dm() const;
    AppContext &m_ctx;
    QGroupBox *m_group;
    QFormLayout *m_rows;

private:
    struct Field {
        QString label;
        int maxLength = 254;
        const char *column;
        QString listField;
        Text how = Text::Trimmed;
        Need need = Need::Optional;
        bool keepOnAdd = false;
        QLineEdit *edit = nullptr;
        TableLookup *lookup = nullptr;
    };
    const char *m_table;
    QList<Field> m_fields;
    int m_addMode = 1;
    int m_changeMode = 0;
    bool m_addsOnly = false;
    qint64 m_rowId = 0;
    sql::RowVersion m_version;  // the row's version as the list read it
};
