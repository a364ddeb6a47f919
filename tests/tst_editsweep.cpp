#include "appfixture.h"
#include "catalogue/items.h"
#include "core/errors.h"
#include "core/values.h"
#include "orders/documents.h"
#include "typing.h"
#include "ui/listform.h"
#include "ui/lookups.h"
#include "ui/registry.h"
#include "ui/rowediting.h"
#include "ui/widgets.h"
#include "warehouse/receipts.h"

#include <QAbstractSpinBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// What the kit gives every edit window, checked over every one the windows register: a lookup on
// a real row whose key is 0 counts as chosen, an unchanged save keeps what is stored, numbers are
// shown as the lists show them, and a row a colleague changed after it was opened is not written
// over. Each editor is reached the way a user reaches it (the lists and lines windows it opens
// from, "Изменить" or a double click), so a new editor joins by being registered. Then the number
// boxes: read at the precision they are stored with, typed, pasted or put there otherwise.
class TestEditSweep : public QObject, public AppFixture {
    Q_OBJECT

    // One step of the way to an editor: a list window, its row, and "Изменить" or a double click.
    struct Step {
        Form *window;
        qint64 row;
        bool open;
    };
    struct Route {
        QList<Step> steps;
        RowEditor *editor;
        QString name() const { return QString::fromLatin1(dynamic_cast<QObject *>(editor)->metaObject()->className()); }
        const char *table() const { return editor->editedTable(); }
        qint64 row() const { return steps.last().row; }
    };

    QList<Route> m_routes;
    QSet<RowEditor *> m_reached;
    QSet<QDialog *> m_explored;

    // Tries the list's rows (a few) until "Изменить" has opened an editor and, for a list window,
    // a double click has opened what it opens; explores every lines window met on the way.
    // True when an editor was reached from this list.
    bool explore(QDialog *d, const QList<Step> &path)
    {
        if (m_explored.contains(d))
            return true;
        auto *lister = dynamic_cast<RowLister *>(d);
        if (!lister)
            return true;
        auto *list = qobject_cast<ListForm *>(d);
        Dataset &rows = lister->listedRows();
        if (!rows.isOpen()) {
            if (!list)
                return false;  // a lines window shows rows only for the row its opener is on
            rows.open();
        }
        if (list)
            list->mode = 0;
        bool changed = false, opened = !list;
        for (int r = 0; r < qMin(rows.recordCount(), 12) && !(changed && opened); ++r) {
            for (const bool open : {false, true}) {
                if (open ? opened : changed)
                    continue;
                rows.setCurrentRow(r);
                const Step step{static_cast<Form *>(d), rows.asKey(QStringLiteral("id")), open};
                bool settled = false;
                const qsizetype queued = sh->modals.size();
                sh->modals << [this, step, path, &settled](QDialog *w) {
                    QList<Step> here = path;
                    here << step;
                    auto *e = dynamic_cast<RowEditor *>(w);
                    if (e && e->changesRows() && !m_reached.contains(e)) {
                        m_reached << e;
                        m_routes << Route{here, e};
                    }
                    const bool nested = explore(w, here);
                    settled = step.open ? nested : (e && nested);
                    return int(QDialog::Rejected);
                };
                if (open)
                    list->openRow();
                else
                    lister->changeCurrentRow();
                if (sh->modals.size() > queued)
                    sh->modals.removeLast();  // nothing opened for this row
                (open ? opened : changed) |= settled;
            }
        }
        if (changed)
            m_explored << d;
        return changed;
    }

    // Every registered list's way to its editors.
    void discover()
    {
        m_routes.clear();
        m_reached.clear();
        m_explored.clear();
        for (Form *f : main->ctx.registry.windows()) {
            if (!dynamic_cast<RowLister *>(f))
                continue;
            if (qobject_cast<ListForm *>(f)) {
                explore(f, {});
            } else {  // a window that reads its list when it is shown (the journal)
                sh->modals << [this](QDialog *w) {
                    explore(w, {});
                    return int(QDialog::Rejected);
                };
                f->showModal(main.get());
            }
        }
        sh->clear();
        sh->modals.clear();
    }

    // Goes a route again and runs `act` inside its editor; `before` runs just before the editor
    // opens (its list is read again after it).
    void replay(const Route &route, const std::function<void(QDialog *)> &act, const std::function<void()> &before = {})
    {
        std::function<void(int)> go = [&](int i) {
            const Step &s = route.steps.at(i);
            auto *lister = dynamic_cast<RowLister *>(s.window);
            auto *list = qobject_cast<ListForm *>(s.window);
            Dataset &rows = lister->listedRows();
            if (!rows.isOpen())
                rows.open();
            if (list)
                list->mode = 0;
            const bool last = i == route.steps.size() - 1;
            if (last && before) {
                before();
                rows.reopen();
            }
            if (!rows.locate(QStringLiteral("id"), s.row))
                qFatal("%s: row %lld gone", qPrintable(route.name()), s.row);
            sh->modals << [&, i, last](QDialog *w) {
                if (last)
                    act(w);
                else
                    go(i + 1);
                return w->result();
            };
            if (s.open)
                list->openRow();
            else
                lister->changeCurrentRow();
        };
        Form *top = route.steps.first().window;
        if (qobject_cast<ListForm *>(top)) {
            go(0);
        } else {
            sh->modals << [&](QDialog *) {
                go(0);
                return int(QDialog::Rejected);
            };
            top->showModal(main.get());
        }
        sh->modals.clear();
    }

    QString version(const Route &r)
    {
        return one(QStringLiteral("select xmin::text from %1 where id=%2").arg(QString::fromLatin1(r.table())).arg(r.row()));
    }
    // The row as stored, its dates and times left out (saves stamp them); null and empty text alike.
    QString snapshot(const Route &r)
    {
        const QString table = QString::fromLatin1(r.table());
        return one(QStringLiteral(
                       "select jsonb_object_agg(e.key, case when e.value = 'null'::jsonb then '\"\"'::jsonb else e.value end)::text "
                       "from jsonb_each((select to_jsonb(t) from %1 t where id=%2)) e where e.key not in (select column_name "
                       "from information_schema.columns c where c.table_schema||'.'||c.table_name = '%1' and c.data_type in "
                       "('date', 'timestamp without time zone', 'timestamp with time zone'))")
                       .arg(table)
                       .arg(r.row()));
    }
    // The first box a user types free text into.
    static QLineEdit *freeTextBox(QWidget *w)
    {
        for (QLineEdit *e : w->findChildren<QLineEdit *>()) {
            if (!e->isEnabled() || e->isReadOnly() || !e->isVisibleTo(w) || e->validator() || qobject_cast<NumEdit *>(e)
                || qobject_cast<QAbstractSpinBox *>(e->parentWidget()) || qobject_cast<QComboBox *>(e->parentWidget()))
                continue;
            return e;
        }
        return nullptr;
    }
    QString messagesSince(qsizetype n) const
    {
        QStringList out;
        for (qsizetype i = n; i < sh->messages.size(); ++i)
            out << sh->messages.at(i).text;
        return out.join(QStringLiteral(" | "));
    }

private slots:
    void initTestCase() { setClientLocale(); }
    void init()
    {
        start(TestDb::demo());
        // the journal opens on today: one of the demo's open records is today's
        db->exec(QStringLiteral("update accounts_dep.smena set data=current_date where id=(select min(id) from "
                                "accounts_dep.smena where ok='no' and smena=1)"));
    }
    void cleanup() { stop(); }

    // Every registered window that changes rows is reached from the list it is opened from.
    void everyEditorIsReached()
    {
        discover();
        QStringList missing;
        for (Form *f : main->ctx.registry.windows())
            if (auto *e = dynamic_cast<RowEditor *>(f); e && e->changesRows() && !m_reached.contains(e))
                missing << QString::fromLatin1(f->metaObject()->className());
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
        QVERIFY(m_routes.size() >= 15);
    }

    // A lookup on a real row whose key is 0 ("Материал", "Готовая продукция") is a choice.
    void lookupOnKeyZeroSaves()
    {
        discover();
        QStringList failures, exercised;
        for (const Route &r : std::as_const(m_routes)) {
            const QString before = version(r);
            const qsizetype seen = sh->messages.size();
            bool chose = false;
            replay(r, [&](QDialog *w) {
                for (LookupCombo *l : w->findChildren<LookupCombo *>()) {
                    if (!l->isEnabled() || !l->isVisibleTo(w))
                        continue;
                    for (int i = 0; i < l->count(); ++i)
                        if (!l->itemData(i).isNull() && values::keyOf(l->itemData(i)) == 0) {
                            l->setCurrentIndex(i);
                            chose = true;
                        }
                }
                if (!chose)
                    return;
                sh->answers = {true, true, true};
                r.editor->saveRow();
                sh->answers.clear();
            });
            if (!chose)
                continue;
            exercised << r.name();
            if (sh->messages.size() > seen || version(r) == before)
                failures << r.name() + QStringLiteral(": ") + messagesSince(seen);
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("\n"))));
        QVERIFY2(exercised.contains(QStringLiteral("ItemEditor")), qPrintable(exercised.join(QStringLiteral(", "))));
    }

    // Opened and saved unchanged, a row stays as stored (texts kept as typed, blanks and line feeds
    // included), and its numbers read as the lists show them.
    void unchangedSaveKeepsTheRow()
    {
        discover();
        QStringList failures;
        const QRegularExpression rawDecimal(QStringLiteral("^-?[0-9]+([.][0-9]*|,[0-9]*0)$"));
        for (const Route &r : std::as_const(m_routes)) {
            const QString table = QString::fromLatin1(r.table());
            QString before;
            const qsizetype seen = sh->messages.size();
            QStringList shown;
            replay(
                r,
                [&](QDialog *w) {
                    for (QLineEdit *e : w->findChildren<QLineEdit *>())
                        if (e->isVisibleTo(w) && rawDecimal.match(e->text()).hasMatch())
                            shown << e->text();
                    sh->answers = {true, true, true};
                    r.editor->saveRow();
                    sh->answers.clear();
                },
                [&] {
                    for (const QString &c : r.editor->asTypedColumns())
                        db->exec(QStringLiteral("update %1 set %2 = '  ' || coalesce(%2, '') || E'  \\n' where id=%3")
                                     .arg(table, c)
                                     .arg(r.row()));
                    before = snapshot(r);
                });
            const QString after = snapshot(r);
            if (sh->messages.size() > seen)
                failures << r.name() + QStringLiteral(": ") + messagesSince(seen);
            if (after != before)
                failures << r.name() + QStringLiteral(":\n  before ") + before + QStringLiteral("\n  after  ") + after;
            if (!shown.isEmpty())
                failures << r.name() + QStringLiteral(" shows ") + shown.join(QStringLiteral(", "));
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("\n"))));
    }

    // A colleague's save between opening and saving (a second connection) is not written over:
    // one message says so and the row keeps the colleague's version.
    void concurrentChangeIsDetected()
    {
        discover();
        QStringList failures;
        for (const Route &r : std::as_const(m_routes)) {
            QString theirs;
            const qsizetype seen = sh->messages.size();
            replay(r, [&](QDialog *w) {
                if (QLineEdit *box = freeTextBox(w))
                    box->setText(box->text() + QStringLiteral("ж"));
                db->exec(QStringLiteral("update %1 set id=id where id=%2").arg(QString::fromLatin1(r.table())).arg(r.row()));
                theirs = version(r);
                sh->answers = {true, true, true};
                r.editor->saveRow();
                sh->answers.clear();
            });
            const QString said = messagesSince(seen);
            if (sh->messages.size() != seen + 1 || !said.contains(QStringLiteral("другой пользователь")))
                failures << r.name() + QStringLiteral(" said: ") + said;
            if (version(r) != theirs)
                failures << r.name() + QStringLiteral(" wrote over the colleague's row");
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("\n"))));
    }

    // --- number boxes --------------------------------------------------------------------------

    void numberEntry_data()
    {
        QTest::addColumn<QString>("box");      // which window's which box
        QTest::addColumn<QString>("how");      // typed, pasted, or set (any other way in)
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");    // the box afterwards
        QTest::addColumn<QString>("outcome");  // the message, or "=" and the stored value
        const QString mass6 = QStringLiteral("Поле «Масса»: не больше 6 знаков после запятой — так число хранится.");
        const QString price4 = QStringLiteral("Поле «Цена»: не больше 4 знаков после запятой — так число хранится.");
        const QString pricePositive = QStringLiteral("Поле «Цена» должно быть больше нуля.");
        auto row = [](const char *name, const char *box, const char *how, const QString &text, const QString &shown,
                      const QString &outcome) { QTest::newRow(name) << box << how << text << shown << outcome; };
        row("mass below precision, typed", "item mass", "typed", "0,0000001", "0,0000001", mass6);
        row("mass below precision, pasted", "item mass", "pasted", "0,0000001", "0,0000001", mass6);
        row("mass at precision", "item mass", "typed", "0,000001", "0,000001", "=0.000001");
        row("mass: a typed minus is not taken", "item mass", "typed", "-5", "5", "=5.000000");
        row("mass: a pasted minus is refused", "item mass", "pasted", "-5", "", "=0.000000");
        row("mass negative otherwise", "item mass", "set", "-5", "-5", "Поле «Масса» не может быть отрицательным.");
        row("mass -0", "item mass", "set", "-0", "-0", "=0.000000");
        row("mass too large", "item mass", "typed", QStringLiteral("1%1").arg(QString(22, QLatin1Char('0'))),
            QStringLiteral("1%1").arg(QString(22, QLatin1Char('0'))),
            "Поле «Масса»: число слишком велико (не больше 22 цифр до запятой).");
        row("mass not a number", "item mass", "typed", "1,,5", "1,,5", "Поле «Масса»: «1,,5» не является числом.");
        row("order price 0", "order price", "typed", "0", "0", pricePositive);
        row("order price -0", "order price", "set", "-0", "-0", pricePositive);
        row("order price -5", "order price", "set", "-5", "-5", "Поле «Цена» не может быть отрицательным.");
        row("order price -5 pasted", "order price", "pasted", "-5", "", "Все поля должны быть заполнены!");
        row("order price below precision", "order price", "pasted", "0,00001", "0,00001", price4);
        row("order price at precision", "order price", "typed", "0,0001", "0,0001", "=0.0001");
        row("order quantity below precision", "order quantity", "typed", "0,0000001", "0,0000001",
            "Поле «Количество»: не больше 6 знаков после запятой — так число хранится.");
        row("order quantity 0", "order quantity", "typed", "0", "0", "Поле «Количество» должно быть больше нуля.");
        row("receipt price 0 is a free delivery", "receipt price", "typed", "0", "0", "=0.0000");
        row("receipt price -5 otherwise", "receipt price", "set", "-5", "-5", "Поле «Цена» не может быть отрицательным.");
        row("receipt price below precision", "receipt price", "typed", "0,00001", "0,00001", price4);
        row("receipt quantity 0", "receipt quantity", "typed", "0", "0", "Поле «Количество» должно быть больше нуля.");
        row("receipt quantity below precision", "receipt quantity", "pasted", "0,0000001", "0,0000001",
            "Поле «Количество»: не больше 6 знаков после запятой — так число хранится.");
    }
    void numberEntry()
    {
        QFETCH(QString, box);
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, outcome);
        auto enter = [&](NumEdit *e) {
            e->clear();
            if (how == QLatin1String("typed")) {
                typeText(e, text);
            } else if (how == QLatin1String("pasted")) {
                QGuiApplication::clipboard()->setText(text);
                e->paste();
            } else {
                e->setText(text);
            }
            QCOMPARE(e->text(), shown);
        };
        QString stored;
        if (box.startsWith(QLatin1String("item"))) {
            // a raw material ("Материал", key 0) added in the item editor
            ItemEditor *e = w<ItemEditor>();
            e->fillForAdd();
            e->nameBox->setText(QStringLiteral("Проба"));
            e->typeBox->setKeyValue(0);
            e->unitBox->setKeyValue(1);
            enter(e->massBox);
            e->save();
            stored = QStringLiteral("select massa::text from cmn_inventory_items.inventory_items where marka='Проба'");
        } else if (box.startsWith(QLatin1String("order"))) {
            db->exec(QStringLiteral("insert into mnf_app.app_doc(id, id_jur_person, id_person, d_mnf, d_out) values "
                                    "(90, 1, (select min(id) from cmn_contractor.person), current_date, current_date)"));
            OrderLineEditor *f = w<OrderLineEditor>();
            w<OrderLinesWindow>()->doc_id = 90;
            f->clearForAdd(90);
            f->ii_id = count(QStringLiteral("select min(id_inventory_items) from mnf_proc_tech.proc_tech"));
            f->gds_id = count(QStringLiteral("select id_gds from mnf_proc_tech.proc_tech where id_inventory_items=%1 "
                                             "order by id limit 1").arg(f->ii_id));
            f->cost_price = QStringLiteral("0");
            f->productBox->setText(QStringLiteral("Изделие"));
            f->quantityBox->setText(QStringLiteral("1"));
            f->priceBox->setText(QStringLiteral("10"));
            enter(box.endsWith(QLatin1String("price")) ? f->priceBox : f->quantityBox);
            f->save();
            stored = QStringLiteral("select price::text from mnf_app.app_spec where id_app_doc=90");
        } else {
            ReceiptLinesWindow *lines = w<ReceiptLinesWindow>();
            lines->cur_stock_in = 2;
            lines->spec_in->setParam(QStringLiteral("id_stock_in"), 2);
            inside<ReceiptLineEditor>([&](ReceiptLineEditor *f) {
                f->item_id = 1;
                f->msm_id = 1;
                f->itemBox->setText(QStringLiteral("Лист"));
                f->quantityBox->setText(QStringLiteral("5"));
                f->priceBox->setText(QStringLiteral("7"));
                enter(box.endsWith(QLatin1String("price")) ? f->priceBox : f->quantityBox);
                f->save();
            });
            lines->addLine();
            stored = QStringLiteral("select price::text from stk_stocks.spec_in where id_stock_in=2 and id_gds=1 and "
                                    "id not in (1,2,3,4,5)");
        }
        if (outcome.startsWith(QLatin1Char('='))) {
            QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
            QCOMPARE(one(stored), outcome.mid(1));
        } else {
            QCOMPARE(sh->lastText(), outcome);
            QVERIFY(one(stored).isEmpty());
        }
    }

    // A purchase receipt line offers what can be bought: every item but blanks.
    void receiptLinePickerOffersNoBlanks()
    {
        QList<int> types;
        inside<ItemsWindow>([&](ItemsWindow *l) {
            for (int r = 0; r < l->dataset().recordCount(); ++r)
                types << int(values::keyOf(l->dataset().value(r, l->dataset().fieldIndex(QStringLiteral("id_type")))));
        });
        main->ctx.registry.picker(QString::fromLatin1(pickers::Item))->pick(w<ReceiptLineEditor>(), 4);
        QVERIFY(!types.contains(1));
        for (int t : {0, 2, 3})
            QVERIFY2(types.contains(t), qPrintable(QString::number(t)));
    }
};

QTEST_MAIN(TestEditSweep)
#include "tst_editsweep.moc"
