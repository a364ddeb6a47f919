-- The ledger of stock movements beside the balances of stk_stocks.stock: the server writes a
-- movement for every insert, update or delete of a stock row, whoever sends it (the client, a
-- script, an administrator's SQL), so no balance changes without one. The client tells the cause
-- and the document inside the action's transaction (transaction-local settings, below); without
-- them, or with anything that does not read as them, the movement is "outside the client".
-- Movements are never changed or deleted; they go only together with the balances ("Очистить
-- базу" truncates the schema).
--
-- Made for a new database in order, and applied again to an existing one (scripts/dbinit.sh,
-- scripts/restore.sh) before the grants: it keeps what is there, and the balances of a database
-- made before the ledger get an opening movement each.

CREATE TABLE IF NOT EXISTS stk_stocks.movement (
    id            bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    -- the moment of the change (not of the transaction's start): per stock row the times run in
    -- the order the changes were made, whichever transaction began first
    -- an instant, whatever time zone the changing session has set; shown in the reader's
    d_datetime    timestamptz NOT NULL DEFAULT clock_timestamp(),
    s_login       text NOT NULL DEFAULT session_user,
    id_stock      numeric(15,0) NOT NULL,
    id_ii         numeric(15,0) NOT NULL,
    f_count       numeric(28,6) NOT NULL,  -- change of count
    f_reserve     numeric(28,6) NOT NULL,  -- change of reserve
    price         numeric(28,6) NOT NULL,  -- unit price after
    count_after   numeric(28,6) NOT NULL,
    reserve_after numeric(28,6) NOT NULL,
    -- stk_stocks.movement_cause() names them
    n_cause       smallint NOT NULL DEFAULT 0 CHECK (n_cause BETWEEN 0 AND 8),
    -- the document: receipt order and line (purchase or finished goods), production order and
    -- line, shift record; no foreign keys: the history outlives a deleted order or record
    id_stock_in   integer,
    id_spec_in    integer,
    id_app_doc    integer,
    id_app_spec   integer,
    id_smena      integer
);
-- the window: one warehouse and item over a period, newest first; a document's movements
CREATE INDEX IF NOT EXISTS movement_place ON stk_stocks.movement (id_stock, id_ii, d_datetime, id);
CREATE INDEX IF NOT EXISTS movement_receipt_line ON stk_stocks.movement (id_spec_in) WHERE id_spec_in IS NOT NULL;
CREATE INDEX IF NOT EXISTS movement_order_line ON stk_stocks.movement (id_app_spec) WHERE id_app_spec IS NOT NULL;

-- The cause in the user's words.
CREATE OR REPLACE FUNCTION stk_stocks.movement_cause(p_cause smallint) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE p_cause
        WHEN 1 THEN 'Начальный остаток'
        WHEN 2 THEN 'Приёмка по приходному ордеру'
        WHEN 3 THEN 'Резерв под заявку'
        WHEN 4 THEN 'Перенос резерва на другой склад'
        WHEN 5 THEN 'Снятие резерва'
        WHEN 6 THEN 'Списание в производство'
        WHEN 7 THEN 'Возврат при очистке работ'
        WHEN 8 THEN 'Приход готовой продукции'
        ELSE 'Изменение вне программы'
    END
$$;

-- What the client told for the rest of its transaction:
--   plenor.stock_cause         opening, acceptance, reservation, move, release, writeoff, return,
--                              goods_receipt
--   plenor.stock_receipt, plenor.stock_receipt_line, plenor.stock_order,
--   plenor.stock_order_line, plenor.stock_shift_record    the document's ids, empty for none
-- Any session can set these to anything. A value that does not read as one of them never stops
-- the change of stock (a balance must not be refused for what a label says): the movement is
-- then "outside the client", without a document, under the login that made it.
--
-- One movement per changed stock row: the change of count and reserve and what the row holds
-- after it. A row moved to another warehouse or item leaves its old place (a movement there)
-- and arrives whole at the new one. An update that changes neither count, reserve nor price
-- (a claim, a cost share alone) is no movement (the update trigger's condition: the function is
-- not even called); a price alone is one: the value of the stock changed, and the acceptance or
-- receipt that repriced it is named.
CREATE OR REPLACE FUNCTION stk_stocks.stock_movement() RETURNS trigger LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_cause smallint := CASE current_setting('plenor.stock_cause', true)
        WHEN 'opening' THEN 1 WHEN 'acceptance' THEN 2 WHEN 'reservation' THEN 3 WHEN 'move' THEN 4
        WHEN 'release' THEN 5 WHEN 'writeoff' THEN 6 WHEN 'return' THEN 7 WHEN 'goods_receipt' THEN 8
        ELSE 0 END;
    v_doc   text[];
    v_moved boolean := TG_OP = 'UPDATE' AND (NEW.id_stock <> OLD.id_stock OR NEW.id_ii <> OLD.id_ii);
BEGIN
    -- a NaN would stay in the movements' sums for good, and no movement can be mended
    IF TG_OP <> 'DELETE' AND (NEW.count = 'NaN' OR NEW.reserve = 'NaN' OR NEW.price = 'NaN') THEN
        RAISE EXCEPTION 'Количество, резерв и цена ТМЦ на складе должны быть числами.';
    END IF;
    IF v_cause <> 0 THEN
        v_doc := ARRAY[current_setting('plenor.stock_receipt', true), current_setting('plenor.stock_receipt_line', true),
                       current_setting('plenor.stock_order', true), current_setting('plenor.stock_order_line', true),
                       current_setting('plenor.stock_shift_record', true)];
        IF array_to_string(v_doc, ',', '') !~ '^([0-9]{1,9})?(,([0-9]{1,9})?){4}$' THEN
            v_cause := 0;
        END IF;
    END IF;
    IF v_cause = 0 THEN
        v_doc := ARRAY[NULL, NULL, NULL, NULL, NULL]::text[];
    END IF;
    IF TG_OP = 'DELETE' OR v_moved THEN
        INSERT INTO stk_stocks.movement (id_stock, id_ii, f_count, f_reserve, price, count_after, reserve_after, n_cause,
                                         id_stock_in, id_spec_in, id_app_doc, id_app_spec, id_smena)
        VALUES (OLD.id_stock, OLD.id_ii, -OLD.count, -OLD.reserve, OLD.price, 0, 0, v_cause,
                NULLIF(v_doc[1], '')::integer, NULLIF(v_doc[2], '')::integer, NULLIF(v_doc[3], '')::integer,
                NULLIF(v_doc[4], '')::integer, NULLIF(v_doc[5], '')::integer);
        IF TG_OP = 'DELETE' THEN
            RETURN NULL;
        END IF;
    END IF;
    INSERT INTO stk_stocks.movement (id_stock, id_ii, f_count, f_reserve, price, count_after, reserve_after, n_cause,
                                     id_stock_in, id_spec_in, id_app_doc, id_app_spec, id_smena)
    VALUES (NEW.id_stock, NEW.id_ii,
            CASE WHEN TG_OP = 'INSERT' OR v_moved THEN NEW.count ELSE NEW.count - OLD.count END,
            CASE WHEN TG_OP = 'INSERT' OR v_moved THEN NEW.reserve ELSE NEW.reserve - OLD.reserve END,
            NEW.price, NEW.count, NEW.reserve, v_cause,
            NULLIF(v_doc[1], '')::integer, NULLIF(v_doc[2], '')::integer, NULLIF(v_doc[3], '')::integer,
            NULLIF(v_doc[4], '')::integer, NULLIF(v_doc[5], '')::integer);
    RETURN NULL;
END $$;
CREATE OR REPLACE TRIGGER stock_movement AFTER INSERT OR DELETE ON stk_stocks.stock
    FOR EACH ROW EXECUTE FUNCTION stk_stocks.stock_movement();
CREATE OR REPLACE TRIGGER stock_movement_update AFTER UPDATE ON stk_stocks.stock
    FOR EACH ROW WHEN (NEW.count <> OLD.count OR NEW.reserve <> OLD.reserve OR NEW.price <> OLD.price
                       OR NEW.id_stock <> OLD.id_stock OR NEW.id_ii <> OLD.id_ii)
    EXECUTE FUNCTION stk_stocks.stock_movement();

-- A truncate of the balances takes each row out first, so its movement is written as for any
-- delete and the ledger agrees even then; when the ledger is truncated in the same command (the
-- clearing of the schema), those movements go with it.
CREATE OR REPLACE FUNCTION stk_stocks.stock_truncated() RETURNS trigger LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    DELETE FROM stk_stocks.stock;
    RETURN NULL;
END $$;
CREATE OR REPLACE TRIGGER stock_truncated BEFORE TRUNCATE ON stk_stocks.stock
    FOR EACH STATEMENT EXECUTE FUNCTION stk_stocks.stock_truncated();

-- Movements stay as written, for the owner too: no update, no delete; a truncate only together
-- with the balances (afterwards no stock row is left that the lost movements made).
CREATE OR REPLACE FUNCTION stk_stocks.movement_kept() RETURNS trigger LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF TG_OP = 'TRUNCATE' THEN
        IF EXISTS (SELECT 1 FROM stk_stocks.stock) THEN
            RAISE EXCEPTION 'Движения ТМЦ очищаются только вместе с остатками на складах.';
        END IF;
        RETURN NULL;
    END IF;
    RAISE EXCEPTION 'Движения ТМЦ не изменяются и не удаляются.';
END $$;
CREATE OR REPLACE TRIGGER movement_kept BEFORE UPDATE OR DELETE ON stk_stocks.movement
    FOR EACH ROW EXECUTE FUNCTION stk_stocks.movement_kept();
CREATE OR REPLACE TRIGGER movement_truncated AFTER TRUNCATE ON stk_stocks.movement
    FOR EACH STATEMENT EXECUTE FUNCTION stk_stocks.movement_kept();

-- Every warehouse and item whose balance differs from the sum of its movements: rows deleted
-- without their movements' sum coming to 0 and movements without a row included. Empty when
-- the ledger agrees.
CREATE OR REPLACE FUNCTION stk_stocks.ledger_mismatches()
RETURNS TABLE (warehouse numeric, item numeric, stock_count numeric, stock_reserve numeric, ledger_count numeric,
               ledger_reserve numeric)
LANGUAGE sql STABLE AS $$
    SELECT coalesce(s.id_stock, m.id_stock), coalesce(s.id_ii, m.id_ii), coalesce(s.count, 0), coalesce(s.reserve, 0),
           coalesce(m.c, 0), coalesce(m.r, 0)
      FROM stk_stocks.stock s
      FULL JOIN (SELECT id_stock, id_ii, sum(f_count) AS c, sum(f_reserve) AS r
                   FROM stk_stocks.movement GROUP BY id_stock, id_ii) m
        ON m.id_stock = s.id_stock AND m.id_ii = s.id_ii
     WHERE coalesce(s.count, 0) <> coalesce(m.c, 0) OR coalesce(s.reserve, 0) <> coalesce(m.r, 0)
     ORDER BY 1, 2
$$;

-- A database made before the ledger: each balance without a movement gets its opening one.
INSERT INTO stk_stocks.movement (id_stock, id_ii, f_count, f_reserve, price, count_after, reserve_after, n_cause)
SELECT s.id_stock, s.id_ii, s.count, s.reserve, s.price, s.count, s.reserve, 1
  FROM stk_stocks.stock s
 WHERE NOT EXISTS (SELECT 1 FROM stk_stocks.movement m WHERE m.id_stock = s.id_stock AND m.id_ii = s.id_ii)
 ORDER BY s.id;
