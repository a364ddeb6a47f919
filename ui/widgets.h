#pragma once
#include "core/sql.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

class Dataset;

// Incremental search over a list: narrows the dataset to the rows whose field begins with the
// typed text (the dataset's search, apart from its own filter, which it never touches); Up and
// Down move the list; every other key-down that does not type is swallowed.
class SearchBox : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchBox(QWidget *parent = nullptr);
    void bind(Dataset *ds, const QString &field = QStringLiteral("s_caption"));
    const QString &field() const { return m_field; }
    // Filter on the text anywhere in the field instead of at its beginning.
    void setContains(bool on) { m_contains = on; }
    bool contains() const { return m_contains; }
    // The filter expression for a typed text ("s_caption like 'ab%'", contains: "'%ab%'").
    static QString prefixFilter(const QString &field, const QString &text, bool contains = false);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void applyFilter(const QString &text);
    Dataset *m_ds = nullptr;
    QString m_field;
    bool m_contains = false;
};

// Drop-down choice of one row of a dataset: shows listField, yields keyField. The first entry is
// "no choice" with key 0. The mouse wheel moves the choice only while the box has the focus.
class LookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit LookupCombo(QWidget *parent = nullptr);
    // Fills the list from the dataset's visible rows (opening it when closed).
    void setSource(Dataset *ds, const QString &keyField, const QString &listField, bool allowNone = true);
    void reload();
    QVariant keyValue() const;        // null for "no choice"
    qint64 keyId() const;             // the key exactly; 0 for "no choice"
    // Whether the user chose a row, whatever its key (0 is a real row in some tables).
    bool hasChoice() const { return !keyValue().isNull(); }
    void setKeyValue(const QVariant &key);  // unknown keys select "no choice"
    // Moves the choice by entries (positive: down), staying inside the list.
    void step(int by);

protected:
    void wheelEvent(QWheelEvent *e) override;

private:
    Dataset *m_ds = nullptr;
    QString m_key, m_list;
    bool m_allowNone = true;
};

// Number entry: digits, "," and "." and Backspace; with pointToComma a typed "." becomes ",".
// Pasted or dropped text with anything else is refused as typing it would be. The number is read
// at the precision of the column it is stored in, and every refusal names the field.
class NumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumEdit(QWidget *parent = nullptr, bool pointToComma = false);
    void setPointToComma(bool on) { m_pointToComma = on; }
    // The field's name in messages and the column the number is stored in.
    void setField(const QString &label, sql::Numeric column);
    const QString &field() const { return m_field; }
    // The number as it will be stored (see sql::typedNumber: empty reads 0); refused naming the
    // field when it does not fit the column.
    QString number() const;
    // The same, refused unless above 0.
    QString positiveNumber() const;
    // Shows a stored decimal as the lists show it (comma, no needless zeros).
    void setNumber(const QVariant &stored);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool m_pointToComma;
    QString m_field;
    sql::Numeric m_column{0, 0};
};

// Date picker showing day.month.year with a calendar drop-down.
class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);
};
