/*
 * Owns one named QODBC connection and the shared datasets built on its SQL texts. Statements go
 * through run(), which reconnects when needed, reports the text through statementSent, and turns a
 * failure into an SqlError via failure(). failure() separates a lost connection (by SQLSTATE class
 * or a failed probe) from an ordinary error, and sets m_lost so the next ensureConnected reopens
 * the connection and emits reconnected. transaction() wraps a user action. Nested calls join the
 * outer one, and any failure recorded during the action forces a rollback even when the body
 * caught the exception. updateRow reads back the row's xmin to tell a saved change from one
 * overtaken by another session.
 */
#include "core/datamodule.h"

#include "core/connstrings.h"
#include "core/dberrors.h"
#include "core/errors.h"

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QUuid>

// Keeps the text it ran. An error leaves as the SqlError that run throws, and the result is the
// driver's count of affected rows.
int Command::Execute(const sql::Sql &statement)
{
    m_text = statement.text();
    return m_dm->run(m_text).numRowsAffected();
}

namespace {

// Lists whose rows are edited carry the row's version (its xmin) as row_version: a change saved
// over an older version than the one the user saw is refused instead of silently reverting it.
const char *const kWorkersSql =
    "SELECT person.s_caption, s_second_name, s_first_name, s_third_name, b_employee, person.id, "
    "staff.s_caption s_staffpos, staff.id staff_id, dep.s_caption s_department, dep.id dep_id , "
    "roles.s_caption s_role, roles.id role_id, person.xmin::text row_version FROM hrms_staffpos.staffpos staff, "
    "cmn_contractor.person person, cmn_department.department dep, adm_role.roles roles where "
    "person.b_employee = true and staff.id=person.id_staffpos and dep.id=person.id_department and "
    "roles.id = person.id_role order by s_caption";

// The text carries the named parameter :id_proc_tech, and distinct collapses duplicate rows
// produced by the joins.
const char *const kOperationSql =
    "select distinct o.*, ot.s_caption s_type, ii.marka, os.s_caption s_state, o.xmin::text row_version from "
    "mnf_operation.operation o, mnf_operation.operation_type ot, "
    "cmn_inventory_items.inventory_items ii, mnf_operation.operation_state os where "
    "ii.id=o.id_inventory_items and ot.id = o.id_type and o.id_proc_tech = :id_proc_tech and "
    "os.id = o.id_state order by orderby";

// The date range is half-open: data1 ≤ data < data2. Sums are grouped per worker, item, operation
// kind and operation.
const char *const kWReportSql =
    "select workers.fio, inventory_items.marka, vid_oper.vid, oper.naimen, sum(smena.kol_vo) as "
    "kolvo, sum(smena.brak) as brk, sum((kol_vo-brak)*smena.cena) as summa from "
    "accounts_dep.workers,accounts_dep.inventory_items,accounts_dep.oper,accounts_dep.smena,"
    "accounts_dep.vid_oper where smena.o_id=oper.id and smena.w_id=workers.id and "
    "smena.i_id=inventory_items.id and smena.o_id=oper.id and w_id=workers.id and "
    "oper.vid=vid_oper.id and smena.data<:data2 and smena.data>=:data1 group by fio, marka, "
    "vid_oper.vid, oper.naimen order by fio";

// The same half-open range as the worker report, with the sums grouped per item instead of per
// worker.
const char *const kIReportSql =
    "select inventory_items.marka, vid_oper.vid, oper.naimen, sum(smena.kol_vo) as kolvo, "
    "sum(smena.brak) as brk, sum((kol_vo-brak)*smena.cena) as summa from "
    "accounts_dep.inventory_items,accounts_dep.oper,accounts_dep.smena,accounts_dep.vid_oper where "
    "smena.o_id=oper.id and smena.i_id=inventory_items.id and oper.vid=vid_oper.id and "
    "smena.data<:data2 and smena.data>=:data1 group by marka, vid_oper.vid, oper.naimen order by marka";

// An inner join on the parent, so a department whose id_parent matches no row of v_department is
// not listed.
const char *const kDepartmentSql =
    "select d.*, d1.s_caption s_parent, d.xmin::text row_version from cmn_department.department d, "
    "cmn_department.v_department d1 where d.id_parent = d1.id order by s_caption;";

// Positions and nomenclature kinds saved without a department (0) stay listed: outer joins.
const char *const kStaffposSql =
    "SELECT s.*, d.s_caption s_dep, s.xmin::text row_version FROM hrms_staffpos.staffpos s left join "
    "cmn_department.department d on d.id=s.id_department order by s.s_caption";

const char *const kNomenclatureSql =
    "select n.*, d.s_caption s_department, n.xmin::text row_version from cmn_inventory_items.nomenclature n left join "
    "cmn_department.department d on d.id=n.id_department order by s_caption";

// yesno shows '+' for an active role and '-' otherwise.
const char *const kRoleSql =
    "select *, case when b_active then '+' else '-' end as yesno, xmin::text row_version from adm_role.roles "
    "order by s_caption";

// full_price is 0 for a process without operations, because the sum of no rows is null.
const char *const kProcTechSql =
    "select (case when sum(o.price) is null then 0 else sum(o.price) end) as full_price, pt.id, "
    "pt.s_caption, ii.marka as s_ii, pt.id_inventory_items, pt.id_gds, ii2.marka s_gds, pt.xmin::text row_version from "
    "mnf_proc_tech.proc_tech pt left outer join mnf_operation.operation o on pt.id = "
    "o.id_proc_tech left join cmn_inventory_items.inventory_items ii on  ii.id = "
    "pt.id_inventory_items left join cmn_inventory_items.inventory_items ii2 on  ii2.id = "
    "pt.id_gds group by pt.id, ii.marka, ii2.marka order by s_ii";

// Carries row_version like the other edited lists.
const char *const kJurPersonSql =
    "select jp.*, jp.xmin::text row_version from cmn_contractor.jur_person jp order by jp.s_caption";

// Only stock with a positive count in departments of type 1 or 2; balance is count less reserve.
const char *const kStockSql =
    "select s.*, (s.count-s.reserve) as balance, ii.marka as ii_caption, d.s_caption d_caption "
    "from stk_stocks.stock s, cmn_inventory_items.inventory_items ii, cmn_department.department d "
    "where s.id_ii = ii.id and s.id_stock =d.id and s.count>0 and (d.\"type\" =2 or d.\"type\" =1)";

// An order whose contractor is missing is listed all the same (with an empty contractor). The
// unaccepted lines are counted in one pass over the lines, not once per order.
const char *const kStockInSql =
    "select si.*, si.xmin::text row_version, jp.s_full_caption as jp_caption, d.s_caption as dep_caption, "
    "d.\"type\" as dep_type, coalesce(na.cnt_accept, 0) as cnt_accept from stk_stocks.stock_in si "
    "join cmn_department.department d on si.id_department = d.id left join cmn_contractor.jur_person jp on "
    "si.id_jur_pers = jp.id left join (select si2.id_stock_in, count(si2.id) as cnt_accept from "
    "stk_stocks.spec_in si2 where si2.accept = false group by si2.id_stock_in) na on na.id_stock_in = si.id "
    "where d.\"type\" <>0";

// One row per order as it is (its customer and executor are one row each): nothing to make
// distinct. Orders entered at the same moment come by number.
const char *const kAppDocSql =
    "SELECT ad.id, ad.d_date, jp.s_full_caption s_jp_caption, p.s_caption "
    "s_person_caption, d_mnf, d_out, jp.id as id_jp, p.id as id_person, ad.xmin::text as row_version "
    "FROM mnf_app.app_doc ad, "
    "cmn_contractor.jur_person jp, cmn_contractor.person p where ad.id_jur_person = jp.id and "
    "ad.id_person = p.id order by d_date DESC, ad.id";

// One row per line: the line's chosen source decides its material; free stock is count less
// what is reserved, over every warehouse.
const char *const kAppSpecSql =
    "SELECT as1.id, as1.cnt-as1.done as cnt_done, as1.cnt, as1.done, as1.id_ii, ii.marka "
    "ii_s_caption, m.s_identification as msm_s_caption, as1.id_app_doc, ii.ral_cons, "
    "as1.job_price, as1.gds_price, ii.ral_cons*as1.cnt as ral_need, ii2.marka as ral_s_caption, "
    "ii.massa*as1.cnt as gds_need, ii1.marka as gds_s_caption, as1.id_gds, ad.id_app_doc "
    "as ad_id_app_doc, (select sum(s.count - s.reserve) from stk_stocks.stock s where s.id_ii = "
    "as1.id_gds) as stk_gds, (select sum(s.count - s.reserve) from stk_stocks.stock s where "
    "as1.id_ral <> 0 and s.id_ii = as1.id_ral) as stk_ral, case when as1.accept then 'Да' else "
    "'Нет' end as yesno, as1.accept, ii.massa*as1.cnt as massa_gds, as1.id_ral "
    "FROM mnf_app.app_spec as1 join mnf_app.app_doc ad on ad.id = as1.id_app_doc "
    "join cmn_inventory_items.inventory_items ii on ii.id = as1.id_ii "
    "left join cmn_msm.msm m on m.id = ii.id_msm "
    "left join cmn_inventory_items.inventory_items ii2 on as1.id_ral <> 0 and ii2.id = as1.id_ral "
    "left join cmn_inventory_items.inventory_items ii1 on ii1.id = as1.id_gds "
    "where ii.id = :ii_id order by as1.id_app_doc DESC, as1.id DESC";

// Rows not yet given a warehouse are listed too.
const char *const kSpecOutSql =
    "SELECT ii.marka, ii.id as ii_id, ii.id_nom, d.s_caption , id_stock_out, cnt_gds, d_datetime, "
    "so.accept, so.id, so.id_app_doc, m.s_identification as msm_caption, as2.id_ral, case when "
    "so.accept then 'Да' else 'Нет' end as yesno, so.id_app_spec, ii.ral_cons, so.price, "
    "so.price*so.cnt_gds::t_money as all_price_gds FROM stk_stocks.spec_out so "
    "join cmn_inventory_items.inventory_items ii on ii.id = so.id_gds "
    "left join cmn_msm.msm m on m.id = ii.id_msm "
    "left join cmn_department.department d on d.id = so.id_stock_out "
    "join mnf_app.app_spec as2 on as2.id = so.id_app_spec "
    "order by so.id_app_doc desc, so.id_app_spec asc, ii.marka asc";

// The texts hold non-Latin literals, so they are read as UTF-8.
QString L(const char *s) { return QString::fromUtf8(s); }

}  // namespace

// The processes are counted once for all items, not once per row.
QString DataModule::inventoryItemsSql()
{
    // tp_cnt falls back to 0 for items without processes. The left join on pt2 gives one row per
    // process of the item, and one row for an item that has none.
    return L("select ii.*, (CASE ii.ral WHEN true THEN '+' END) as s_ral, it.s_caption as s_type, "
             "n.s_caption as s_nom,  m.s_identification, coalesce(tc.tp_cnt, 0) as tp_cnt,pt2.id_gds, "
             "ii2.marka as s_caption_gds, ii.xmin::text row_version from cmn_inventory_items.inventory_items ii left join "
             "cmn_inventory_items.ii_type it on ii.id_type = it.id left join "
             "cmn_inventory_items.nomenclature n on ii.id_nom = n.id left join  cmn_msm.msm m on "
             "m.id = ii.id_msm left join (select pt.id_inventory_items, count(pt.id) as tp_cnt from "
             "mnf_proc_tech.proc_tech pt group by pt.id_inventory_items) tc on tc.id_inventory_items = ii.id "
             "left join mnf_proc_tech.proc_tech pt2 on "
             "ii.id=pt2.id_inventory_items left join cmn_inventory_items.inventory_items ii2 on "
             "ii2.id=pt2.id_gds order by ii.marka");
}

// Records of unpainted lines (and of lines since removed) are listed too: the master corrects them.
QString DataModule::smenaSql(int shift)
{
    // The shift number is an int, so arg() inserts only digits, while the date and OK are bound as
    // parameters. summa is computed in numeric and rounded to 2 places.
    return L("select smena.id, smena.data, smena.smena, smena.i_id, smena.o_id, smena.w_id, \n"
             "smena.cena,person.s_caption fio, ii1.marka, ot.s_caption vid_oper, (SELECT (CASE "
             "id_state WHEN 0 THEN 'Готовая продукция' ELSE 'Заготовки' END)) as nmn, o.id as id_1, "
             "smena.kol_vo, smena.brak, \n"
             "round((kol_vo::numeric-brak::numeric)*smena.cena::numeric, 2) as summa, smena.prize,"
             "time, smena.ok, date(vvod) as vvod, smena.id_doc, smena.id_doc_item, "
             "smena.f_gds_qty_use, smena.id_gds_use, \n"
             "smena.id_cons_use, ii.marka as s_caption_color, smena.xmin::text row_version \n"
             "from accounts_dep.smena join cmn_contractor.person person on smena.w_id = person.id "
             "join cmn_inventory_items.inventory_items ii1 on smena.i_id = ii1.id join "
             "mnf_operation.operation o on smena.o_id = o.id join mnf_operation.operation_type ot on "
             "o.id_type = ot.id left join mnf_app.app_spec as2 on as2.id = smena.id_doc_item left join "
             "cmn_inventory_items.inventory_items ii on as2.id_ral <> 0 and ii.id = as2.id_ral \n"
             "where smena.smena=%1 and smena.data=:data and ok!=:OK \n"
             "order by  ii1.marka, fio,ot.s_caption, o.id")
        .arg(shift);
}

// Workers by id, as the shift entry books them; a row whose worker is gone keeps its number.
QString DataModule::hTabelSql(int shift)
{
    // A worker missing from person is shown as the text followed by the w_id number instead of
    // being dropped.
    return L("select coalesce(person.s_caption, 'Работник № ' || h_tabel.w_id) fio, h_tabel.*,(d1+d2+d3+d4+d5+d6+d7+d8+d9+d10+d11\n"
             "+d12+d13+d14+d15+d16+d17+d18+d19+d20+d21+d22+d23+d24+d25\n"
             "+d26+d27+d28+d29+d30+d31) as summ from accounts_dep.h_tabel left join cmn_contractor.person on \n"
             "person.id = h_tabel.w_id where h_tabel.smena=%1 and month=:mnth and \n"
             "year=:yea order by fio")
        .arg(shift);
}

// Each dataset gets its object name, its SQL and this module. Control has no SQL of its own.
DataModule::DataModule(QObject *parent, const QString &connectionName)
    : QObject(parent),
      cmd_all(this, QStringLiteral("cmd_all")),
      Control(this, QStringLiteral("Control"), QString(), this),
      workers(this, QStringLiteral("workers"), L(kWorkersSql), this),
      operation(this, QStringLiteral("operation"), L(kOperationSql), this),
      operation_type(this, QStringLiteral("operation_type"),
                     QStringLiteral("select *, xmin::text row_version from mnf_operation.operation_type order by s_caption"), this),
      firstShiftRecords(this, QStringLiteral("Smena1"), smenaSql(1), this),
      secondShiftRecords(this, QStringLiteral("Smena2"), smenaSql(2), this),
      thirdShiftRecords(this, QStringLiteral("Smena3"), smenaSql(3), this),
      overtimeRecords(this, QStringLiteral("Smena4"), smenaSql(4), this),
      w_Report(this, QStringLiteral("w_Report"), L(kWReportSql), this),
      i_Report(this, QStringLiteral("i_Report"), L(kIReportSql), this),
      firstShiftHours(this, QStringLiteral("H_Tabel_1"), hTabelSql(1), this),
      secondShiftHours(this, QStringLiteral("H_Tabel_2"), hTabelSql(2), this),
      thirdShiftHours(this, QStringLiteral("H_Tabel_3"), hTabelSql(3), this),
      department(this, QStringLiteral("department"), L(kDepartmentSql), this),
      inventory_items(this, QStringLiteral("inventory_items"), inventoryItemsSql(), this),
      ver(this, QStringLiteral("ver"), QStringLiteral("select d, t, delim from ver"), this),
      staffpos(this, QStringLiteral("staffpos"), L(kStaffposSql), this),
      nomenclature(this, QStringLiteral("nomenclature"), L(kNomenclatureSql), this),
      role(this, QStringLiteral("role"), L(kRoleSql), this),
      proc_tech(this, QStringLiteral("proc_tech"), L(kProcTechSql), this),
      jur_person(this, QStringLiteral("jur_person"), L(kJurPersonSql), this),
      stock(this, QStringLiteral("stock"), L(kStockSql), this),
      stock_in(this, QStringLiteral("stock_in"), L(kStockInSql), this),
      msm(this, QStringLiteral("msm"), QStringLiteral("select id, s_caption, s_identification, n_round from cmn_msm.msm"), this),
      app_doc(this, QStringLiteral("app_doc"), L(kAppDocSql), this),
      app_spec(this, QStringLiteral("app_spec"), L(kAppSpecSql), this),
      spec_out(this, QStringLiteral("spec_out"), L(kSpecOutSql), this),
      user(this, QStringLiteral("user"), QStringLiteral("select * from adm_user.users u where s_name = :s_name"), this),
      m_connName(connectionName)
{
    // The object name is fixed, whatever connection name is passed.
    setObjectName(QStringLiteral("DataModule6"));
}

DataModule::~DataModule()
{
    // The datasets and Control are closed before the connection, and removeDatabase comes last,
    // after closeConnection has released its local handle.
    for (Dataset *d : sharedDatasets())
        d->close();
    Control.close();
    closeConnection();
    QSqlDatabase::removeDatabase(m_connName);
}

QList<Dataset *> DataModule::sharedDatasets()
{
    // Control and cmd_all are not in this list, which the destructor walks.
    return {&workers, &operation, &operation_type, &firstShiftRecords, &secondShiftRecords, &thirdShiftRecords, &overtimeRecords,
            &w_Report, &i_Report, &firstShiftHours, &secondShiftHours, &thirdShiftHours, &department,
            &inventory_items, &ver, &staffpos, &nomenclature, &role, &proc_tech, &jur_person,
            &stock, &stock_in, &msm, &app_doc, &app_spec, &spec_out, &user};
}

// The false flag returns the named connection without opening it.
QSqlDatabase DataModule::database() const { return QSqlDatabase::database(m_connName, false); }

bool DataModule::openConnection(const QString &connectionString)
{
    closeConnection();
    m_connString = connectionString;
    // A connection name already registered is reused instead of being added again.
    QSqlDatabase db = QSqlDatabase::contains(m_connName)
                          ? QSqlDatabase::database(m_connName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connName);
    // QODBC puts "DSN=" in front of any string that names no driver or server itself.
    QString forQt = connectionString;
    // Example: "DSN=plenor_erp_dev;UID=..." becomes "plenor_erp_dev;UID=...", which QODBC prefixes
    // back with a single "DSN=".
    if (forQt.startsWith(QLatin1String("DSN="), Qt::CaseInsensitive)
        && !forQt.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive)
        && !forQt.contains(QLatin1String("SERVER="), Qt::CaseInsensitive))
        forQt = forQt.mid(4);
    db.setDatabaseName(forQt);
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=10"));
    // High precision makes numeric values arrive as text, so decimals are not rounded through
    // double.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open()) {
        m_lastConnectError = db.lastError().text();
        return false;
    }
    // Text values are quoted by doubling apostrophes only, and dates are written day first. A
    // row another session holds locked makes a statement give up after a while instead of
    // freezing the client; an interactive client gains nothing from compiling plans. Lists are
    // read through cursors (core/blockfetch), planned for all of their rows as a query is.
    QSqlQuery q(db);
    // The first SET that fails closes the connection and keeps the server's message for the
    // caller.
    if (!q.exec(QStringLiteral("SET standard_conforming_strings = on"))
        || !q.exec(QStringLiteral("SET datestyle = 'ISO, DMY'"))
        || !q.exec(QStringLiteral("SET lock_timeout = %1").arg(m_lockTimeoutMs))
        || !q.exec(QStringLiteral("SET jit = off"))
        || !q.exec(QStringLiteral("SET cursor_tuple_fraction = 1"))) {
        m_lastConnectError = q.lastError().text();
        db.close();
        return false;
    }
    // who this connection is on the server, once per connection
    if (!q.exec(QStringLiteral("SELECT pg_backend_pid(), current_database()")) || !q.next()) {
        m_lastConnectError = q.lastError().text();
        db.close();
        return false;
    }
    // The process id and database name are kept until the next successful open.
    m_backendPid = q.value(0).toInt();
    m_database = q.value(1).toString();
    q.finish();
    m_lastConnectError.clear();
    // m_lost is cleared only after the connection opens and every setting is applied.
    m_lost = false;
    m_everConnected = true;
    return true;
}

void DataModule::closeConnection()
{
    // The contains check keeps this from registering a connection that was never made.
    if (QSqlDatabase::contains(m_connName)) {
        QSqlDatabase db = QSqlDatabase::database(m_connName, false);
        if (db.isOpen())
            db.close();
    }
}

// m_lost makes this false even while the driver still reports the connection as open.
bool DataModule::isConnected() const { return !m_lost && database().isOpen(); }

void DataModule::ensureConnected()
{
    if (!m_lost && database().isOpen())
        return;
    // The third argument marks the error as a lost connection, as it is when a reopen fails.
    if (m_connString.isEmpty())
        throw SqlError(QStringLiteral("Подключение к БД отсутствует."), QString(), true);
    if (!openConnection(m_connString)) {
        // Stays set, so the next statement tries to reopen again.
        m_lost = true;
        throw SqlError(QStringLiteral("Подключение к БД отсутствует: %1").arg(m_lastConnectError), QString(), true);
    }
    // Emitted only after a successful reopen, never for a connection that was already open.
    emit reconnected();
}

// A failed statement may mean the server is gone (the driver reports 08S01, while the Qt
// connection still claims to be open): a second, trivial statement tells which.
namespace {

// The SQLSTATE of the last failure on an ODBC handle (Qt reports only the driver's native code).
QString diagState(SQLSMALLINT type, SQLHANDLE handle)
{
    if (!handle)
        return QString();
    // A SQLSTATE is five characters, and the sixth byte holds the terminator. Only the first
    // diagnostic record is read.
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLCHAR message[8];
    SQLSMALLINT length = 0;
    const SQLRETURN r = SQLGetDiagRec(type, handle, 1, state, &native, message, SQLSMALLINT(sizeof message), &length);
    if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO)
        return QString();
    return QString::fromLatin1(reinterpret_cast<const char *>(state));
}

// The driver's handle variant holds the raw ODBC handle. An invalid or empty variant yields null,
// which diagState turns into an empty state.
SQLHANDLE handleOf(const QVariant &v) { return v.isValid() && v.data() ? *static_cast<SQLHANDLE *>(const_cast<void *>(v.constData())) : nullptr; }

// A value of a data source's entry in odbc.ini, as the driver reads it.
QString dataSourceValue(const QString &dsn, const char *key)
{
    char buf[512] = {0};
    const QByteArray name = dsn.toUtf8();
    // An empty default and a returned count of 0 both yield an empty string.
    const int n = SQLGetPrivateProfileString(name.constData(), key, "", buf, int(sizeof buf), "odbc.ini");
    return n > 0 ? QString::fromUtf8(buf, n).trimmed() : QString();
}

}  // namespace

DataModule::ServerAddress DataModule::serverAddress() const
{
    ServerAddress a;
    a.database = m_database;
    const QString dsn = connstrings::attribute(m_connString, QStringLiteral("DSN"));
    // An attribute missing from the connection string is looked up under the driver's key of the
    // named data source, when there is one.
    auto value = [&](const char *key, const char *inDataSource) {
        const QString v = connstrings::attribute(m_connString, QString::fromLatin1(key));
        return v.isEmpty() && !dsn.isEmpty() ? dataSourceValue(dsn, inDataSource) : v;
    };
    const QSqlDatabase db = database();
    if (SQLHDBC dbc = db.isOpen() && db.driver() ? handleOf(db.driver()->handle()) : nullptr) {
        SQLWCHAR name[512] = {0};
        SQLSMALLINT bytes = 0;
        // bytes counts bytes, not characters, so it is divided by the SQLWCHAR size and capped at
        // 511 units.
        if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_SERVER_NAME, name, SQLSMALLINT(sizeof name), &bytes)))
            a.host = QString::fromUtf16(reinterpret_cast<const char16_t *>(name),
                                        std::min<qsizetype>(bytes / qsizetype(sizeof(SQLWCHAR)), 511));
    }
    // The driver's reported server name wins, then SERVER in the string, then Servername in the
    // data source.
    if (a.host.isEmpty())
        a.host = value("SERVER", "Servername");
    bool ok = false;
    const int port = value("PORT", "Port").toInt(&ok);
    // The port is set only when it parses as a positive number.
    if (ok && port > 0)
        a.port = port;
    a.sslmode = value("SSLmode", "SSLmode").toLower();
    // The database reported by the server wins over any name in the connection settings.
    if (a.database.isEmpty())
        a.database = value("DATABASE", "Database");
    return a;
}

// The SQLSTATE of the statement handle, taken directly from ODBC.
QString DataModule::statementState(const QSqlQuery &q)
{
    return q.result() ? diagState(SQL_HANDLE_STMT, handleOf(q.result()->handle())) : QString();
}

QString DataModule::connectionState() const
{
    const QSqlDatabase db = database();
    return db.driver() ? diagState(SQL_HANDLE_DBC, handleOf(db.driver()->handle())) : QString();
}

// A failed statement may mean the server is gone (the driver reports 08S01, while the Qt
// connection still claims to be open): a second, trivial statement tells which.
SqlError DataModule::failure(const QSqlError &err, const QString &sql, const QString &sqlState, bool atCommit)
{
    // The server's own message is preferred over Qt's combined text.
    QString text = err.databaseText().trimmed();
    if (text.isEmpty())
        text = err.text().trimmed();
    return failure(text, sql, sqlState, atCommit);
}

void *DataModule::odbcConnection()
{
    // Reconnects first, so the caller gets the handle of a connection that was open at that point.
    ensureConnected();
    const QSqlDatabase db = database();
    return db.driver() ? handleOf(db.driver()->handle()) : nullptr;
}

void DataModule::raiseOdbcFailure(short handleType, void *handle, const QString &sql)
{
    SQLWCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLWCHAR message[2048];
    SQLSMALLINT length = 0;
    QString text, code;
    // Reads the first diagnostic record in wide characters: five units of state and a message
    // capped one unit short of the buffer.
    if (handle && SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, 1, state, &native, message,
                                               SQLSMALLINT(sizeof message / sizeof message[0]), &length))) {
        code = QString::fromUtf16(reinterpret_cast<const char16_t *>(state), 5);
        text = QString::fromUtf16(reinterpret_cast<const char16_t *>(message),
                                  std::min<qsizetype>(length, qsizetype(sizeof message / sizeof message[0]) - 1));
    }
    if (text.isEmpty())
        text = QStringLiteral("Драйвер ODBC не выполнил запрос.");
    // Always throws, with the same lost-connection handling as any other failure.
    throw failure(text, sql, code, false);
}

SqlError DataModule::failure(QString text, const QString &sql, const QString &sqlState, bool atCommit)
{
    // Inside an action this marks it failed, so transaction() rolls back even if the caller
    // catches the error.
    if (m_depth > 0)
        m_actionFailed = true;
    text = text.trimmed();
    // If the SQLSTATE does not already say the connection is lost, a trivial probe decides.
    bool lost = dberrors::classify(sqlState) == dberrors::Kind::ConnectionLost;
    if (!lost) {
        QSqlQuery probe(database());
        lost = !probe.exec(QStringLiteral("SELECT 1"));
        // A probe refused because the transaction is aborted shows the connection is still alive.
        if (lost && probe.lastError().text().contains(QLatin1String("transaction is aborted")))
            lost = false;
    }
    if (lost) {
        // The next ensureConnected sees this flag and reopens the connection.
        m_lost = true;
        // a COMMIT that got no answer may have been carried out: say so, never "cancelled"
        text = atCommit
                   ? QStringLiteral("Связь с сервером БД прервалась во время сохранения: сохранено ли действие, "
                                    "неизвестно. Список перечитан — проверьте его, прежде чем повторять действие.\n\n"
                                    "Сообщение сервера: %1").arg(text)
                   : QStringLiteral("Соединение с сервером БД потеряно. Действие отменено, при следующем "
                                    "действии программа подключится заново.\n\n%1").arg(text);
        emit connectionLost(text);
        SqlError e(text, sql, true);
        // Only a failure at COMMIT leaves the outcome unknown.
        e.setOutcomeUnknown(atCommit);
        e.setSqlState(sqlState);
        return e;
    }
    // An ordinary error gets the text from dberrors::describe for its SQLSTATE, and the connection
    // is kept.
    SqlError e(dberrors::describe(sqlState, text), sql, false);
    e.setSqlState(sqlState);
    return e;
}

QSqlQuery DataModule::run(const QString &text)
{
    ensureConnected();
    QSqlQuery q(database());
    // Forward-only, with numerics as exact text. The statement is reported before it runs, so a
    // failing one is reported too.
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    statementSent(text);
    if (!q.exec(text))
        throw failure(q.lastError(), text, statementState(q));
    return q;
}

QSqlQuery DataModule::select(const sql::Sql &query) { return run(query.text()); }

QVariant DataModule::scalar(const sql::Sql &query)
{
    // Returns the first column of the first row, or an invalid QVariant when there is no row.
    QSqlQuery q = run(query.text());
    if (q.next())
        return q.value(0);
    return QVariant();
}

sql::RowVersion DataModule::updateRow(const sql::Statement &update)
{
    // An insert has no existing row whose version could be compared, so it is refused here.
    if (update.isInsert())
        throw InternalError(QStringLiteral("updateRow: не изменение строки %1.").arg(update.table()));
    // A row coming back means the update applied, and it carries the new version.
    const QVariant version = scalar(update.sql() << " RETURNING xmin::text");
    if (!version.isNull())
        return sql::RowVersion::seen(version.toString());
    // No row came back, so counting the id tells the two cases apart. If the row still exists,
    // someone else changed it; if not, it was deleted.
    if (scalar(sql::Sql("select count(*) from ") << sql::identifier(update.table()) << " where id="
               << sql::key(update.rowId())).toInt() > 0)
        throw ConflictError(QStringLiteral("Запись изменил другой пользователь после того, как вы её открыли. Ваши "
                                           "изменения не записаны, чтобы не затереть его; список обновлён — откройте "
                                           "запись снова."));
    throw ConflictError(QStringLiteral("Запись удалил другой пользователь. Ваши изменения не записаны; список обновлён."));
}

namespace {
// Counts the open outermost transaction() calls of every data module on this thread, and
// actionscope::active reads it.
thread_local int g_openActions = 0;
}

bool actionscope::active() { return g_openActions > 0; }

void DataModule::transaction(const std::function<void()> &body)
{
    if (m_depth > 0) {  // the outer action owns the transaction
        body();
        return;
    }
    // The guard lowers both counters however the action ends, including by an exception.
    struct Depth {
        int &d;
        explicit Depth(int &x) : d(x) { ++d; ++g_openActions; }
        ~Depth() { --d; --g_openActions; }
    } depth(m_depth);
    ensureConnected();
    // Reset at the start of every outermost action, so a failure from an earlier action does not
    // carry over.
    m_actionFailed = false;
    statementSent(QStringLiteral("BEGIN"));
    if (!database().transaction())
        throw failure(database().lastError(), QStringLiteral("BEGIN"), connectionState());
    try {
        body();
    } catch (...) {
        // A lost connection is not sent a ROLLBACK. The original exception is rethrown in every
        // case.
        if (!m_lost) {
            statementSent(QStringLiteral("ROLLBACK"));
            database().rollback();
        }
        throw;
    }
    if (m_actionFailed) {  // a failure the action let pass: what it sent after it is not saved either
        statementSent(QStringLiteral("ROLLBACK"));
        database().rollback();
        throw SqlError(QStringLiteral("Действие не сохранено: одна из его команд не выполнена сервером."), QStringLiteral("COMMIT"));
    }
    statementSent(QStringLiteral("COMMIT"));
    if (!database().commit()) {
        // atCommit is set, so a lost connection reports the outcome as unknown instead of
        // cancelled.
        const SqlError e = failure(database().lastError(), QStringLiteral("COMMIT"), connectionState(), true);
        if (!m_lost)
            database().rollback();
        throw e;
    }
}

bool DataModule::setDelim(const QString &fromDatabase)
{
    // The value is data any writer of ver controls: it never reaches SQL text.
    const QString v = fromDatabase.trimmed();
    // Only an empty text, "." or "," is kept. Example: " , " trims to "," and returns true, while
    // "x" stores "." and returns false.
    if (v.isEmpty() || v == QLatin1String(".") || v == QLatin1String(",")) {
        delim = v;
        return true;
    }
    delim = QStringLiteral(".");
    return false;
}

QString DataModule::SqlDecimal(const QString &text) const { return sql::decimalText(text); }

void DataModule::setLockTimeout(int ms)
{
    // Kept so that every later openConnection applies it. An open connection gets it at once; ms
    // is an int, so only digits reach the SQL text.
    m_lockTimeoutMs = ms;
    if (database().isOpen()) {
        QSqlQuery q(database());
        q.exec(QStringLiteral("SET lock_timeout = %1").arg(ms));
    }
}
