-- Every login of the client is a member of plenor_user (created with the cluster's roles).
DO $$
DECLARE s text;
BEGIN
    FOR s IN SELECT nspname FROM pg_namespace
              WHERE nspname IN ('public', 'adm_user', 'adm_role', 'cmn_contractor', 'cmn_department',
                                'hrms_staffpos', 'cmn_inventory_items', 'cmn_msm', 'cmn_gds_and_srv',
                                'mnf_operation', 'mnf_proc_tech', 'mnf_app', 'mnf_doc', 'accounts_dep',
                                'stk_stocks', 'stk_purchase')
    LOOP
        EXECUTE format('GRANT USAGE ON SCHEMA %I TO plenor_user', s);
        EXECUTE format('GRANT ALL ON ALL TABLES IN SCHEMA %I TO plenor_user', s);
        EXECUTE format('GRANT ALL ON ALL SEQUENCES IN SCHEMA %I TO plenor_user', s);
        EXECUTE format('GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %I TO plenor_user', s);
    END LOOP;
    -- Dates in SQL text are written day first.
    EXECUTE format('ALTER DATABASE %I SET datestyle = %L', current_database(), 'ISO, DMY');
END $$;
