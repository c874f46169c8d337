-- The database before the upgrade.
CREATE DOMAIN price AS numeric(10,2);
CREATE TABLE customer (id serial PRIMARY KEY, name varchar(40) NOT NULL, city varchar(20) DEFAULT 'Hangzhou',
  obsolete integer);
CREATE TABLE goods (id integer NOT NULL, title varchar(30), price price, note text);
ALTER TABLE goods ADD CONSTRAINT goods_pkey PRIMARY KEY (id);
CREATE TABLE orders (id integer PRIMARY KEY, customer_id integer, goods_id integer, amount numeric(10,2));
CREATE TABLE dropped (x integer);
CREATE FUNCTION touch() RETURNS trigger AS $$
BEGIN
  NEW.amount := coalesce(NEW.amount, 0);
  RETURN NEW;
END
$$ LANGUAGE plpgsql;
CREATE TRIGGER orders_touch BEFORE INSERT ON orders FOR EACH ROW EXECUTE FUNCTION touch();
CREATE VIEW customer_names AS SELECT id, name FROM customer;
CREATE VIEW hz_names AS SELECT name FROM customer_names;
INSERT INTO customer (name, city) VALUES ('Zhang', 'Hangzhou');
INSERT INTO goods VALUES (1, 'Tea', 9.50, 'green');
INSERT INTO orders VALUES (1, 1, 1, 19.00);
