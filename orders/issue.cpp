#include "orders/issue.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/values.h"
#include "orders/orderflow.h"
#include "ui/context.h"
#include "ui/grid.h"
#include "ui/shell.h"
#include "ui/widgets.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// --- TForm47 ---------------------------------------------------------------------------------------

TForm47::TForm47(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form47"));
    setWindowTitle(QStringLiteral("Потребность ТМЦ (47)"));
    DBGridEh1 = new DBGridEh(this);
    DBGridEh1->setDataset(&ctx.dm->spec_out);
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    DBGridEh1->setColumns({{QStringLiteral("marka"), QStringLiteral("Марка"), 210},
                           {QStringLiteral("s_caption"), QStringLiteral("Склад отгрузки"), 170, Qt::AlignLeft | Qt::AlignVCenter, true},
                           {QStringLiteral("cnt_gds"), QStringLiteral("Количество"), 90, right},
                           {QStringLiteral("msm_caption"), QStringLiteral("Ед. изм."), 60, Qt::AlignCenter},
                           {QStringLiteral("d_datetime"), QStringLiteral("Дата"), 145, Qt::AlignCenter},
                           {QStringLiteral("id_app_doc"), QStringLiteral("Заявка"), 60, right},
                           {QStringLiteral("id_app_spec"), QStringLiteral("Стр. спец."), 70, right},
                           {QStringLiteral("yesno"), QStringLiteral("Отпущено"), 70, Qt::AlignCenter}});
    Button1 = new QPushButton(QStringLiteral("Отгрузить"), this);
    Button1->setDefault(true);
    Edit1 = new QLineEdit(this);
    Button2 = new QPushButton(QStringLiteral("Выход"), this);
    auto *buttons = buttonBar({Button1, Edit1}, {Button2});
    auto *v = new QVBoxLayout(this);
    v->addWidget(DBGridEh1, 1);
    v->addLayout(buttons);
    Form57 = new TForm57(ctx, this);
    connect(DBGridEh1, &DBGridEh::rowDoubleClicked, this, &TForm47::Button1Click);
    connect(DBGridEh1, &DBGridEh::cellButtonClicked, this, &TForm47::WarehouseButtonClick);
    connect(Button1, &QPushButton::clicked, this, &TForm47::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    resize(940, 460);
    finishSetup();
}

void TForm47::reread() { reopenKeepingRow(DBGridEh1, m_ctx.dm->spec_out); }

void TForm47::openRows(QWidget *opener)
{
    guard([&] {
        Tag = 0;
        m_ctx.dm->spec_out.close();
        m_ctx.dm->spec_out.open();
        showModal(opener);
    });
}

void TForm47::done(int r)
{
    m_ctx.dm->spec_out.setFiltered(false);
    m_ctx.dm->spec_out.close();
    Form::done(r);
}

void TForm47::Button1Click()
{
    guard([this] {
        Dataset &ds = m_ctx.dm->spec_out;
        if (ds.isEmpty())
            return;
        try {
            orderflow::launch(*m_ctx.dm, ds.asKey(QStringLiteral("id")));
        } catch (const UserError &) {
            reread();
            throw;
        }
        reread();
    });
}

void TForm47::WarehouseButtonClick()
{
    guard([this] {
        Dataset &ds = m_ctx.dm->spec_out;
        if (ds.isEmpty() || values::keyOf(ds.value(QStringLiteral("accept"))) == 1)
            return;
        Form57->openFor(ds.asKey(QStringLiteral("id")));
        if (Form57->showModal(this) == QDialog::Accepted)
            reread();
    });
}

// --- TForm57 ---------------------------------------------------------------------------------------

TForm57::TForm57(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form57"));
    setWindowTitle(QStringLiteral("Выбор склада отгрузки (57)"));
    stk_id = new Dataset(
        ctx.dm, QStringLiteral("stk_id"),
        QStringLiteral("select d.id, d.s_caption, s.count - s.reserve + case when so.id_stock_res = d.id then so.cnt_gds "
                       "else 0 end as cnt, s.id_ii, ii.marka, m.s_identification, format('%s - %s - %s %s'::text, "
                       "d.s_caption, ii.marka, trim_scale(s.count - s.reserve + case when so.id_stock_res = d.id then "
                       "so.cnt_gds else 0 end), m.s_identification) AS s_full_caption from stk_stocks.spec_out so join "
                       "stk_stocks.stock s on s.id_ii = so.id_gds join cmn_department.department d on d.id = s.id_stock "
                       "join cmn_inventory_items.inventory_items ii on ii.id = s.id_ii left join cmn_msm.msm m on "
                       "m.id = ii.id_msm where so.id = :id_spec_out order by d.s_caption"),
        this);
    DBLookupComboboxEh1 = new LookupCombo(this);
    DBLookupComboboxEh1->setMinimumWidth(380);
    Button1 = new QPushButton(QStringLiteral("Выбрать"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Выход"), this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Склад отгрузки:"), DBLookupComboboxEh1);
    auto *buttons = buttonBar({}, {Button1, Button2});
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TForm57::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    finishSetup();
}

void TForm57::openFor(qint64 issueRowId)
{
    spec_out_id = issueRowId;
    stk_id->close();
    stk_id->setParam(QStringLiteral("id_spec_out"), issueRowId);
    stk_id->open();
    DBLookupComboboxEh1->setSource(stk_id, QStringLiteral("id"), QStringLiteral("s_full_caption"), false);
    if (!stk_id->isEmpty())
        DBLookupComboboxEh1->setKeyValue(stk_id->value(0, stk_id->fieldIndex(QStringLiteral("id"))));
}

void TForm57::Button1Click()
{
    guard([this] {
        if (stk_id->isEmpty()) {
            shell().error(this, QStringLiteral("Недостаточно ТМЦ на складе!"));
            return;
        }
        // nothing chosen: the first warehouse, as listed
        qint64 warehouse = DBLookupComboboxEh1->keyId();
        if (warehouse == 0) {
            stk_id->first();
            warehouse = stk_id->asKey(QStringLiteral("id"));
        }
        orderflow::chooseWarehouse(*m_ctx.dm, spec_out_id, warehouse);
        accept();
    });
}

void TForm57::done(int r)
{
    stk_id->close();
    Form::done(r);
}
