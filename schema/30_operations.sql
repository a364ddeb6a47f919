-- Operational data: production orders, shift journal, timesheet, stock, purchases.
-- Operational tables may point at directories (so a directory row in use cannot be deleted), but
-- never at each other across schemas: the clearing command empties mnf_app, stk_stocks and
-- stk_purchase one schema at a time.

CREATE TABLE mnf_app.app_doc (
    id               serial PRIMARY KEY,
    d_date           timestamp(0) NOT NULL DEFAULT now(),
    id_jur_person    numeric(15,0),
    id_person        numeric(15,0),
    d_mnf            date,
    d_out            date,
    m_id             numeric(15,0),
    id_app_doc       numeric(15,0) DEFAULT 0,
    id_app_spec      numeric(15,0) DEFAULT 0,
    fk_id_jur_person integer GENERATED ALWAYS AS (NULLIF(id_jur_person, 0)::integer) STORED
                     REFERENCES cmn_contractor.jur_person(id),
    fk_id_person     integer GENERATED ALWAYS AS (NULLIF(id_person, 0)::integer) STORED
                     REFERENCES cmn_contractor.person(id)
);

CREATE TABLE mnf_app.app_spec (
    id           serial PRIMARY KEY,
    id_app_doc   integer NOT NULL REFERENCES mnf_app.app_doc(id) ON DELETE CASCADE,
    id_ii        numeric(15,0),
    cnt          numeric(28,6) NOT NULL DEFAULT 0,
    -- fractions as the ordered quantity: 12.5 done stays 12.5
    done         numeric(28,6) NOT NULL DEFAULT 0,
    id_ral       numeric(15,0) NOT NULL DEFAULT 0,
    id_gds       numeric(15,0) DEFAULT 0,
    price        numeric(15,4) DEFAULT 0,
    cost_price   numeric(15,4) DEFAULT 0,
    state        numeric(15,0) NOT NULL DEFAULT 0,
    accept       t_boolean NOT NULL DEFAULT false,
    accept_stock integer NOT NULL DEFAULT 0,
    gds_price    numeric(15,4) DEFAULT 0,
    job_price    numeric(15,4) DEFAULT 0,
    id_stock_in  integer DEFAULT 0,
    fk_id_ii     integer GENERATED ALWAYS AS (NULLIF(id_ii, 0)::integer) STORED
                 REFERENCES cmn_inventory_items.inventory_items(id),
    fk_id_ral    integer GENERATED ALWAYS AS (NULLIF(id_ral, 0)::integer) STORED
                 REFERENCES cmn_inventory_items.inventory_items(id),
    -- a product once per order, also when two planners add it at once
    CONSTRAINT app_spec_product_once UNIQUE (id_app_doc, id_ii)
);
CREATE INDEX app_spec_ii ON mnf_app.app_spec (id_ii);

-- Document numbers for the report by documents: every production order is a document.
CREATE VIEW mnf_doc.doc WITH (security_invoker = true) AS
    SELECT id, id::text AS s_number, d_date FROM mnf_app.app_doc;

CREATE TABLE accounts_dep.smena (
    id            serial PRIMARY KEY,
    w_id          integer REFERENCES cmn_contractor.person(id),
    i_id          integer,
    o_id          integer,
    cena          numeric(15,4) DEFAULT 0,
    kol_vo        numeric(28,6) NOT NULL DEFAULT 0,
    brak          integer NOT NULL DEFAULT 0,
    data          date,
    smena         integer,
    color         integer DEFAULT 0,
    time          integer NOT NULL DEFAULT 0,
    vvod          timestamp(0) DEFAULT now(),
    ok            char(2) DEFAULT 'no',
    prize         numeric(28,6) DEFAULT 0,
    id_doc        numeric(15,0),
    id_doc_item   numeric(15,0),
    f_gds_qty_use numeric(28,6) DEFAULT 0,
    id_gds_use    numeric(15,0) DEFAULT 0,
    id_cons_use   numeric(15,0) DEFAULT 0
);
CREATE INDEX smena_data ON accounts_dep.smena (data, smena);
CREATE INDEX smena_item ON accounts_dep.smena (id_doc_item);

CREATE TABLE accounts_dep.person_temp (
    id        serial PRIMARY KEY,
    id_smena  integer NOT NULL,
    id_person integer NOT NULL REFERENCES cmn_contractor.person(id)
);

CREATE TABLE accounts_dep.h_tabel (
    id    serial PRIMARY KEY,
    w_id  integer NOT NULL,
    month integer NOT NULL CHECK (month BETWEEN 1 AND 12),
    year  integer NOT NULL,
    smena integer NOT NULL,
    d1  integer NOT NULL DEFAULT 0, d2  integer NOT NULL DEFAULT 0, d3  integer NOT NULL DEFAULT 0,
    d4  integer NOT NULL DEFAULT 0, d5  integer NOT NULL DEFAULT 0, d6  integer NOT NULL DEFAULT 0,
    d7  integer NOT NULL DEFAULT 0, d8  integer NOT NULL DEFAULT 0, d9  integer NOT NULL DEFAULT 0,
    d10 integer NOT NULL DEFAULT 0, d11 integer NOT NULL DEFAULT 0, d12 integer NOT NULL DEFAULT 0,
    d13 integer NOT NULL DEFAULT 0, d14 integer NOT NULL DEFAULT 0, d15 integer NOT NULL DEFAULT 0,
    d16 integer NOT NULL DEFAULT 0, d17 integer NOT NULL DEFAULT 0, d18 integer NOT NULL DEFAULT 0,
    d19 integer NOT NULL DEFAULT 0, d20 integer NOT NULL DEFAULT 0, d21 integer NOT NULL DEFAULT 0,
    d22 integer NOT NULL DEFAULT 0, d23 integer NOT NULL DEFAULT 0, d24 integer NOT NULL DEFAULT 0,
    d25 integer NOT NULL DEFAULT 0, d26 integer NOT NULL DEFAULT 0, d27 integer NOT NULL DEFAULT 0,
    d28 integer NOT NULL DEFAULT 0, d29 integer NOT NULL DEFAULT 0, d30 integer NOT NULL DEFAULT 0,
    d31 integer NOT NULL DEFAULT 0,
    UNIQUE (w_id, smena, month, year)
);

CREATE TABLE accounts_dep.smena_gds_use (
    id          serial PRIMARY KEY,
    id_smena    integer NOT NULL,
    id_gds_use  numeric(15,0),
    f_qty_use   double precision NOT NULL DEFAULT 0,
    id_cons_use numeric(15,0)
);
CREATE INDEX smena_gds_use_smena ON accounts_dep.smena_gds_use (id_smena);

-- The older piece-work tables the period reports join, kept as views over the current
-- catalogue and staff so that the reports find every shift record:
--   oper.id = operation.id, vid = its type, naimen = its result (0 finished product), cena = price;
--   vid_oper = operation types; inventory_items = items, nom being the item's nomenclature kind
--   (the item's own name when it has none); workers = persons, fio = full name.
-- They are read-only and checked with the caller's rights, as every view (10_directories.sql).
CREATE VIEW accounts_dep.vid_oper WITH (security_invoker = true) AS
    SELECT id, s_caption::varchar(50) AS vid FROM mnf_operation.operation_type;

CREATE VIEW accounts_dep.oper WITH (security_invoker = true) AS
    SELECT o.id, o.id_type AS vid, o.id_state::smallint AS naimen, o.price::numeric(19,4) AS cena,
           o.id_inventory_items AS i_id, o.price::double precision AS cena_new
      FROM mnf_operation.operation o;

CREATE VIEW accounts_dep.inventory_items WITH (security_invoker = true) AS
    SELECT ii.id, ii.marka::varchar(50) AS marka,
           coalesce(n.s_caption, ii.marka)::varchar(100) AS nom,
           ii.massa::double precision AS massa
      FROM cmn_inventory_items.inventory_items ii
      LEFT JOIN cmn_inventory_items.nomenclature n ON n.id = ii.id_nom;

CREATE VIEW accounts_dep.workers WITH (security_invoker = true) AS
    SELECT id, s_caption::varchar(50) AS fio FROM cmn_contractor.person;

CREATE TABLE stk_stocks.stock (
    id        serial PRIMARY KEY,
    id_stock  numeric(15,0) NOT NULL,
    id_ii     numeric(15,0) NOT NULL,
    count     numeric(28,6) NOT NULL DEFAULT 0,
    price     numeric(28,6) NOT NULL DEFAULT 0,
    reserve   numeric(28,6) NOT NULL DEFAULT 0,
    gds_price numeric(15,4) NOT NULL DEFAULT 0,
    job_price numeric(15,4) NOT NULL DEFAULT 0,
    fk_id_stock integer GENERATED ALWAYS AS (id_stock::integer) STORED
                REFERENCES cmn_department.department(id),
    fk_id_ii    integer GENERATED ALWAYS AS (id_ii::integer) STORED
                REFERENCES cmn_inventory_items.inventory_items(id),
    UNIQUE (id_stock, id_ii)
);
CREATE INDEX stock_ii ON stk_stocks.stock (id_ii);

-- id_jur_pers is a supplier for purchase receipts and a producing department for finished-goods
-- receipts, so it carries no foreign key itself: fk_id_supplier, which the server fills for
-- purchase receipts only (55_integrity.sql), carries it.
CREATE TABLE stk_stocks.stock_in (
    id               serial PRIMARY KEY,
    date_in          date,
    id_accomp_doc    varchar(254) DEFAULT '0',
    id_jur_pers      numeric(15,0),
    id_department    numeric(15,0),
    d_datetime       date DEFAULT now(),
    fk_id_supplier   integer REFERENCES cmn_contractor.jur_person(id),
    fk_id_department integer GENERATED ALWAYS AS (NULLIF(id_department, 0)::integer) STORED
                     REFERENCES cmn_department.department(id)
);

CREATE TABLE stk_stocks.spec_in (
    id          serial PRIMARY KEY,
    id_stock_in integer NOT NULL REFERENCES stk_stocks.stock_in(id) ON DELETE CASCADE,
    id_gds      numeric(15,0),
    id_msm      numeric(15,0) REFERENCES cmn_msm.msm(id),
    cnt_gds     numeric(28,6) NOT NULL DEFAULT 0,
    price       numeric(15,4) NOT NULL DEFAULT 0,
    nds         numeric(15,4) DEFAULT 0,
    d_datetime  date DEFAULT now(),
    accept      boolean NOT NULL DEFAULT false,
    id_app_spec numeric(15,0) DEFAULT 0,
    -- the purchase request line this line was taken from (it returns to "Закупка" when this
    -- line is deleted before acceptance)
    id_purchase_spec numeric(15,0),
    fk_id_gds   integer GENERATED ALWAYS AS (NULLIF(id_gds, 0)::integer) STORED
                REFERENCES cmn_inventory_items.inventory_items(id)
);
CREATE INDEX spec_in_doc ON stk_stocks.spec_in (id_stock_in);

CREATE TABLE stk_stocks.spec_out (
    id              serial PRIMARY KEY,
    id_gds          numeric(15,0),
    id_stock_out    integer NOT NULL DEFAULT 0,
    -- the warehouse whose stock row carries this row's reservation (0: none booked); the
    -- chooser moves it together with id_stock_out
    id_stock_res    integer NOT NULL DEFAULT 0,
    cnt_gds         numeric(28,6) NOT NULL DEFAULT 0,
    -- what shift work has written off from id_stock_out so far (a work reset returns it there)
    cnt_written     numeric(28,6) NOT NULL DEFAULT 0,
    price           numeric(15,4) NOT NULL DEFAULT 0,
    d_datetime      timestamp(0) DEFAULT now(),
    accept          boolean NOT NULL DEFAULT false,
    id_app_doc      numeric(15,0),
    id_app_spec     numeric(15,0),
    fk_id_gds       integer GENERATED ALWAYS AS (NULLIF(id_gds, 0)::integer) STORED
                    REFERENCES cmn_inventory_items.inventory_items(id),
    fk_id_stock_out integer GENERATED ALWAYS AS (NULLIF(id_stock_out, 0)) STORED
                    REFERENCES cmn_department.department(id)
);
CREATE INDEX spec_out_spec ON stk_stocks.spec_out (id_app_spec);

CREATE TABLE stk_purchase.purchase_doc (
    id               serial PRIMARY KEY,
    d_date           timestamp(0) NOT NULL DEFAULT now(),
    id_jur_person    numeric(15,0),
    id_person        numeric(15,0),
    d_in             date,
    fk_id_jur_person integer GENERATED ALWAYS AS (NULLIF(id_jur_person, 0)::integer) STORED
                     REFERENCES cmn_contractor.jur_person(id),
    fk_id_person     integer GENERATED ALWAYS AS (NULLIF(id_person, 0)::integer) STORED
                     REFERENCES cmn_contractor.person(id)
);

CREATE TABLE stk_purchase.purchase_spec (
    id              serial PRIMARY KEY,
    id_purchase_doc numeric(15,0) NOT NULL,
    id_gds          numeric(15,0),
    cnt             numeric(28,6) NOT NULL DEFAULT 0,
    gds_price       numeric(15,4) NOT NULL DEFAULT 0,
    state           numeric(15,0) NOT NULL DEFAULT 0,
    fk_id_purchase_doc integer GENERATED ALWAYS AS (id_purchase_doc::integer) STORED
                    REFERENCES stk_purchase.purchase_doc(id) ON DELETE CASCADE,
    fk_id_gds       integer GENERATED ALWAYS AS (NULLIF(id_gds, 0)::integer) STORED
                    REFERENCES cmn_inventory_items.inventory_items(id),
    CHECK (state IN (0, 1, 2))
);
