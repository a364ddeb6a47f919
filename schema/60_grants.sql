-- Access groups, each a database role with the rights its meaning in the client implies (the
-- group roles and the logins' memberships are the cluster's, made by scripts/dbinit.sh):
--   plenor_readonly  reads everything, writes nothing
--   plenor_acceptor  + the operational data (orders, journal, timesheet, stock, purchasing) and
--                    the items' cost price that stock acceptance moves
--   plenor_user      + the directories and the catalogue (the ordinary user)
--   plenor_full      + clearing the operational data, the build stamp, the logins' table
-- Each group is a member of the one above it in this list. Run again on an existing database, it
-- takes back what the roles had before and grants anew.
DO $$
DECLARE
    s text;
    g text;
    r record;
    all_schemas text[] := ARRAY['public', 'adm_user', 'adm_role', 'cmn_contractor', 'cmn_department',
                                'hrms_staffpos', 'cmn_inventory_items', 'cmn_msm', 'cmn_gds_and_srv',
                                'mnf_operation', 'mnf_proc_tech', 'mnf_app', 'mnf_doc', 'accounts_dep',
                                'stk_stocks', 'stk_purchase'];
    operational text[] := ARRAY['mnf_app', 'accounts_dep', 'stk_stocks', 'stk_purchase'];
    directories text[] := ARRAY['adm_role', 'cmn_contractor', 'cmn_department', 'hrms_staffpos',
                                'cmn_inventory_items', 'cmn_msm', 'cmn_gds_and_srv', 'mnf_operation',
                                'mnf_proc_tech'];
BEGIN
    FOREACH s IN ARRAY all_schemas LOOP
        FOREACH g IN ARRAY ARRAY['plenor_readonly', 'plenor_acceptor', 'plenor_user', 'plenor_full'] LOOP
            EXECUTE format('REVOKE ALL ON ALL TABLES IN SCHEMA %I FROM %I', s, g);
            EXECUTE format('REVOKE ALL ON ALL SEQUENCES IN SCHEMA %I FROM %I', s, g);
            EXECUTE format('REVOKE ALL ON ALL FUNCTIONS IN SCHEMA %I FROM %I', s, g);
        END LOOP;
        EXECUTE format('REVOKE ALL ON ALL FUNCTIONS IN SCHEMA %I FROM PUBLIC', s);
        EXECUTE format('GRANT USAGE ON SCHEMA %I TO plenor_readonly', s);
        EXECUTE format('GRANT SELECT ON ALL TABLES IN SCHEMA %I TO plenor_readonly', s);
        EXECUTE format('GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %I TO plenor_acceptor', s);
    END LOOP;
    -- reading functions for everyone
    GRANT EXECUTE ON FUNCTION accounts_dep.get_gds_from_by_smena(integer) TO plenor_readonly;
    GRANT EXECUTE ON FUNCTION accounts_dep.get_reminder_qty_by_smena(integer, numeric, text) TO plenor_readonly;

    FOREACH s IN ARRAY operational LOOP
        EXECUTE format('GRANT INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO plenor_acceptor', s);
        EXECUTE format('GRANT USAGE ON ALL SEQUENCES IN SCHEMA %I TO plenor_acceptor', s);
        EXECUTE format('GRANT TRUNCATE ON ALL TABLES IN SCHEMA %I TO plenor_full', s);
    END LOOP;
    GRANT INSERT, UPDATE, DELETE ON mnf_proc_tech.tp_operation TO plenor_acceptor;
    GRANT TRUNCATE ON mnf_proc_tech.tp_operation TO plenor_full;
    GRANT USAGE ON ALL SEQUENCES IN SCHEMA mnf_proc_tech TO plenor_acceptor;
    GRANT UPDATE (cost_price) ON cmn_inventory_items.inventory_items TO plenor_acceptor;
    -- The stock movements are written by the server alone (57_ledger.sql) and read by everyone;
    -- the clearing group keeps its truncate, which the server allows only with the balances.
    REVOKE INSERT, UPDATE, DELETE ON stk_stocks.movement FROM plenor_acceptor, plenor_user, plenor_full;
    REVOKE ALL ON SEQUENCE stk_stocks.movement_id_seq FROM plenor_acceptor, plenor_user, plenor_full;
    GRANT EXECUTE ON FUNCTION stk_stocks.ledger_mismatches() TO plenor_readonly;
    GRANT EXECUTE ON FUNCTION stk_stocks.movement_cause(smallint) TO plenor_readonly;

    FOREACH s IN ARRAY directories LOOP
        EXECUTE format('GRANT INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO plenor_user', s);
        EXECUTE format('GRANT USAGE ON ALL SEQUENCES IN SCHEMA %I TO plenor_user', s);
    END LOOP;

    -- Views are read, never written: what "ALL TABLES" granted on them is taken back, and each
    -- checks the caller's rights on the tables behind it (also in a database made before its
    -- views said so). No function lends its owner's rights either, but for the integrity
    -- triggers that hold a row the caller may not write for the moment of a check
    -- (55_integrity.sql): a trigger function with its search path pinned (which an older
    -- database, or a backup of one, may hold without its owner's rights: given back here). A
    -- trigger fires whoever may call its function; nobody may call these, so nobody can hang
    -- them on a table of his own (a temporary one) to take those locks at will.
    FOR r IN SELECT n.nspname, c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
              WHERE c.relkind = 'v' AND n.nspname = ANY (all_schemas) LOOP
        EXECUTE format('ALTER VIEW %I.%I SET (security_invoker = true)', r.nspname, r.relname);
        EXECUTE format('REVOKE INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER ON %I.%I FROM PUBLIC, '
                       'plenor_readonly, plenor_acceptor, plenor_user, plenor_full', r.nspname, r.relname);
    END LOOP;
    FOR r IN SELECT p.oid::regprocedure AS f,
                    p.prorettype = 'trigger'::regtype AND array_to_string(p.proconfig, ',') LIKE '%search_path=%' AS kept
               FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
              WHERE n.nspname = ANY (all_schemas)
                AND (p.prosecdef OR p.prorettype = 'trigger'::regtype AND array_to_string(p.proconfig, ',') LIKE '%search_path=%') LOOP
        IF r.kept THEN
            EXECUTE format('ALTER FUNCTION %s SECURITY DEFINER', r.f);
            EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC, plenor_readonly, plenor_acceptor, plenor_user, '
                           'plenor_full', r.f);
        ELSE
            EXECUTE format('ALTER FUNCTION %s SECURITY INVOKER', r.f);
        END IF;
    END LOOP;

    GRANT INSERT, UPDATE, DELETE ON ver TO plenor_full;
    GRANT INSERT, UPDATE, DELETE ON adm_user.users TO plenor_full;
    GRANT EXECUTE ON FUNCTION truncate_tables(text) TO plenor_full;
    REVOKE EXECUTE ON FUNCTION truncate_tables(text) FROM plenor_acceptor;

    -- Dates in SQL text are written day first.
    EXECUTE format('ALTER DATABASE %I SET datestyle = %L', current_database(), 'ISO, DMY');
END $$;
