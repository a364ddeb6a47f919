-- Directories: departments and warehouses, roles, positions, staff, users, contractors.
--
-- Foreign keys. A reference that is always real carries a plain foreign key. Two kinds cannot:
-- columns where the client writes 0 for "nothing chosen" (a position without a department, a
-- department without a parent, an order line without paint, ...), and numeric(15,0) columns that
-- point at an integer serial key (PostgreSQL refuses numeric -> integer foreign keys). Each such
-- column gets a stored shadow column fk_<name> = NULLIF(<name>, 0)::integer that carries the
-- foreign key instead: 0 stays allowed, any other value must name a real row, and deleting a row
-- that is still referenced is refused by the server with the constraint's message.

-- Build stamp of the newest client that connected, and the decimal separator for SQL text.
CREATE TABLE ver (
    d     integer,
    t     integer,
    delim varchar(255)
);

CREATE TABLE cmn_department.department (
    id            serial PRIMARY KEY,
    s_caption     varchar(254) NOT NULL,
    s_description varchar(4000),
    id_parent     numeric(15,0) NOT NULL DEFAULT 0,
    type          numeric(15,0) NOT NULL DEFAULT -1,   -- -1 department, 0 finished goods, 1 blanks, 2 raw material
    s_type        varchar(254) DEFAULT '',
    fk_id_parent  integer GENERATED ALWAYS AS (NULLIF(id_parent, 0)::integer) STORED
                  REFERENCES cmn_department.department(id),
    CHECK (type BETWEEN -1 AND 2)
);

-- Departments as parents are looked up here. Row 0 stands for "no parent", so a department
-- saved without one is still listed.
-- Every view runs with the caller's rights (security_invoker): owned by the database owner, a
-- view would otherwise let any group write the table behind it with the owner's rights.
CREATE VIEW cmn_department.v_department WITH (security_invoker = true) AS
    SELECT 0 AS id, ''::varchar(254) AS s_caption
    UNION ALL
    SELECT id, s_caption FROM cmn_department.department;

CREATE SEQUENCE adm_role.roles_id_seq;
CREATE TABLE adm_role.roles (
    id        numeric(15,0) PRIMARY KEY DEFAULT nextval('adm_role.roles_id_seq'),
    s_name    varchar(30),
    s_caption varchar(254) NOT NULL,
    d_begin   date,
    d_end     date,
    b_active  boolean NOT NULL DEFAULT true
);
ALTER SEQUENCE adm_role.roles_id_seq OWNED BY adm_role.roles.id;

CREATE TABLE hrms_staffpos.staffpos (
    id               serial PRIMARY KEY,
    s_caption        varchar(254) NOT NULL,
    s_description    varchar(4000),
    id_department    numeric(15,0) NOT NULL DEFAULT 0,
    d_begin          date,
    d_end            date,
    fk_id_department integer GENERATED ALWAYS AS (NULLIF(id_department, 0)::integer) STORED
                     REFERENCES cmn_department.department(id)
);

CREATE TABLE cmn_contractor.person (
    id            serial PRIMARY KEY,
    s_caption     varchar(254) NOT NULL,
    s_second_name varchar(254),
    s_first_name  varchar(254),
    s_third_name  varchar(254),
    b_employee    boolean NOT NULL DEFAULT true,
    id_staffpos   integer REFERENCES hrms_staffpos.staffpos(id),
    id_department integer REFERENCES cmn_department.department(id),
    id_role       integer REFERENCES adm_role.roles(id),
    s_code        text
);

-- Shift records and the timesheet carry the person's id, and the client finds workers by it.
-- Older queries found them by s_code read as an integer: a person without a code of its own
-- still gets its id as code, so those keep finding the shift records' workers.
CREATE FUNCTION cmn_contractor.person_default_code() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.s_code IS NULL OR btrim(NEW.s_code) = '' THEN
        NEW.s_code := NEW.id::text;
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER person_default_code BEFORE INSERT OR UPDATE ON cmn_contractor.person
    FOR EACH ROW EXECUTE FUNCTION cmn_contractor.person_default_code();

CREATE TABLE adm_user.users (
    id           numeric(15,0) PRIMARY KEY,
    s_name       varchar(30) NOT NULL UNIQUE,
    s_caption    varchar(254),
    d_registered date DEFAULT now(),
    d_closed     date,
    b_active     boolean NOT NULL DEFAULT true,
    id_person    numeric(15,0),
    fk_id_person integer GENERATED ALWAYS AS (NULLIF(id_person, 0)::integer) STORED
                 REFERENCES cmn_contractor.person(id)
);

CREATE TABLE cmn_contractor.jur_person (
    id             serial PRIMARY KEY,
    s_caption      varchar(254) NOT NULL,
    s_full_caption varchar(254),
    s_ogrn         varchar(254),
    s_inn          varchar(254)
);
