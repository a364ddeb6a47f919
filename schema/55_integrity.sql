-- Integrity the server keeps whatever client writes.

-- A reference column behind a shadow foreign key (fk_<name>, see 10_directories.sql) holds a
-- row's id or 0 for "none": never a negative number.
DO $$
DECLARE r record;
BEGIN
    FOR r IN SELECT table_schema, table_name, substr(column_name, 4) AS source
               FROM information_schema.columns
              WHERE column_name LIKE 'fk\_%' AND is_generated = 'ALWAYS'
    LOOP
        EXECUTE format('ALTER TABLE %I.%I ADD CONSTRAINT %I CHECK (%I >= 0)',
                       r.table_schema, r.table_name, r.table_name || '_' || r.source || '_not_negative', r.source);
    END LOOP;
END $$;

-- A department cannot become its own ancestor. Changes of the tree are taken one at a time, so
-- two sessions cannot close a circle between them. The lock taken for that is one only a login
-- that may write departments can take: a reading login can neither take it nor hold it against
-- every department save (an advisory lock anybody could).
CREATE FUNCTION cmn_department.department_no_cycle() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    v_hit text;
BEGIN
    IF NEW.id_parent IS NULL OR NEW.id_parent = 0 THEN
        RETURN NEW;
    END IF;
    LOCK TABLE cmn_department.department IN SHARE UPDATE EXCLUSIVE MODE;
    IF NEW.id_parent = NEW.id THEN
        RAISE EXCEPTION 'Подразделение «%» не может быть родительским для самого себя.', NEW.s_caption;
    END IF;
    WITH RECURSIVE up(id, id_parent, s_caption) AS (
        SELECT d.id, d.id_parent, d.s_caption FROM cmn_department.department d WHERE d.id = NEW.id_parent
        UNION
        SELECT d.id, d.id_parent, d.s_caption FROM cmn_department.department d JOIN up ON d.id = up.id_parent
         WHERE up.id_parent <> 0
    )
    SELECT s_caption INTO v_hit FROM up WHERE id = NEW.id LIMIT 1;
    IF FOUND THEN
        RAISE EXCEPTION 'Подразделение «%» не может входить в собственное подчинённое подразделение.', NEW.s_caption;
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER department_no_cycle BEFORE INSERT OR UPDATE OF id_parent ON cmn_department.department
    FOR EACH ROW EXECUTE FUNCTION cmn_department.department_no_cycle();

-- Material is written off at the first operation of a route: a number is used once per process.
ALTER TABLE mnf_operation.operation ADD CONSTRAINT operation_number_once UNIQUE (id_proc_tech, orderby);

-- Production records keep their operations and processes: the shift journal and the work
-- tasks of launched order lines point at them without foreign keys (those tables are emptied
-- schema by schema when the operational data is cleared), so the deletes are refused here.
CREATE FUNCTION mnf_operation.operation_not_in_use() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM accounts_dep.smena WHERE o_id = OLD.id)
       OR EXISTS (SELECT 1 FROM mnf_proc_tech.tp_operation WHERE operation_id = OLD.id) THEN
        RAISE EXCEPTION 'Операция № % техпроцесса № % уже учтена в производстве (журнал смен или работы по заявкам): удалить её нельзя.',
            OLD.orderby, OLD.id_proc_tech;
    END IF;
    RETURN OLD;
END $$;
CREATE TRIGGER operation_not_in_use BEFORE DELETE ON mnf_operation.operation
    FOR EACH ROW EXECUTE FUNCTION mnf_operation.operation_not_in_use();

-- An order line names its process by product and source material (app_spec.id_ii, id_gds: launch
-- takes the tasks from the process of that pair), so a process is in use while a line names its
-- pair, whatever the line's state. The delete or the change of a process holds its row; a line
-- is entered holding the rows of its pair's processes (shared): the delete waits for a line being
-- entered and then sees it, the line waits for the delete and then finds its process gone.

-- The orders whose lines name a pair, for the refusals ("2, 5, 11"; after five "…"); NULL: none.
CREATE FUNCTION mnf_proc_tech.orders_of_pair(p_product numeric, p_source numeric) RETURNS text
LANGUAGE sql AS $$
    SELECT string_agg(d::text, ', ' ORDER BY d) FILTER (WHERE n <= 5) || CASE WHEN count(*) > 5 THEN ', …' ELSE '' END
      FROM (SELECT d, row_number() OVER (ORDER BY d) AS n
              FROM (SELECT DISTINCT s.id_app_doc AS d FROM mnf_app.app_spec s
                     WHERE s.id_ii = p_product AND coalesce(s.id_gds, 0) = coalesce(p_source, 0)
                     ORDER BY 1 LIMIT 6) x) y
$$;

CREATE FUNCTION mnf_proc_tech.proc_tech_not_in_use() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    v_orders text;
BEGIN
    IF TG_OP = 'UPDATE' AND NEW.id_inventory_items IS NOT DISTINCT FROM OLD.id_inventory_items
       AND NEW.id_gds IS NOT DISTINCT FROM OLD.id_gds THEN
        RETURN NEW;
    END IF;
    v_orders := mnf_proc_tech.orders_of_pair(OLD.id_inventory_items, OLD.id_gds);
    IF v_orders IS NOT NULL THEN
        IF TG_OP = 'UPDATE' THEN
            RAISE EXCEPTION 'Техпроцесс № % используется в заявках в производство (№ %): изделие и исходный ТМЦ изменить нельзя.',
                OLD.id, v_orders;
        END IF;
        RAISE EXCEPTION 'Техпроцесс № % используется в заявках в производство (№ %): удалить его нельзя.',
            OLD.id, v_orders;
    END IF;
    IF TG_OP = 'UPDATE' THEN
        RETURN NEW;
    END IF;
    IF EXISTS (SELECT 1 FROM mnf_proc_tech.tp_operation WHERE tp_id = OLD.id)
       OR EXISTS (SELECT 1 FROM accounts_dep.smena s JOIN mnf_operation.operation o ON o.id = s.o_id
                   WHERE o.id_proc_tech = OLD.id) THEN
        RAISE EXCEPTION 'Техпроцесс № % уже используется в производстве (журнал смен или работы по заявкам): удалить его нельзя.',
            OLD.id;
    END IF;
    RETURN OLD;
END $$;
CREATE TRIGGER proc_tech_not_in_use BEFORE DELETE OR UPDATE OF id_inventory_items, id_gds ON mnf_proc_tech.proc_tech
    FOR EACH ROW EXECUTE FUNCTION mnf_proc_tech.proc_tech_not_in_use();

-- Lines of old data, and sub-order lines of a blank without a process, name no process, so having
-- none is not refused here (the client refuses entering such a line); a process deleted while the
-- line waited for it is. Whoever may write lines holds the processes' rows for that moment, also
-- without the right to change processes: hence the owner's rights, for this lock only.
CREATE FUNCTION mnf_app.app_spec_keeps_its_process() RETURNS trigger LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_had boolean;
BEGIN
    v_had := EXISTS (SELECT 1 FROM mnf_proc_tech.proc_tech pt
                      WHERE pt.id_inventory_items = NEW.id_ii AND coalesce(pt.id_gds, 0) = coalesce(NEW.id_gds, 0));
    IF NOT v_had THEN
        RETURN NEW;
    END IF;
    PERFORM 1 FROM mnf_proc_tech.proc_tech pt
      WHERE pt.id_inventory_items = NEW.id_ii AND coalesce(pt.id_gds, 0) = coalesce(NEW.id_gds, 0)
      ORDER BY pt.id FOR SHARE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Техпроцесс изделия только что удалил или изменил другой пользователь: строку заявки записать нельзя. Выберите изделие заново.';
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER app_spec_keeps_its_process BEFORE INSERT OR UPDATE OF id_ii, id_gds ON mnf_app.app_spec
    FOR EACH ROW EXECUTE FUNCTION mnf_app.app_spec_keeps_its_process();

-- The last operation launch can make a task of (one with a type) of a process that order lines
-- name cannot go, neither deleted nor moved to another process nor left without its type:
-- launch would find nothing to do and the lines' reserve would stay for good. The process row is
-- held, so two such changes of its last two operations, or one and a line being entered, take
-- turns. (With the process itself its operations go: its own delete decided; the row is then no
-- longer seen here.) Whoever may change operations holds the process row for that moment, also
-- without the right to change processes: hence the owner's rights, for this check only.
CREATE FUNCTION mnf_operation.operation_keeps_a_route() RETURNS trigger LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_pt     record;
    v_orders text;
BEGIN
    IF OLD.id_type IS NULL
       OR TG_OP = 'UPDATE' AND NEW.id_proc_tech IS NOT DISTINCT FROM OLD.id_proc_tech AND NEW.id_type IS NOT NULL THEN
        RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
    END IF;
    SELECT pt.id, pt.id_inventory_items, pt.id_gds INTO v_pt FROM mnf_proc_tech.proc_tech pt
     WHERE pt.id = OLD.id_proc_tech FOR NO KEY UPDATE;
    IF NOT FOUND
       OR EXISTS (SELECT 1 FROM mnf_operation.operation o
                   WHERE o.id_proc_tech = OLD.id_proc_tech AND o.id <> OLD.id AND o.id_type IS NOT NULL) THEN
        RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
    END IF;
    v_orders := mnf_proc_tech.orders_of_pair(v_pt.id_inventory_items, v_pt.id_gds);
    IF v_orders IS NOT NULL THEN
        IF TG_OP = 'UPDATE' THEN
            RAISE EXCEPTION 'Операция № % — последняя в техпроцессе № %, который используется в заявках в производство (№ %): перенести её в другой техпроцесс или оставить без вида операции нельзя.',
                OLD.orderby, v_pt.id, v_orders;
        END IF;
        RAISE EXCEPTION 'Операция № % — последняя в техпроцессе № %, который используется в заявках в производство (№ %): удалить её нельзя.',
            OLD.orderby, v_pt.id, v_orders;
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END $$;
CREATE TRIGGER operation_keeps_a_route BEFORE DELETE OR UPDATE OF id_proc_tech, id_type ON mnf_operation.operation
    FOR EACH ROW EXECUTE FUNCTION mnf_operation.operation_keeps_a_route();

-- The supplier of a purchase receipt (an order into a raw-material warehouse) is a contractor
-- the order keeps: the server fills fk_id_supplier from the order, so deleting that contractor
-- is refused as any referenced directory row is. A finished-goods receipt names a producing
-- department in id_jur_pers and gets no supplier.
CREATE FUNCTION stk_stocks.stock_in_supplier() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    NEW.fk_id_supplier := CASE WHEN EXISTS (SELECT 1 FROM cmn_department.department d
                                             WHERE d.id = NEW.id_department AND d.type = 2)
                               THEN NULLIF(NEW.id_jur_pers, 0)::integer END;
    RETURN NEW;
END $$;
CREATE TRIGGER stock_in_supplier BEFORE INSERT OR UPDATE ON stk_stocks.stock_in
    FOR EACH ROW EXECUTE FUNCTION stk_stocks.stock_in_supplier();

-- What stock was computed from stays: an accepted receipt line is not deleted, taken back or
-- changed, an order with accepted lines is not deleted or moved to another warehouse; an order
-- line in work (state other than 0, or anything hanging on it: its reserve's issue rows, its work
-- tasks, its shift records) is not deleted, nor the order holding it, and does not go back to
-- entered while anything hangs on it; a purchase line that moved on (or that a receipt line
-- names) is deleted only with its request, and one on stock stays there. The windows check the
-- same first and say so in their words; these hold for any client, whatever state a line was
-- set to first, and close the race of a check against a change.
CREATE FUNCTION stk_stocks.spec_in_keeps_accepted() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'DELETE' THEN
        IF OLD.accept THEN
            RAISE EXCEPTION 'Невозможно удалить принятую строку спецификации!';
        END IF;
        RETURN OLD;
    END IF;
    IF OLD.accept AND (NOT NEW.accept OR NEW.id_stock_in <> OLD.id_stock_in OR NEW.id_gds IS DISTINCT FROM OLD.id_gds
                       OR NEW.cnt_gds <> OLD.cnt_gds OR NEW.price <> OLD.price) THEN
        RAISE EXCEPTION 'Строка спецификации уже принята на склад: изменить её нельзя.';
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER spec_in_keeps_accepted BEFORE UPDATE OR DELETE ON stk_stocks.spec_in
    FOR EACH ROW EXECUTE FUNCTION stk_stocks.spec_in_keeps_accepted();

CREATE FUNCTION stk_stocks.stock_in_keeps_accepted() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF (TG_OP = 'DELETE' OR NEW.id_department IS DISTINCT FROM OLD.id_department)
       AND EXISTS (SELECT 1 FROM stk_stocks.spec_in WHERE id_stock_in = OLD.id AND accept) THEN
        IF TG_OP = 'DELETE' THEN
            RAISE EXCEPTION 'У ордера есть принятые строки спецификации! Удаление невозможно.';
        END IF;
        RAISE EXCEPTION 'В ордере есть принятые строки: их остатки уже на складе ордера, поэтому склад изменить нельзя.';
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END $$;
CREATE TRIGGER stock_in_keeps_accepted BEFORE UPDATE OR DELETE ON stk_stocks.stock_in
    FOR EACH ROW EXECUTE FUNCTION stk_stocks.stock_in_keeps_accepted();

-- What hangs on an order line, for the refusals; NULL when nothing does.
CREATE FUNCTION mnf_app.work_of_line(p_line numeric) RETURNS text LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN EXISTS (SELECT 1 FROM accounts_dep.smena WHERE id_doc_item = p_line) THEN 'записи журнала производства'
                WHEN EXISTS (SELECT 1 FROM mnf_proc_tech.tp_operation WHERE app_spec_id = p_line) THEN 'работы по операциям'
                WHEN EXISTS (SELECT 1 FROM stk_stocks.spec_out WHERE id_app_spec = p_line) THEN 'резерв ТМЦ на складе'
           END
$$;

CREATE FUNCTION mnf_app.app_spec_keeps_work() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    v_work text;
BEGIN
    IF TG_OP = 'DELETE' THEN
        IF OLD.state <> 0 OR mnf_app.work_of_line(OLD.id) IS NOT NULL THEN
            RAISE EXCEPTION 'Невозможно удалить принятую в работу строку спецификации!';
        END IF;
        RETURN OLD;
    END IF;
    -- entered again only when its reserve was given back (a stranded line before its delete)
    IF NEW.state = 0 AND OLD.state <> 0 THEN
        v_work := mnf_app.work_of_line(OLD.id);
        IF v_work IS NOT NULL THEN
            RAISE EXCEPTION 'Строку спецификации № % нельзя вернуть во введённые: по ней есть %.', OLD.id, v_work;
        END IF;
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER app_spec_keeps_work BEFORE DELETE OR UPDATE OF state ON mnf_app.app_spec
    FOR EACH ROW EXECUTE FUNCTION mnf_app.app_spec_keeps_work();

CREATE FUNCTION mnf_app.app_doc_keeps_work() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM mnf_app.app_spec s WHERE s.id_app_doc = OLD.id
                  AND (s.state <> 0 OR mnf_app.work_of_line(s.id) IS NOT NULL)) THEN
        RAISE EXCEPTION 'У ордера есть принятые строки спецификации! Удаление невозможно.';
    END IF;
    RETURN OLD;
END $$;
CREATE TRIGGER app_doc_keeps_work BEFORE DELETE ON mnf_app.app_doc
    FOR EACH ROW EXECUTE FUNCTION mnf_app.app_doc_keeps_work();

-- A request's lines go with the request whatever their state (the request itself is deleted
-- without looking at them); alone, only a line still being drawn up, which no receipt line
-- names, is deleted. A line on stock stays there: it goes back to "Закупка" only when its
-- receipt line goes before acceptance, never to "Оформление".
CREATE FUNCTION stk_purchase.purchase_spec_keeps_taken() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'DELETE' THEN
        IF EXISTS (SELECT 1 FROM stk_purchase.purchase_doc WHERE id = OLD.id_purchase_doc)
           AND (OLD.state <> 0 OR EXISTS (SELECT 1 FROM stk_stocks.spec_in WHERE id_purchase_spec = OLD.id)) THEN
            RAISE EXCEPTION 'Невозможно удалить принятую строку спецификации!';
        END IF;
        RETURN OLD;
    END IF;
    IF OLD.state = 2 AND NEW.state <> 2
       AND (NEW.state <> 1 OR EXISTS (SELECT 1 FROM stk_stocks.spec_in WHERE id_purchase_spec = OLD.id AND accept)) THEN
        RAISE EXCEPTION 'Строка заявки на закупку уже на складе: вернуть её в «%» нельзя.',
            CASE WHEN NEW.state = 1 THEN 'Закупка' ELSE 'Оформление' END;
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER purchase_spec_keeps_taken BEFORE DELETE OR UPDATE OF state ON stk_purchase.purchase_spec
    FOR EACH ROW EXECUTE FUNCTION stk_purchase.purchase_spec_keeps_taken();

-- An accepted shift record (ok) is what the line's receipt and the pay were counted from: it is
-- not changed, taken back or deleted. Only the acceptor and full-rights groups accept (the
-- journal's "Принять"); the finished-goods receipt marks the records of the line it receives,
-- whoever receives it.
CREATE FUNCTION accounts_dep.smena_keeps_accepted() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP <> 'INSERT' AND OLD.ok = 'ok' THEN
        IF TG_OP = 'DELETE' THEN
            RAISE EXCEPTION 'Запись журнала уже принята: удалить её нельзя.';
        END IF;
        IF NEW IS DISTINCT FROM OLD THEN
            RAISE EXCEPTION 'Запись журнала уже принята: изменить её нельзя.';
        END IF;
        RETURN NEW;
    END IF;
    IF TG_OP <> 'DELETE' AND NEW.ok = 'ok' AND NOT accounts_dep.may_accept()
       AND NOT EXISTS (SELECT 1 FROM mnf_app.app_spec a WHERE a.id = NEW.id_doc_item AND a.accept_stock = 2) THEN
        RAISE EXCEPTION 'Недостаточно прав: принимать записи журнала производства могут только приёмщики и пользователи с полными правами.';
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END $$;
CREATE TRIGGER smena_keeps_accepted BEFORE INSERT OR UPDATE OR DELETE ON accounts_dep.smena
    FOR EACH ROW EXECUTE FUNCTION accounts_dep.smena_keeps_accepted();
