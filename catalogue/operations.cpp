#include "catalogue/operations.h"

#include "catalogue/processes.h"
#include "core/datamodule.h"
#include "core/errors.h"
#include "ui/context.h"
#include "ui/lookups.h"
#include "ui/registry.h"
#include "ui/shell.h"
#include "ui/widgets.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TForm10::TForm10(AppContext &ctx, TForm33 *editor, QWidget *parent) : Form(parent), m_ctx(ctx), m_editor(editor)
{
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("Операция (10)"));
    max_num = new Dataset(ctx.dm, QStringLiteral("max_num"),
                          QStringLiteral("select (case when max(o.orderby) is null then 0 else max(o.orderby) end) +1 "
                                         "as orderby from mnf_operation.operation o where o.id_proc_tech = :id_pt"),
                          this);
    auto *group = new QGroupBox(QStringLiteral("Цена операции"), this);
    auto *form = new QFormLayout(group);
    Edit2 = new QLineEdit(this);
    Edit2->setEnabled(false);
    Edit2->setFocusPolicy(Qt::NoFocus);
    Button4 = new QPushButton(QStringLiteral("..."), this);
    auto *type = pickerRow(Edit2, Button4);
    form->addRow(QStringLiteral("Операция"), type);
    cb_operation_state = new TableLookup(ctx.dm, QStringLiteral("mnf_operation.operation_state"), this,
                                         QStringLiteral("s_caption"), QStringLiteral("id < 2"));
    form->addRow(QStringLiteral("Вид"), cb_operation_state);
    Edit3 = new NumEdit(this);
    Edit3->setField(QStringLiteral("Цена"), sql::tMoney);
    form->addRow(QStringLiteral("Цена"), Edit3);
    Edit1 = new NumEdit(this);
    Edit1->setValidator(new QIntValidator(1, 1000000, Edit1));
    form->addRow(QStringLiteral("№ по порядку"), Edit1);
    laySaveCancel(this, group, &Button1, &Button2);
    Edit2->setMinimumWidth(260);
    on(Button4, &QPushButton::clicked, [this] { Button4Click(); });
    connect(Button1, &QPushButton::clicked, this, &TForm10::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    finishSetup();
}

void TForm10::prepareNew(qint64 processId)
{
    Tag = 1;
    op_id = 0;
    m_version = sql::RowVersion();
    type_id = 0;  // a new operation starts with no type chosen
    Edit2->clear();
    Edit3->clear();
    max_num->setParam(QStringLiteral("id_pt"), processId);
    max_num->reopen();
    Edit1->setText(max_num->asString(QStringLiteral("orderby")));
    max_num->close();
    cb_operation_state->openTable();
    cb_operation_state->setKeyValue(QVariant());
}

void TForm10::prepareChange(const Dataset &row)
{
    Tag = 0;
    op_id = row.asKey(QStringLiteral("id"));
    m_version = row.rowVersion();
    type_id = row.asKey(QStringLiteral("id_type"));
    Edit2->setText(row.asString(QStringLiteral("s_type")).trimmed());
    Edit3->setNumber(row.value(QStringLiteral("price")));
    Edit1->setText(row.asString(QStringLiteral("orderby")));
    cb_operation_state->openTable();
    cb_operation_state->setKeyValue(row.value(QStringLiteral("id_state")));
}

void TForm10::FormActivate() { Button1->setFocus(); }

void TForm10::Button4Click()
{
    guard([this] {
        pickInto(m_ctx, pickers::OperationType, this, 10, type_id, Edit2);
    });
}

void TForm10::Button1Click()
{
    guard([this] {
        const QString number = Edit1->text().trimmed();
        if (number.isEmpty() || type_id == 0 || !cb_operation_state->hasChoice()) {
            shell().error(this, QStringLiteral("Все поля должны быть заполнены!"));
            return;
        }
        // the box's own range: typing "0" or pasting past it gets here all the same
        bool whole = false;
        const int n = number.toInt(&whole);
        if (!whole || n < 1 || n > 1000000)
            throw UserError(QStringLiteral("№ по порядку — целое число от 1 до 1000000."));
        const QString price = Edit3->number();
        TDataModule6 &dm = *m_ctx.dm;
        const qint64 pt = m_editor->pt_id;
        try {
            dm.transaction([&] {
                const int used = dm.scalar(sql::Sql("select count(*) from mnf_operation.operation where id_proc_tech=")
                                           << sql::key(pt) << " and orderby=" << sql::integer(n) << " and id<>"
                                           << sql::key(op_id))
                                     .toInt();
                if (used > 0)
                    throw UserError(QStringLiteral("Операция № %1 в этом техпроцессе уже есть. Выберите другой номер.")
                                        .arg(n));
                sql::Statement st = sql::Statement::write(Tag == 1, "mnf_operation.operation", op_id, m_version);
                st.key("id_type", type_id)
                    .key("id_state", cb_operation_state->keyId())
                    .decimal("price", price)
                    .key("id_inventory_items", m_editor->ii_id);
                if (Tag == 1)
                    st.key("id_proc_tech", pt);
                st.set("orderby", sql::integer(n));
                if (Tag == 1)
                    dm.execute(st.sql());
                else
                    dm.updateRow(st);
            });
        } catch (const ConflictError &e) {
            // the process editor shows the operations as they are now
            shell().error(this, e.text());
            dm.operation.reopen();
            done(QDialog::Rejected);
            return;
        }
        dm.operation.reopen();
        accept();
    });
}

void TForm10::done(int r)
{
    cb_operation_state->closeTable();
    Form::done(r);
}
