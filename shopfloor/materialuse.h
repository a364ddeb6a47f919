#pragma once
#include "ui/form.h"

class Dataset;
class LookupCombo;
class NumEdit;
class QLabel;
class QPushButton;
struct AppContext;

// "Материал": material used by one shift record, held against the norm for its pieces and the
// remainders the server reports.
class MaterialUseEditor : public Form {
    Q_OBJECT
public:
    MaterialUseEditor(AppContext &ctx, QWidget *parent = nullptr);
    Dataset *v_cmn_gds_in;
    LookupCombo *materialBox;
    QLabel *freeLabel, *reservedLabel;
    NumEdit *quantityBox;       // "Расход"
    QPushButton *saveButton;    // "Запись"
    QPushButton *cancelButton;  // "Отмена"
    qint64 rec_id = 0, mat_id = 0;
    double mat_used = 0, mat_limit = 0;

    // Reads the materials offered for the record.
    void openFor(qint64 recordId);
    void chooseMaterial();
    void save();

protected:
    void done(int r) override;

private:
    bool paintChosen() const;
    AppContext &m_ctx;
};
