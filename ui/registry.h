#pragma once
#include "ui/form.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class Dataset;

// A row chosen in a picker.
struct PickResult {
    bool done = false;  // false: closed without a choice
    qint64 id = 0;
    QString caption;
    QVariantMap row;    // every field of the chosen row, by name
};

// How one subsystem lets another pick a row of its lists without reaching into its windows.
class RowPicker {
public:
    virtual ~RowPicker() = default;
    // Shows the list modally over `opener` in the given mode (the caller's window number) and
    // returns the choice. Whatever the list was showing before is as it was afterwards.
    virtual PickResult pick(QWidget *opener, int mode) = 0;
    // The modes its callers open it in.
    virtual QList<int> pickerModes() const = 0;
};

// Picker names the subsystems register and use.
namespace pickers {
inline constexpr const char *Contractor = "contractor";    // contractors (43, 61)
inline constexpr const char *Person = "person";            // employees (11, 43, 61)
inline constexpr const char *OperationType = "operation_type";  // operation types (10)
inline constexpr const char *Item = "item";  // the catalogue: modes 2, 3 (processes), 4 (receipt
                                             // lines), 5 (order lines), 63 (purchase lines)
inline constexpr const char *SourceMaterial = "source_material";  // a new process's source (3)
}  // namespace pickers

// Windows one subsystem opens for another, by name, with one argument.
namespace openers {
inline constexpr const char *ItemsOfKind = "items_of_kind";  // the catalogue for a nomenclature kind
inline constexpr const char *IssueRows = "issue_rows";        // the warehouse issue rows of reserved lines
inline constexpr const char *Planning = "planning";           // the order lines to plan; arg true: with the work reset
inline constexpr const char *OrderLineMovements = "order_line_movements";  // the stock movements of an order line (its id)
}  // namespace openers

// The menu as the subsystems see it: the main window owns the menus and their order; a
// subsystem binds the entries of its windows. An entry nobody bound stays disabled.
class MenuHost {
public:
    virtual ~MenuHost() = default;
    // "Справочники/Контрагенты": opens the shared datasets, runs before, shows the window
    // modally over the main window and closes the datasets again.
    virtual void bindWindow(const QString &path, Form *window, const QList<Dataset *> &datasets,
                            const std::function<void()> &before = {}) = 0;
};

// Every window of the run, created once and shown again and again, and the pickers.
class Registry {
public:
    void addWindow(Form *w) { m_windows << w; }
    QList<Form *> windows() const
    {
        QList<Form *> out;
        for (const QPointer<Form> &w : m_windows)
            if (w)
                out << w.data();
        return out;
    }
    template <class T>
    T *window() const
    {
        for (const QPointer<Form> &w : m_windows)
            if (T *t = qobject_cast<T *>(w.data()))
                return t;
        return nullptr;
    }
    void addPicker(const QString &name, RowPicker *p) { m_pickers.insert(name, p); }
    RowPicker *picker(const QString &name) const { return m_pickers.value(name); }
    QStringList pickerNames() const
    {
        QStringList names = m_pickers.keys();
        names.sort();
        return names;
    }
    using Opener = std::function<void(QWidget *opener, const QVariant &arg)>;
    void addOpener(const QString &name, Opener o) { m_openers.insert(name, std::move(o)); }
    // False when no subsystem offers it (yet).
    bool open(const QString &name, QWidget *opener, const QVariant &arg) const
    {
        const auto it = m_openers.constFind(name);
        if (it == m_openers.constEnd())
            return false;
        (*it)(opener, arg);
        return true;
    }

private:
    QList<QPointer<Form>> m_windows;
    QHash<QString, RowPicker *> m_pickers;
    QHash<QString, Opener> m_openers;
};
