/*
 * Edits one operation of the process open in a ProcessEditor. The process editor loads the form
 * with prepareNew or prepareChange and shows it modally, and save writes the row. prepareNew
 * proposes the next free number, and prepareChange copies the current list row with its row
 * version. save checks the fields, then in one transaction refuses a number already used in the
 * process and inserts or updates the row; afterwards it reopens the shared operation dataset so
 * the process editor's grid is current.
 */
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

OperationEditor::OperationEditor(AppContext &ctx, ProcessEditor *editor, QWidget *parent) : Form(parent), m_ctx(ctx), m_editor(editor)
{
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("Операция (10)"));
    // Returns one row: the highest number in process :id_pt plus one, or 1 when the process has no
    // operations yet, because the case turns a null max into 0. Example: numbers 1, 2 and 5 give
    // 6.
    max_num = new Dataset(ctx.dm, QStringLiteral("max_num"),
                          QStringLiteral("select (case when max(o.orderby) is null then 0 else max(o.orderby) end) +1 "
                                         "as orderby from mnf_operation.operation o where o.id_proc_tech = :id_pt"),
                          this);
    auto *group = new QGroupBox(QStringLiteral("Цена операции"), this);
    auto *form = new QFormLayout(group);
    typeBox = new QLineEdit(this);
    // The type is set only through the picker, so the box can be neither edited nor focused.
    typeBox->setEnabled(false);
    typeBox->setFocusPolicy(Qt::NoFocus);
    typeButton = new QPushButton(QStringLiteral("..."), this);
    auto *type = pickerRow(typeBox, typeButton);
    form->addRow(QStringLiteral("Операция"), type);
    resultBox = new TableLookup(ctx.dm, QStringLiteral("mnf_operation.operation_state"), this,
                                QStringLiteral("s_caption"), QStringLiteral("id < 2"));
    form->addRow(QStringLiteral("Вид"), resultBox);
    priceBox = new NumEdit(this);
    priceBox->setField(QStringLiteral("Цена"), sql::tMoney);
    form->addRow(QStringLiteral("Цена"), priceBox);
    numberBox = new NumEdit(this);
    numberBox->setValidator(new QIntValidator(1, 1000000, numberBox));
    form->addRow(QStringLiteral("№ по порядку"), numberBox);
    laySaveCancel(this, group, &saveButton, &cancelButton);
    typeBox->setMinimumWidth(260);
    on(typeButton, &QPushButton::clicked, [this] { chooseType(); });
    connect(saveButton, &QPushButton::clicked, this, &OperationEditor::save);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    finishSetup();
}

void OperationEditor::prepareNew(qint64 processId)
{
    mode = 1;
    op_id = 0;
    m_version = sql::RowVersion();
    type_id = 0;  // a new operation starts with no type chosen
    typeBox->clear();
    priceBox->clear();
    max_num->setParam(QStringLiteral("id_pt"), processId);
    max_num->reopen();
    numberBox->setText(max_num->asString(QStringLiteral("orderby")));
    // Closed right away, since the number is read once per new operation and not kept live.
    max_num->close();
    resultBox->openTable();
    // An empty key leaves the result unchosen, so save refuses until the user picks one.
    resultBox->setKeyValue(QVariant());
}

void OperationEditor::prepareChange(const Dataset &row)
{
    mode = 0;
    op_id = row.asKey(QStringLiteral("id"));
    // Kept and handed to the update statement in save, whose ConflictError branch closes the form.
    m_version = row.rowVersion();
    type_id = row.asKey(QStringLiteral("id_type"));
    typeBox->setText(row.asString(QStringLiteral("s_type")).trimmed());
    priceBox->setNumber(row.value(QStringLiteral("price")));
    numberBox->setText(row.asString(QStringLiteral("orderby")));
    resultBox->openTable();
    resultBox->setKeyValue(row.value(QStringLiteral("id_state")));
}

void OperationEditor::windowActivated() { saveButton->setFocus(); }

void OperationEditor::chooseType()
{
    guard([this] {
        pickInto(m_ctx, pickers::OperationType, this, 10, type_id, typeBox);
    });
}

void OperationEditor::save()
{
    guard([this] {
        const QString number = numberBox->text().trimmed();
        // Type and result are checked by id, since only the picker and the lookup set them.
        if (number.isEmpty() || type_id == 0 || !resultBox->hasChoice()) {
            shell().error(this, QStringLiteral("Все поля должны быть заполнены!"));
            return;
        }
        // the box's own range: typing "0" or pasting past it gets here all the same
        bool whole = false;
        const int n = number.toInt(&whole);
        if (!whole || n < 1 || n > 1000000)
            throw UserError(QStringLiteral("№ по порядку — целое число от 1 до 1000000."));
        const QString price = priceBox->number();
        DataModule &dm = *m_ctx.dm;
        const qint64 pt = m_editor->pt_id;
        try {
            // The number check and the write run in one transaction; a UserError thrown by the
            // check leaves it before anything is written.
            dm.transaction([&] {
                // Counts the other operations of the same process that have this number; id<>op_id
                // lets an edited row keep its own number. Example: editing operation 7, numbered
                // 3, and leaving it at 3 counts only rows other than 7.
                const int used = dm.scalar(sql::Sql("select count(*) from mnf_operation.operation where id_proc_tech=")
                                           << sql::key(pt) << " and orderby=" << sql::integer(n) << " and id<>"
                                           << sql::key(op_id))
                                     .toInt();
                if (used > 0)
                    throw UserError(QStringLiteral("Операция № %1 в этом техпроцессе уже есть. Выберите другой номер.")
                                        .arg(n));
                sql::Statement st = sql::Statement::write(mode == 1, "mnf_operation.operation", op_id, m_version);
                st.key("id_type", type_id)
                    .key("id_state", resultBox->keyId())
                    .decimal("price", price)
                    .key("id_inventory_items", m_editor->ii_id);
                // The process is set only on insert, so an existing operation never moves to
                // another process.
                if (mode == 1)
                    st.key("id_proc_tech", pt);
                st.set("orderby", sql::integer(n));
                if (mode == 1)
                    dm.execute(st.sql());
                else
                    dm.updateRow(st);
            });
        } catch (const ConflictError &e) {
            // the process editor shows the operations as they are now
            shell().error(this, e.text());
            // Reopened so the process editor's grid no longer shows the rows as they were when
            // loaded.
            dm.operation.reopen();
            done(QDialog::Rejected);
            return;
        }
        dm.operation.reopen();
        accept();
    });
}

void OperationEditor::done(int r)
{
    resultBox->closeTable();
    Form::done(r);
}
