-- The current database of the MariaDB case table.
CREATE TABLE customer (
  id INT NOT NULL,
  name VARCHAR(40) DEFAULT NULL,
  city VARCHAR(20) DEFAULT NULL,
  obsolete INT DEFAULT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
CREATE TABLE goods (
  code VARCHAR(10) NOT NULL,
  price DECIMAL(10,2) NOT NULL DEFAULT 0.00,
  title VARCHAR(30) DEFAULT NULL,
  note TEXT
) ENGINE=MyISAM DEFAULT CHARSET=utf8mb4;
CREATE TABLE `order` (
  id INT NOT NULL,
  customer_id INT NOT NULL,
  amount DECIMAL(12,2) DEFAULT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
CREATE VIEW customer_names AS SELECT id, name FROM customer;
INSERT INTO customer (id, name, city, obsolete) VALUES (1, 'Zhang', 'Hangzhou', 7);
INSERT INTO goods (code, price, title, note) VALUES ('G1', 9.50, 'Tea', 'green');
INSERT INTO `order` (id, customer_id, amount) VALUES (1, 1, 19.00);
