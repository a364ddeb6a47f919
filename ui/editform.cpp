/*
 * A record edit dialog that stores, for each field row, its column, label and widget (a line edit
 * or a lookup) in m_fields. fillForAdd or fillForChange sets the mode, the row id and the row
 * version, opens the lookups, then clears or loads the fields. save() checks required fields and
 * confirmation, then writes every field in one transaction through a Statement that checks the row
 * version. Every way of closing goes through done(), which closes the lookups again.
 */
#include "ui/editform.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "ui/context.h"
#include "ui/lookups.h"
#include "ui/shell.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

EditForm::EditForm(AppContext &ctx, const char *table, const QString &title, const QString &group, QWidget *parent)
    : Form(parent), m_ctx(ctx), m_table(table)
{
    setWindowTitle(title);
    m_group = new QGroupBox(group, this);
    m_rows = new QFormLayout(m_group);
    saveButton = new QPushButton(QStringLiteral("Записать"), this);
    // The default button, so Enter in a box saves.
    saveButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    auto *buttons = buttonBar({}, {saveButton, cancelButton});
    auto *v = new QVBoxLayout(this);
    v->addWidget(m_group);
    v->addLayout(buttons);
    connect(saveButton, &QPushButton::clicked, this, &EditForm::save);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

DataModule &EditForm::dm() const { return *m_ctx.dm; }

void EditForm::setModes(int add, int change)
{
    m_addMode = add;
    m_changeMode = change;
}

QLineEdit *EditForm::addText(const QString &label, const char *column, Text how, Need need, const char *listField)
{
    auto *e = new QLineEdit(this);
    e->setMaxLength(254);
    addFieldRow(label, e);
    Field f;
    f.label = label;
    f.column = column;
    // With no listField given, the column's own name is used to read the value from a row.
    f.listField = QString::fromUtf8(listField ? listField : column);
    f.how = how;
    f.need = need;
    f.edit = e;
    m_fields << f;
    return e;
}

TableLookup *EditForm::addLookup(const QString &label, const char *column, const QString &table, Need need,
                                 const char *listField, bool keepOnAdd, const QString &shownColumn)
{
    auto *l = new TableLookup(m_ctx.dm, table, this, shownColumn);
    addFieldRow(label, l);
    Field f;
    f.label = label;
    f.column = column;
    f.listField = QString::fromUtf8(listField ? listField : column);
    f.need = need;
    // keepOnAdd keeps the previous choice when the form is cleared for a new record.
    f.keepOnAdd = keepOnAdd;
    f.lookup = l;
    m_fields << f;
    return l;
}

void EditForm::setMaxLength(QLineEdit *box, int characters)
{
    box->setMaxLength(characters);
    // The stored limit is checked again by addColumns when saving.
    for (Field &f : m_fields)
        if (f.edit == box)
            f.maxLength = characters;
}

void EditForm::checkLength(const QString &label, const QString &text, int characters)
{
    // Counts code points, not UTF-16 units, so a character outside the basic plane counts once.
    if (text.toUcs4().size() > characters)
        throw UserError(QStringLiteral("Поле «%1» длиннее %2 символов. Сократите текст.").arg(label).arg(characters));
}

void EditForm::addFieldRow(const QString &label, QWidget *w)
{
    w->setMinimumWidth(320);
    m_rows->addRow(label, w);
}

void EditForm::addWidgetRow(QWidget *w) { m_rows->addRow(w); }

void EditForm::fillForAdd()
{
    mode = m_addMode;
    // Row id 0 and an empty version mark a new record.
    m_rowId = 0;
    m_version = sql::RowVersion();
    // Lookups are opened before any key is set on them.
    openLookups();
    clearFields();
}

void EditForm::fillForChange(const Dataset &row)
{
    mode = m_changeMode;
    m_rowId = row.asKey(QStringLiteral("id"));
    m_version = row.rowVersion();
    openLookups();
    loadFields(row);
}

void EditForm::clearFields()
{
    for (const Field &f : m_fields) {
        if (f.edit)
            f.edit->clear();
        else if (!f.keepOnAdd)
            f.lookup->setKeyValue(QVariant());
    }
}

void EditForm::loadFields(const Dataset &row)
{
    for (const Field &f : m_fields) {
        if (f.edit)
            f.edit->setText(row.asString(f.listField));  // as stored: a save writes back what it read
        else
            f.lookup->setKeyValue(row.value(f.listField));
    }
}

bool EditForm::complete() const
{
    for (const Field &f : m_fields) {
        if (f.need != Need::Required)
            continue;
        // A required text must be non-blank after trimming; a required lookup must have a choice.
        if (f.edit ? f.edit->text().trimmed().isEmpty() : !f.lookup->hasChoice())
            return false;
    }
    return true;
}

void EditForm::addColumns(sql::Statement &st) const
{
    for (const Field &f : m_fields) {
        if (f.edit) {
            // Trimmed fields lose surrounding spaces; AsTyped fields are written exactly as
            // entered.
            const QString text = f.how == Text::Trimmed ? f.edit->text().trimmed() : f.edit->text();
            checkLength(f.label, text, f.maxLength);
            // Length and NUL checks throw UserError before the statement gets the value.
            if (text.contains(QChar(0)))
                throw UserError(QStringLiteral("Поле «%1» содержит недопустимый символ (код 0). Удалите его.").arg(f.label));
            st.set(f.column, sql::text(text));
        } else
            st.key(f.column, f.lookup->keyId());
    }
}

QStringList EditForm::asTypedColumns() const
{
    QStringList out;
    for (const Field &f : m_fields)
        if (f.edit && f.how == Text::AsTyped)
            out << QString::fromUtf8(f.column);
    return out;
}

// A change is written only over the version of the row the user saw: otherwise a colleague's
// save in between would be reverted without a word.
void EditForm::write()
{
    // The statement is an insert when adding; otherwise an update conditioned on m_version.
    sql::Statement st = sql::Statement::write(adding(), m_table, m_rowId, m_version);
    addColumns(st);
    if (adding())
        dm().execute(st.sql());
    else
        dm().updateRow(st);
}

void EditForm::openLookups()
{
    for (const Field &f : m_fields)
        if (f.lookup)
            f.lookup->openTable();
}

void EditForm::closeLookups()
{
    for (const Field &f : m_fields)
        if (f.lookup)
            f.lookup->closeTable();
}

void EditForm::save()
{
    // Checks completeness first, then confirmation, and writes only if both pass.
    guard([this] {
        if (!complete()) {
            shell().error(this, QStringLiteral("Все поля должны быть заполнены!"));
            return;
        }
        if (!confirmed())
            return;
        try {
            dm().transaction([this] { write(); });
        } catch (const ConflictError &e) {
            shell().error(this, e.text());
            done(Stale);
            return;
        } catch (const SqlError &e) {
            // An SqlError whose outcome is known goes back up to guard; only one with an unknown
            // outcome closes the dialog with Stale.
            if (!e.outcomeUnknown())
                throw;
            shell().error(this, e.text());
            done(Stale);
            return;
        }
        // Reached only when the transaction completed.
        accept();
    });
}

void EditForm::windowShown()
{
    // typing goes into the first box, not onto "Записать"
    if (QLayoutItem *first = m_rows->itemAt(0, QFormLayout::FieldRole))
        if (QWidget *w = first->widget())
            w->setFocus(Qt::OtherFocusReason);
}

void EditForm::wheelEvent(QWheelEvent *e)
{
    if (auto *lookup = qobject_cast<LookupCombo *>(focusWidget())) {
        const int dy = e->angleDelta().y();
        // Wheel down moves the focused lookup to the next entry, wheel up to the previous one. The
        // event is accepted even at zero delta, so the form does not scroll.
        if (dy != 0)
            lookup->step(dy < 0 ? 1 : -1);
        e->accept();
        return;
    }
    Form::wheelEvent(e);
}

void EditForm::done(int r)
{
    // Runs on accept, reject and Stale alike, so the lookups are always closed.
    closeLookups();
    Form::done(r);
}
