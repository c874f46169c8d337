#pragma once
// The form of a view's query that a script's text and the server's own
// spelling of it share. PostgreSQL gives a view back as pg_get_viewdef
// writes it, MariaDB as SHOW CREATE VIEW does: names qualified by their
// table, casts and parentheses added, keywords in their own case, column
// aliases spelled out, joins in parentheses, their own layout. For
//
//     SELECT id, qty * price AS amount FROM "客户" WHERE qty > 0
//
// PostgreSQL keeps
//
//     SELECT "客户".id, ("客户".qty)::numeric * "客户".price AS amount
//     FROM "客户" WHERE ("客户".qty > 0)
//
// and both have one form. The form: each part of a UNION, INTERSECT or
// EXCEPT by itself; the select list, GROUP BY and ORDER BY item by item and
// the conditions of WHERE, HAVING and ON each in the form of an expression
// (dbcCheckCondition.h); a column's alias left out where it is the name
// the server gives the column anyway; a name's qualification by the one
// table (or its alias) of a query that reads one table left out, and a
// table's by the view's schema; over several tables whose columns are known
// (Columns), a column's name qualified by the one that has it, and * and
// q.* spelt out as their columns; the names of the view's column list
// (Names) as the aliases of the first part's columns, the aliases of the
// other parts left out; AS before a table's alias, INNER and OUTER of
// joins, ASC of an order and the parentheses of a join tree on the left of
// a join left out (joins associate to the left; a tree on the right of a
// join keeps them, for there they group otherwise); WITH CHECK OPTION
// as WITH CASCADED CHECK OPTION.
// Whatever else is compared as its symbols, so a query the form does not
// read compares equal only to one of the same symbols: a change of a name,
// a literal, an operator, a condition's grouping or of quoting where it
// makes another name (Folding) is always a difference.

#include "dbcCheckCondition.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

// The columns of a table or view by its name as written (a quoted name
// without its quotes), in order; empty where it is not known.
using TViewColumnsLookup = std::function<QStringList(const QString &Name)>;

QString ViewQueryForm(const QString &Query, const QString &Schema, TNameFolding Folding,
                      const TViewColumnsLookup &Columns = {}, const QStringList &Names = {});

// The symbols of any statement's text, names as the server takes them
// (Folding), keywords in upper case, strings as written, one blank apart:
// two texts that differ only in layout, comments, the case of keywords and
// quoting that makes no other name have one form.
QString StatementSymbolsForm(const QString &Text, TNameFolding Folding);
