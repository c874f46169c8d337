-- The database the upgrade is to reach.
CREATE SCHEMA sales;
COMMENT ON SCHEMA sales IS 'sales figures';
CREATE DOMAIN price AS numeric(10,2) NOT NULL;
CREATE TABLE customer (id serial PRIMARY KEY, name varchar(60) NOT NULL, city varchar(20) DEFAULT 'Shanghai',
  email varchar(80) UNIQUE);
COMMENT ON TABLE customer IS '客户';
COMMENT ON COLUMN customer.name IS 'full name';
CREATE TABLE goods (id integer NOT NULL, title varchar(30) NOT NULL, price price CHECK (price >= 0), note text,
  code bigserial);
ALTER TABLE goods ADD CONSTRAINT goods_pkey PRIMARY KEY (id);
CREATE TABLE orders (id integer PRIMARY KEY, customer_id integer REFERENCES customer (id) ON DELETE CASCADE,
  goods_id integer, amount numeric(10,2), CONSTRAINT orders_once UNIQUE (customer_id, goods_id));
CREATE INDEX orders_goods ON orders (goods_id);
CREATE TABLE sales.totals (day date PRIMARY KEY, total numeric(12,2) NOT NULL DEFAULT 0);
CREATE FUNCTION touch() RETURNS trigger AS $$
BEGIN
  NEW.amount := coalesce(NEW.amount, 1);
  RETURN NEW;
END
$$ LANGUAGE plpgsql;
CREATE TRIGGER orders_touch BEFORE INSERT OR UPDATE ON orders FOR EACH ROW EXECUTE FUNCTION touch();
CREATE VIEW customer_names AS SELECT id, name, city FROM customer;
CREATE VIEW hz_names AS SELECT name FROM customer_names WHERE city = 'Hangzhou';
CREATE FUNCTION int4_eq_abs(int4, int4) RETURNS boolean AS 'select abs($1) = abs($2)' LANGUAGE sql IMMUTABLE;
CREATE OPERATOR === (LEFTARG = int4, RIGHTARG = int4, PROCEDURE = int4_eq_abs);
CREATE OPERATOR CLASS int4_plain_ops FOR TYPE int4 USING btree AS
  OPERATOR 1 <, OPERATOR 2 <=, OPERATOR 3 =, OPERATOR 4 >=, OPERATOR 5 >, FUNCTION 1 btint4cmp(int4, int4);
