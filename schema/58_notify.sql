-- Every committed change of a table announces itself, so that open lists on other workstations
-- read themselves again: one notification per statement on the channel plenor_changes, its
-- payload the table's schema-qualified name. The server sends identical notifications of one
-- transaction once, at its commit; a transaction rolled back sends none. Changes made outside
-- the client (psql, a script) announce themselves the same way.
--
-- The function lends no rights (it runs as whoever changed the table) and sends nothing
-- pg_notify would not let the caller send anyway; the read-only group may not execute it
-- (60_grants.sql), so it cannot hang it on a table of its own either.
CREATE OR REPLACE FUNCTION public.announce_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_catalog.pg_notify('plenor_changes', TG_TABLE_SCHEMA || '.' || TG_TABLE_NAME);
    RETURN NULL;
END $$;

-- Every base table of the enterprise's schemas, also one added since: run again (scripts/dbinit.sh
-- does on an existing database, scripts/restore.sh on a restored one), it adds what is missing.
DO $$
DECLARE r record;
BEGIN
    FOR r IN SELECT n.nspname, c.relname
               FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
              WHERE c.relkind IN ('r', 'p') AND NOT c.relispartition
                AND n.nspname NOT LIKE 'pg\_%' AND n.nspname <> 'information_schema'
                AND NOT EXISTS (SELECT 1 FROM pg_trigger t
                                 WHERE t.tgrelid = c.oid AND t.tgname = 'announce_change')
    LOOP
        EXECUTE format('CREATE TRIGGER announce_change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON %I.%I '
                       'FOR EACH STATEMENT EXECUTE FUNCTION public.announce_change()', r.nspname, r.relname);
    END LOOP;
END $$;
