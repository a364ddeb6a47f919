-- Domains and schemas of the enterprise database.
-- The client casts to the domains inside its SQL text ("::t_money", "now()::t_date").

CREATE DOMAIN t_id       AS numeric(15,0);
CREATE DOMAIN t_float    AS numeric(28,6);
CREATE DOMAIN t_money    AS numeric(15,4);
CREATE DOMAIN t_boolean  AS boolean;
CREATE DOMAIN t_date     AS date;
CREATE DOMAIN t_datetime AS timestamp(0) without time zone;
CREATE DOMAIN t_code     AS varchar(30);
CREATE DOMAIN t_integer  AS integer;

CREATE SCHEMA adm_user;
CREATE SCHEMA adm_role;
CREATE SCHEMA cmn_contractor;
CREATE SCHEMA cmn_department;
CREATE SCHEMA hrms_staffpos;
CREATE SCHEMA cmn_inventory_items;
CREATE SCHEMA cmn_msm;
CREATE SCHEMA cmn_gds_and_srv;
CREATE SCHEMA mnf_operation;
CREATE SCHEMA mnf_proc_tech;
CREATE SCHEMA mnf_app;
CREATE SCHEMA mnf_doc;
CREATE SCHEMA accounts_dep;
CREATE SCHEMA stk_stocks;
CREATE SCHEMA stk_purchase;
