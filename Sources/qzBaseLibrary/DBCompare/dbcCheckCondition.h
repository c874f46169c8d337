#pragma once
// The form of a check condition that two servers' spellings of the same
// condition share. A server keeps a check's condition in its own words: for
// CHECK (PASSWD IS NULL OR PASSWD = '') PostgreSQL gives back
// ((passwd IS NULL) OR ((passwd)::text = ''::text)), and an IN list as
// = ANY (ARRAY[...]); MariaDB quotes every name in back quotes and writes
// its keywords in lower case. Compared in this form, such texts are equal
// while any change of a name, a value, an operator or of the grouping is
// still a difference:
//
//     CheckConditionForm("(PASSWD IS NULL OR PASSWD = '')")
//         == CheckConditionForm("((passwd IS NULL) OR ((passwd)::text = ''::text))")
//
// The form: names and keywords in upper case without quotes, casts left
// out (a quoted number cast to a number is that number), every operation
// in parentheses, AND and OR chains flattened, = ANY (ARRAY[...]) and
// <> ALL (ARRAY[...]) as IN and NOT IN, BETWEEN as its two comparisons,
// ~~ and !~~ as LIKE and NOT LIKE, != as <>, count of a number (count(0))
// as count(*). A text that does not read as
// an expression gives its symbols in upper case, one blank apart.

//
// Names: MySQL/MariaDB take a column's name alike whatever its case and
// quotes (TNameFolding::CaseInsensitive). PostgreSQL folds a name that is
// not quoted to lower case and Oracle to upper case, and takes a quoted one
// as written: there "Name" and name are two names while "name" (Oracle
// "NAME") and name are one, and so they are in the form.

#include <QtCore/QString>

enum class TNameFolding { CaseInsensitive, Lower, Upper };

QString CheckConditionForm(const QString &Condition, TNameFolding Folding = TNameFolding::CaseInsensitive);

// A quoted name in the form: the name the server would fold an unquoted
// one to is that name (in upper case, as every unquoted name of the form);
// any other keeps its quotes and case.
QString QuotedNameForm(const QString &Name, TNameFolding Folding);
