#pragma once
#include "ui/listform.h"
#include "ui/rowediting.h"

class QLabel;
class QLineEdit;
class QGroupBox;
class TForm10;
class TForm33;
class TForm303;

// "Техпроцессы (4)": the technological processes with their price; from the main menu (mode 0)
// or for one catalogue item (mode 2, `ii_id` / `ii_marka` set by the catalogue).
class TForm4 : public ListForm {
    Q_OBJECT
public:
    explicit TForm4(AppContext &ctx, QWidget *parent = nullptr);
    qint64 ii_id = 0;
    QString ii_marka;
    TForm33 *Form33 = nullptr;

    void Button1Click() override;
    void Button3Click() override;
    void FormActivate() override;
    void TitleClick(const QString &field);

protected:
    void changeRow() override;
};

// "Список операций (33)": one process's header (product, name, source material) and its priced
// operations. Mode (Tag) 0 an existing process, 1 a new one, 11 a new one for a catalogue item.
// The header is changed only over the version the list read (and, after a save here, over the
// version that save left).
class TForm33 : public Form, public RowEditor, public RowLister {
    Q_OBJECT
public:
    TForm33(AppContext &ctx, TForm303 *sourcePicker, QWidget *parent = nullptr);

    qint64 pt_id = 0;
    qint64 ii_id = 0;
    qint64 gds_id = 0;
    // What the header held when last loaded or saved; a save writes only when one differs.
    qint64 saved_ii_id = 0;
    qint64 saved_gds_id = 0;
    QString saved_caption;

    QGroupBox *Header;
    QLineEdit *EditProduct;
    QPushButton *ButtonProduct;  // "..."
    QLineEdit *EditCaption;
    QLineEdit *EditSource;
    QPushButton *ButtonSource;   // "..."
    QPushButton *ButtonSave;     // "Сохранить"
    QLineEdit *EditTotal;        // "Итого:"
    DBGridEh *DBGridEh1;
    QPushButton *Button1;  // "Добавить"
    QPushButton *Button2;  // "Изменить"
    QPushButton *Button3;  // "Удалить"
    QLineEdit *Edit1;      // the bottom box, without function
    QPushButton *ButtonSaveExit;  // "Сохранить и выйти"
    QPushButton *ButtonCancel;    // "Отмена"
    Dataset *full_price;
    TForm10 *Form10;

    // The list's two ways in.
    void prepareNew(qint64 productId, const QString &productName);
    void prepareExisting(const Dataset &row);

    void ProductButtonClick();
    void SourceButtonClick();
    void SaveButtonClick();
    void SaveExitButtonClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void DBGridEh1DblClick() { Button2Click(); }

    enum class Save { Saved, Nothing, Declined, Failed };
    // Saves the header and tells what came of it.
    Save saveHeader();
    void refreshTotal();

    const char *editedTable() const override { return "mnf_proc_tech.proc_tech"; }
    bool changesRows() const override { return true; }
    qint64 editedRowId() const override { return pt_id; }
    void saveClick() override { SaveExitButtonClick(); }
    Dataset &listedRows() override;
    void changeClick() override { Button2Click(); }

protected:
    void done(int r) override;

private:
    void setNumberCaption();
    void enableOperations(bool on);
    AppContext &m_ctx;
    TForm303 *m_sourcePicker;
    sql::RowVersion m_version;
};
