#include "shopfloor/shiftwork.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/stockledger.h"
#include "core/values.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace shiftwork {

namespace {

using values::round6;

// A whole number typed into a box, within low…high.
int wholeIn(const QString &typed, int low, double high, const QString &refusal)
{
    const QString t = typed.trimmed();
    bool ok = true;
    const int n = t.isEmpty() ? 0 : t.toInt(&ok);
    if (!ok || n < low || n > high)
        throw UserError(refusal);
    return n;
}

// The pieces as typed: empty is 0 (hours without finished pieces: set-up, repair); no more
// decimals than the 6 the journal keeps.
QString piecesText(const QString &typed)
{
    const QString qty = sql::decimalText(typed);
    if (qty.startsWith(QLatin1Char('-')) && qty.toDouble() != 0)
        throw UserError(QStringLiteral("Кол-во не может быть меньше нуля."));
    const qsizetype point = qty.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        qsizetype last = qty.size() - 1;
        while (last > point && qty.at(last) == QLatin1Char('0'))
            --last;
        if (last - point > 6)
            throw UserError(QStringLiteral("Кол-во: не больше 6 знаков после запятой."));
    }
    return qty;
}

void book(DataModule &dm, const QVariant &worker, const QDate &day, const QVariant &shift)
{
    dm.execute(sql::Sql("select accounts_dep.book_h_tabel(") << sql::key(worker) << ", " << sql::date(day) << ", "
               << sql::key(shift) << ")");
}

// A quantity of stock exactly as the columns keep it (6 decimals).
sql::Value quantity(double d) { return sql::decimal(QString::number(round6(d), 'f', 6)); }

QString shown(double d) { return values::exactDecimal(QString::number(round6(d), 'f', 6)).replace(QLatin1Char('.'), QLatin1Char(',')); }

// The write-off of the route's first task. What the line was issued comes first, from the
// warehouse each row was issued from; what a raised norm needs beyond it comes from the free
// stock (count less reserve) of those warehouses and is added to the issue row, so the row
// still tells what the line took (a work reset returns it) and its material cost follows. What
// no warehouse has is left for the master to settle; stock never goes below zero.
class WriteOff {
public:
    WriteOff(DataModule &dm, qint64 line) : m_dm(dm), m_line(line)
    {
        // issue rows, then their stock rows in one statement by id: the lock order of every
        // stock move, so a reservation or another line's write-off never waits crosswise
        QSqlQuery rows = dm.select(sql::Sql("select id, id_gds, id_stock_out, cnt_gds - cnt_written from stk_stocks.spec_out "
                                            "where id_app_spec=") << sql::key(line) << " and accept order by id for update");
        while (rows.next())
            m_issues.append({values::keyOf(rows.value(0)), values::keyOf(rows.value(1)), values::keyOf(rows.value(2)),
                             round6(values::number(rows.value(3)))});
        QSqlQuery stock = dm.select(sql::Sql("select s.id, s.id_stock, s.id_ii, s.count, s.reserve from stk_stocks.stock s "
                                             "where (s.id_stock, s.id_ii) in (select so.id_stock_out, so.id_gds from "
                                             "stk_stocks.spec_out so where so.id_app_spec=") << sql::key(line)
                                    << " and so.accept) order by s.id for update of s");
        while (stock.next())
            m_stock.insert({values::keyOf(stock.value(1)), values::keyOf(stock.value(2))},
                           {values::keyOf(stock.value(0)), round6(values::number(stock.value(3))),
                            round6(values::number(stock.value(4)))});
    }

    // Takes `amount` of an item; returns what could not be taken.
    double take(qint64 item, double amount)
    {
        double left = round6(amount);
        if (item == 0 || left <= 0)
            return 0;
        for (Issue &i : m_issues) {
            Stock *s = stockOf(i, item);
            const double part = s ? round6(std::min({left, i.left, s->count, s->reserve})) : 0;
            if (part <= 0)
                continue;
            // the issue row and the stock row in one statement: the stock row is shared
            m_dm.execute(sql::Sql("with issued as (UPDATE stk_stocks.spec_out SET cnt_written=cnt_written+") << quantity(part)
                         << " WHERE id=" << sql::key(i.id) << " returning id) UPDATE stk_stocks.stock SET reserve=reserve-"
                         << quantity(part) << ", count=count-" << quantity(part) << " WHERE id=" << sql::key(s->id));
            s->count = round6(s->count - part);
            s->reserve = round6(s->reserve - part);
            i.left = round6(i.left - part);
            left = round6(left - part);
        }
        for (Issue &i : m_issues) {
            Stock *s = stockOf(i, item);
            const double part = s ? round6(std::min(left, s->count - s->reserve)) : 0;
            if (part <= 0)
                continue;
            m_dm.execute(sql::Sql("with issued as (UPDATE stk_stocks.spec_out SET cnt_gds=cnt_gds+") << quantity(part)
                         << ", cnt_written=cnt_written+" << quantity(part) << " WHERE id=" << sql::key(i.id)
                         << " returning id) UPDATE stk_stocks.stock SET count=count-" << quantity(part) << " WHERE id="
                         << sql::key(s->id));
            s->count = round6(s->count - part);
            left = round6(left - part);
            m_grown = true;
        }
        return left;
    }

    // The line is done: what its rows still hold issued and unused (a norm lowered after launch)
    // goes back to free stock, and each row keeps what was really taken.
    void release()
    {
        for (Issue &i : m_issues) {
            if (i.left <= 0)
                continue;
            if (Stock *s = stockOf(i, i.item)) {
                const double part = round6(std::min(i.left, s->reserve));
                if (part > 0)
                    m_dm.execute(sql::Sql("UPDATE stk_stocks.stock SET reserve=reserve-") << quantity(part) << " WHERE id="
                                 << sql::key(s->id));
                s->reserve = round6(s->reserve - part);
            }
            m_dm.execute(sql::Sql("UPDATE stk_stocks.spec_out SET cnt_gds=cnt_written WHERE id=") << sql::key(i.id));
            i.left = 0;
            m_grown = true;
        }
    }

    // The line's material cost counts what its rows were issued, as the launch set it.
    void finish()
    {
        if (m_grown)
            m_dm.execute(sql::Sql("UPDATE mnf_app.app_spec SET gds_price=(select coalesce(sum((so.price*so.cnt_gds)::t_money), 0) "
                                  "from stk_stocks.spec_out so where so.id_app_spec=") << sql::key(m_line) << ") WHERE id="
                         << sql::key(m_line));
    }

    // "«Лист» — 5 кг (склад «Склад 2»)"
    QString describe(qint64 item, double lacking)
    {
        QSqlQuery ii = m_dm.select(sql::Sql("select ii.marka, coalesce(m.s_identification, '') from "
                                            "cmn_inventory_items.inventory_items ii left join cmn_msm.msm m on m.id = ii.id_msm "
                                            "where ii.id=") << sql::key(item));
        const bool known = ii.next();
        QString text = QStringLiteral("«%1» — %2").arg(known ? ii.value(0).toString().trimmed() : QString::number(item),
                                                        shown(lacking));
        if (known && !ii.value(1).toString().trimmed().isEmpty())
            text += QLatin1Char(' ') + ii.value(1).toString().trimmed();
        QStringList warehouses;
        QSqlQuery d = m_dm.select(sql::Sql("select d.s_caption from cmn_department.department d where d.id in (select "
                                           "so.id_stock_out from stk_stocks.spec_out so where so.id_app_spec=")
                                  << sql::key(m_line) << " and so.id_gds=" << sql::key(item) << ") order by d.s_caption");
        while (d.next())
            warehouses << QStringLiteral("«%1»").arg(d.value(0).toString().trimmed());
        if (!warehouses.isEmpty())
            text += QStringLiteral(" (склад %1)").arg(warehouses.join(QStringLiteral(", ")));
        return text;
    }

private:
    struct Issue {
        qint64 id, item, warehouse;
        double left;  // issued and not yet written off
    };
    struct Stock {
        qint64 id;
        double count, reserve;
    };
    Stock *stockOf(const Issue &i, qint64 item)
    {
        if (i.item != item)
            return nullptr;
        auto it = m_stock.find({i.warehouse, item});
        return it == m_stock.end() ? nullptr : &it.value();
    }
    DataModule &m_dm;
    qint64 m_line;
    QList<Issue> m_issues;
    QHash<QPair<qint64, qint64>, Stock> m_stock;  // (warehouse, item)
    bool m_grown = false;  // a row's quantity changed
};

}  // namespace

Saved saveNew(DataModule &dm, const NewRecord &r)
{
    const QString qty = piecesText(r.qty);
    const double q = qty.toDouble();
    const int rejects = wholeIn(r.rejects, 0, q, QStringLiteral("Брак — целое число от 0 до количества."));
    const int hours = wholeIn(r.hours, 0, 24, QStringLiteral("Часы — целое число от 0 до 24."));
    if (r.worker == 0)
        throw UserError(QStringLiteral("Все поля должны быть заполнены!"));
    Saved saved;
    dm.transaction([&] {
        QSqlQuery l = dm.select(sql::Sql("select as1.id_app_doc, as1.id_ii, as1.state, as1.id_ral, ii.massa, ii.ral_cons from "
                                         "mnf_app.app_spec as1 join cmn_inventory_items.inventory_items ii on ii.id = as1.id_ii "
                                         "where as1.id=") << sql::key(r.line) << " for update of as1");
        if (!l.next())
            throw ConflictError(QStringLiteral("Строку заявки удалил другой пользователь."));
        if (l.value(2).toInt() != 2)
            throw ConflictError(QStringLiteral("Строка заявки уже не в работе: все операции выполнены или работы очищены."));
        // the pending task read again under the line's lock: another master's save is counted
        QSqlQuery t = dm.select(sql::Sql("select t.id, t.tp_id, t.operation_id, t.cnt - t.done, o.price, t.orderby = (select "
                                         "min(t2.orderby) from mnf_proc_tech.tp_operation t2 where t2.app_spec_id = t.app_spec_id), "
                                         "pt.id_gds from mnf_proc_tech.tp_operation t left join mnf_operation.operation o on "
                                         "o.id = t.operation_id left join mnf_proc_tech.proc_tech pt on pt.id = t.tp_id where "
                                         "t.app_spec_id=") << sql::key(r.line) << " and t.cnt > t.done order by t.orderby, t.id limit 1");
        if (!t.next())
            throw ConflictError(QStringLiteral("У строки не осталось невыполненных операций."));
        if (q > values::number(t.value(3)) + 1e-9)
            throw UserError(QStringLiteral("Количество изделий не может быть больше требуемого!"));
        const qint64 material = values::keyOf(t.value(6));
        const QString first = t.value(5).toString().trimmed();
        const double materialNeed = values::number(l.value(4)) * q, paintNeed = values::number(l.value(5)) * q;
        const qint64 paint = values::keyOf(l.value(3));
        const bool taskDone = q + 1e-9 >= values::number(t.value(3));
        const bool lineDone = taskDone
            && dm.scalar(sql::Sql("select count(*) from mnf_proc_tech.tp_operation where app_spec_id=") << sql::key(r.line)
                         << " and cnt > done and id <> " << sql::key(t.value(0))).toInt() == 0;
        const bool writesOff = (first == QLatin1String("1") || first.startsWith(QLatin1Char('t'), Qt::CaseInsensitive))
            && (round6(materialNeed) > 0 || round6(paintNeed) > 0);
        // The record and the progress first: the record is a new row and the task and the line
        // are this line's own (held since its lock), so nobody waits for them. The stock rows,
        // which other lines of the same material take from too, are held from the write-off to
        // the commit only: then the issue rows and stock rows, then the timesheet cell, in the
        // lock order.
        saved.id = dm.scalar(sql::Sql("insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, time, "
                                      "vvod, ok, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) values(")
                             << sql::key(r.worker) << ", " << sql::key(l.value(1)) << ", " << sql::key(t.value(2)) << ", "
                             << sql::decimal(values::exactDecimal(t.value(4))) << ", " << sql::decimal(qty) << ", "
                             << sql::integer(rejects) << ", " << sql::date(r.day) << ", " << sql::integer(r.shift) << ", 0, "
                             << sql::integer(hours) << ", now(), 'no', 0, " << sql::key(l.value(0)) << ", " << sql::key(r.line)
                             << ", 0, " << sql::key(material) << ", 0) returning id").toLongLong();
        dm.execute(sql::Sql("UPDATE mnf_proc_tech.tp_operation SET done=done+") << sql::decimal(qty) << " WHERE id="
                   << sql::key(t.value(0)));
        if (lineDone)
            dm.execute(sql::Sql("UPDATE mnf_app.app_spec SET done=done+") << sql::decimal(qty) << ", state=3 WHERE id="
                       << sql::key(r.line));
        else if (taskDone)  // the line's counter starts again for its next task
            dm.execute(sql::Sql("UPDATE mnf_app.app_spec SET done=0 WHERE id=") << sql::key(r.line));
        else
            dm.execute(sql::Sql("UPDATE mnf_app.app_spec SET done=done+") << sql::decimal(qty) << " WHERE id="
                       << sql::key(r.line));
        // the stock movements name the record
        const stockledger::Document doc{0, 0, values::keyOf(l.value(0)), r.line, saved.id};
        if (writesOff || lineDone) {
            if (writesOff)  // told before the stock is held
                stockledger::tell(dm, stockledger::Cause::WriteOff, doc);
            WriteOff off(dm, r.line);
            if (writesOff) {  // the route's first task takes the material and the paint
                QStringList lacking;
                const std::pair<qint64, double> needs[] = {{material, materialNeed}, {paint, paintNeed}};
                for (const auto &[item, need] : needs)
                    if (const double left = off.take(item, need); left > 0)
                        lacking << off.describe(item, left);
                if (!lacking.isEmpty())
                    saved.shortage = QStringLiteral("Запись сохранена, но для списания по норме не хватило ТМЦ: %1. Списано всё, "
                                                    "что было выдано по строке и свободно на складе отгрузки; сообщите "
                                                    "кладовщику о недостаче.")
                                         .arg(lacking.join(QStringLiteral("; ")));
            }
            if (lineDone) {
                stockledger::tell(dm, stockledger::Cause::Release, doc);
                off.release();
            }
            off.finish();
        }
        book(dm, r.worker, r.day, r.shift);
    });
    return saved;
}

void change(DataModule &dm, qint64 recordId, const sql::RowVersion &seen, qint64 worker, const QString &hoursTyped)
{
    const int hours = wholeIn(hoursTyped, 0, 24, QStringLiteral("Часы — целое число от 0 до 24."));
    if (worker == 0)
        throw UserError(QStringLiteral("Все поля должны быть заполнены!"));
    dm.transaction([&] {
        QSqlQuery s = dm.select(sql::Sql("select w_id, data, smena, ok from accounts_dep.smena where id=") << sql::key(recordId)
                                << " for update");
        if (!s.next())
            throw ConflictError(QStringLiteral("Запись журнала удалил другой пользователь."));
        if (s.value(3).toString().trimmed() == QLatin1String("ok"))
            throw ConflictError(QStringLiteral("Запись уже принята: изменить её нельзя."));
        dm.updateRow(sql::Statement::update("accounts_dep.smena", recordId, seen)
                         .key("w_id", worker)
                         .set("time", sql::integer(hours))
                         .set("vvod", sql::expr("now()")));
        // both workers' cells, the lower worker first as every booking of several cells
        const QDate day = s.value(1).toDate();
        const qint64 before = values::keyOf(s.value(0));
        if (before != 0 && before != worker)
            book(dm, std::min(before, worker), day, s.value(2));
        book(dm, before != 0 ? std::max(before, worker) : worker, day, s.value(2));
    });
}

MaterialRoom materialRoom(DataModule &dm, qint64 recordId, qint64 material, bool paint)
{
    MaterialRoom room;
    QSqlQuery s = dm.select(sql::Sql("select i_id, kol_vo from accounts_dep.smena where id=") << sql::key(recordId));
    if (!s.next())
        throw ConflictError(QStringLiteral("Запись журнала удалил другой пользователь."));
    const qint64 product = values::keyOf(s.value(0));
    const double pieces = values::number(s.value(1));
    const QVariant norm = paint
        ? dm.scalar(sql::Sql("select coalesce((select ga.f_color_qty from cmn_gds_and_srv.gds_attr ga where ga.i_id = ")
                    << sql::key(product) << " and ga.f_color_qty > 0 order by ga.id limit 1), ii.ral_cons) from "
                       "cmn_inventory_items.inventory_items ii where ii.id = " << sql::key(product))
        : dm.scalar(sql::Sql("select coalesce((select o.f_qty_from from mnf_operation.operation o where o.id_gds_to = ")
                    << sql::key(product) << " and o.id_gds_from = " << sql::key(material)
                    << " and o.f_qty_from > 0 order by o.id limit 1), ii.massa) from cmn_inventory_items.inventory_items ii "
                       "where ii.id = " << sql::key(product));
    room.limit = std::round(values::number(norm) * pieces * 1e4) / 1e4;
    room.used = values::number(dm.scalar(sql::Sql("select coalesce(sum(f_qty_use), 0) from accounts_dep.smena_gds_use sgu where "
                                       "sgu.id_smena = ") << sql::key(recordId) << " and id_gds_use = " << sql::key(material)));
    for (const char *kind : {"free", "reserved"})
        room.avail += values::number(dm.scalar(sql::Sql("select f_qty from accounts_dep.get_reminder_qty_by_smena(") << sql::key(recordId)
                                    << ", " << sql::key(material) << ", " << sql::text(QString::fromLatin1(kind)) << ")"));
    return room;
}

void addMaterialUse(DataModule &dm, qint64 recordId, qint64 material, bool paint, double qty)
{
    if (qty <= 0)
        throw UserError(QStringLiteral("Расход ТМЦ не может быть 0!"));
    dm.transaction([&] {
        if (!dm.select(sql::Sql("select id from accounts_dep.smena where id=") << sql::key(recordId) << " for update").next())
            throw ConflictError(QStringLiteral("Запись журнала удалил другой пользователь."));
        const MaterialRoom room = materialRoom(dm, recordId, material, paint);
        if (std::round((room.used + qty - room.limit) * 1e4) > 0)
            throw UserError(QStringLiteral("Расход ТМЦ больше нормы по записи: уже списано %1 из %2.")
                                .arg(shown(room.used), shown(room.limit)));
        if (std::round(room.avail * 1e3) < std::round(qty * 1e3))
            throw UserError(QStringLiteral("Расход ТМЦ больше остатка: доступно %1.").arg(shown(room.avail)));
        dm.execute(sql::Sql("insert into accounts_dep.smena_gds_use(id_smena, id_gds_use, f_qty_use) values (")
                   << sql::key(recordId) << ", " << sql::key(material) << ", " << sql::number(qty) << ")");
    });
}

}  // namespace shiftwork
