-- Server functions the client calls.

-- Empties every table of one operational schema in a single TRUNCATE, so foreign keys inside the
-- schema are no obstacle. Only the operational schemas are accepted: a directory schema or any
-- other name raises an error and nothing is emptied. Tables of other schemas are never touched
-- (no CASCADE). Returns the number of tables emptied.
CREATE FUNCTION truncate_tables(p_schema text) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    v_list text;
    v_cnt  integer;
BEGIN
    IF p_schema NOT IN ('mnf_app', 'stk_stocks', 'stk_purchase', 'accounts_dep') THEN
        RAISE EXCEPTION 'Схема % не относится к оперативным данным', p_schema;
    END IF;
    SELECT string_agg(format('%I.%I', schemaname, tablename), ', '), count(*)
      INTO v_list, v_cnt
      FROM pg_tables WHERE schemaname = p_schema;
    IF v_cnt > 0 THEN
        EXECUTE 'TRUNCATE TABLE ' || v_list;
    END IF;
    RETURN v_cnt;
END $$;

-- Books one worker's timesheet cell: the day's hours of a date and shift become the sum of the
-- worker's shift records of that date and shift. Creates the month's row when missing.
-- Bookings of one cell queue on the month's row before they sum: each sums in a statement of
-- its own, after the booking before it committed, so whatever order two workstations' records
-- and bookings come in, the last booking writes every committed record's hours. The row is
-- inserted first (waiting for one being inserted, and for a rebuild of the month, which holds
-- the table) and only then claimed. A caller booking several cells books them in the order of
-- their month rows (worker, year, month, shift; then the day), so two callers never wait
-- crosswise. A day has 24 hours: a booking that would take a cell above them is refused under
-- the same lock, naming the total (one that lowers a cell of older data is not).
CREATE FUNCTION accounts_dep.book_h_tabel(p_w_id integer, p_data date, p_smena integer) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_id    integer;
    v_hours integer;
    v_was   integer;
    v_col   text := 'd' || extract(day FROM p_data)::int;
    v_m     integer := extract(month FROM p_data)::int;
    v_y     integer := extract(year FROM p_data)::int;
BEGIN
    LOOP
        INSERT INTO accounts_dep.h_tabel (w_id, month, year, smena)
             VALUES (p_w_id, v_m, v_y, p_smena)
        ON CONFLICT (w_id, smena, month, year) DO NOTHING;
        SELECT id INTO v_id FROM accounts_dep.h_tabel
         WHERE w_id = p_w_id AND month = v_m AND year = v_y AND smena = p_smena
           FOR UPDATE;
        EXIT WHEN FOUND;
    END LOOP;
    SELECT coalesce(sum(time), 0) INTO v_hours FROM accounts_dep.smena
     WHERE w_id = p_w_id AND data = p_data AND smena = p_smena;
    EXECUTE format('SELECT %I FROM accounts_dep.h_tabel WHERE id = $1', v_col) INTO v_was USING v_id;
    IF v_hours > 24 AND v_hours > v_was THEN
        RAISE EXCEPTION 'У работника «%» за % (%) набирается % ч: больше 24 часов в сутки записать нельзя.',
            coalesce((SELECT trim(p.s_caption) FROM cmn_contractor.person p WHERE p.id = p_w_id), p_w_id::text),
            to_char(p_data, 'DD.MM.YYYY'), CASE WHEN p_smena = 4 THEN 'переработка' ELSE 'смена №' || p_smena END,
            v_hours;
    END IF;
    EXECUTE format('UPDATE accounts_dep.h_tabel SET %I = $1 WHERE id = $2', v_col) USING v_hours, v_id;
END $$;

-- Divides one shift record among its worker and the brigade listed for it in person_temp.
--  * Everybody in the brigade worked the whole shift together, so hours are not divided: each
--    member's record carries the record's hours, and each member's timesheet cell is booked.
--  * Pieces (kol_vo) are divided equally to 6 decimals; rejects (brak) equally in whole pieces.
--    Whatever does not divide evenly stays with the record's own worker, so the totals of the
--    brigade's records equal the original record exactly. Pay follows as (kol_vo - brak) * cena.
--  * The worker himself and repeated names in person_temp count once.
--  * The record's person_temp rows are deleted in any case.
-- Returns the number of persons the work was divided among (1 when there was no brigade).
CREATE FUNCTION accounts_dep.divide_between_person(p_smena_id integer) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    r        accounts_dep.smena%ROWTYPE;
    v_n      integer;
    v_share  numeric(28,6);
    v_bshare integer;
    v_brem   integer;
    v_i      integer := 0;
    p        record;
BEGIN
    SELECT * INTO r FROM accounts_dep.smena WHERE id = p_smena_id FOR UPDATE;
    IF NOT FOUND THEN
        DELETE FROM accounts_dep.person_temp WHERE id_smena = p_smena_id;
        RETURN 0;
    END IF;

    SELECT count(DISTINCT id_person) + 1 INTO v_n
      FROM accounts_dep.person_temp
     WHERE id_smena = p_smena_id AND id_person IS DISTINCT FROM r.w_id;

    IF v_n > 1 THEN
        v_share  := trunc(r.kol_vo / v_n, 6);
        v_bshare := r.brak / v_n;
        v_brem   := r.brak - v_bshare * v_n;
        FOR p IN SELECT DISTINCT id_person FROM accounts_dep.person_temp
                  WHERE id_smena = p_smena_id AND id_person IS DISTINCT FROM r.w_id
                  ORDER BY id_person
        LOOP
            v_i := v_i + 1;
            INSERT INTO accounts_dep.smena (w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color,
                        time, vvod, ok, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use)
                 VALUES (p.id_person, r.i_id, r.o_id, r.cena, v_share, v_bshare, r.data, r.smena, r.color,
                        r.time, now(), r.ok, r.prize, r.id_doc, r.id_doc_item, 0, r.id_gds_use, 0);
            PERFORM accounts_dep.book_h_tabel(p.id_person, r.data, r.smena);
        END LOOP;
        UPDATE accounts_dep.smena
           SET kol_vo = r.kol_vo - v_share * (v_n - 1),
               brak   = v_bshare + v_brem,
               vvod   = now()
         WHERE id = p_smena_id;
    END IF;

    DELETE FROM accounts_dep.person_temp WHERE id_smena = p_smena_id;
    RETURN v_n;
END $$;

-- Whether the caller may accept shift records: the acceptor and full-rights groups and the
-- tables' owner. The ordinary group is a member of the acceptor's (it has all its rights on the
-- tables), so the right is not a grant but asked here.
CREATE FUNCTION accounts_dep.may_accept() RETURNS boolean LANGUAGE sql STABLE AS $$
    SELECT pg_has_role('plenor_full', 'MEMBER')
        OR (pg_has_role('plenor_acceptor', 'MEMBER') AND NOT pg_has_role('plenor_user', 'MEMBER'))
        OR pg_has_role((SELECT c.relowner FROM pg_class c WHERE c.oid = 'accounts_dep.smena'::regclass), 'MEMBER')
$$;

-- Accepts a shift record: it gets the acceptance mark 'ok' and can no longer be changed
-- (55_integrity.sql).
CREATE FUNCTION accounts_dep.smena__accept_row_hwo(p_smena_id integer) RETURNS integer
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT accounts_dep.may_accept() THEN
        RAISE EXCEPTION 'Недостаточно прав: принимать записи журнала производства могут только приёмщики и пользователи с полными правами.';
    END IF;
    UPDATE accounts_dep.smena SET ok = 'ok' WHERE id = p_smena_id;
    RETURN p_smena_id;
END $$;

-- Materials usable for a shift record: the source material of the record's technological
-- process (or the material stamped on the record) and, when the order line is painted, its paint.
CREATE FUNCTION accounts_dep.get_gds_from_by_smena(p_smena_id integer)
RETURNS TABLE (id numeric(15,0), s_caption varchar(254), b_is_color boolean)
LANGUAGE sql STABLE AS $$
    SELECT DISTINCT ii.id::numeric(15,0), ii.marka, false
      FROM accounts_dep.smena s
      LEFT JOIN mnf_operation.operation o ON o.id = s.o_id
      LEFT JOIN mnf_proc_tech.proc_tech pt ON pt.id = o.id_proc_tech
      JOIN cmn_inventory_items.inventory_items ii
        ON ii.id = coalesce(NULLIF(s.id_gds_use, 0), NULLIF(pt.id_gds, 0))
     WHERE s.id = p_smena_id
    UNION
    SELECT ii.id::numeric(15,0), ii.marka, true
      FROM accounts_dep.smena s
      JOIN mnf_app.app_spec a ON a.id = s.id_doc_item
      JOIN cmn_inventory_items.inventory_items ii ON ii.id = a.id_ral
     WHERE s.id = p_smena_id AND a.id_ral <> 0
$$;

-- Remainder of a material for a shift record, always one row:
--   'free'     - on hand minus reserved, over the raw-material and blanks warehouses;
--   'reserved' - issued for the record's order line (issue rows marked issued) less what the
--                line's shift records have already booked as used.
-- Any other kind raises an error.
CREATE FUNCTION accounts_dep.get_reminder_qty_by_smena(p_smena_id integer, p_gds_id numeric, p_kind text)
RETURNS TABLE (s_full_caption text, f_qty numeric(28,6))
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v_qty     numeric(28,6);
    v_caption text;
    v_unit    text;
    v_line    numeric;
BEGIN
    SELECT ii.marka, m.s_identification INTO v_caption, v_unit
      FROM cmn_inventory_items.inventory_items ii
      LEFT JOIN cmn_msm.msm m ON m.id = ii.id_msm
     WHERE ii.id = p_gds_id;
    IF p_kind = 'free' THEN
        SELECT coalesce(sum(s.count - s.reserve), 0) INTO v_qty
          FROM stk_stocks.stock s JOIN cmn_department.department d ON d.id = s.id_stock
         WHERE s.id_ii = p_gds_id AND d.type IN (1, 2);
    ELSIF p_kind = 'reserved' THEN
        SELECT id_doc_item INTO v_line FROM accounts_dep.smena WHERE id = p_smena_id;
        SELECT coalesce(sum(so.cnt_gds), 0) INTO v_qty
          FROM stk_stocks.spec_out so
         WHERE so.id_app_spec = v_line AND so.id_gds = p_gds_id AND so.accept;
        v_qty := v_qty - (SELECT coalesce(sum(u.f_qty_use), 0)::numeric
                            FROM accounts_dep.smena_gds_use u
                            JOIN accounts_dep.smena s ON s.id = u.id_smena
                           WHERE s.id_doc_item = v_line AND u.id_gds_use = p_gds_id);
        IF v_qty < 0 THEN v_qty := 0; END IF;
    ELSE
        RAISE EXCEPTION 'Неизвестный вид остатка: %', p_kind;
    END IF;
    -- the quantity as the client's lists show it: comma, no needless zeros
    s_full_caption := format('%s - %s %s', coalesce(v_caption, '?'), replace(trim_scale(v_qty)::text, '.', ','),
                             coalesce(v_unit, ''));
    f_qty := v_qty;
    RETURN NEXT;
END $$;
