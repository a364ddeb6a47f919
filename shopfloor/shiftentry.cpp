/*
 * The shift journal's entry dialog, with two modes. In ModeNew the user picks a product that has
 * pending order lines, then one of its lines, which shows the next pending operation with its
 * price and prefills the remaining count. "Запись" passes everything to shiftwork::saveNew, and
 * the form then switches from the record fields to the brigade grid, whose rows live in
 * accounts_dep.person_temp until "Сохранить" runs divide_between_person. In ModeChange only the
 * worker and the hours are editable, sent to shiftwork::change with the row version the journal
 * read. Closing without acceptance deletes the record's brigade rows.
 */
#include "shopfloor/shiftentry.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/values.h"
#include "shopfloor/materialuse.h"
#include "shopfloor/shiftwork.h"
#include "ui/context.h"
#include "ui/display.h"
#include "ui/grid.h"
#include "ui/registry.h"
#include "ui/shell.h"
#include "ui/widgets.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QVBoxLayout>

ShiftRecordEditor::ShiftRecordEditor(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("Заведение новой позиции (11)"));
    // quantities read as the lists show them: comma, no needless zeros
    app_spec = new Dataset(ctx.dm, QStringLiteral("app_spec11"),
                           QStringLiteral("SELECT sum(as1.cnt-as1.done) as cnt_done, id_ii, format('%s - %s %s'::text, ii.marka, "
                                          "replace(trim_scale(sum(as1.cnt-as1.done))::text, '.', ','), m.s_identification) "
                                          "AS s_full_caption FROM mnf_app.app_spec as1 join cmn_inventory_items.inventory_items "
                                          "ii on ii.id = as1.id_ii left join cmn_msm.msm m on m.id = ii.id_msm where "
                                          "as1.state=2 group by id_ii, ii.marka, m.s_identification order by ii.marka"),
                           this);
    // Filtered by :id_ii, the product chosen in productBox; id_app_spec is the key lineBox
    // returns.
    app_doc_by_gds = new Dataset(ctx.dm, QStringLiteral("app_doc_by_gds"),
                                 QStringLiteral("SELECT as1.id_app_doc, as1.id as id_app_spec, (as1.cnt-as1.done) as cnt_done, "
                                                "format('%s - %s %s, ЗВП №%s от %s'::text, ii.marka, "
                                                "replace(trim_scale(as1.cnt-as1.done)::text, '.', ','), m.s_identification, "
                                                "ad.id, to_char(ad.d_date, 'dd.mm.yyyy')) AS s_full_caption from "
                                                "mnf_app.app_doc ad join mnf_app.app_spec as1 on ad.id = as1.id_app_doc join "
                                                "cmn_inventory_items.inventory_items ii on ii.id = as1.id_ii left join cmn_msm.msm m "
                                                "on m.id = ii.id_msm where as1.state=2 and ii.id=:id_ii order by ad.id, as1.id"),
                                 this);
    // Bound by :s_id to the record id, so the brigade grid can only be filled after the record is
    // saved; its id column is the person_temp row, not the person.
    fio_smena_gds = new Dataset(ctx.dm, QStringLiteral("fio_smena_gds"),
                                QStringLiteral("select person_temp.id, person.s_caption as s_caption from accounts_dep.person_temp "
                                               "person_temp inner join cmn_contractor.person person on person.id = "
                                               "person_temp.id_person where person_temp.id_smena = :s_id order by person_temp.id"),
                                this);
    recordGroup = new QGroupBox(QStringLiteral("Закрыто мастером"), this);
    auto *form = new QFormLayout(recordGroup);
    productBox = new LookupCombo(this);
    lineBox = new LookupCombo(this);
    productBox->setMinimumWidth(420);
    workerBox = new QLineEdit(this);
    workerBox->setFocusPolicy(Qt::NoFocus);
    workerButton = new QPushButton(QStringLiteral("..."), this);
    auto *worker = pickerRow(workerBox, workerButton);
    operationLabel = new QLabel(this);
    quantityBox = new NumEdit(this);
    quantityBox->setField(QStringLiteral("Кол-во"), sql::tFloat);
    // Up to four digits with no sign or decimal point, shared by rejects and hours; saveNew and
    // change then bound rejects to 0…quantity and hours to 0…24.
    auto *whole = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), this);
    rejectsBox = new QLineEdit(QStringLiteral("0"), this);
    rejectsBox->setValidator(whole);
    dateEdit = new DateEdit(this);
    hoursBox = new QLineEdit(QStringLiteral("0"), this);
    hoursBox->setValidator(whole);
    basePriceBox = new QLineEdit(this);
    finalPriceBox = new QLineEdit(this);
    sumBox = new QLineEdit(this);
    // Prices and the sum are derived from the chosen line and the quantity, so they are only
    // displayed.
    for (QLineEdit *e : {basePriceBox, finalPriceBox, sumBox})
        e->setEnabled(false);
    form->addRow(QStringLiteral("Продукция"), productBox);
    form->addRow(QStringLiteral("Строка"), lineBox);
    form->addRow(QStringLiteral("ФИО"), worker);
    form->addRow(QStringLiteral("Операция"), operationLabel);
    form->addRow(QStringLiteral("Кол-во"), quantityBox);
    form->addRow(QStringLiteral("Брак"), rejectsBox);
    form->addRow(QStringLiteral("Дата"), dateEdit);
    form->addRow(QStringLiteral("Время"), hoursBox);
    form->addRow(QStringLiteral("Цена база"), basePriceBox);
    form->addRow(QStringLiteral("Цена итог"), finalPriceBox);
    form->addRow(QStringLiteral("Сумма"), sumBox);
    saveButton = new QPushButton(QStringLiteral("Запись"), this);
    saveButton->setDefault(true);
    materialButton = new QPushButton(QStringLiteral("Материал"), this);
    // A material use needs a saved record id, so the button is enabled only after a save or in
    // change mode.
    materialButton->setEnabled(false);
    // Created once and reused; each enterMaterial calls openFor with the current rec_id.
    materialEditor = new MaterialUseEditor(ctx, this);
    recordIdLabel = new QLabel(this);
    brigadeGrid = new DataGrid(this);
    brigadeGrid->setDataset(fio_smena_gds);
    brigadeGrid->setColumns({{QStringLiteral("s_caption"), QStringLiteral("Фамилия Имя Отчество"), 380}});
    addWorkerButton = new QPushButton(QStringLiteral("Добавить"), this);
    removeWorkerButton = new QPushButton(QStringLiteral("Удалить"), this);
    saveBrigadeButton = new QPushButton(QStringLiteral("Сохранить"), this);
    exitButton = new QPushButton(QStringLiteral("Выход"), this);
    auto *v = new QVBoxLayout(this);
    v->addLayout(buttonBar({saveButton, materialButton}, {recordIdLabel}));
    v->addWidget(recordGroup);
    v->addWidget(new QLabel(QStringLiteral("Бригада"), this));
    v->addWidget(brigadeGrid, 1);
    v->addLayout(buttonBar({addWorkerButton, removeWorkerButton}, {saveBrigadeButton, exitButton}));
    // activated fires only on user choice, so the setSource, clear and addItem calls in the
    // prepare methods do not run chooseProduct or chooseLine.
    connect(productBox, &QComboBox::activated, this, [this] { chooseProduct(); });
    connect(lineBox, &QComboBox::activated, this, [this] { chooseLine(); });
    // textChanged also fires on setNumber, so the prefilled counts from chooseLine and
    // prepareChange update the sum by themselves.
    connect(quantityBox, &QLineEdit::textChanged, this, [this] { showSum(); });
    connect(workerButton, &QPushButton::clicked, this, &ShiftRecordEditor::chooseWorker);
    connect(saveButton, &QPushButton::clicked, this, &ShiftRecordEditor::saveRecord);
    connect(materialButton, &QPushButton::clicked, this, &ShiftRecordEditor::enterMaterial);
    connect(addWorkerButton, &QPushButton::clicked, this, &ShiftRecordEditor::addBrigadeWorker);
    connect(removeWorkerButton, &QPushButton::clicked, this, &ShiftRecordEditor::removeBrigadeWorker);
    connect(saveBrigadeButton, &QPushButton::clicked, this, &ShiftRecordEditor::saveBrigade);
    // Rejecting goes through done, which drops any brigade rows named for a saved record.
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 640);
    finishSetup();
}

// The sum follows the typing; a half-typed number ("1,,") shows no sum until it reads as one.
void ShiftRecordEditor::showSum()
{
    // Sum = quantity × m_price, for example 12 × 3.5 = 42; number() throws UserError on text that
    // does not parse, and the sum box is then left empty.
    try {
        sumBox->setText(displayNumber(quantityBox->number().toDouble() * m_price, 4));
    } catch (const UserError &) {
        sumBox->clear();
    }
}

void ShiftRecordEditor::setEntering(bool entering)
{
    // Entering enables the record fields and "Запись" and disables the brigade; false does the
    // opposite, so the brigade can be edited only after the record exists.
    recordGroup->setEnabled(entering);
    saveButton->setEnabled(entering);
    for (QWidget *w : std::initializer_list<QWidget *>{brigadeGrid, addWorkerButton, removeWorkerButton, saveBrigadeButton})
        w->setEnabled(!entering);
}

void ShiftRecordEditor::prepareNew(const QDate &day)
{
    guard([&] {
        mode = ModeNew;
        setWindowTitle(QStringLiteral("Заведение новой позиции (11)"));
        // All ids are zeroed, so enterMaterial, addBrigadeWorker, saveBrigade and done do nothing
        // with a record until a save sets rec_id.
        rec_id = worker_id = brigade_lead_id = 0;
        m_version = sql::RowVersion();
        m_price = 0;
        m_day = day;
        dateEdit->setDate(day);
        dateEdit->setEnabled(true);
        for (QLineEdit *e : std::initializer_list<QLineEdit *>{workerBox, quantityBox, sumBox, basePriceBox, finalPriceBox})
            e->clear();
        quantityBox->setEnabled(true);
        rejectsBox->setText(QStringLiteral("0"));
        rejectsBox->setEnabled(true);
        hoursBox->setText(QStringLiteral("0"));
        operationLabel->clear();
        recordIdLabel->clear();
        materialButton->setEnabled(false);
        fio_smena_gds->close();
        // Reopened to get the current remaining counts per product, since other entries lower
        // them.
        app_spec->reopen();
        app_doc_by_gds->close();
        // Filtered by product id 0 until chooseProduct binds the chosen product.
        app_doc_by_gds->setParam(QStringLiteral("id_ii"), 0);
        app_doc_by_gds->open();
        productBox->setSource(app_spec, QStringLiteral("id_ii"), QStringLiteral("s_full_caption"));
        lineBox->setSource(app_doc_by_gds, QStringLiteral("id_app_spec"), QStringLiteral("s_full_caption"));
        productBox->setEnabled(true);
        lineBox->setEnabled(true);
        workerButton->setEnabled(true);
        setEntering(true);
    });
}

// Only the worker and the hours of a record change; what it did to the line and the stock stays.
void ShiftRecordEditor::prepareChange(const Dataset &row)
{
    guard([&] {
        mode = ModeChange;
        setWindowTitle(QStringLiteral("Изменение данных о позиции (11)"));
        rec_id = row.asKey(QStringLiteral("id"));
        // The version the journal read; change passes it along with the update.
        m_version = row.rowVersion();
        worker_id = row.asKey(QStringLiteral("w_id"));
        m_price = row.value(QStringLiteral("cena")).toString().toDouble();
        workerBox->setText(row.asString(QStringLiteral("fio")).trimmed());
        quantityBox->setNumber(row.value(QStringLiteral("kol_vo")));
        rejectsBox->setText(row.asString(QStringLiteral("brak")));
        hoursBox->setText(row.asString(QStringLiteral("time")));
        dateEdit->setDate(row.value(QStringLiteral("data")).toDate());
        basePriceBox->setText(displayNumber(m_price, 4));
        finalPriceBox->setText(basePriceBox->text());
        // Called explicitly because textChanged is not emitted when setNumber leaves the text
        // unchanged, and the price has changed.
        showSum();
        operationLabel->setText(row.asString(QStringLiteral("vid_oper")).trimmed());
        recordIdLabel->setText(QString::number(rec_id));
        materialButton->setEnabled(true);
        // In change mode the combos hold a single caption with no key, only for display, and are
        // disabled together with the quantity, rejects and date.
        productBox->clear();
        productBox->addItem(row.asString(QStringLiteral("marka")).trimmed());
        lineBox->clear();
        lineBox->addItem(QStringLiteral("ЗВП №%1").arg(row.asKey(QStringLiteral("id_doc"))));
        for (QWidget *w : std::initializer_list<QWidget *>{productBox, lineBox, quantityBox, rejectsBox, dateEdit})
            w->setEnabled(false);
        workerButton->setEnabled(true);
        fio_smena_gds->close();
        setEntering(true);
        for (QWidget *w : std::initializer_list<QWidget *>{brigadeGrid, addWorkerButton, removeWorkerButton, saveBrigadeButton})
            w->setEnabled(false);
    });
}

void ShiftRecordEditor::chooseProduct()
{
    guard([this] {
        // In change mode the combos hold plain captions with no keys, so there is nothing to
        // refilter.
        if (mode != ModeNew)
            return;
        app_doc_by_gds->close();
        app_doc_by_gds->setParam(QStringLiteral("id_ii"), productBox->keyId());
        app_doc_by_gds->open();
        lineBox->setSource(app_doc_by_gds, QStringLiteral("id_app_spec"), QStringLiteral("s_full_caption"));
        operationLabel->clear();
        workerBox->clear();
        // The worker is cleared along with the operation, so saveRecord refuses until a worker is
        // picked again.
        worker_id = 0;
    });
}

void ShiftRecordEditor::showPending()
{
    // The first pending task of the line, ordered by orderby, then id, where cnt > done; saveNew
    // reads the same task again under the line's lock, so this is only a preview.
    QSqlQuery t = m_ctx.dm->select(sql::Sql("select ot.s_caption, o.price from mnf_proc_tech.tp_operation t left join "
                                            "mnf_operation.operation o on o.id = t.operation_id left join "
                                            "mnf_operation.operation_type ot on ot.id = o.id_type where t.app_spec_id=")
                                   << sql::key(lineBox->keyId()) << " and t.cnt > t.done order by t.orderby, t.id limit 1");
    const bool any = t.next();
    operationLabel->setText(any ? t.value(0).toString().trimmed() : QString());
    // With no pending task, the operation shows empty and the price becomes 0, so the sum is 0.
    m_price = any ? t.value(1).toString().toDouble() : 0;
    basePriceBox->setText(displayNumber(m_price, 4));
    finalPriceBox->setText(basePriceBox->text());
    showSum();
}

void ShiftRecordEditor::chooseLine()
{
    guard([this] {
        if (mode != ModeNew)
            return;
        workerBox->clear();
        worker_id = 0;
        // locate also moves the dataset to that line, so cnt_done below is read from the chosen
        // row.
        if (!lineBox->hasChoice() || !app_doc_by_gds->locate(QStringLiteral("id_app_spec"), lineBox->keyId()))
            return;
        showPending();
        // Prefills what the line still needs (cnt − done); for 10 ordered and 4 done it offers 6,
        // and saveNew refuses more than the pending task's remainder.
        quantityBox->setNumber(app_doc_by_gds->value(QStringLiteral("cnt_done")));
    });
}

void ShiftRecordEditor::chooseWorker()
{
    guard([this] {
        pickInto(m_ctx, pickers::Person, this, 11, worker_id, workerBox);
    });
}

void ShiftRecordEditor::saveRecord()
{
    guard([this] {
        // as leaving the boxes does: an empty count is 0 (hours without finished pieces)
        for (QLineEdit *e : std::initializer_list<QLineEdit *>{quantityBox, rejectsBox, hoursBox})
            if (e->text().trimmed().isEmpty())
                e->setText(QStringLiteral("0"));
        // A worker name without an id, for example text left from a previous pick, is refused too;
        // saveNew and change repeat the worker check.
        if (workerBox->text().trimmed().isEmpty() || worker_id == 0
            || (mode == ModeNew && !lineBox->hasChoice())) {
            shell().error(this, QStringLiteral("Все поля должны быть заполнены!"));
            return;
        }
        if (mode == ModeChange) {
            try {
                // change throws ConflictError when the record was deleted or already accepted; the
                // dialog then closes as rejected.
                shiftwork::change(*m_ctx.dm, rec_id, m_version, worker_id, hoursBox->text());
            } catch (const ConflictError &e) {
                // the journal reads the record as it is now
                shell().error(this, e.text());
                done(QDialog::Rejected);
                return;
            }
            accept();
            return;
        }
        shiftwork::NewRecord r;
        r.worker = worker_id;
        r.line = lineBox->keyId();
        // The quantity text as parsed by the box; saveNew checks its sign and its decimals.
        r.qty = quantityBox->number();  // as it will be stored
        r.rejects = rejectsBox->text();
        r.hours = hoursBox->text();
        r.day = dateEdit->date();
        r.shift = m_ctx.session.cur_smena;
        // saveNew validates the record and writes it, the task and line progress, any write-off
        // and the timesheet in one transaction, and returns the new id with any shortage text.
        const shiftwork::Saved saved = shiftwork::saveNew(*m_ctx.dm, r);
        rec_id = saved.id;
        // The record's own worker; addBrigadeWorker skips that person.
        brigade_lead_id = worker_id;
        recordIdLabel->setText(QString::number(rec_id));
        materialButton->setEnabled(true);
        // The brigade grid is rebound to the new record's id.
        fio_smena_gds->close();
        fio_smena_gds->setParam(QStringLiteral("s_id"), rec_id);
        fio_smena_gds->open();
        setEntering(false);
        // The shortage is reported after the record is stored, so the save has already succeeded.
        if (!saved.shortage.isEmpty())
            shell().warning(this, saved.shortage);
    });
}

void ShiftRecordEditor::enterMaterial()
{
    guard([this] {
        if (rec_id == 0)
            return;
        materialEditor->openFor(rec_id);
        materialEditor->showModal(this);
    });
}

void ShiftRecordEditor::addBrigadeWorker()
{
    guard([this] {
        if (rec_id == 0)
            return;
        // Without a registered person picker, an empty PickResult is not done, so nothing is
        // added.
        RowPicker *staff = m_ctx.registry.picker(QString::fromLatin1(pickers::Person));
        const PickResult r = staff ? staff->pick(this, 11) : PickResult();
        if (!r.done || r.id == brigade_lead_id)  // the record's own worker is in the brigade already
            return;
        // A person already in this record's brigade is refused before the insert.
        if (m_ctx.dm->scalar(sql::Sql("select count(*) from accounts_dep.person_temp where id_smena=") << sql::key(rec_id)
                             << " and id_person=" << sql::key(r.id)).toInt() > 0) {
            shell().error(this, QStringLiteral("«%1» уже в бригаде.").arg(r.caption));
            return;
        }
        if (!storeBrigade([&] {
                m_ctx.dm->execute(sql::Sql("insert into accounts_dep.person_temp(id_smena, id_person) values(")
                                  << sql::key(rec_id) << ", " << sql::key(r.id) << ")");
            }))
            return;
        // Reopened only after a successful insert, so the grid shows the server's rows.
        fio_smena_gds->reopen();
    });
}

bool ShiftRecordEditor::storeBrigade(const std::function<void()> &statement)
{
    try {
        // Only SqlError is caught and shown; any other exception goes on to the caller.
        m_ctx.dm->transaction(statement);
        return true;
    } catch (const SqlError &e) {
        shell().error(this, QStringLiteral("Невозможно сохранить данные в БД!\n\n") + e.text());
        return false;
    }
}

void ShiftRecordEditor::removeBrigadeWorker()
{
    guard([this] {
        // With an empty grid there is no current row to delete.
        if (fio_smena_gds->isEmpty())
            return;
        m_ctx.dm->transaction([&] {
            // Deletes the grid's current row by its person_temp id; this runs in its own
            // transaction but without storeBrigade, so an SqlError here is not turned into a
            // message box.
            m_ctx.dm->execute(sql::Sql("delete from accounts_dep.person_temp where id=")
                              << sql::key(fio_smena_gds->asKey(QStringLiteral("id"))));
        });
        fio_smena_gds->reopen();
    });
}

void ShiftRecordEditor::saveBrigade()
{
    guard([this] {
        if (rec_id == 0)
            return;
        // The server function is run on the saved record's brigade; only after it succeeds does
        // accept let done keep the rows.
        if (!storeBrigade([&] {
                m_ctx.dm->execute(sql::Sql("select accounts_dep.divide_between_person(") << sql::key(rec_id) << ")");
            }))
            return;  // the brigade stays named: "Сохранить" again, or "Выход" drops it
        accept();
    });
}

// Leaving without "Сохранить": the brigade named so far is dropped, the record stays its worker's.
void ShiftRecordEditor::done(int r)
{
    guard([&] {
        // Any close other than accept, such as "Выход", Escape or the window's close button,
        // deletes all brigade rows of a saved record.
        if (r != QDialog::Accepted && rec_id != 0)
            m_ctx.dm->transaction([&] {
                m_ctx.dm->execute(sql::Sql("delete from accounts_dep.person_temp where id_smena = ") << sql::key(rec_id));
            });
    });
    // Closed after the delete, so the next prepareChange or save starts with an empty grid.
    fio_smena_gds->close();
    Form::done(r);
}
