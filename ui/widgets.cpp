/*
 * Input widgets bound to a Dataset. SearchBox turns typed text into the dataset's search and moves
 * its current row. LookupCombo lists one field of a dataset's rows and yields another field as the
 * key. NumEdit lets through only digits and separators and reads its text at a column's precision.
 * DateEdit starts at today. SearchBox and LookupCombo only keep the Dataset pointer that bind or
 * setSource hands them; until then typing filters nothing and the combo lists nothing.
 */
#include "ui/widgets.h"

#include "core/dataset.h"
#include "core/errors.h"
#include "core/values.h"
#include "ui/display.h"
#include "ui/guard.h"

#include <QKeyEvent>
#include <QValidator>
#include <QWheelEvent>

SearchBox::SearchBox(QWidget *parent) : QLineEdit(parent)
{
    // a filter that cannot be applied is reported over the window, which stays usable
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        // textChanged also fires on setText from code, so every keystroke and every programmatic
        // change runs the dataset's search again.
        guarded(window(), [&] { applyFilter(text); });
    });
}

void SearchBox::bind(Dataset *ds, const QString &field)
{
    m_ds = ds;
    m_field = field;
}

QString SearchBox::prefixFilter(const QString &field, const QString &text, bool contains)
{
    // what the user typed is text, never a pattern: "%" finds a "%", not every row
    QString t;
    // Example: typed a%b'c gives s_caption like 'a\%b''c%'; with contains, a % is put before the
    // text too.
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            t += QLatin1Char('\\');
        t += c;
    }
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return field + QStringLiteral(" like '") + (contains ? QStringLiteral("%") : QString()) + t + QStringLiteral("%'");
}

void SearchBox::applyFilter(const QString &text)
{
    // An empty box clears the search with an empty expression instead of filtering with like '%'.
    if (m_ds)
        m_ds->setSearch(text.isEmpty() ? QString() : prefixFilter(m_field, text, m_contains));
}

void SearchBox::keyPressEvent(QKeyEvent *e)
{
    // Up and Down move the dataset's current row and are consumed, so the focus stays in the box
    // while the list follows it.
    if (e->key() == Qt::Key_Up) {
        if (m_ds) m_ds->prior();
        return;
    }
    if (e->key() == Qt::Key_Down) {
        if (m_ds) m_ds->next();
        return;
    }
    if (e->key() == Qt::Key_Backspace) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const QString t = e->text();
    // Printable text without Ctrl, Alt or Meta counts as typing. Keys such as Delete, Left, Home
    // or Ctrl+V fall through every branch and stay accepted, so they reach neither the line edit
    // nor the parent.
    const bool typing = !t.isEmpty() && t.at(0).isPrint()
                        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typing)
        QLineEdit::keyPressEvent(e);
    else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape)
        e->ignore();  // the window's default and cancel buttons still answer
}

LookupCombo::LookupCombo(QWidget *parent) : QComboBox(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void LookupCombo::setSource(Dataset *ds, const QString &keyField, const QString &listField, bool allowNone)
{
    m_ds = ds;
    m_key = keyField;
    m_list = listField;
    m_allowNone = allowNone;
    reload();
}

void LookupCombo::reload()
{
    // The chosen key is read before clear() and chosen again by value afterwards, so a refill
    // keeps the user's choice as long as that row is still listed.
    const QVariant keep = keyValue();
    clear();
    if (m_allowNone)
        addItem(QString(), QVariant());
    if (!m_ds)
        return;
    if (!m_ds->isOpen())
        m_ds->open();
    const int k = m_ds->fieldIndex(m_key), l = m_ds->fieldIndex(m_list);
    for (int r = 0; r < m_ds->recordCount(); ++r)
        addItem(displayText(m_ds->value(r, l), l >= 0 ? m_ds->fieldKind(l) : Dataset::Kind::Text),
                m_ds->value(r, k));
    setKeyValue(keep);
}

QVariant LookupCombo::keyValue() const { return currentIndex() < 0 ? QVariant() : currentData(); }

qint64 LookupCombo::keyId() const { return values::keyOf(keyValue()); }

void LookupCombo::setKeyValue(const QVariant &key)
{
    // Keys are compared as text up to the first point, so a key read back as 12.0 or "12" selects
    // the entry whose data is 12.
    if (!key.isNull()) {
        const QString want = key.toString().section(QLatin1Char('.'), 0, 0).trimmed();
        for (int i = 0; i < count(); ++i) {
            const QVariant d = itemData(i);
            if (!d.isNull() && d.toString().section(QLatin1Char('.'), 0, 0).trimmed() == want) {
                setCurrentIndex(i);
                return;
            }
        }
    }
    // A null or unmatched key selects the empty entry, or index -1 when there is none; keyValue
    // then returns null either way.
    setCurrentIndex(m_allowNone ? 0 : -1);
}

void LookupCombo::step(int by)
{
    // Example: with five entries and index 3, step(4) stops at 4; from index -1, step(1) selects
    // the first entry.
    if (count() > 0)
        setCurrentIndex(qBound(0, currentIndex() + by, count() - 1));
}

void LookupCombo::wheelEvent(QWheelEvent *e)
{
    // An ignored wheel event goes on to the parent, so a surrounding scroll area scrolls instead
    // of the choice changing.
    if (!hasFocus()) {
        e->ignore();
        return;
    }
    QComboBox::wheelEvent(e);
}

namespace {

// What typing could have put into a number box: a paste with a sign or a letter is refused whole
// rather than changed into another number.
class NumberCharacters : public QValidator {
public:
    using QValidator::QValidator;
    // The whole proposed text is checked at once, so a paste of "12a" or "-5" is refused entirely.
    // Only ASCII digits pass.
    State validate(QString &input, int &) const override
    {
        for (QChar c : input)
            if (!((c.isDigit() && c.unicode() < 128) || c == QLatin1Char(',') || c == QLatin1Char('.')))
                return Invalid;
        return Acceptable;
    }
};

}  // namespace

NumEdit::NumEdit(QWidget *parent, bool pointToComma) : QLineEdit(parent), m_pointToComma(pointToComma)
{
    setValidator(new NumberCharacters(this));
}

void NumEdit::setField(const QString &label, sql::Numeric column)
{
    m_field = label;
    m_column = column;
}

QString NumEdit::number() const
{
    if (m_field.isEmpty())
        throw InternalError(QStringLiteral("Поле числа «%1» без описания столбца.").arg(objectName()));
    return sql::typedNumber(text(), m_column, m_field);
}

QString NumEdit::positiveNumber() const
{
    const QString n = number();
    if (!sql::isPositive(n))
        throw UserError(QStringLiteral("Поле «%1» должно быть больше нуля.").arg(m_field));
    return n;
}

void NumEdit::setNumber(const QVariant &stored) { setText(::displayText(stored, Dataset::Kind::Decimal)); }

void NumEdit::keyPressEvent(QKeyEvent *e)
{
    const QString t = e->text();
    // Non-printing keys and Ctrl shortcuts reach the line edit unchanged, so editing and paste
    // still work; pasted text then meets the validator.
    if (t.isEmpty() || !t.at(0).isPrint() || (e->modifiers() & Qt::ControlModifier)) {
        QLineEdit::keyPressEvent(e);  // navigation, Backspace, Tab, editing shortcuts
        return;
    }
    const QChar c = t.at(0);
    if (c == QLatin1Char('.') && m_pointToComma) {
        insert(QStringLiteral(","));
        return;
    }
    // Any other printable key, a sign or a letter included, is dropped.
    if ((c.isDigit() && c.unicode() < 128) || c == QLatin1Char(',') || c == QLatin1Char('.'))
        QLineEdit::keyPressEvent(e);
}

DateEdit::DateEdit(QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
    setDate(QDate::currentDate());
}
