-- The lists join integer serial keys to numeric(15,0) references, so the planner compares
-- id::numeric; without statistics on that expression it guesses 50 million rows for the
-- 100,000-item catalogue and picks nested loops. Statistics on the cast make the estimate right.
CREATE STATISTICS cmn_inventory_items.inventory_items_id_numeric ON ((id::numeric)) FROM cmn_inventory_items.inventory_items;
CREATE STATISTICS cmn_inventory_items.inventory_items_id_type_numeric ON ((id_type::numeric)) FROM cmn_inventory_items.inventory_items;
CREATE STATISTICS cmn_department.department_id_numeric ON ((id::numeric)) FROM cmn_department.department;
CREATE STATISTICS cmn_contractor.person_id_numeric ON ((id::numeric)) FROM cmn_contractor.person;
CREATE STATISTICS cmn_contractor.jur_person_id_numeric ON ((id::numeric)) FROM cmn_contractor.jur_person;
