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
// ~~ and !~~ as LIKE and NOT LIKE, != as <>. A text that does not read as
// an expression gives its symbols in upper case, one blank apart.

#include <QtCore/QString>

QString CheckConditionForm(const QString &Condition);
