#pragma once
// A filter text over the fields of a table, read once and evaluated row by
// row in memory (never handed to a database):
//
//     IsDefault=1 and Stoped=0
//     (BILLSTATUS = 1 or BillTypeId = 1667) and not Remark like '%退%'
//     HopeDate is null or HopeDate > '2024-01-31'
//
// Operands are field names (bare or in [brackets]), numbers, texts in
// single quotes ('' for a quote), true, false and null. Operators, letter
// case ignored: = <> != < > <= >=, like (% any run, _ one character),
// is [not] null, not, and, or, brackets; and binds before or. A comparison
// with a null value is false (its negation true); "= null" and "<> null"
// test for null. Numbers compare as numbers (whole numbers exactly), dates
// with texts read as dates, texts as texts, case-sensitively unless asked
// otherwise.

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

class TDAFieldList;

class TDAFilterExpression
{
public:
    // Reads the text against the fields; raises EDAException naming what
    // it could not read or the field it does not know.
    TDAFilterExpression(const QString &text, const TDAFieldList &fields, bool caseInsensitive = false);
    ~TDAFilterExpression();
    TDAFilterExpression(const TDAFilterExpression &) = delete;
    TDAFilterExpression &operator=(const TDAFilterExpression &) = delete;

    // Whether the row whose field values the function gives (by field
    // index) passes.
    bool Matches(const std::function<QVariant(int fieldIndex)> &valueOf) const;

    struct Node;

private:
    std::unique_ptr<Node> m_root;
};
