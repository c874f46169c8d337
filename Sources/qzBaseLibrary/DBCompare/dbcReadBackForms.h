#pragma once
// What a server gives back in its own spelling, taken for what the master
// wrote. A database made from a script and read back again still reads
// differently where its server keeps an object in its own form; each of
// these means the same to the server, so comparing the two spellings must
// not make a statement:
//
// - check conditions (MySQL/MariaDB and PostgreSQL): a target check of a
//   master check's table and name whose condition has the same form
//   (dbcCheckCondition.h) takes the master's text;
// - MySQL/MariaDB column defaults: a number default is read bare where the
//   master quotes it (0 for '0'), and the current time stamp as
//   current_timestamp() where the master writes CURRENT_TIMESTAMP;
// - MySQL/MariaDB unique constraints: the server keeps one as a unique
//   index of the constraint's name (SHOW CREATE TABLE gives UNIQUE KEY):
//   a target unique index with the name, table and columns of a master
//   unique constraint becomes that constraint in the target;
// - expressions (PostgreSQL, MySQL/MariaDB, Oracle): generated and virtual
//   columns' expressions, the keys of expression (function-based) indexes
//   and the conditions of partial indexes, and column defaults (PostgreSQL
//   and Oracle): nextval('s') is read nextval('s'::regclass), upper(name)
//   upper((name)::text), UPPER(NAME) UPPER("NAME"), qty * price
//   `qty` * `price`. A target text of the same form as the master's
//   (dbcCheckCondition.h; index keys each with its order) takes the
//   master's text, which is what a statement would write.
// - views (PostgreSQL, MySQL/MariaDB): the server keeps a view's query in
//   its own words (* spelt out, names qualified, the column list as the
//   aliases, a check option's kind); a target view whose query has the form
//   of the master's (dbcViewQuery.h) takes the master's text and columns. Quoting that makes another
//   name (PostgreSQL "Name" and name; Oracle "name" and NAME) stays a
//   difference in every form.
//
// Runs on the two sides before they are paired; nothing is changed where
// the target is of another dialect.

class TCustomObjs;

void MatchReadBackForms(TCustomObjs &Master, TCustomObjs &Target);
