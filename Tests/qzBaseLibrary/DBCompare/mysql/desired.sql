-- The desired database of the MariaDB case table: a column added (email),
-- one dropped (obsolete), one changed (name longer), columns reordered
-- (goods: title before price, note first; order, a reserved word:
-- amount before customer_id), the engine changed (goods),
-- an index and a unique key added, a primary key added (goods), and the
-- view changed.
CREATE TABLE customer (
  id INT NOT NULL,
  name VARCHAR(60) DEFAULT NULL,
  city VARCHAR(20) DEFAULT NULL,
  email VARCHAR(80) DEFAULT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY uk_customer_email (email)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
CREATE TABLE goods (
  note TEXT,
  code VARCHAR(10) NOT NULL,
  title VARCHAR(30) DEFAULT NULL,
  price DECIMAL(10,2) NOT NULL DEFAULT 0.00,
  PRIMARY KEY (code),
  KEY idx_goods_title (title)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
CREATE TABLE `order` (
  id INT NOT NULL,
  amount DECIMAL(12,2) DEFAULT NULL,
  customer_id INT NOT NULL,
  PRIMARY KEY (id),
  KEY idx_order_customer (customer_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
CREATE VIEW customer_names AS SELECT id, name, city FROM customer;
