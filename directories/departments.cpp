#include "directories/departments.h"

#include "core/datamodule.h"
#include "ui/context.h"
#include "ui/lookups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

TForm31::TForm31(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "cmn_department.department", QStringLiteral("Ведение подразделений (31)"), QStringLiteral("Данные о позиции"), parent)
{
    setObjectName(QStringLiteral("Form31"));
    setModes(ModeAdd, ModeChange);
    Edit1 = addText(QStringLiteral("Наименование"), "s_caption", Text::Trimmed, Need::Required);
    Edit2 = addText(QStringLiteral("Описание"), "s_description");
    setMaxLength(Edit2, 4000);
    p_department = addLookup(QStringLiteral("Род. подразделение"), "id_parent", QStringLiteral("cmn_department.department"));
    p_department->table()->setObjectName(QStringLiteral("cb_department"));
    CheckBox1 = new QCheckBox(QStringLiteral("Склад"), this);
    type_combo = new QComboBox(this);
    type_combo->addItems({QStringLiteral("Склад ГП"), QStringLiteral("Склад заготовок"), QStringLiteral("Склад сырья")});
    addWidgetRow(CheckBox1);
    addRow(QStringLiteral("Тип склада"), type_combo);
    LabelType = qobject_cast<QLabel *>(m_rows->labelForField(type_combo));
    on(CheckBox1, &QCheckBox::clicked, [this] { CheckBox1Click(); });
    setType(-1);
    finishSetup();
}

void TForm31::CheckBox1Click()
{
    const bool on = CheckBox1->isChecked();
    type_combo->setCurrentIndex(on ? 0 : -1);
    type_combo->setEnabled(on);
    if (LabelType)
        LabelType->setEnabled(on);
}

void TForm31::setType(int code)
{
    CheckBox1->setChecked(code >= 0 && code <= 2);
    CheckBox1Click();
    if (CheckBox1->isChecked())
        type_combo->setCurrentIndex(code);
}

int TForm31::typeCode() const { return CheckBox1->isChecked() ? type_combo->currentIndex() : -1; }

void TForm31::clearFields()
{
    EditForm::clearFields();
    setType(-1);
}

void TForm31::loadFields(const Dataset &row)
{
    EditForm::loadFields(row);
    setType(row.asInt(QStringLiteral("type")));
}

void TForm31::addColumns(sql::Statement &st) const
{
    EditForm::addColumns(st);
    const int code = typeCode();
    st.set("type", sql::integer(code)).text("s_type", code >= 0 ? type_combo->currentText() : QString());
}

TForm30::TForm30(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->department, QStringLiteral("Подразделения (30)"),
               {{QStringLiteral("s_caption"), QStringLiteral("Наименование"), 230},
                {QStringLiteral("s_description"), QStringLiteral("Примечание"), 230},
                {QStringLiteral("s_parent"), QStringLiteral("Род.  подразделение"), 180},
                {QStringLiteral("s_type"), QStringLiteral("Тип склада"), 130}},
               parent)
{
    setObjectName(QStringLiteral("Form30"));
    setEditor(Form31 = new TForm31(ctx, this));
    setDeleteStatement("delete from cmn_department.department where id=");
    finishSetup();
}
