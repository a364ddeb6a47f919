-- Every list of the client filled with about :rows rows over the demo enterprise, with what makes
-- lists awkward: rows with key 0 (a real row 0 in the directories, references left 0), nulls,
-- ties in the sort columns, items in several warehouses or in none, items with two processes or
-- none, orders without lines, sub-orders, records whose line is gone, shift records of other
-- days and timesheet rows of other months and shifts.
-- psql -v rows=100000 -f listfixture.sql; the benchmark and the tests put the number in for
-- :rows themselves. Ids of the demo stay below 1000.

INSERT INTO cmn_department.department (id, s_caption, id_parent, type, s_type) VALUES
    (0, 'Без склада', 0, 2, ''),
    (100, 'Склад сырья № 2', 0, 2, 'Склад сырья'),
    (101, 'Склад заготовок № 2', 0, 1, 'Склад заготовок'),
    (102, 'Склад ГП № 2', 0, 0, 'Склад ГП'),
    (103, 'Участок № 2', 2, -1, '');
INSERT INTO cmn_contractor.jur_person (id, s_caption, s_full_caption) VALUES (0, 'Нет', 'Нет контрагента');
INSERT INTO cmn_contractor.person (id, s_caption, id_staffpos, id_department, id_role) VALUES (0, 'Нет работника', 4, 3, 3);
INSERT INTO cmn_contractor.person (id, s_caption, s_second_name, s_first_name, id_staffpos, id_department, id_role, b_employee)
SELECT 1000 + i, (ARRAY['Иванов', 'Петров', 'Сидоров', 'Кузнецов', 'Смирнов'])[1 + i % 5] || ' ' || (i / 2),
       (ARRAY['Иванов', 'Петров', 'Сидоров', 'Кузнецов', 'Смирнов'])[1 + i % 5], 'И.', 4 + i % 5, 3 + i % 4, 3, i % 9 <> 0
  FROM generate_series(1, :rows) i;

-- items: names repeat in threes (ties), kind 0 (none) for every eighth, a unit left empty for
-- every fiftieth; types 0 material, 1 blank, 2 product, 3 paint in turn; item 0 is a real row
INSERT INTO cmn_inventory_items.inventory_items (id, marka, id_nom, massa, id_type, width, thick, ral, id_msm, ral_cons, cost_price)
VALUES (0, 'Без ТМЦ', 0, 0, 0, 0, 0, false, 1, 0, 0);
INSERT INTO cmn_inventory_items.inventory_items (id, marka, id_nom, massa, id_type, width, thick, ral, id_msm, ral_cons, cost_price)
SELECT 1000 + i, (ARRAY['Лист', 'Труба', 'Уголок', 'Швеллер', 'Стойка', 'Полка', 'Рама', 'Кронштейн'])[1 + (i / 3) % 8] || ' ' || (i / 3),
       i % 8, (i % 1000) / 7.0, i % 4, i % 3000, i % 12, i % 3 = 0,
       CASE WHEN i % 50 = 0 THEN NULL ELSE 1 + i % 6 END, CASE WHEN i % 3 = 0 THEN 0.5 ELSE 0 END, (i % 5000) / 3.0
  FROM generate_series(1, :rows) i;

-- processes: two for every fifth item, one from no source (0) or from a source for two more in
-- five, none for the rest; process k of item i is 1000 + 2i + k - 1
INSERT INTO mnf_proc_tech.proc_tech (id, id_inventory_items, s_caption, id_gds)
SELECT 1000 + 2 * i + k - 1, 1000 + i, 'ТП ' || i || '/' || k,
       CASE WHEN i % 5 = 1 THEN 0 ELSE 1001 + (i * 7 + k) % :rows END
  FROM generate_series(1, :rows) i, generate_series(1, 2) k
 WHERE i % 5 = 0 OR (i % 5 IN (1, 2) AND k = 1);
-- two operations each: operation m of process p is 2p + m
INSERT INTO mnf_operation.operation (id, id_type, id_state, price, id_inventory_items, id_proc_tech, orderby)
SELECT 2 * pt.id + m, 1 + (pt.id + m) % 7, m, 10 + m, pt.id_inventory_items, pt.id, m + 1
  FROM mnf_proc_tech.proc_tech pt, generate_series(0, 1) m
 WHERE pt.id >= 1000;

-- stock: most items in the raw-material warehouse (some at 0, which the stock list leaves out),
-- every third also in the blanks warehouse, every seventh in finished goods (not listed), every
-- sixth in none
INSERT INTO stk_stocks.stock (id_stock, id_ii, count, price, reserve)
SELECT 100, 1000 + i, CASE WHEN i % 11 = 0 THEN 0 ELSE 1 + i % 500 END, 1 + i % 90,
       CASE WHEN i % 4 = 0 AND i % 11 <> 0 THEN (i % 500) / 2 ELSE 0 END
  FROM generate_series(1, :rows) i WHERE i % 6 <> 5;
INSERT INTO stk_stocks.stock (id_stock, id_ii, count, price, reserve)
SELECT 101, 1000 + i, 2 + i % 40, 1 + i % 90, 0 FROM generate_series(1, :rows) i WHERE i % 3 = 0;
INSERT INTO stk_stocks.stock (id_stock, id_ii, count, price, reserve)
SELECT 102, 1000 + i, 5, 1 + i % 90, 1 FROM generate_series(1, :rows) i WHERE i % 7 = 0;
INSERT INTO stk_stocks.stock (id_stock, id_ii, count, price, reserve) VALUES (0, 0, 3, 1, 0);

-- receipt orders: dates repeat (ties), suppliers 0 (the row 0) and none at all, finished-goods
-- orders into the blanks warehouse naming the producing department, one in ten into finished
-- goods (not listed); a quarter without lines, the others with two, some accepted
INSERT INTO stk_stocks.stock_in (id, date_in, id_accomp_doc, id_jur_pers, id_department)
SELECT 1000 + i, date '2026-01-01' + i % 300, (i % 1000)::text,
       CASE WHEN i % 13 = 0 THEN 0 WHEN i % 3 = 1 THEN 103 ELSE 1 + i % 7 END,
       CASE WHEN i % 10 = 0 THEN 102 WHEN i % 3 = 1 THEN 101 WHEN i % 29 = 0 THEN 0 ELSE 100 END
  FROM generate_series(1, :rows) i;
INSERT INTO stk_stocks.spec_in (id_stock_in, id_gds, id_msm, cnt_gds, price, accept)
SELECT 1000 + i, 1001 + (i * 3 + k) % :rows, 1 + k, 1 + i % 20, 5 + i % 30, (i + k) % 3 = 0
  FROM generate_series(1, :rows) i, generate_series(1, 2) k WHERE i % 4 <> 0;

-- production orders: entry times repeat (ties), customer or executor 0 (rows 0) now and then,
-- sub-orders of the order before, a parent left empty (null) in a few
INSERT INTO mnf_app.app_doc (id, d_date, id_jur_person, id_person, d_mnf, d_out, id_app_doc, id_app_spec)
SELECT 1000 + i, timestamp '2026-01-01 08:00' + (i % (:rows / 20)) * interval '1 hour',
       CASE WHEN i % 20 = 0 THEN 0 ELSE 1 + i % 7 END, CASE WHEN i % 30 = 0 THEN 0 ELSE 1 + i % 13 END,
       date '2026-02-01' + i % 200, date '2026-02-05' + i % 200,
       CASE WHEN i % 25 = 0 THEN NULL WHEN i % 9 = 0 THEN 999 + i ELSE 0 END,
       CASE WHEN i % 9 = 0 THEN 999 + i ELSE 0 END
  FROM generate_series(1, :rows) i;

-- order lines, one per order: unpainted ones (0) and painted ones, products without a process
-- and one product 0 (the row 0), a source 0 or none, every state
INSERT INTO mnf_app.app_spec (id, id_app_doc, id_ii, cnt, done, id_ral, id_gds, price, cost_price, state, accept,
                              accept_stock, gds_price, job_price)
SELECT 1000 + i, 1000 + i, CASE WHEN i % 97 = 0 THEN 0 ELSE 1000 + i END, 1 + i % 20, i % 3,
       CASE WHEN i % 4 = 0 THEN 0 ELSE 1003 + 4 * (i % (:rows / 4 - 1)) END,
       CASE WHEN i % 5 = 1 THEN 0 WHEN i % 31 = 0 THEN NULL ELSE 1001 + (i * 7 + 1) % :rows END,
       100 + i % 50, 50, i % 4, i % 4 > 0, CASE WHEN i % 7 = 0 THEN 2 ELSE 0 END, i % 40, i % 30
  FROM generate_series(1, :rows) i;

-- the journal: :rows records of one day's first shift (15 December 2026) and as many again on
-- other days and shifts; accepted ones (listed), hidden ones ('ta', not listed), records of a
-- line since removed (0) and of worker 0
INSERT INTO accounts_dep.smena (w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, time, ok, prize, id_doc,
                                id_doc_item, id_gds_use)
SELECT CASE WHEN j % 101 = 0 THEN 0 ELSE 1000 + 1 + j % :rows END, 1000 + 5 * (1 + j % (:rows / 5)),
       2 * (1000 + 2 * 5 * (1 + j % (:rows / 5))) + j % 2, 10 + j % 7, 1 + j % 9, j % 2,
       CASE WHEN j <= :rows THEN date '2026-12-15' ELSE date '2026-12-01' + j % 28 END,
       CASE WHEN j <= :rows THEN 1 ELSE 1 + j % 4 END, 0, 1 + j % 8,
       CASE WHEN j % 20 = 0 THEN 'ok' WHEN j % 33 = 0 THEN 'ta' ELSE 'no' END, 0, 1000 + j % :rows,
       CASE WHEN j % 10 = 0 THEN 0 ELSE 1000 + 1 + j % :rows END, 0
  FROM generate_series(1, 2 * :rows) j;

-- the timesheet: every worker in December 2026's first shift, half of them in its second, a
-- quarter of them in each of six earlier months
INSERT INTO accounts_dep.h_tabel (w_id, month, year, smena, d1, d2, d5, d6, d15, d30, d31)
SELECT 1000 + i, 12, 2026, s, i % 9, (i + s) % 12, 8, i % 13, 4, i % 7, (i * s) % 11
  FROM generate_series(1, :rows) i, generate_series(1, 2) s WHERE s = 1 OR i % 2 = 0;
INSERT INTO accounts_dep.h_tabel (w_id, month, year, smena, d1, d3, d10)
SELECT 1000 + i, m, 2026, 1, 8, i % 9, 4 FROM generate_series(1, :rows / 4) i, generate_series(6, 11) m;

-- purchase requests: many on one day (ties), some without lines, lines of several items each
INSERT INTO stk_purchase.purchase_doc (id, d_date, id_jur_person, id_person, d_in)
SELECT 1000 + i, timestamp '2026-01-01' + (i % 300) * interval '1 day', 1 + i % 3, 1000 + 1 + i % :rows,
       CASE WHEN i % 7 = 0 THEN NULL ELSE date '2026-02-01' + i % 200 END
  FROM generate_series(1, :rows / 5) i;
INSERT INTO stk_purchase.purchase_spec (id_purchase_doc, id_gds, cnt, gds_price, state)
SELECT 1000 + i, 1000 + 1 + (i * 7 + k) % :rows, 1 + k, (i % 50) * 1.25, k % 3
  FROM generate_series(1, :rows / 5) i, generate_series(0, 2) k WHERE i % 11 <> 0;

ANALYZE cmn_department.department, cmn_contractor.jur_person, cmn_contractor.person,
        cmn_inventory_items.inventory_items, mnf_proc_tech.proc_tech, mnf_operation.operation, stk_stocks.stock,
        stk_stocks.stock_in, stk_stocks.spec_in, mnf_app.app_doc, mnf_app.app_spec, accounts_dep.smena,
        accounts_dep.h_tabel, stk_purchase.purchase_doc, stk_purchase.purchase_spec;
