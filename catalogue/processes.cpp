#include "catalogue/processes.h"

#include "catalogue/items.h"
#include "catalogue/operations.h"
#include "core/datamodule.h"
#include "core/errors.h"
#include "ui/context.h"
#include "ui/display.h"
#include "ui/shell.h"
#include "ui/widgets.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// --- TForm4 ----------------------------------------------------------------------------------------

TForm4::TForm4(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->proc_tech, QStringLiteral("Техпроцессы (4)"),
               {{QStringLiteral("id"), QStringLiteral("Номер"), 70, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("s_ii"), QStringLiteral("Изделие"), 230},
                {QStringLiteral("s_gds"), QStringLiteral("Материал"), 200},
                {QStringLiteral("s_caption"), QStringLiteral("Наименование"), 230},
                {QStringLiteral("full_price"), QStringLiteral("Цена"), 90, Qt::AlignRight | Qt::AlignVCenter}},
               parent)
{
    setObjectName(QStringLiteral("Form4"));
    setSearchField(QStringLiteral("s_ii"));
    connect(DBGridEh1, &DBGridEh::titleClicked, this, [this](const QString &field) { guard([&] { TitleClick(field); }); });
    finishSetup();
}

void TForm4::FormActivate()
{
    ListForm::FormActivate();
    if (EditSearch->isVisible())
        EditSearch->setFocus();
}

void TForm4::TitleClick(const QString &field)
{
    const bool desc = m_ds.sort().contains(QLatin1String("DESC"));
    if (field == QLatin1String("id"))
        m_ds.setSort(desc ? QStringLiteral("id ASC") : QStringLiteral("id DESC, s_ii ASC"));
    else if (field == QLatin1String("s_ii"))
        m_ds.setSort(desc ? QStringLiteral("s_ii ASC") : QStringLiteral("s_ii DESC, id ASC"));
    else if (field == QLatin1String("s_caption"))
        m_ds.setSort(desc ? QStringLiteral("s_caption  ASC") : QStringLiteral("s_caption DESC, s_ii, id ASC"));
    else if (field == QLatin1String("full_price"))
        m_ds.setSort(desc ? QStringLiteral("full_price, s_ii, id ASC") : QStringLiteral("full_price DESC, s_ii, id ASC"));
}

void TForm4::Button1Click()
{
    guard([this] {
        if (Tag == 2)
            Form33->prepareNew(ii_id, ii_marka);
        else
            Form33->prepareNew(0, QString());
        DBGridEh1->rememberRow();
        Form33->showModal(this);
        m_ds.reopen();
        DBGridEh1->restoreRow();
    });
}

void TForm4::changeRow()
{
    if (m_ds.isEmpty())
        return;
    DBGridEh1->rememberRow();
    Form33->prepareExisting(m_ds);
    Form33->showModal(this);
    m_ds.reopen();
    DBGridEh1->restoreRow();
}

void TForm4::Button3Click()
{
    guard([this] {
        if (m_ds.isEmpty())
            return;
        const qint64 id = m_ds.asKey(QStringLiteral("id"));
        deleteCurrent(QStringLiteral("Удалить строку (будет удалена вся спецификация ТП)?"),
                      [&] { deleteRow(sql::Sql("delete from mnf_proc_tech.proc_tech where id=") << sql::key(id)); });
    });
}

// --- TForm33 ---------------------------------------------------------------------------------------

TForm33::TForm33(AppContext &ctx, TForm303 *sourcePicker, QWidget *parent)
    : Form(parent), m_ctx(ctx), m_sourcePicker(sourcePicker)
{
    setObjectName(QStringLiteral("Form33"));
    setWindowTitle(QStringLiteral("Список операций (33)"));
    full_price = new Dataset(ctx.dm, QStringLiteral("full_price"),
                             QStringLiteral("select coalesce(sum(o.price), 0) as full_price from mnf_operation.operation o "
                                            "where o.id_proc_tech = :id_pt"),
                             this);
    Header = new QGroupBox(QStringLiteral("Техпроцесс № "), this);
    auto *form = new QFormLayout(Header);
    EditProduct = new QLineEdit(this);
    ButtonProduct = new QPushButton(QStringLiteral("..."), this);
    auto *product = pickerRow(EditProduct, ButtonProduct);
    form->addRow(QStringLiteral("Изделие:"), product);
    EditCaption = new QLineEdit(this);
    EditCaption->setMaxLength(254);
    form->addRow(QStringLiteral("Наименование ТП:"), EditCaption);
    EditSource = new QLineEdit(this);
    ButtonSource = new QPushButton(QStringLiteral("..."), this);
    auto *source = pickerRow(EditSource, ButtonSource);
    form->addRow(QStringLiteral("Исходный ТМЦ:"), source);
    ButtonSave = new QPushButton(QStringLiteral("Сохранить"), this);
    EditTotal = new QLineEdit(this);
    EditTotal->setReadOnly(true);
    EditTotal->setMaximumWidth(140);
    auto *saveRow = new QHBoxLayout;
    saveRow->addWidget(ButtonSave);
    saveRow->addStretch();
    saveRow->addWidget(new QLabel(QStringLiteral("Итого:"), this));
    saveRow->addWidget(EditTotal);
    form->addRow(saveRow);

    DBGridEh1 = new DBGridEh(this);
    DBGridEh1->setDataset(&ctx.dm->operation);
    DBGridEh1->setColumns({{QStringLiteral("orderby"), QStringLiteral("Номер п.п."), 90, Qt::AlignCenter},
                           {QStringLiteral("s_type"), QStringLiteral("Операция"), 260},
                           {QStringLiteral("s_state"), QStringLiteral("Результат"), 170},
                           {QStringLiteral("price"), QStringLiteral("Цена"), 90, Qt::AlignRight | Qt::AlignVCenter}});
    Button1 = new QPushButton(QStringLiteral("Добавить"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Изменить"), this);
    Button3 = new QPushButton(QStringLiteral("Удалить"), this);
    Edit1 = new QLineEdit(this);
    ButtonSaveExit = new QPushButton(QStringLiteral("Сохранить и выйти"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    auto *bottom = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{Button1, Button2, Button3})
        bottom->addWidget(w);
    bottom->addWidget(Edit1, 1);
    bottom->addWidget(ButtonSaveExit);
    bottom->addWidget(ButtonCancel);
    auto *v = new QVBoxLayout(this);
    v->addWidget(Header);
    v->addWidget(DBGridEh1, 1);
    v->addLayout(bottom);

    Form10 = new TForm10(ctx, this, this);
    on(ButtonProduct, &QPushButton::clicked, [this] { ProductButtonClick(); });
    on(ButtonSource, &QPushButton::clicked, [this] { SourceButtonClick(); });
    on(ButtonSave, &QPushButton::clicked, [this] { SaveButtonClick(); });
    on(ButtonSaveExit, &QPushButton::clicked, [this] { SaveExitButtonClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    on(Button1, &QPushButton::clicked, [this] { Button1Click(); });
    on(Button2, &QPushButton::clicked, [this] { Button2Click(); });
    on(Button3, &QPushButton::clicked, [this] { Button3Click(); });
    on(DBGridEh1, &DBGridEh::rowDoubleClicked, [this] { DBGridEh1DblClick(); });
    resize(720, 520);
    finishSetup();
}

void TForm33::setNumberCaption()
{
    Header->setTitle(pt_id ? QStringLiteral("Техпроцесс № %1").arg(pt_id) : QStringLiteral("Техпроцесс № "));
}

void TForm33::enableOperations(bool on)
{
    for (QPushButton *b : {Button1, Button2, Button3, ButtonSaveExit})
        b->setEnabled(on);
}

void TForm33::refreshTotal()
{
    full_price->setParam(QStringLiteral("id_pt"), pt_id);
    full_price->reopen();
    EditTotal->setText(displayText(full_price->value(QStringLiteral("full_price")), Dataset::Kind::Decimal));
}

Dataset &TForm33::listedRows() { return m_ctx.dm->operation; }

void TForm33::prepareNew(qint64 productId, const QString &productName)
{
    Tag = productId ? 11 : 1;
    pt_id = 0;
    m_version = sql::RowVersion();
    gds_id = 0;
    ii_id = productId;
    saved_ii_id = saved_gds_id = 0;
    saved_caption.clear();
    EditProduct->setText(productName);
    EditCaption->clear();
    EditSource->clear();
    Edit1->clear();
    setNumberCaption();
    enableOperations(false);
    Dataset &ops = m_ctx.dm->operation;
    ops.close();
    ops.setParam(QStringLiteral("id_proc_tech"), 0);
    ops.open();
    refreshTotal();
}

void TForm33::prepareExisting(const Dataset &row)
{
    Tag = 0;
    pt_id = row.asKey(QStringLiteral("id"));
    m_version = row.rowVersion();
    ii_id = saved_ii_id = row.asKey(QStringLiteral("id_inventory_items"));
    gds_id = saved_gds_id = row.asKey(QStringLiteral("id_gds"));
    EditProduct->setText(row.asString(QStringLiteral("s_ii")).trimmed());
    EditCaption->setText(row.asString(QStringLiteral("s_caption")).trimmed());
    saved_caption = EditCaption->text();
    EditSource->setText(row.asString(QStringLiteral("s_gds")).trimmed());
    Edit1->clear();
    setNumberCaption();
    enableOperations(true);
    Dataset &ops = m_ctx.dm->operation;
    ops.close();
    ops.setParam(QStringLiteral("id_proc_tech"), pt_id);
    ops.open();
    refreshTotal();
}

void TForm33::done(int r)
{
    m_ctx.dm->operation.close();
    full_price->close();
    Form::done(r);
}

void TForm33::ProductButtonClick()
{
    guard([this] {
        pickInto(m_ctx, pickers::Item, this, 2, ii_id, EditProduct);
    });
}

// A process started from the catalogue and not saved yet offers every item but types 1 and 3;
// otherwise every item.
void TForm33::SourceButtonClick()
{
    guard([this] {
        PickResult r;
        if (Tag == 11 && m_sourcePicker) {
            r = m_sourcePicker->pick(this, 3);
        } else {
            RowPicker *items = m_ctx.registry.picker(QString::fromLatin1(pickers::Item));
            if (items)
                r = items->pick(this, 3);
        }
        if (!r.done)
            return;
        gds_id = r.id;
        EditSource->setText(r.caption);
    });
}

TForm33::Save TForm33::saveHeader()
{
    const QString caption = EditCaption->text().trimmed();
    if (EditProduct->text().trimmed().isEmpty() && caption.isEmpty() && EditSource->text().trimmed().isEmpty())
        return Save::Nothing;
    // ids, not names, tell a change: two items may share a name
    if (pt_id != 0 && ii_id == saved_ii_id && gds_id == saved_gds_id && caption == saved_caption)
        return Save::Nothing;
    if (ii_id == 0 || gds_id == 0 || caption.isEmpty() || EditProduct->text().trimmed().isEmpty()
        || EditSource->text().trimmed().isEmpty()) {
        shell().error(this, QStringLiteral("Все поля должны быть заполнены."));
        return Save::Failed;
    }
    if (!shell().question(this, QStringLiteral("Сохраннение"), QStringLiteral("Сохранить изменения?")))
        return Save::Declined;
    TDataModule6 &dm = *m_ctx.dm;
    const bool adding = pt_id == 0;
    const bool productChanged = !adding && ii_id != saved_ii_id;
    qint64 newId = pt_id;
    sql::RowVersion version = m_version;
    try {
        dm.transaction([&] {
            if (adding) {
                newId = dm.scalar(sql::Statement::insert("mnf_proc_tech.proc_tech")
                                      .trimmed("s_caption", caption)
                                      .key("id_inventory_items", ii_id)
                                      .key("id_gds", gds_id)
                                      .returning("id")
                                      .sql())
                            .toLongLong();
                version = sql::RowVersion::seen(dm.scalar(sql::Sql("select xmin::text from mnf_proc_tech.proc_tech where id=")
                                                          << sql::key(newId)).toString());
            } else {
                version = dm.updateRow(sql::Statement::update("mnf_proc_tech.proc_tech", pt_id, m_version)
                                           .trimmed("s_caption", caption)
                                           .key("id_inventory_items", ii_id)
                                           .key("id_gds", gds_id));
                // the operations carry their process's product
                if (productChanged)
                    dm.execute(sql::Sql("update mnf_operation.operation set id_inventory_items=") << sql::key(ii_id)
                               << " where id_proc_tech=" << sql::key(pt_id));
            }
        });
    } catch (const ConflictError &e) {
        // a colleague's header stays; the list shows it when this window closes
        shell().error(this, e.text());
        done(QDialog::Rejected);
        return Save::Failed;
    }
    m_version = version;
    pt_id = newId;
    saved_ii_id = ii_id;
    saved_gds_id = gds_id;
    saved_caption = caption;
    if (adding) {
        setNumberCaption();
        Dataset &ops = dm.operation;
        ops.close();
        ops.setParam(QStringLiteral("id_proc_tech"), pt_id);
        ops.open();
        refreshTotal();
        Tag = 0;
    } else if (productChanged) {
        // the save rewrote the operations' product: the versions this window holds of them are old
        DBGridEh1->rememberRow();
        dm.operation.reopen();
        DBGridEh1->restoreRow();
    }
    if (auto *list = m_ctx.registry.window<TForm4>()) {
        list->DBGridEh1->rememberRow();
        list->dataset().reopen();
        list->DBGridEh1->restoreRow();
    }
    enableOperations(true);
    return Save::Saved;
}

void TForm33::SaveButtonClick()
{
    guard([this] { saveHeader(); });
}

// Closes only when the header was saved, had nothing to save or the user chose not to: a
// refused save keeps the typed values.
void TForm33::SaveExitButtonClick()
{
    guard([this] {
        if (saveHeader() != Save::Failed)
            accept();
    });
}

void TForm33::Button1Click()
{
    guard([this] {
        if (ii_id == 0 || gds_id == 0) {
            shell().error(this, QStringLiteral("Необходимо выбрать издение и материал."));
            return;
        }
        Form10->prepareNew(pt_id);
        Form10->showModal(this);
        refreshTotal();
    });
}

void TForm33::Button2Click()
{
    guard([this] {
        Dataset &ops = m_ctx.dm->operation;
        if (ops.isEmpty())
            return;
        DBGridEh1->rememberRow();
        Form10->prepareChange(ops);
        Form10->showModal(this);
        DBGridEh1->restoreRow();
        refreshTotal();
    });
}

void TForm33::Button3Click()
{
    guard([this] {
        Dataset &ops = m_ctx.dm->operation;
        if (ops.isEmpty())
            return;
        const qint64 id = ops.asKey(QStringLiteral("id"));
        DBGridEh1->rememberRow();
        if (shell().question(this, QStringLiteral("Удаление"),
                             QStringLiteral("Удалить строку (будет удалена вся спецификация ТП)?"))) {
            m_ctx.dm->transaction([&] {
                if (m_ctx.dm->execute(sql::Sql("delete from mnf_operation.operation where id=") << sql::key(id)) == 0)
                    throw ConflictError(QStringLiteral("Операцию уже удалил другой пользователь."));
            });
            ops.reopen();
        }
        DBGridEh1->restoreRow();
        refreshTotal();
    });
}
