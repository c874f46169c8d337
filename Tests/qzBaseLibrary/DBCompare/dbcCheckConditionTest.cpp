// The shared form of check conditions: the spellings PostgreSQL and
// MariaDB give back for what a script wrote are equal in it, and every
// change of meaning still tells the two apart.

#include "dbcCheckCondition.h"

#include <gtest/gtest.h>

namespace {

struct Pair
{
    const char *written;
    const char *other;
};

TEST(CheckConditionForm, ServerSpellingsOfTheSameCondition)
{
    const Pair same[] = {
        // PostgreSQL: every operation in parentheses, casts, lower case.
        {"(PASSWD IS NULL OR PASSWD = '')", "((passwd IS NULL) OR ((passwd)::text = ''::text))"},
        {"ITEM IN ('STOCK', 'MOVE')",
         "((item)::text = ANY ((ARRAY['STOCK'::character varying, 'MOVE'::character varying])::text[]))"},
        {"KIND NOT IN ('A', 'B')", "((kind)::text <> ALL ((ARRAY['A'::bpchar, 'B'::bpchar])::text[]))"},
        {"QTY BETWEEN 0 AND 10", "((qty >= 0) AND (qty <= 10))"},
        {"QTY NOT BETWEEN 0 AND 10", "((qty < 0) OR (qty > 10))"},
        {"CODE LIKE 'A%'", "((code)::text ~~ 'A%'::text)"},
        {"QTY > -1", "(qty > '-1'::integer)"},
        {"PRICE >= 0", "(price >= (0)::numeric)"},
        {"CAST(QTY AS INTEGER) <> 0", "qty != 0"},
        {"A = 1 AND B = 2 AND C = 3", "(((a = 1) AND (b = 2)) AND (c = 3))"},
        {"UPPER(CODE) = CODE", "(upper((code)::text) = (code)::text)"},
        // MariaDB: back quotes, lower-case keywords.
        {"PASSWD IS NULL OR PASSWD = ''", "`PASSWD` is null or `PASSWD` = ''"},
        {"ITEM IN ('STOCK', 'MOVE')", "(`ITEM` in ('STOCK','MOVE'))"},
        {"\"Qty\" > 0", "qty>0"},
    };
    for (const Pair &p : same)
        EXPECT_EQ(CheckConditionForm(QLatin1String(p.written)), CheckConditionForm(QLatin1String(p.other)))
            << p.written << " / " << p.other;
}

TEST(CheckConditionForm, ChangesOfMeaningStayApart)
{
    const Pair differ[] = {
        {"(A OR B) AND C", "A OR (B AND C)"},
        {"ITEM IN ('STOCK', 'MOVE')", "ITEM IN ('STOCK', 'MOVES')"},
        {"ITEM IN ('A')", "ITEM NOT IN ('A')"},
        {"QTY > 0", "QTY >= 0"},
        {"QTY > 0", "PRICE > 0"},
        {"CODE = 'a'", "CODE = 'A'"},
        {"PASSWD IS NULL", "PASSWD IS NOT NULL"},
        {"A - (B - C) > 0", "A - B - C > 0"},
        {"QTY > 1", "QTY > -1"},
    };
    for (const Pair &p : differ)
        EXPECT_NE(CheckConditionForm(QLatin1String(p.written)), CheckConditionForm(QLatin1String(p.other)))
            << p.written << " / " << p.other;
}

// PostgreSQL and Oracle fold names that are not quoted and take quoted ones
// as written: a change of quoting alone is a change of name there, and none
// in MariaDB.
TEST(CheckConditionForm, QuotedNamesAsTheServerTakesThem)
{
    struct Case
    {
        const char *written;
        const char *other;
        TNameFolding folding;
        bool same;
    };
    const Case cases[] = {
        {"\"Name\" > 0", "name > 0", TNameFolding::Lower, false},
        {"\"name\" > 0", "NAME > 0", TNameFolding::Lower, true},
        {"\"名称\" = 'a'", "名称 = 'a'", TNameFolding::Lower, true},
        {"upper(\"Name\") = 'A'", "upper(\"Name\") = 'A'", TNameFolding::Lower, true},
        {"\"NAME\" > 0", "name > 0", TNameFolding::Lower, false},
        {"\"NAME\" > 0", "name > 0", TNameFolding::Upper, true},
        {"\"name\" > 0", "name > 0", TNameFolding::Upper, false},
        {"t.\"Qty\" > 0", "t.qty > 0", TNameFolding::Upper, false},
        {"`Name` > 0", "name > 0", TNameFolding::CaseInsensitive, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckConditionForm(QString::fromUtf8(c.written), c.folding) ==
                      CheckConditionForm(QString::fromUtf8(c.other), c.folding),
                  c.same)
            << c.written << " / " << c.other;
}

TEST(CheckConditionForm, TextThatIsNoExpressionComparesByItsSymbols)
{
    EXPECT_EQ(CheckConditionForm(QStringLiteral("a = = b")), QStringLiteral("A = = B"));
    EXPECT_EQ(CheckConditionForm(QStringLiteral("a  =\n= 'x'")), CheckConditionForm(QStringLiteral("A = = 'x'")));
    EXPECT_EQ(CheckConditionForm(QStringLiteral("(PASSWD IS NULL OR PASSWD = '')")),
              QStringLiteral("((PASSWD IS NULL) OR (PASSWD = ''))"));
}

} // namespace
