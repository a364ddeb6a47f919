#include "directories/departments.h"

#include "app/context.h"
#include "app/datamodule.h"
#include "app/sqltext.h"
#include "directories/lookups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

using sqltext::quote;
using sqltext::quoteTrimmed;

TForm31::TForm31(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, &ctx.dm->department, QStringLiteral("Ведение подразделений (31)"), QStringLiteral("Данные о позиции"), parent)
{
    setObjectName(QStringLiteral("Form31"));
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    p_department = new TableLookup(ctx.dm, QStringLiteral("cmn_department.department"), this);
    p_department->table()->setObjectName(QStringLiteral("cb_department"));
    CheckBox1 = new QCheckBox(QStringLiteral("Склад"), this);
    type_combo = new QComboBox(this);
    type_combo->addItems({QStringLiteral("Склад ГП"), QStringLiteral("Склад заготовок"), QStringLiteral("Склад сырья")});
    addRow(QStringLiteral("Наименование"), Edit1);
    addRow(QStringLiteral("Описание"), Edit2);
    addRow(QStringLiteral("Род. подразделение"), p_department);
    addWidgetRow(CheckBox1);
    addRow(QStringLiteral("Тип склада"), type_combo);
    LabelType = qobject_cast<QLabel *>(m_rows->labelForField(type_combo));
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm31::CheckBox1Click);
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

bool TForm31::complete() const { return !Edit1->text().trimmed().isEmpty(); }

void TForm31::write()
{
    const QString parent = QString::number(p_department->keyInt());
    const int code = typeCode();
    const QString typeName = code >= 0 ? type_combo->currentText() : QString();
    if (Tag == ModeAdd)
        dm().cmd_all.CommandText = QStringLiteral("insert into cmn_department.department(s_caption, s_description, id_parent, type, s_type)VALUES(")
                                   + quoteTrimmed(Edit1->text()) + QStringLiteral(" ,") + quoteTrimmed(Edit2->text())
                                   + QStringLiteral(", ") + parent + QStringLiteral(", ") + QString::number(code)
                                   + QLatin1Char(',') + quote(typeName) + QLatin1Char(')');
    else
        dm().cmd_all.CommandText = QStringLiteral("UPDATE cmn_department.department SET s_caption=") + quoteTrimmed(Edit1->text())
                                   + QStringLiteral(", s_description=") + quoteTrimmed(Edit2->text())
                                   + QStringLiteral(", id_parent=") + parent + QStringLiteral(", type=")
                                   + quote(QString::number(code)) + QStringLiteral(", s_type=") + quote(typeName)
                                   + QStringLiteral(" where id=") + listId();
    dm().cmd_all.Execute();
}

void TForm31::closeLookups() { p_department->closeTable(); }

TForm30::TForm30(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->department, QStringLiteral("Подразделения (30)"),
               {{QStringLiteral("s_caption"), QStringLiteral("Наименование"), 230},
                {QStringLiteral("s_description"), QStringLiteral("Примечание"), 230},
                {QStringLiteral("s_parent"), QStringLiteral("Род.  подразделение"), 180},
                {QStringLiteral("s_type"), QStringLiteral("Тип склада"), 130}},
               parent)
{
    setObjectName(QStringLiteral("Form30"));
    finishSetup();
}

void TForm30::Button1Click()
{
    TForm31 *e = m_ctx.forms.Form31;
    showEditor(e, TForm31::ModeAdd, [e] {
        e->p_department->openTable();
        e->Edit1->clear();
        e->Edit2->clear();
        e->setType(-1);
    }, false);
}

void TForm30::changeRow()
{
    if (m_ds.isEmpty())
        return;
    TForm31 *e = m_ctx.forms.Form31;
    showEditor(e, TForm31::ModeChange, [&] {
        e->Edit1->setText(m_ds.asString(QStringLiteral("s_caption")).trimmed());
        e->Edit2->setText(m_ds.asString(QStringLiteral("s_description")).trimmed());
        e->p_department->openTable();
        e->setType(m_ds.asInt(QStringLiteral("type")));
        e->p_department->setKeyValue(m_ds.value(QStringLiteral("id_parent")));
    }, true);
}

void TForm30::Button3Click()
{
    deleteById(QStringLiteral("Удалить строку?"), QStringLiteral("delete from cmn_department.department where id="));
}
