#include "directories/contractors.h"

#include "app/context.h"
#include "app/datamodule.h"
#include "app/sqltext.h"

#include <QLineEdit>

using sqltext::quote;

TForm14::TForm14(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, &ctx.dm->jur_person, QStringLiteral("Ведение контрагентов"), QStringLiteral("Данные о позиции"), parent)
{
    setObjectName(QStringLiteral("Form14"));
    Edit2 = new QLineEdit(this);
    Edit1 = new QLineEdit(this);
    Edit3 = new QLineEdit(this);
    Edit4 = new QLineEdit(this);
    addRow(QStringLiteral("Наименование"), Edit2);
    addRow(QStringLiteral("Полное ниамен."), Edit1);
    addRow(QStringLiteral("ИНН"), Edit3);
    addRow(QStringLiteral("ОГРН"), Edit4);
    finishSetup();
}

bool TForm14::complete() const { return !Edit1->text().trimmed().isEmpty(); }

// Contractors' values go in as typed, not trimmed.
void TForm14::write()
{
    if (Tag == ModeAdd)
        dm().cmd_all.CommandText = QStringLiteral("INSERT INTO cmn_contractor.jur_person(s_caption, s_full_caption, s_ogrn, s_inn)VALUES(")
                                   + quote(Edit2->text()) + QLatin1Char(',') + quote(Edit1->text()) + QStringLiteral(" ,")
                                   + quote(Edit4->text()) + QStringLiteral(", ") + quote(Edit3->text()) + QLatin1Char(')');
    else
        dm().cmd_all.CommandText = QStringLiteral("UPDATE cmn_contractor.jur_person  SET s_caption=") + quote(Edit2->text())
                                   + QStringLiteral(", s_full_caption=") + quote(Edit1->text())
                                   + QStringLiteral(", s_ogrn=") + quote(Edit4->text())
                                   + QStringLiteral(", s_inn=") + quote(Edit3->text())
                                   + QStringLiteral(" WHERE id=") + listId();
    dm().cmd_all.Execute();
}

TForm34::TForm34(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->jur_person, QStringLiteral("Контрагенты"),
               {{QStringLiteral("s_full_caption"), QStringLiteral("Наименование"), 380},
                {QStringLiteral("s_ogrn"), QStringLiteral("ОГРН"), 150},
                {QStringLiteral("s_inn"), QStringLiteral("ИНН"), 130}},
               parent)
{
    setObjectName(QStringLiteral("Form34"));
    m_pickerModes = {43, 61};
    m_pickCaptionField = QStringLiteral("s_full_caption");
    finishSetup();
}

void TForm34::Button1Click()
{
    TForm14 *e = m_ctx.forms.Form14;
    for (QLineEdit *b : {e->Edit1, e->Edit2, e->Edit3, e->Edit4})
        b->clear();
    showEditor(e, TForm14::ModeAdd, {}, Stay);
}

void TForm34::changeRow()
{
    if (m_ds.isEmpty())
        return;
    TForm14 *e = m_ctx.forms.Form14;
    showEditor(e, TForm14::ModeChange, [&] {
        e->Edit2->setText(m_ds.asString(QStringLiteral("s_caption")).trimmed());
        e->Edit1->setText(m_ds.asString(QStringLiteral("s_full_caption")).trimmed());
        e->Edit3->setText(m_ds.asString(QStringLiteral("s_inn")).trimmed());
        e->Edit4->setText(m_ds.asString(QStringLiteral("s_ogrn")).trimmed());
    }, true);
}

void TForm34::Button3Click()
{
    deleteById(QStringLiteral("Удалить строку?"), QStringLiteral("delete from cmn_contractor.jur_person where id="));
}
