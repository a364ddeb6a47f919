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

-- Finished lines not yet received: few among all the order lines, asked for by the receipt of
-- finished goods (its list and "Принять все").
CREATE INDEX IF NOT EXISTS app_spec_finished_unreceived ON mnf_app.app_spec (accept_stock) WHERE state = 3 AND accept_stock <> 2;

-- The timesheet opens one month: its unique key starts with the worker.
CREATE INDEX IF NOT EXISTS h_tabel_month ON accounts_dep.h_tabel (year, month, smena);

-- No plan of this database is worth compiling: every session, the client's and a report run
-- from psql alike, would otherwise pay for JIT on its larger statements.
DO $$
BEGIN
    EXECUTE format('ALTER DATABASE %I SET jit = off', current_database());
END $$;

-- Every foreign key's referencing columns lead an index: a delete or a key change of the row it
-- names (an item, a department, an order) then finds the rows naming it by that index instead of
-- reading each referencing table whole. A key declared later gets its index when this runs again;
-- each index is built in a transaction of its own (psql runs every generated statement apart),
-- so a table waits only for its own index.
SELECT format('CREATE INDEX IF NOT EXISTS %I ON %s (%s)', left(cl.relname || '_' || names.suffix, 56) || '_ref',
              c.conrelid::regclass, names.cols)
  FROM pg_constraint c
  JOIN pg_class cl ON cl.oid = c.conrelid
  JOIN pg_namespace n ON n.oid = cl.relnamespace
  CROSS JOIN LATERAL (SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY k.o) AS cols,
                             string_agg(a.attname, '_' ORDER BY k.o) AS suffix
                        FROM unnest(c.conkey) WITH ORDINALITY k(attnum, o)
                        JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = k.attnum) names
 WHERE c.contype = 'f' AND n.nspname NOT IN ('pg_catalog', 'information_schema')
   AND NOT EXISTS (SELECT 1 FROM pg_index i
                    WHERE i.indrelid = c.conrelid AND i.indpred IS NULL AND i.indisvalid
                      AND i.indnkeyatts >= cardinality(c.conkey)
                      AND (SELECT bool_and(i.indkey[k.o - 1] = k.attnum)
                             FROM unnest(c.conkey) WITH ORDINALITY k(attnum, o)))
 ORDER BY 1
\gexec
