#include "shopfloor/shiftwork.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/values.h"

#include <QSqlQuery>
#include <cmath>

namespace shiftwork {

namespace {

using values::round6;

int wholeIn(const QString &typed, int low, int high, const QString &refusal)
{
    bool ok = false;
    const int n = typed.trimmed().isEmpty() ? 0 : typed.trimmed().toInt(&ok);
    if ((!ok && !typed.trimmed().isEmpty()) || n < low || n > high)
        throw UserError(refusal);
    return n;
}

void book(TDataModule6 &dm, const QVariant &worker, const QDate &day, const QVariant &shift)
{
    dm.execute(sql::Sql("select accounts_dep.book_h_tabel(") << sql::key(worker) << ", " << sql::date(day) << ", "
               << sql::key(shift) << ")");
}

// Takes `amount` of an item from the line's issued rows, from the warehouse each was issued
// from, never more than was issued.
void writeOff(TDataModule6 &dm, qint64 line, qint64 item, double amount)
{
    if (item == 0 || amount <= 0)
        return;
    QSqlQuery rows = dm.select(sql::Sql("select id, id_stock_out, cnt_gds - cnt_written from stk_stocks.spec_out where "
                                        "id_app_spec=") << sql::key(line) << " and id_gds=" << sql::key(item)
                               << " and accept order by id for update");
    double left = round6(amount);
    while (rows.next() && left > 1e-9) {
        const double part = std::min(left, round6(values::number(rows.value(2))));
        if (part <= 0)
            continue;
        dm.execute(sql::Sql("UPDATE stk_stocks.stock SET reserve=reserve-") << sql::number(part) << ", count=count-"
                   << sql::number(part) << " WHERE id_ii=" << sql::key(item) << " and id_stock="
                   << sql::key(rows.value(1)));
        dm.execute(sql::Sql("UPDATE stk_stocks.spec_out SET cnt_written=cnt_written+") << sql::number(part)
                   << " WHERE id=" << sql::key(rows.value(0)));
        left = round6(left - part);
    }
    if (left > 1e-9)
        throw UserError(QStringLiteral("Со склада по строке выдано меньше ТМЦ, чем нужно списать (не хватает %1): "
                                       "запись не сохранена.").arg(left));
}

}  // namespace

qint64 saveNew(TDataModule6 &dm, const NewRecord &r)
{
    const double q = sql::decimalText(r.qty).toDouble();
    if (q <= 0)
        throw UserError(QStringLiteral("Количество должно быть больше нуля."));
    const int rejects = wholeIn(r.rejects, 0, int(std::floor(q)), QStringLiteral("Брак — целое число от 0 до количества."));
    const int hours = wholeIn(r.hours, 0, 24, QStringLiteral("Часы — целое число от 0 до 24."));
    if (r.worker == 0)
        throw UserError(QStringLiteral("Все поля должны быть заполнены!"));
    qint64 id = 0;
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
        const QString qty = sql::decimalText(r.qty);
        const QString first = t.value(5).toString().trimmed();
        if (first == QLatin1String("1") || first.startsWith(QLatin1Char('t'), Qt::CaseInsensitive)) {
            // the route's first task takes the material and the paint
            writeOff(dm, r.line, material, values::number(l.value(4)) * q);
            writeOff(dm, r.line, values::keyOf(l.value(3)), values::number(l.value(5)) * q);
        }
        id = dm.scalar(sql::Sql("insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, time, "
                                "vvod, ok, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) values(")
                       << sql::key(r.worker) << ", " << sql::key(l.value(1)) << ", " << sql::key(t.value(2)) << ", "
                       << sql::decimal(values::exactDecimal(t.value(4))) << ", " << sql::decimal(qty) << ", "
                       << sql::integer(rejects) << ", " << sql::date(r.day) << ", " << sql::integer(r.shift) << ", 0, "
                       << sql::integer(hours) << ", now(), 'no', 0, " << sql::key(l.value(0)) << ", " << sql::key(r.line)
                       << ", 0, " << sql::key(material) << ", 0) returning id").toLongLong();
        book(dm, r.worker, r.day, r.shift);
        dm.execute(sql::Sql("UPDATE mnf_proc_tech.tp_operation SET done=done+") << sql::decimal(qty) << " WHERE id="
                   << sql::key(t.value(0)));
        dm.execute(sql::Sql("UPDATE mnf_app.app_spec SET done=done+") << sql::decimal(qty) << " WHERE id=" << sql::key(r.line));
        const bool taskDone = q + 1e-9 >= values::number(t.value(3));
        if (taskDone) {
            const bool pending = dm.scalar(sql::Sql("select count(*) from mnf_proc_tech.tp_operation where app_spec_id=")
                                           << sql::key(r.line) << " and cnt > done").toInt() > 0;
            if (pending)  // the line's counter starts again for its next task
                dm.execute(sql::Sql("UPDATE mnf_app.app_spec SET done=0 WHERE id=") << sql::key(r.line));
            else
                dm.execute(sql::Sql("UPDATE mnf_app.app_spec SET state=3 WHERE id=") << sql::key(r.line));
        }
    });
    return id;
}

void change(TDataModule6 &dm, qint64 recordId, const sql::RowVersion &seen, qint64 worker, const QString &hoursTyped)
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
        const QDate day = s.value(1).toDate();
        book(dm, s.value(0), day, s.value(2));
        if (values::keyOf(s.value(0)) != worker)
            book(dm, worker, day, s.value(2));
    });
}

MaterialRoom materialRoom(TDataModule6 &dm, qint64 recordId, qint64 material, bool paint)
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

void addMaterialUse(TDataModule6 &dm, qint64 recordId, qint64 material, bool paint, double qty)
{
    if (qty <= 0)
        throw UserError(QStringLiteral("Расход ТМЦ не может быть 0!"));
    dm.transaction([&] {
        if (!dm.select(sql::Sql("select id from accounts_dep.smena where id=") << sql::key(recordId) << " for update").next())
            throw ConflictError(QStringLiteral("Запись журнала удалил другой пользователь."));
        const MaterialRoom room = materialRoom(dm, recordId, material, paint);
        if (std::round((room.used + qty - room.limit) * 1e4) > 0)
            throw UserError(QStringLiteral("Расход ТМЦ больше нормы по записи: уже списано %1 из %2.").arg(room.used).arg(room.limit));
        if (std::round(room.avail * 1e3) < std::round(qty * 1e3))
            throw UserError(QStringLiteral("Расход ТМЦ больше остатка: доступно %1.").arg(room.avail));
        dm.execute(sql::Sql("insert into accounts_dep.smena_gds_use(id_smena, id_gds_use, f_qty_use) values (")
                   << sql::key(recordId) << ", " << sql::key(material) << ", " << sql::number(qty) << ")");
    });
}

}  // namespace shiftwork
