-- Demo enterprise: a small metal-works shop making racks, gates and fences.
-- Loaded by the run command only; tests load it only when a test asks for it.

INSERT INTO cmn_department.department (id, s_caption, s_description, id_parent, type, s_type) VALUES
    (1, 'Администрация',            'Руководство и бухгалтерия',          0, -1, ''),
    (2, 'Производство',             'Производственные участки',           0, -1, ''),
    (3, 'Заготовительный участок',  'Резка и гибка металла',              2, -1, ''),
    (4, 'Сварочный участок',        'Сварка металлоконструкций',          2, -1, ''),
    (5, 'Малярный участок',         'Порошковая и жидкая окраска',        2, -1, ''),
    (6, 'Сборочный участок',        'Сборка и упаковка',                  2, -1, ''),
    (7, 'Склад сырья',              'Металлопрокат и ЛКМ',                0,  2, 'Склад сырья'),
    (8, 'Склад заготовок',          'Межоперационный склад',              0,  1, 'Склад заготовок'),
    (9, 'Склад готовой продукции',  'Отгрузка покупателям',               0,  0, 'Склад ГП');
SELECT setval('cmn_department.department_id_seq', 9);

INSERT INTO adm_role.roles (id, s_name, s_caption, d_begin, b_active) VALUES
    (1, 'admin',     'Администратор системы', '2026-01-12', true),
    (2, 'master',    'Мастер участка',        '2026-01-12', true),
    (3, 'worker',    'Рабочий',               '2026-01-12', true),
    (4, 'store',     'Кладовщик',             '2026-01-12', true),
    (5, 'qc',        'Контроль качества',     '2026-01-12', true),
    (6, 'account',   'Бухгалтерия',           '2026-01-12', true),
    (7, 'sales',     'Отдел продаж',          '2026-01-12', true);
INSERT INTO adm_role.roles (id, s_name, s_caption, d_begin, d_end, b_active) VALUES
    (8, 'temp',      'Временный доступ',      '2026-01-12', '2026-06-30', false);
SELECT setval('adm_role.roles_id_seq', 8);

INSERT INTO hrms_staffpos.staffpos (id, s_caption, s_description, id_department) VALUES
    (1, 'Директор',              'Общее руководство',                 1),
    (2, 'Главный бухгалтер',     'Учёт и отчётность',                 1),
    (3, 'Мастер участка',        'Руководство сменой',                2),
    (4, 'Резчик металла',        'Ленточнопильный станок, гильотина', 3),
    (5, 'Оператор листогиба',    'Гибка листа',                       3),
    (6, 'Электросварщик',        'Полуавтоматическая сварка',         4),
    (7, 'Маляр',                 'Окраска изделий',                   5),
    (8, 'Слесарь-сборщик',       'Сборка изделий',                    6),
    (9, 'Кладовщик',             'Приём и выдача ТМЦ',                7),
    (10, 'Контролёр ОТК',        'Приёмка продукции',                 2),
    (11, 'Менеджер по продажам', 'Работа с заказчиками',              1);
SELECT setval('hrms_staffpos.staffpos_id_seq', 11);

INSERT INTO cmn_contractor.person (id, s_caption, s_second_name, s_first_name, s_third_name, id_staffpos, id_department, id_role) VALUES
    (1,  'Соколов Андрей Викторович',     'Соколов',   'Андрей',    'Викторович',   1, 1, 1),
    (2,  'Белова Ирина Николаевна',       'Белова',    'Ирина',     'Николаевна',   2, 1, 6),
    (3,  'Кузнецов Павел Сергеевич',      'Кузнецов',  'Павел',     'Сергеевич',    3, 2, 2),
    (4,  'Морозов Дмитрий Олегович',      'Морозов',   'Дмитрий',   'Олегович',     4, 3, 3),
    (5,  'Волков Сергей Иванович',        'Волков',    'Сергей',    'Иванович',     5, 3, 3),
    (6,  'Лебедев Алексей Петрович',      'Лебедев',   'Алексей',   'Петрович',     6, 4, 3),
    (7,  'Новиков Роман Андреевич',       'Новиков',   'Роман',     'Андреевич',    6, 4, 3),
    (8,  'Егоров Виктор Павлович',        'Егоров',    'Виктор',    'Павлович',     7, 5, 3),
    (9,  'Павлов Игорь Юрьевич',          'Павлов',    'Игорь',     'Юрьевич',      8, 6, 3),
    (10, 'Семёнова Ольга Викторовна',     'Семёнова',  'Ольга',     'Викторовна',   9, 7, 4),
    (11, 'Орлова Наталья Сергеевна',      'Орлова',    'Наталья',   'Сергеевна',   10, 2, 5),
    (12, 'Зайцев Максим Игоревич',        'Зайцев',    'Максим',    'Игоревич',    11, 1, 7),
    (13, 'Фёдоров Николай Степанович',    'Фёдоров',   'Николай',   'Степанович',   8, 6, 3);
SELECT setval('cmn_contractor.person_id_seq', 13);

-- Logins: the built-in account, one per access group and an ordinary shop master.
INSERT INTO adm_user.users (id, s_name, s_caption, d_registered, b_active, id_person) VALUES
    (1, 'sys',      'Администратор',            '2026-01-12', true, 1),
    (2, 'director', 'Соколов А. В.',            '2026-01-12', true, 1),
    (3, 'otk',      'Орлова Н. С. (ОТК)',       '2026-01-12', true, 11),
    (4, 'buh',      'Белова И. Н.',             '2026-01-12', true, 2),
    (5, 'master',   'Кузнецов П. С.',           '2026-01-12', true, 3),
    (6, 'sklad',    'Семёнова О. В.',           '2026-01-12', true, 10);

INSERT INTO cmn_contractor.jur_person (id, s_caption, s_full_caption, s_ogrn, s_inn) VALUES
    (2, 'МеталлТорг',    'ООО «МеталлТорг»',                     '1167746512345', '7705123456'),
    (3, 'СтальСнаб',     'АО «СтальСнаб»',                        '1027700132195', '7702070139'),
    (4, 'Краски Урала',  'ООО «Краски Урала»',                    '1126658012345', '6658412345'),
    (5, 'СкладСервис',   'ООО «СкладСервис» (торговое оборудование)', '1195476012345', '5405012345'),
    (6, 'Агрохолдинг',   'АО «Агрохолдинг Приволжье»',            '1056315012345', '6315012345'),
    (7, 'ИП Громов',     'ИП Громов Сергей Петрович',             '316774600012345', '771234567890');
SELECT setval('cmn_contractor.jur_person_id_seq', 7);

INSERT INTO cmn_inventory_items.nomenclature (id, s_caption, id_department) VALUES
    (1, 'Листовой прокат',          7),
    (2, 'Трубы и профиль',          7),
    (3, 'Лакокрасочные материалы',  7),
    (4, 'Заготовки',                8),
    (5, 'Стеллажи',                 9),
    (6, 'Ворота и ограждения',      9),
    (7, 'Метизы',                   7);
SELECT setval('cmn_inventory_items.nomenclature_id_seq', 7);

INSERT INTO cmn_inventory_items.inventory_items (id, marka, id_nom, massa, id_type, width, thick, ral, id_msm, ral_cons, cost_price) VALUES
    (1,  'Лист г/к 2 мм 1250x2500',       1, 0,     0, 2500, 2,   false, 1, 0,    78.50),
    (2,  'Лист г/к 3 мм 1500x3000',       1, 0,     0, 3000, 3,   false, 1, 0,    76.90),
    (3,  'Труба проф. 40x20x2',           2, 0,     0, 6000, 2,   false, 2, 0,   112.00),
    (4,  'Труба проф. 60x40x2',           2, 0,     0, 6000, 2,   false, 2, 0,   168.00),
    (5,  'Уголок 50x50x5',                2, 0,     0, 6000, 5,   false, 2, 0,   231.00),
    (6,  'Эмаль ПФ-115 серая RAL 7035',   3, 0,     3, 0,    0,   false, 1, 0,   245.00),
    (7,  'Грунт ГФ-021',                  3, 0,     3, 0,    0,   false, 1, 0,   189.00),
    (8,  'Стойка стеллажа 2000',          4, 2.05,  1, 2000, 2,   false, 4, 0,     0),
    (9,  'Полка стеллажа 1000x500',       4, 3.20,  1, 1000, 2,   false, 4, 0,     0),
    (10, 'Стеллаж СТ-1 2000x1000x500',    5, 4,     2, 2000, 0,   true,  4, 0.45,  0),
    (11, 'Ворота распашные 3000x2000',    6, 24.00, 2, 3000, 0,   true,  4, 1.80,  0),
    (12, 'Секция ограждения 2500x1500',   6, 15.00, 2, 2500, 0,   true,  4, 1.10,  0),
    (13, 'Болт М8x20 оцинк.',             7, 0,     0, 20,   8,   false, 4, 0,     3.20);
SELECT setval('cmn_inventory_items.inventory_items_id_seq', 13);

INSERT INTO cmn_gds_and_srv.gds_attr (id, i_id, f_color_qty) VALUES
    (10, 10, 0.45), (11, 11, 1.80), (12, 12, 1.10);
SELECT setval('cmn_gds_and_srv.gds_attr_id_seq', 12);

INSERT INTO mnf_operation.operation_type (id, s_caption, s_description) VALUES
    (1, 'Резка',     'Резка металла на ленточнопильном станке или гильотине'),
    (2, 'Гибка',     'Гибка на листогибочном прессе'),
    (3, 'Сварка',    'Полуавтоматическая сварка в среде CO2'),
    (4, 'Зачистка',  'Зачистка сварных швов'),
    (5, 'Покраска',  'Окраска изделия'),
    (6, 'Сборка',    'Сборка и упаковка изделия'),
    (7, 'Сверление', 'Сверление отверстий под крепёж');
SELECT setval('mnf_operation.operation_type_id_seq', 7);

INSERT INTO mnf_proc_tech.proc_tech (id, id_inventory_items, s_caption, id_gds) VALUES
    (1, 8,  'Стойка: резка, гибка, сверление', 1),
    (2, 9,  'Полка: резка и гибка',             1),
    (3, 10, 'Стеллаж СТ-1: сборка и окраска',   8),
    (4, 11, 'Ворота: сварка каркаса',           4),
    (5, 12, 'Секция ограждения: сварка',        3);
SELECT setval('mnf_proc_tech.proc_tech_id_seq', 5);

INSERT INTO mnf_operation.operation (id, id_type, id_state, price, id_inventory_items, id_proc_tech, orderby, id_gds_from, id_gds_to, f_qty_from) VALUES
    (1,  1, 1,  12.5000,  8, 1, 1, 1, 8, 2.05),
    (2,  2, 1,  18.0000,  8, 1, 2, NULL, NULL, NULL),
    (3,  7, 1,   9.0000,  8, 1, 3, NULL, NULL, NULL),
    (4,  1, 1,  14.0000,  9, 2, 1, 1, 9, 3.20),
    (5,  2, 1,  21.5000,  9, 2, 2, NULL, NULL, NULL),
    (6,  6, 0,  45.0000, 10, 3, 1, 8, 10, 4),
    (7,  5, 0,  60.0000, 10, 3, 2, NULL, NULL, NULL),
    (8,  1, 1,  85.0000, 11, 4, 1, 4, 11, 24),
    (9,  3, 1, 420.0000, 11, 4, 2, NULL, NULL, NULL),
    (10, 4, 1,  95.0000, 11, 4, 3, NULL, NULL, NULL),
    (11, 5, 0, 310.0000, 11, 4, 4, NULL, NULL, NULL),
    (12, 1, 1,  55.0000, 12, 5, 1, 3, 12, 15),
    (13, 3, 1, 260.0000, 12, 5, 2, NULL, NULL, NULL),
    (14, 5, 0, 180.0000, 12, 5, 3, NULL, NULL, NULL);
SELECT setval('mnf_operation.operation_id_seq', 14);

-- the balances the enterprise starts with: their movements in the ledger are opening ones
SELECT set_config('plenor.stock_cause', 'opening', false);
INSERT INTO stk_stocks.stock (id_stock, id_ii, count, price, reserve) VALUES
    (7, 1,  1850.000, 78.50, 0),
    (7, 2,   920.000, 76.90, 0),
    (7, 3,   540.000, 112.00, 0),
    (7, 4,   300.000, 168.00, 0),
    (7, 5,   180.000, 231.00, 0),
    (7, 6,    64.000, 245.00, 0),
    (7, 7,    40.000, 189.00, 0),
    (7, 13, 2500.000, 3.20, 0),
    (8, 8,    40.000, 0, 0);
RESET plenor.stock_cause;

INSERT INTO stk_stocks.stock_in (id, date_in, id_accomp_doc, id_jur_pers, id_department) VALUES
    (1, '2026-11-20', '4521', 2, 7),
    (2, '2026-12-02', '118',  4, 7);
SELECT setval('stk_stocks.stock_in_id_seq', 2);
INSERT INTO stk_stocks.spec_in (id_stock_in, id_gds, id_msm, cnt_gds, price, accept) VALUES
    (1, 1, 1, 1850, 78.50, true),
    (1, 3, 2,  540, 112.00, true),
    (2, 6, 1,   64, 245.00, true),
    (2, 7, 1,   40, 189.00, false);

INSERT INTO mnf_app.app_doc (id, d_date, id_jur_person, id_person, d_mnf, d_out, id_app_doc, id_app_spec) VALUES
    (1, '2026-12-01 10:15:00', 5, 12, '2026-12-14', '2026-12-18', 0, 0),
    (2, '2026-12-08 14:40:00', 6, 12, '2026-12-21', '2026-12-25', 0, 0);
SELECT setval('mnf_app.app_doc_id_seq', 2);
INSERT INTO mnf_app.app_spec (id_app_doc, id_ii, cnt, id_ral, id_gds, price, cost_price) VALUES
    (1, 10, 20, 6, 8, 6900, 0),
    (2, 11,  2, 6, 4, 48500, 0),
    (2, 12, 10, 7, 3, 12800, 0);

INSERT INTO stk_purchase.purchase_doc (id, id_jur_person, id_person, d_in) VALUES
    (1, 3, 10, '2026-12-20');
SELECT setval('stk_purchase.purchase_doc_id_seq', 1);
INSERT INTO stk_purchase.purchase_spec (id_purchase_doc, id_gds, cnt, gds_price, state) VALUES
    (1, 2, 500, 77.50, 0),
    (1, 5, 120, 229.00, 1);

-- A November order made to the end: its racks are received into finished goods, its fence
-- sections are finished and wait for the storekeeper. The shift records are what the workers
-- booked for them.
INSERT INTO mnf_app.app_doc (id, d_date, id_jur_person, id_person, d_mnf, d_out, id_app_doc, id_app_spec) VALUES
    (3, '2026-11-16 09:30:00', 5, 12, '2026-11-27', '2026-11-30', 0, 0);
SELECT setval('mnf_app.app_doc_id_seq', 3);
INSERT INTO mnf_app.app_spec (id, id_app_doc, id_ii, cnt, done, id_ral, id_gds, price, cost_price, state, accept,
                              accept_stock, gds_price, job_price, id_stock_in) VALUES
    (4, 3, 10, 12, 12, 6, 8,  6900, 0, 3, true, 2,  6180, 1260, 3),
    (5, 3, 12,  6,  6, 6, 3, 12800, 0, 3, true, 0, 11697,    0, 0);
SELECT setval('mnf_app.app_spec_id_seq', 5);
INSERT INTO mnf_proc_tech.tp_operation (app_spec_id, tp_id, operation_id, done, cnt, orderby) VALUES
    (4, 3, 6, 12, 12, 1), (4, 3, 7, 12, 12, 2),
    (5, 5, 12, 6, 6, 1), (5, 5, 13, 6, 6, 2), (5, 5, 14, 6, 6, 3);
INSERT INTO accounts_dep.smena (w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, time, ok, prize, id_doc, id_doc_item) VALUES
    (9,  10, 6,   45, 12, 0, '2026-11-24', 1, 6, 8,  'ok', 0,  3, 4),
    (8,  10, 7,   60, 12, 0, '2026-11-25', 1, 6, 8,  'ok', 10, 3, 4),
    (4,  12, 12,  55,  6, 0, '2026-11-26', 1, 6, 8,  'no', 0,  3, 5),
    (6,  12, 13, 260,  6, 1, '2026-11-27', 2, 6, 11, 'no', 0,  3, 5),
    (8,  12, 14, 180,  6, 0, '2026-11-30', 1, 6, 8,  'no', 10, 3, 5);
-- booked in the timesheet as the shift entry books them
SELECT accounts_dep.book_h_tabel(w_id, data, smena)
  FROM (SELECT DISTINCT w_id, data, smena FROM accounts_dep.smena) cells
 ORDER BY w_id, date_trunc('month', data), smena, data;
INSERT INTO stk_stocks.stock_in (id, date_in, id_accomp_doc, id_jur_pers, id_department) VALUES
    (3, '2026-11-30', '0', 6, 9);
SELECT setval('stk_stocks.stock_in_id_seq', 3);
INSERT INTO stk_stocks.spec_in (id_stock_in, id_gds, id_msm, cnt_gds, price, accept, id_app_spec) VALUES
    (3, 10, 4, 12, 7440, true, 4);
-- received as the finished-goods receipt receives: its movement names the order and the line
SELECT set_config('plenor.stock_cause', 'goods_receipt', false), set_config('plenor.stock_receipt', '3', false),
       set_config('plenor.stock_receipt_line', currval('stk_stocks.spec_in_id_seq')::text, false),
       set_config('plenor.stock_order', '3', false), set_config('plenor.stock_order_line', '4', false);
INSERT INTO stk_stocks.stock (id_stock, id_ii, count, price, reserve, job_price, gds_price) VALUES
    (9, 10, 12, 620, 0, 105, 515);
RESET plenor.stock_cause;
RESET plenor.stock_receipt;
RESET plenor.stock_receipt_line;
RESET plenor.stock_order;
RESET plenor.stock_order_line;
UPDATE cmn_inventory_items.inventory_items SET cost_price = 620 WHERE id = 10;
