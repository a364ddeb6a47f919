-- Catalogue and technology: units, item types, nomenclature kinds, items, processes, operations.

CREATE TABLE cmn_msm.msm (
    id               numeric(15,0) PRIMARY KEY,
    s_code           varchar(254),
    s_caption        varchar(254) NOT NULL,
    s_identification varchar(254),
    n_round          integer DEFAULT 3
);

CREATE TABLE cmn_inventory_items.ii_type (
    id        numeric(15,0) PRIMARY KEY,
    s_caption varchar(254) NOT NULL
);

CREATE TABLE cmn_inventory_items.nomenclature (
    id               serial PRIMARY KEY,
    s_caption        varchar(254) NOT NULL,
    id_department    numeric(15,0) NOT NULL DEFAULT 0,
    fk_id_department integer GENERATED ALWAYS AS (NULLIF(id_department, 0)::integer) STORED
                     REFERENCES cmn_department.department(id),
    -- The detailed product report groups by the kind's name under the older column name.
    nom              varchar(254) GENERATED ALWAYS AS (s_caption) STORED
);

CREATE TABLE cmn_inventory_items.inventory_items (
    id         serial PRIMARY KEY,
    marka      varchar(254) NOT NULL,
    id_nom     integer NOT NULL DEFAULT 0,
    massa      numeric(28,6) NOT NULL DEFAULT 0,
    id_type    integer NOT NULL REFERENCES cmn_inventory_items.ii_type(id),
    width      numeric(28,6) DEFAULT 0,
    thick      numeric(28,6) DEFAULT 0,
    ral        t_boolean NOT NULL DEFAULT false,
    id_msm     numeric(15,0) REFERENCES cmn_msm.msm(id),
    ral_cons   numeric(28,6) NOT NULL DEFAULT 0,
    cost_price numeric(28,6) NOT NULL DEFAULT 0,
    fk_id_nom  integer GENERATED ALWAYS AS (NULLIF(id_nom, 0)) STORED
               REFERENCES cmn_inventory_items.nomenclature(id)
);
CREATE INDEX inventory_items_marka ON cmn_inventory_items.inventory_items (marka);

CREATE TABLE cmn_gds_and_srv.gds_attr (
    id          serial PRIMARY KEY,
    i_id        integer REFERENCES cmn_inventory_items.inventory_items(id) ON DELETE CASCADE,
    f_color_qty numeric(28,6) DEFAULT 0
);

CREATE TABLE mnf_operation.operation_type (
    id            serial PRIMARY KEY,
    s_caption     varchar(254) NOT NULL,
    s_description varchar(4000)
);

CREATE TABLE mnf_operation.operation_state (
    id        numeric(15,0) PRIMARY KEY,
    s_caption varchar(254) NOT NULL
);

-- The sequence keeps its serial name: the client reads the id it issued after an insert.
CREATE TABLE mnf_proc_tech.proc_tech (
    id                    serial PRIMARY KEY,
    id_inventory_items    numeric(15,0),
    s_caption             varchar(254),
    id_gds                numeric(15,0) DEFAULT 0,
    fk_id_inventory_items integer GENERATED ALWAYS AS (NULLIF(id_inventory_items, 0)::integer) STORED
                          REFERENCES cmn_inventory_items.inventory_items(id),
    fk_id_gds             integer GENERATED ALWAYS AS (NULLIF(id_gds, 0)::integer) STORED
                          REFERENCES cmn_inventory_items.inventory_items(id)
);
CREATE INDEX proc_tech_ii ON mnf_proc_tech.proc_tech (id_inventory_items);

-- Operations go with their process. id_gds_from / id_gds_to / f_qty_from are the material norm
-- the consumption window reads (material turned into product, quantity per piece).
CREATE TABLE mnf_operation.operation (
    id                 serial PRIMARY KEY,
    id_type            integer REFERENCES mnf_operation.operation_type(id),
    id_state           numeric(15,0) NOT NULL DEFAULT 0 REFERENCES mnf_operation.operation_state(id),
    price              numeric(15,4) NOT NULL DEFAULT 0,
    id_inventory_items integer REFERENCES cmn_inventory_items.inventory_items(id),
    id_proc_tech       numeric(15,0),
    orderby            integer,
    id_gds_from        numeric(15,0),
    id_gds_to          numeric(15,0),
    f_qty_from         numeric(28,6),
    fk_id_proc_tech    integer GENERATED ALWAYS AS (NULLIF(id_proc_tech, 0)::integer) STORED
                       REFERENCES mnf_proc_tech.proc_tech(id) ON DELETE CASCADE
);
CREATE INDEX operation_pt ON mnf_operation.operation (id_proc_tech);

-- Work tasks of launched order lines. No foreign key into the order tables: those are emptied
-- schema by schema when the operational data is cleared.
CREATE TABLE mnf_proc_tech.tp_operation (
    id           serial PRIMARY KEY,
    app_spec_id  numeric(15,0),
    tp_id        numeric(15,0),
    operation_id numeric(15,0),
    done         numeric(28,6) NOT NULL DEFAULT 0,
    cnt          numeric(28,6) NOT NULL DEFAULT 0,
    orderby      integer
);
CREATE INDEX tp_operation_spec ON mnf_proc_tech.tp_operation (app_spec_id);
