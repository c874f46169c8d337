#pragma once
// The client's functions for report templates, in the category
// "qzFunctions" of the designer's function list: MoneyToChinese (an amount
// in Chinese capital numerals) and StrToFloatDef (a text as a number, 0
// when it is none). Every report of the client knows them once this unit's
// library is loaded.

#include <QtCore/QString>

// The amount in Chinese capital numerals and units, as TqzUtils writes it:
// "负" before a negative amount, "零元整" for zero.
QString MoneyToChinese(double amount);

// Registers the two functions when made, removes them when gone; the unit
// keeps one for the library's lifetime.
class TfrxUserFunctions
{
public:
    TfrxUserFunctions();
    ~TfrxUserFunctions();
    TfrxUserFunctions(const TfrxUserFunctions &) = delete;
    TfrxUserFunctions &operator=(const TfrxUserFunctions &) = delete;
};
