-- Reference rows the client cannot work without. Loaded into every database, test ones included.

-- One build-stamp row; the first client to connect stamps it. The point is the server's
-- decimal separator for numbers written into SQL text.
INSERT INTO ver (d, t, delim) VALUES (0, 0, '.');

INSERT INTO cmn_inventory_items.ii_type (id, s_caption) VALUES
    (0, 'Материал'),
    (1, 'Заготовка'),
    (2, 'Готовое изделие'),
    (3, 'Краска');

INSERT INTO mnf_operation.operation_state (id, s_caption) VALUES
    (0, 'Готовая продукция'),
    (1, 'Заготовка');

INSERT INTO cmn_msm.msm (id, s_code, s_caption, s_identification, n_round) VALUES
    (1, '166', 'Килограмм',       'кг',  3),
    (2, '006', 'Метр',            'м',   3),
    (3, '055', 'Квадратный метр', 'м2',  3),
    (4, '796', 'Штука',           'шт',  0),
    (5, '112', 'Литр',            'л',   3),
    (6, '168', 'Тонна',           'т',   3);

-- The enterprise itself: orders for production to stock name it as customer 1.
INSERT INTO cmn_contractor.jur_person (id, s_caption, s_full_caption, s_ogrn, s_inn)
    VALUES (1, 'Собственное производство', 'Собственное производство', '', '');
SELECT setval('cmn_contractor.jur_person_id_seq', 1);
