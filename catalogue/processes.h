#pragma once
#include "ui/listform.h"
#include "ui/rowediting.h"

class QLabel;
class QLineEdit;
class QGroupBox;
class OperationEditor;
class ProcessEditor;
class SourceMaterialPicker;

// "Техпроцессы (4)": the technological processes with their price; from the main menu (mode 0)
// or for one catalogue item (mode 2, `ii_id` / `ii_marka` set by the catalogue).
class ProcessesWindow : public ListForm {
    Q_OBJECT
public:
    explicit ProcessesWindow(AppContext &ctx, QWidget *parent = nullptr);
    qint64 ii_id = 0;
    QString ii_marka;
    ProcessEditor *processEditor = nullptr;

    void addRow() override;
    void deleteRow() override;
    void windowActivated() override;
    void sortByTitle(const QString &field);

protected:
    void changeRow() override;
};

// "Список операций (33)": one process's header (product, name, source material) and its priced
// operations. Mode 0 an existing process, 1 a new one, 11 a new one for a catalogue item.
// The header is changed only over the version the list read (and, after a save here, over the
// version that save left).
class ProcessEditor : public Form, public RowEditor, public RowLister {
    Q_OBJECT
public:
    ProcessEditor(AppContext &ctx, SourceMaterialPicker *sourcePicker, QWidget *parent = nullptr);

    qint64 pt_id = 0;
    qint64 ii_id = 0;
    qint64 gds_id = 0;
    // What the header held when last loaded or saved; a save writes only when one differs.
    qint64 saved_ii_id = 0;
    qint64 saved_gds_id = 0;
    QString saved_caption;

    QGroupBox *headerGroup;
    QLineEdit *productBox;
    QPushButton *productButton;  // "..."
    QLineEdit *captionBox;
    QLineEdit *sourceBox;
    QPushButton *sourceButton;   // "..."
    QPushButton *saveButton;     // "Сохранить"
    QLineEdit *totalBox;         // "Итого:"
    DataGrid *operationsGrid;
    QPushButton *addButton;  // "Добавить"
    QPushButton *changeButton;  // "Изменить"
    QPushButton *deleteButton;  // "Удалить"
    QLineEdit *bottomBox;      // the bottom box, without function
    QPushButton *saveExitButton;  // "Сохранить и выйти"
    QPushButton *cancelButton;    // "Отмена"
    Dataset *full_price;
    OperationEditor *operationEditor;

    // The list's two ways in.
    void prepareNew(qint64 productId, const QString &productName);
    void prepareExisting(const Dataset &row);

    void chooseProduct();
    void chooseSource();
    void save();
    void saveAndExit();
    void addOperation();
    void changeOperation();
    void deleteOperation();
    void openOperation() { changeOperation(); }

    enum class Save { Saved, Nothing, Declined, Failed };
    // Saves the header and tells what came of it.
    Save saveHeader();
    void refreshTotal();

    const char *editedTable() const override { return "mnf_proc_tech.proc_tech"; }
    bool changesRows() const override { return true; }
    qint64 editedRowId() const override { return pt_id; }
    void saveRow() override { saveAndExit(); }
    Dataset &listedRows() override;
    void changeCurrentRow() override { changeOperation(); }

protected:
    void done(int r) override;

private:
    void setNumberCaption();
    void enableOperations(bool on);
    AppContext &m_ctx;
    SourceMaterialPicker *m_sourcePicker;
    sql::RowVersion m_version;
};
