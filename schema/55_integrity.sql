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
-- two sessions cannot close a circle between them.
CREATE FUNCTION cmn_department.department_no_cycle() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    v_hit text;
BEGIN
    IF NEW.id_parent IS NULL OR NEW.id_parent = 0 THEN
        RETURN NEW;
    END IF;
    PERFORM pg_advisory_xact_lock(hashtext('cmn_department.department tree'));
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

CREATE FUNCTION mnf_proc_tech.proc_tech_not_in_use() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM mnf_proc_tech.tp_operation WHERE tp_id = OLD.id)
       OR EXISTS (SELECT 1 FROM accounts_dep.smena s JOIN mnf_operation.operation o ON o.id = s.o_id
                   WHERE o.id_proc_tech = OLD.id) THEN
        RAISE EXCEPTION 'Техпроцесс № % уже используется в производстве (журнал смен или работы по заявкам): удалить его нельзя.',
            OLD.id;
    END IF;
    RETURN OLD;
END $$;
CREATE TRIGGER proc_tech_not_in_use BEFORE DELETE ON mnf_proc_tech.proc_tech
    FOR EACH ROW EXECUTE FUNCTION mnf_proc_tech.proc_tech_not_in_use();
