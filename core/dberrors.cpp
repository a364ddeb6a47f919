/*
 * Turns a database refusal into one Russian sentence for the user. classify maps the SQLSTATE to a
 * Kind, and describe builds that kind's sentence. It pulls quoted table, column or constraint
 * names out of the server's text and translates them through fixed caption tables. The cleaned
 * server text is appended below the sentence, except for Raised refusals, whose first line is the
 * whole message. Names missing from the tables are shown as the server gave them.
 */
#include "core/dberrors.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace dberrors {

namespace {

// Keys are bare table names without a schema; tableCaption strips the schema before looking one
// up.
const QHash<QString, QString> &tables()
{
    static const QHash<QString, QString> t = {
        {QStringLiteral("department"), QStringLiteral("Подразделения")},
        {QStringLiteral("staffpos"), QStringLiteral("Должности")},
        {QStringLiteral("person"), QStringLiteral("Работники")},
        {QStringLiteral("roles"), QStringLiteral("Роли")},
        {QStringLiteral("users"), QStringLiteral("Пользователи")},
        {QStringLiteral("jur_person"), QStringLiteral("Контрагенты")},
        {QStringLiteral("nomenclature"), QStringLiteral("Виды номенклатуры")},
        {QStringLiteral("inventory_items"), QStringLiteral("ТМЦ")},
        {QStringLiteral("ii_type"), QStringLiteral("Типы ТМЦ")},
        {QStringLiteral("msm"), QStringLiteral("Единицы измерения")},
        {QStringLiteral("gds_attr"), QStringLiteral("Свойства ТМЦ")},
        {QStringLiteral("operation_type"), QStringLiteral("Операции (виды)")},
        {QStringLiteral("operation_state"), QStringLiteral("Результаты операций")},
        {QStringLiteral("operation"), QStringLiteral("Операции техпроцессов")},
        {QStringLiteral("proc_tech"), QStringLiteral("Техпроцессы")},
        {QStringLiteral("tp_operation"), QStringLiteral("Работы по заявкам")},
        {QStringLiteral("app_doc"), QStringLiteral("Заявки")},
        {QStringLiteral("app_spec"), QStringLiteral("Строки заявок")},
        {QStringLiteral("smena"), QStringLiteral("Журнал производства")},
        {QStringLiteral("h_tabel"), QStringLiteral("Табель")},
        {QStringLiteral("person_temp"), QStringLiteral("Бригады")},
        {QStringLiteral("smena_gds_use"), QStringLiteral("Расход материалов по сменам")},
        {QStringLiteral("stock"), QStringLiteral("Складские остатки")},
        {QStringLiteral("stock_in"), QStringLiteral("Приходные ордера")},
        {QStringLiteral("spec_in"), QStringLiteral("Строки приходных ордеров")},
        {QStringLiteral("spec_out"), QStringLiteral("Выдача со склада")},
        {QStringLiteral("purchase_doc"), QStringLiteral("Заявки на закупку")},
        {QStringLiteral("purchase_spec"), QStringLiteral("Строки заявок на закупку")},
        {QStringLiteral("ver"), QStringLiteral("Версия программы")},
        {QStringLiteral("truncate_tables"), QStringLiteral("Очистка базы")},
    };
    return t;
}

const QHash<QString, QString> &columns()
{
    // Column captions used only by the not-null sentence; an unknown column is shown by its own
    // name.
    static const QHash<QString, QString> c = {
        {QStringLiteral("s_caption"), QStringLiteral("Наименование")},
        {QStringLiteral("s_full_caption"), QStringLiteral("Полное наименование")},
        {QStringLiteral("s_description"), QStringLiteral("Описание")},
        {QStringLiteral("s_name"), QStringLiteral("Системное имя")},
        {QStringLiteral("s_inn"), QStringLiteral("ИНН")},
        {QStringLiteral("s_ogrn"), QStringLiteral("ОГРН")},
        {QStringLiteral("s_second_name"), QStringLiteral("Фамилия")},
        {QStringLiteral("s_first_name"), QStringLiteral("Имя")},
        {QStringLiteral("s_third_name"), QStringLiteral("Отчество")},
        {QStringLiteral("marka"), QStringLiteral("Наименование")},
    };
    return c;
}

QString quoted(const QString &text, const QString &after)
{
    // Compiles one expression per phrase and keeps it for later calls. Example: with the phrase
    // "of relation", text ending of relation "smena" yields smena; with no match the result is
    // empty.
    static QHash<QString, QRegularExpression> cache;
    auto it = cache.find(after);
    if (it == cache.end())
        it = cache.insert(after, QRegularExpression(QRegularExpression::escape(after) + QStringLiteral("\\s*\"([^\"]+)\"")));
    const QRegularExpressionMatch m = it->match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

// A constraint is named after its table ("users_s_name_key"): the longest known table name it
// begins with.
QString tableOfConstraint(const QString &constraint)
{
    // A table counts only when an underscore follows its name, and the longest wins.
    // "operation_type_s_name_key" starts with both operation_ and operation_type_, giving
    // operation_type; no match gives an empty name.
    QString best;
    for (auto it = tables().constBegin(); it != tables().constEnd(); ++it)
        if (constraint.startsWith(it.key() + QLatin1Char('_')) && it.key().size() > best.size())
            best = it.key();
    return best;
}

QString serverDetail(QString text)
{
    // Strips the driver's trailing suffix and the server's leading "ERROR:" tag, leaving the
    // message itself.
    text.remove(QRegularExpression(QStringLiteral(";?\\s*Error while executing the query\\s*$")));
    text.remove(QRegularExpression(QStringLiteral("^ERROR:\\s*")));
    return text.trimmed();
}

}  // namespace

QString tableCaption(const QString &table)
{
    // Only the part after the last dot is looked up, but an unknown name comes back whole, schema
    // included.
    const QString bare = table.section(QLatin1Char('.'), -1);
    const QString caption = tables().value(bare);
    return caption.isEmpty() ? table : caption;
}

Kind classify(const QString &s)
{
    if (s == QLatin1String("23503"))
        return Kind::ForeignKeyInUse;  // refined by describe() from the text
    if (s == QLatin1String("23505"))
        return Kind::Unique;
    if (s == QLatin1String("23502"))
        return Kind::NotNull;
    if (s == QLatin1String("22001"))
        return Kind::TooLong;
    if (s == QLatin1String("22003"))
        return Kind::NumericOverflow;
    if (s == QLatin1String("55P03"))
        return Kind::LockTimeout;
    if (s == QLatin1String("57014"))
        return Kind::Cancelled;
    if (s == QLatin1String("42501"))
        return Kind::NoRights;
    if (s == QLatin1String("40001") || s == QLatin1String("40P01"))
        return Kind::Conflict;
    // Every code of class 08, plus 57P01, counts as a lost connection; any code not listed, an
    // empty one included, is Other.
    if (s.startsWith(QLatin1String("08")) || s == QLatin1String("57P01"))
        return Kind::ConnectionLost;
    if (s == QLatin1String("P0001"))
        return Kind::Raised;
    return Kind::Other;
}

QString describe(const QString &sqlState, const QString &serverText)
{
    const QString detail = serverDetail(serverText);
    QString sentence;
    switch (classify(sqlState)) {
    case Kind::ForeignKeyInUse:
    case Kind::ForeignKeyMissing: {
        // Which foreign-key sentence is given depends only on the detail. A referencing table
        // means the row is in use. Otherwise the missing row's table is sought after "is not
        // present in table", then after "on table".
        const QString referencing = quoted(detail, QStringLiteral("still referenced from table"));
        if (!referencing.isEmpty()) {
            sentence = QStringLiteral("Запись нельзя удалить: на неё ссылаются записи раздела «%1».")
                           .arg(tableCaption(referencing));
        } else {
            const QString missing = quoted(detail, QStringLiteral("is not present in table"));
            sentence = QStringLiteral("Выбранная запись раздела «%1» не найдена: возможно, её удалил другой "
                                      "пользователь. Выберите её заново.")
                           .arg(tableCaption(missing.isEmpty() ? quoted(detail, QStringLiteral("on table")) : missing));
        }
        break;
    }
    case Kind::Unique: {
        // The constraint's name is mapped back to its table; when no known table prefixes it, the
        // sentence names no section.
        const QString table = tableOfConstraint(quoted(detail, QStringLiteral("unique constraint")));
        sentence = table.isEmpty() ? QStringLiteral("Такая запись уже есть.")
                                   : QStringLiteral("Такая запись уже есть в разделе «%1».").arg(tableCaption(table));
        break;
    }
    case Kind::NotNull: {
        const QString column = quoted(detail, QStringLiteral("null value in column"));
        const QString table = quoted(detail, QStringLiteral("of relation"));
        // Falls back to the raw column name; a table not found in the text leaves the section
        // quotes empty.
        const QString field = columns().value(column, column);
        sentence = QStringLiteral("Не заполнено поле «%1» (раздел «%2»).").arg(field, tableCaption(table));
        break;
    }
    case Kind::TooLong:
        sentence = QStringLiteral("Текст длиннее, чем вмещает поле. Сократите его.");
        break;
    case Kind::NumericOverflow:
        sentence = QStringLiteral("Число слишком велико для этого поля.");
        break;
    case Kind::LockTimeout:
        sentence = QStringLiteral("Запись сейчас изменяет другой пользователь. Действие отменено, повторите его "
                                  "немного позже.");
        break;
    case Kind::Cancelled:
        // only a statement timeout ran too long: one an administrator cancelled did not
        sentence = detail.contains(QLatin1String("statement timeout")) || detail.contains(QStringLiteral("тайм-аут"))
                       ? QStringLiteral("Сервер БД прервал запрос: он выполнялся дольше, чем разрешено. Действие отменено.")
                       : QStringLiteral("Сервер БД прервал запрос. Действие отменено.");
        break;
    case Kind::NoRights: {
        // Tries a quoted table, then a quoted function, then an unquoted "permission denied for
        // <kind> <name>" form; without a name the sentence speaks of the action in general.
        QString object = quoted(detail, QStringLiteral("permission denied for table"));
        if (object.isEmpty())
            object = quoted(detail, QStringLiteral("permission denied for function"));
        if (object.isEmpty()) {
            const QRegularExpression rx(QStringLiteral("permission denied for \\w+ (\\w+)"));
            const QRegularExpressionMatch m = rx.match(detail);
            if (m.hasMatch())
                object = m.captured(1);
        }
        sentence = object.isEmpty()
                       ? QStringLiteral("Недостаточно прав: вашей учётной записи это действие не разрешено.")
                       : QStringLiteral("Недостаточно прав: вашей учётной записи не разрешено изменять раздел «%1».")
                             .arg(tableCaption(object));
        break;
    }
    case Kind::Conflict:
        sentence = QStringLiteral("Действие столкнулось с действием другого пользователя и отменено. Повторите его.");
        break;
    case Kind::ConnectionLost:
        sentence = QStringLiteral("Соединение с сервером БД потеряно.");
        break;
    case Kind::Raised:
        // Returns early with only the first line of the detail, adding no sentence and no server
        // text.
        return detail.section(QLatin1Char('\n'), 0, 0).trimmed();
    case Kind::Other:
        sentence = QStringLiteral("Сервер БД отказал в выполнении действия.");
        break;
    }
    // The server's text follows after a blank line; when it is empty only the sentence is
    // returned.
    return detail.isEmpty() ? sentence : sentence + QStringLiteral("\n\nСообщение сервера: ") + detail;
}

}  // namespace dberrors
