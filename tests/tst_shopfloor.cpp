#include "appfixture.h"
#include "shopfloor/journal.h"
#include "ui/grid.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QtTest>

// The production journal: one date and one shift of shift records at a time.
class TestShopfloor : public QObject, public AppFixture {
    Q_OBJECT

    // On Wednesday 9 December 2026: two records of shift 1 (a painted and an unpainted line), one
    // of overtime, one hidden ("ta").
    void seed()
    {
        db->exec(QStringLiteral(
            "insert into cmn_contractor.person(id, s_caption) values (1,'Иванов И.И.'),(2,'Петров П.П.');"
            "insert into cmn_inventory_items.inventory_items(id, marka, id_type, id_msm) values (1,'Лист',0,1),"
            "(2,'RAL 7035',3,1),(3,'Рама',2,4),(4,'Полка',2,4);"
            "insert into mnf_proc_tech.proc_tech(id, id_inventory_items, s_caption, id_gds) values (1,3,'ТП',1),(2,4,'ТП',1);"
            "insert into mnf_operation.operation_type(id, s_caption) values (1,'Сварка');"
            "insert into mnf_operation.operation(id, id_type, id_state, price, id_inventory_items, id_proc_tech, orderby) "
            "values (1,1,0,12.345,3,1,1),(2,1,1,5,4,2,1);"
            "insert into mnf_app.app_doc(id, id_jur_person, id_person) values (1,1,1);"
            "insert into mnf_app.app_spec(id, id_app_doc, id_ii, cnt, id_ral, id_gds, state) values (1,1,3,10,2,1,2),"
            "(2,1,4,5,0,1,2);"
            "insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, time, id_doc, id_doc_item, ok) values "
            "(1,3,1,12.345,10,2,'2026-12-09',1,8,1,1,'no'),(2,4,2,5,3,0,'2026-12-09',1,4,1,2,'no'),"
            "(1,3,1,12.345,1,0,'2026-12-09',4,2,1,1,'ok'),(2,4,2,5,1,0,'2026-12-09',1,1,1,2,'ta')"));
    }

private slots:
    void initTestCase() { setClientLocale(); }
    void init()
    {
        start();
        seed();
    }
    void cleanup() { stop(); }

    void shiftsAndDates()
    {
        TForm45 *j = w<TForm45>();
        j->FormShow();
        QCOMPARE(j->DateT->date(), QDate::currentDate());
        QCOMPARE(j->CBox1->isChecked(), QDate::currentDate().dayOfWeek() >= 6);
        QVERIFY(dm().Smena1.isOpen());
        QVERIFY(!dm().Smena2.isOpen());

        j->DateT->setDate(QDate(2026, 12, 9));  // a Wednesday: every list read for it
        QVERIFY(!j->CBox1->isChecked());
        Dataset &s1 = dm().Smena1;
        QCOMPARE(s1.recordCount(), 2);  // the unpainted line's record too; "ta" never
        QVERIFY(s1.locate(QStringLiteral("fio"), QStringLiteral("Иванов И.И.")));
        QCOMPARE(s1.asString(QStringLiteral("summa")), QStringLiteral("98.76"));
        QCOMPARE(s1.asString(QStringLiteral("s_caption_color")), QStringLiteral("RAL 7035"));
        QCOMPARE(s1.asString(QStringLiteral("nmn")), QStringLiteral("Готовая продукция"));
        QVERIFY(s1.locate(QStringLiteral("fio"), QStringLiteral("Петров П.П.")));
        QVERIFY(s1.value(QStringLiteral("s_caption_color")).isNull());
        QCOMPARE(s1.asString(QStringLiteral("nmn")), QStringLiteral("Заготовки"));

        j->RadioButton4->setChecked(true);  // overtime
        QCOMPARE(main->ctx.session.cur_smena, 4);
        QCOMPARE(j->DBGrid2->dataset(), &dm().Smena4);
        QCOMPARE(dm().Smena4.recordCount(), 1);
        QVERIFY(j->RadioButton4->font().bold());
        QVERIFY(!j->RadioButton1->font().bold());

        j->DateT->setDate(QDate(2026, 12, 12));  // a Saturday
        QVERIFY(j->CBox1->isChecked());
        QCOMPARE(dm().Smena4.recordCount(), 0);

        // shown again on overtime: only shift 1's list is read until "Обновить"
        j->FormShow();
        QVERIFY(!dm().Smena4.isOpen());
        j->DateT->setDate(QDate(2026, 12, 9));
        db->exec(QStringLiteral("insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, data, smena, time, id_doc, "
                                "id_doc_item, ok) values (2,4,2,5,2,'2026-12-09',4,1,1,2,'no')"));
        QCOMPARE(dm().Smena4.recordCount(), 1);
        j->Button8Click();
        QCOMPARE(dm().Smena4.recordCount(), 2);
    }
};

QTEST_MAIN(TestShopfloor)
#include "tst_shopfloor.moc"
