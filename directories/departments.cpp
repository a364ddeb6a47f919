/*
 * Sets up the department editor and list. Besides the name, description and parent lookup, the
 * editor pairs a warehouse check box with a type combo: the check box enables the combo, and
 * together they map to one type code, 0 to 2 for a warehouse and -1 otherwise, read by loadFields
 * and written by addColumns with the shown type name.
 */
#include "directories/departments.h"

#include "core/datamodule.h"
#include "ui/context.h"
#include "ui/lookups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

DepartmentEditor::DepartmentEditor(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "cmn_department.department", QStringLiteral("Ведение подразделений (31)"), QStringLiteral("Данные о позиции"), parent)
{
    setObjectName(QStringLiteral("Form31"));
    setModes(ModeAdd, ModeChange);
    // The name is trimmed before writing and must not be empty.
    nameBox = addText(QStringLiteral("Наименование"), "s_caption", Text::Trimmed, Need::Required);
    descriptionBox = addText(QStringLiteral("Описание"), "s_description");
    setMaxLength(descriptionBox, 4000);
    // The parent is looked up in the same department table.
    parentBox = addLookup(QStringLiteral("Род. подразделение"), "id_parent", QStringLiteral("cmn_department.department"));
    parentBox->table()->setObjectName(QStringLiteral("cb_department"));
    warehouseCheck = new QCheckBox(QStringLiteral("Склад"), this);
    typeBox = new QComboBox(this);
    typeBox->addItems({QStringLiteral("Склад ГП"), QStringLiteral("Склад заготовок"), QStringLiteral("Склад сырья")});
    addWidgetRow(warehouseCheck);
    addFieldRow(QStringLiteral("Тип склада"), typeBox);
    // labelForField may give no label, or one that is not a QLabel; typeLabel is checked before
    // each use.
    typeLabel = qobject_cast<QLabel *>(m_rows->labelForField(typeBox));
    on(warehouseCheck, &QCheckBox::clicked, [this] { toggleWarehouse(); });
    // Starts as no warehouse: combo disabled, nothing selected.
    setType(-1);
    finishSetup();
}

// Checking selects the first type, "Склад ГП"; unchecking clears the selection, and the label
// follows the combo's enabled state.
void DepartmentEditor::toggleWarehouse()
{
    const bool on = warehouseCheck->isChecked();
    typeBox->setCurrentIndex(on ? 0 : -1);
    typeBox->setEnabled(on);
    if (typeLabel)
        typeLabel->setEnabled(on);
}

// Only codes 0 to 2 mean a warehouse. Code 2: the box is checked, toggleWarehouse selects 0, then
// index 2, "Склад сырья"; -1 or 5 leave it unchecked with nothing selected.
void DepartmentEditor::setType(int code)
{
    warehouseCheck->setChecked(code >= 0 && code <= 2);
    toggleWarehouse();
    if (warehouseCheck->isChecked())
        typeBox->setCurrentIndex(code);
}

// -1 when not a warehouse, otherwise the combo's index.
int DepartmentEditor::typeCode() const { return warehouseCheck->isChecked() ? typeBox->currentIndex() : -1; }

void DepartmentEditor::clearFields()
{
    EditForm::clearFields();
    // After the base class clears its fields, the editor goes back to no warehouse.
    setType(-1);
}

void DepartmentEditor::loadFields(const Dataset &row)
{
    EditForm::loadFields(row);
    setType(row.asInt(QStringLiteral("type")));
}

void DepartmentEditor::addColumns(sql::Statement &st) const
{
    EditForm::addColumns(st);
    const int code = typeCode();
    // Writes the code and the shown type name; a non-warehouse gets -1 and an empty s_type.
    st.set("type", sql::integer(code)).text("s_type", code >= 0 ? typeBox->currentText() : QString());
}

DepartmentsWindow::DepartmentsWindow(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->department, QStringLiteral("Подразделения (30)"),
               {{QStringLiteral("s_caption"), QStringLiteral("Наименование"), 230},
                {QStringLiteral("s_description"), QStringLiteral("Примечание"), 230},
                {QStringLiteral("s_parent"), QStringLiteral("Род.  подразделение"), 180},
                {QStringLiteral("s_type"), QStringLiteral("Тип склада"), 130}},
               parent)
{
    setObjectName(QStringLiteral("Form30"));
    setEditor(departmentEditor = new DepartmentEditor(ctx, this));
    setDeleteStatement("delete from cmn_department.department where id=");
    finishSetup();
}
