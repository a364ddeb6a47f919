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

TForm24::TForm24(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form24"));
    setWindowTitle(QStringLiteral("Материал"));
    v_cmn_gds_in = new Dataset(ctx.dm, QStringLiteral("v_cmn_gds_in"),
                               QStringLiteral("select * from accounts_dep.get_gds_from_by_smena(:id_smena)"), this);
    LCB_id_gds_use = new LookupCombo(this);
    LCB_id_gds_use->setMinimumWidth(320);
    LabelFree = new QLabel(this);
    LabelReserved = new QLabel(this);
    Edit7 = new NumEdit(this);
    Edit7->setField(QStringLiteral("Расход"), sql::tFloat);
    Button1 = new QPushButton(QStringLiteral("Запись"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("ТМЦ"), LCB_id_gds_use);
    form->addRow(QStringLiteral("Свободно:"), LabelFree);
    form->addRow(QStringLiteral("Выдано:"), LabelReserved);
    form->addRow(QStringLiteral("Расход"), Edit7);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttonBar({}, {Button1, Button2}));
    connect(LCB_id_gds_use, &QComboBox::activated, this, [this] { guard([this] { MaterialChange(); }); });
    connect(Button1, &QPushButton::clicked, this, &TForm24::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    finishSetup();
}

void TForm24::openFor(qint64 recordId)
{
    rec_id = recordId;
    mat_id = 0;
    mat_used = mat_limit = 0;
    v_cmn_gds_in->close();
    v_cmn_gds_in->setParam(QStringLiteral("id_smena"), recordId);
    v_cmn_gds_in->open();
    LCB_id_gds_use->setSource(v_cmn_gds_in, QStringLiteral("id"), QStringLiteral("s_caption"));
    LabelFree->clear();
    LabelReserved->clear();
    Edit7->setText(QStringLiteral("0"));
}

bool TForm24::paintChosen() const
{
    if (!v_cmn_gds_in->locate(QStringLiteral("id"), mat_id))
        return false;
    const QString t = v_cmn_gds_in->asString(QStringLiteral("b_is_color")).trimmed();
    return t == QLatin1String("1") || t.startsWith(QLatin1Char('t'), Qt::CaseInsensitive);
}

void TForm24::MaterialChange()
{
    mat_id = LCB_id_gds_use->keyId();
    LabelFree->clear();
    LabelReserved->clear();
    if (!LCB_id_gds_use->hasChoice()) {
        Edit7->setText(QStringLiteral("0"));
        return;
    }
    for (QLabel *l : {LabelFree, LabelReserved}) {
        const char *kind = l == LabelFree ? "free" : "reserved";
        l->setText(m_ctx.dm->scalar(sql::Sql("select s_full_caption from accounts_dep.get_reminder_qty_by_smena(")
                                    << sql::key(rec_id) << ", " << sql::key(mat_id) << ", "
                                    << sql::text(QString::fromLatin1(kind)) << ")").toString());
    }
    const shiftwork::MaterialRoom room = shiftwork::materialRoom(*m_ctx.dm, rec_id, mat_id, paintChosen());
    mat_used = room.used;
    mat_limit = room.limit;
    const double offer = mat_limit > 0 ? std::round((mat_limit - mat_used) * 1e3) / 1e3 : 0;
    Edit7->setText(QLocale(QLocale::Russian).toString(std::max(0.0, offer), 'f', QLocale::FloatingPointShortest));
}

void TForm24::Button1Click()
{
    guard([this] {
        if (!LCB_id_gds_use->hasChoice()) {
            shell().error(this, QStringLiteral("Все поля должны быть заполнены!"));
            return;
        }
        mat_id = LCB_id_gds_use->keyId();
        const bool paint = paintChosen();
        const shiftwork::MaterialRoom room = shiftwork::materialRoom(*m_ctx.dm, rec_id, mat_id, paint);
        mat_used = room.used;
        mat_limit = room.limit;
        double q = Edit7->number().toDouble();
        if (std::round((room.used + q - room.limit) * 1e4) > 0) {
            if (q <= 0 || !shell().question(this, QStringLiteral("Запрос"),
                                            QStringLiteral("Расход ТМЦ не может быть больше остатка по партии! Расходовать "
                                                           "весь остаток по партии?"),
                                            Shell::Icon::Warning))
                return;
            q = std::round((room.limit - room.used) * 1e4) / 1e4;
        }
        if (std::round(room.avail * 1e3) < std::round(q * 1e3)) {
            if (q <= 0 || !shell().question(this, QStringLiteral("Запрос"),
                                            QStringLiteral("Расход ТМЦ не может быть больше партии! Расходовать весь остаток "
                                                           "по партии?"),
                                            Shell::Icon::Warning))
                return;
            q = std::round(room.avail * 1e3) / 1e3;
        }
        shiftwork::addMaterialUse(*m_ctx.dm, rec_id, mat_id, paint, q);
        accept();
    });
}

void TForm24::done(int r)
{
    v_cmn_gds_in->close();
    Form::done(r);
}
