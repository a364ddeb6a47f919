-- What the server's plans rely on: indexes and settings of the database. Run again on an
-- existing database (scripts/dbinit.sh, scripts/restore.sh), it adds what is missing.

-- Serial keys are integers while the columns that refer to them are numeric(15,0) (t_id), so a
-- join or lookup compares id::numeric, which the primary key cannot serve: without these each
-- reservation, shift save or journal list would read the whole catalogue or the order lines.
CREATE INDEX IF NOT EXISTS inventory_items_id_numeric ON cmn_inventory_items.inventory_items ((id::numeric));
CREATE INDEX IF NOT EXISTS app_spec_id_numeric ON mnf_app.app_spec ((id::numeric));
CREATE INDEX IF NOT EXISTS app_doc_id_numeric ON mnf_app.app_doc ((id::numeric));
CREATE INDEX IF NOT EXISTS proc_tech_id_numeric ON mnf_proc_tech.proc_tech ((id::numeric));
CREATE INDEX IF NOT EXISTS operation_id_numeric ON mnf_operation.operation ((id::numeric));
CREATE INDEX IF NOT EXISTS department_id_numeric ON cmn_department.department ((id::numeric));
CREATE INDEX IF NOT EXISTS person_id_numeric ON cmn_contractor.person ((id::numeric));
CREATE INDEX IF NOT EXISTS jur_person_id_numeric ON cmn_contractor.jur_person ((id::numeric));
CREATE INDEX IF NOT EXISTS purchase_doc_id_numeric ON stk_purchase.purchase_doc ((id::numeric));
CREATE INDEX IF NOT EXISTS purchase_spec_id_numeric ON stk_purchase.purchase_spec ((id::numeric));

-- References looked up one row at a time: a line's sub-orders, a request's lines, the receipt
-- line a purchase line went into, the tasks and records of a process or an operation being
-- deleted.
CREATE INDEX IF NOT EXISTS app_doc_parent_line ON mnf_app.app_doc (id_app_spec);
CREATE INDEX IF NOT EXISTS purchase_spec_doc ON stk_purchase.purchase_spec (id_purchase_doc);
CREATE INDEX IF NOT EXISTS spec_in_purchase_line ON stk_stocks.spec_in (id_purchase_spec) WHERE id_purchase_spec IS NOT NULL;
CREATE INDEX IF NOT EXISTS tp_operation_process ON mnf_proc_tech.tp_operation (tp_id);
CREATE INDEX IF NOT EXISTS tp_operation_operation ON mnf_proc_tech.tp_operation (operation_id);
CREATE INDEX IF NOT EXISTS smena_operation ON accounts_dep.smena (o_id);

-- The timesheet opens one month: its unique key starts with the worker.
CREATE INDEX IF NOT EXISTS h_tabel_month ON accounts_dep.h_tabel (year, month, smena);

-- No plan of this database is worth compiling: every session, the client's and a report run
-- from psql alike, would otherwise pay for JIT on its larger statements.
DO $$
BEGIN
    EXECUTE format('ALTER DATABASE %I SET jit = off', current_database());
END $$;
