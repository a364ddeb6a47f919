#include "shopfloor/journal.h"

#include "core/session.h"
#include "ui/context.h"
#include "ui/grid.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TForm45::TForm45(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form45"));
    setWindowTitle(QStringLiteral("Производство (45)"));
    auto *top = new QHBoxLayout;
    RadioButton1 = new QRadioButton(QStringLiteral("Смена №1"), this);
    RadioButton2 = new QRadioButton(QStringLiteral("Смена №2"), this);
    RadioButton3 = new QRadioButton(QStringLiteral("Смена №3"), this);
    RadioButton4 = new QRadioButton(QStringLiteral("Переработка"), this);
    RadioButton1->setChecked(true);
    DateT = new DateEdit(this);
    CBox1 = new QCheckBox(QStringLiteral("Выходной"), this);
    for (QWidget *w : {static_cast<QWidget *>(DateT), static_cast<QWidget *>(RadioButton1),
                       static_cast<QWidget *>(RadioButton2), static_cast<QWidget *>(RadioButton3),
                       static_cast<QWidget *>(RadioButton4), static_cast<QWidget *>(CBox1)})
        top->addWidget(w);
    top->addStretch();
    DBGrid2 = new DBGridEh(this);
    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Добавить"), this);
    Button2 = new QPushButton(QStringLiteral("Изменить"), this);
    Button3 = new QPushButton(QStringLiteral("Удалить"), this);
    Button5 = new QPushButton(QStringLiteral("Принять"), this);
    Button7 = new QPushButton(QStringLiteral("Заявки"), this);
    Button8 = new QPushButton(QStringLiteral("Обновить"), this);
    Button3->setVisible(false);
    Button5->setVisible(false);
    for (QPushButton *b : {Button1, Button2, Button7, Button3, Button5, Button8})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(exit);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(DBGrid2, 1);
    v->addLayout(buttons);
    connect(Button7, &QPushButton::clicked, this, &TForm45::Button7Click);
    resize(900, 560);
    finishSetup();
}

void TForm45::Button7Click()
{
    guard([this] { m_ctx.registry.open(QString::fromLatin1(openers::Planning), this, true); });
}

// Acceptors accept rows but do not enter them; the read-only group only looks at the journal.
void TForm45::applyAccess(const Session &s)
{
    const Session::Access &a = s.access;
    const bool edit = !a.acceptor && !a.readOnly;
    Button1->setEnabled(edit);
    Button2->setEnabled(edit);
    Button3->setEnabled(edit);
    Button5->setEnabled(a.acceptor || a.full);
    for (QWidget *w : std::initializer_list<QWidget *>{RadioButton1, RadioButton2, RadioButton3, RadioButton4, CBox1,
                                                       Button8, DBGrid2, DateT})
        w->setEnabled(!a.readOnly);
}
