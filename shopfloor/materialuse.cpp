/*
 * A modal dialog that records how much of one material a saved shift record used. openFor binds
 * the record id into the dataset of materials offered for that record and fills the combo from it.
 * Choosing a material shows the server's free and issued remainders and prefills the quantity with
 * what the norm still allows. save reads the norm, the usage so far and the availability again
 * through shiftwork::materialRoom, trims the quantity if the user agrees, and stores it with
 * shiftwork::addMaterialUse; rec_id and mat_id carry the choice between these steps.
 */
#include "shopfloor/materialuse.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/values.h"
#include "shopfloor/shiftwork.h"
#include "ui/context.h"
#include "ui/shell.h"
#include "ui/widgets.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <cmath>

MaterialUseEditor::MaterialUseEditor(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form24"));
    setWindowTitle(QStringLiteral("Материал"));
    // The :id_smena parameter is bound only in openFor, so the dataset holds no rows until a
    // record is given.
    v_cmn_gds_in = new Dataset(ctx.dm, QStringLiteral("v_cmn_gds_in"),
                               QStringLiteral("select * from accounts_dep.get_gds_from_by_smena(:id_smena)"), this);
    materialBox = new LookupCombo(this);
    materialBox->setMinimumWidth(320);
    freeLabel = new QLabel(this);
    reservedLabel = new QLabel(this);
    quantityBox = new NumEdit(this);
    quantityBox->setField(QStringLiteral("Расход"), sql::tFloat);
    saveButton = new QPushButton(QStringLiteral("Запись"), this);
    saveButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("ТМЦ"), materialBox);
    form->addRow(QStringLiteral("Свободно:"), freeLabel);
    form->addRow(QStringLiteral("Выдано:"), reservedLabel);
    form->addRow(QStringLiteral("Расход"), quantityBox);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttonBar({}, {saveButton, cancelButton}));
    // QComboBox::activated fires only on a user's choice, so filling the combo in openFor does not
    // run the remainder queries.
    connect(materialBox, &QComboBox::activated, this, [this] { guard([this] { chooseMaterial(); }); });
    connect(saveButton, &QPushButton::clicked, this, &MaterialUseEditor::save);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    finishSetup();
}

void MaterialUseEditor::openFor(qint64 recordId)
{
    rec_id = recordId;
    mat_id = 0;
    mat_used = mat_limit = 0;
    // The dataset is closed, re-parameterised and reopened in that order so that its rows belong
    // to recordId; mat_used and mat_limit are reset so nothing from the previous record remains.
    v_cmn_gds_in->close();
    v_cmn_gds_in->setParam(QStringLiteral("id_smena"), recordId);
    v_cmn_gds_in->open();
    materialBox->setSource(v_cmn_gds_in, QStringLiteral("id"), QStringLiteral("s_caption"));
    freeLabel->clear();
    reservedLabel->clear();
    quantityBox->setText(QStringLiteral("0"));
}

// Locates mat_id in the offered rows and reads b_is_color as text, taking "1" or anything starting
// with t or T as set; a material not found counts as not paint, so materialRoom uses the ordinary
// material norm.
bool MaterialUseEditor::paintChosen() const
{
    if (!v_cmn_gds_in->locate(QStringLiteral("id"), mat_id))
        return false;
    const QString t = v_cmn_gds_in->asString(QStringLiteral("b_is_color")).trimmed();
    return t == QLatin1String("1") || t.startsWith(QLatin1Char('t'), Qt::CaseInsensitive);
}

void MaterialUseEditor::chooseMaterial()
{
    mat_id = materialBox->keyId();
    freeLabel->clear();
    reservedLabel->clear();
    // With no material chosen the labels stay empty and the offer falls back to 0.
    if (!materialBox->hasChoice()) {
        quantityBox->setText(QStringLiteral("0"));
        return;
    }
    // Two server calls with the same function, one per kind ("free", then "reserved"), each
    // returning a ready caption for its label.
    for (QLabel *l : {freeLabel, reservedLabel}) {
        const char *kind = l == freeLabel ? "free" : "reserved";
        l->setText(m_ctx.dm->scalar(sql::Sql("select s_full_caption from accounts_dep.get_reminder_qty_by_smena(")
                                    << sql::key(rec_id) << ", " << sql::key(mat_id) << ", "
                                    << sql::text(QString::fromLatin1(kind)) << ")").toString());
    }
    const shiftwork::MaterialRoom room = shiftwork::materialRoom(*m_ctx.dm, rec_id, mat_id, paintChosen());
    mat_used = room.used;
    mat_limit = room.limit;
    // The offer is what the norm leaves, rounded to 3 decimals: a limit of 2.5 with 0.8 used gives
    // 1.7; a limit of 0 offers 0, and an overspent norm is clamped to 0 below and shown with a
    // decimal comma, as "1,7".
    const double offer = mat_limit > 0 ? std::round((mat_limit - mat_used) * 1e3) / 1e3 : 0;
    quantityBox->setText(QLocale(QLocale::Russian).toString(std::max(0.0, offer), 'f', QLocale::FloatingPointShortest));
}

void MaterialUseEditor::save()
{
    guard([this] {
        if (!materialBox->hasChoice()) {
            shell().error(this, QStringLiteral("Все поля должны быть заполнены!"));
            return;
        }
        mat_id = materialBox->keyId();
        // Usage and limits are read again rather than reused from chooseMaterial, because another
        // entry may have changed them since the material was chosen.
        const bool paint = paintChosen();
        const shiftwork::MaterialRoom room = shiftwork::materialRoom(*m_ctx.dm, rec_id, mat_id, paint);
        mat_used = room.used;
        mat_limit = room.limit;
        double q = quantityBox->number().toDouble();
        // Over-norm test at 4 decimals: with 0.8 used, a limit of 2.5 and 2 typed, (0.8+2−2.5)·1e4
        // = 3000 > 0. A non-positive quantity returns here without asking; otherwise the user may
        // accept the remainder, 1.7.
        if (std::round((room.used + q - room.limit) * 1e4) > 0) {
            if (q <= 0 || !shell().question(this, QStringLiteral("Запрос"),
                                            QStringLiteral("Расход ТМЦ не может быть больше остатка по партии! Расходовать "
                                                           "весь остаток по партии?"),
                                            Shell::Icon::Warning))
                return;
            q = std::round((room.limit - room.used) * 1e4) / 1e4;
        }
        // Second cap, on what the server reports free plus issued, compared at 3 decimals; it may
        // shrink q further after the norm cap.
        if (std::round(room.avail * 1e3) < std::round(q * 1e3)) {
            if (q <= 0 || !shell().question(this, QStringLiteral("Запрос"),
                                            QStringLiteral("Расход ТМЦ не может быть больше партии! Расходовать весь остаток "
                                                           "по партии?"),
                                            Shell::Icon::Warning))
                return;
            q = std::round(room.avail * 1e3) / 1e3;
        }
        // addMaterialUse repeats both checks at the same precisions under a lock on the record,
        // and refuses a zero quantity.
        shiftwork::addMaterialUse(*m_ctx.dm, rec_id, mat_id, paint, q);
        accept();
    });
}

void MaterialUseEditor::done(int r)
{
    // Closed whichever way the dialog ends; the next openFor reopens it with a new record id.
    v_cmn_gds_in->close();
    Form::done(r);
}
