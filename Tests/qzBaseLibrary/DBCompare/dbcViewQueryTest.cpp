// The form of a view's query: what PostgreSQL 15 and MariaDB give back for
// a script's view has the script's form, and changes of meaning or of a
// name stay apart.

#include "dbcViewQuery.h"

#include <gtest/gtest.h>

namespace {

struct QueryPair
{
    const char *written;
    const char *server;
    TNameFolding folding;
};

TEST(ViewQueryForm, ServerSpellingsOfTheSameQuery)
{
    const QueryPair same[] = {
        // PostgreSQL's pg_get_viewdef: one table qualifies every name, casts,
        // parentheses, its layout.
        {"SELECT id, \"名称\", qty * price AS amount FROM \"客户\" WHERE \"Active\" AND qty > 0",
         " SELECT \"客户\".id,\n    \"客户\".\"名称\",\n    ((\"客户\".qty)::numeric * \"客户\".price) AS amount\n"
         "   FROM \"客户\"\n  WHERE (\"客户\".\"Active\" AND (\"客户\".qty > 0));",
         TNameFolding::Lower},
        {"SELECT c.id, c.\"名称\" AS name, o.total FROM \"客户\" c INNER JOIN \"order\" AS o ON o.c = c.id\n"
         "  WHERE o.total > 100 AND c.\"名称\" IN ('a', 'b') ORDER BY c.id ASC",
         " SELECT c.id,\n    c.\"名称\" AS name,\n    o.total\n   FROM (\"客户\" c\n     JOIN \"order\" o ON ((o.c = c.id)))\n"
         "  WHERE ((o.total > (100)::numeric) AND ((c.\"名称\")::text = ANY ((ARRAY['a'::character varying, "
         "'b'::character varying])::text[])))\n  ORDER BY c.id;",
         TNameFolding::Lower},
        {"SELECT \"名称\" || '!' AS n, count(*) AS k FROM public.\"客户\" WHERE \"名称\" LIKE 'a%' GROUP BY \"名称\" "
         "HAVING count(*) > 1",
         " SELECT ((\"客户\".\"名称\")::text || '!'::text) AS n,\n    count(*) AS k\n   FROM \"客户\"\n"
         "  WHERE ((\"客户\".\"名称\")::text ~~ 'a%'::text)\n  GROUP BY \"客户\".\"名称\"\n HAVING (count(*) > 1);",
         TNameFolding::Lower},
        // An alias the server spells out for what has that name anyway.
        {"SELECT count(*), upper(code), qty FROM t", "SELECT count(*) AS count, upper(t.code) AS upper, t.qty FROM t",
         TNameFolding::Lower},
        {"select a from t union all select b from u", "SELECT t.a FROM t UNION ALL SELECT u.b FROM u",
         TNameFolding::Lower},
        // MariaDB's SHOW CREATE VIEW: back quotes, every column its alias,
        // count(0).
        {"SELECT id, `名称`, qty * price AS amount FROM `客户` WHERE qty > 0 AND `名称` IN ('a', 'b')",
         "select `客户`.`id` AS `id`,`客户`.`名称` AS `名称`,`客户`.`qty` * `客户`.`price` AS `amount` from `客户` "
         "where `客户`.`qty` > 0 and `客户`.`名称` in ('a','b')",
         TNameFolding::CaseInsensitive},
        {"SELECT `名称` AS n, count(*) AS k FROM `客户` GROUP BY `名称`",
         "select `客户`.`名称` AS `n`,count(0) AS `k` from `客户` group by `客户`.`名称`", TNameFolding::CaseInsensitive},
    };
    for (const QueryPair &p : same)
        EXPECT_EQ(ViewQueryForm(QString::fromUtf8(p.written), QStringLiteral("public"), p.folding),
                  ViewQueryForm(QString::fromUtf8(p.server), QStringLiteral("public"), p.folding))
            << p.written;
}

TEST(ViewQueryForm, ChangesStayApart)
{
    const QueryPair differ[] = {
        {"SELECT id FROM t WHERE qty > 0", "SELECT id FROM t WHERE qty > 1", TNameFolding::Lower},
        {"SELECT id FROM t WHERE a OR b AND c", "SELECT id FROM t WHERE (a OR b) AND c", TNameFolding::Lower},
        {"SELECT id, name FROM t", "SELECT name, id FROM t", TNameFolding::Lower},
        {"SELECT id AS a FROM t", "SELECT id AS b FROM t", TNameFolding::Lower},
        {"SELECT \"Name\" FROM t", "SELECT name FROM t", TNameFolding::Lower},
        {"SELECT \"name\" FROM t", "SELECT name FROM t", TNameFolding::Upper},
        // With two tables a qualifier says which one.
        {"SELECT c.id FROM c JOIN o ON o.c = c.id", "SELECT o.id FROM c JOIN o ON o.c = c.id", TNameFolding::Lower},
        {"SELECT c.id FROM c JOIN o ON o.c = c.id", "SELECT c.id FROM c LEFT JOIN o ON o.c = c.id",
         TNameFolding::Lower},
        {"SELECT id FROM s1.t", "SELECT id FROM s2.t", TNameFolding::Lower},
        {"SELECT id FROM t ORDER BY id", "SELECT id FROM t ORDER BY id DESC", TNameFolding::Lower},
        {"SELECT DISTINCT id FROM t", "SELECT id FROM t", TNameFolding::Lower},
        {"SELECT a FROM t UNION SELECT a FROM u", "SELECT a FROM t UNION ALL SELECT a FROM u", TNameFolding::Lower},
        {"SELECT id FROM t WHERE name = 'a'", "SELECT id FROM t WHERE name = 'A'", TNameFolding::CaseInsensitive},
        // MySQL names such a column after the call's text.
        {"SELECT upper(code) FROM t", "SELECT upper(code) AS upper FROM t", TNameFolding::CaseInsensitive},
        // Within a query of its own an unqualified name may be that query's.
        {"SELECT id FROM t WHERE EXISTS (SELECT 1 FROM u WHERE u.a = t.a)",
         "SELECT id FROM t WHERE EXISTS (SELECT 1 FROM u WHERE u.a = a)", TNameFolding::Lower},
    };
    for (const QueryPair &p : differ)
        EXPECT_NE(ViewQueryForm(QString::fromUtf8(p.written), QStringLiteral("public"), p.folding),
                  ViewQueryForm(QString::fromUtf8(p.server), QStringLiteral("public"), p.folding))
            << p.written << " / " << p.server;
}

// The columns of the tables the queries below read, as a side's model
// gives them.
QStringList Columns(const QString &Table)
{
    if (Table == QStringLiteral("t"))
        return {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("qty")};
    if (Table == QStringLiteral("客户"))
        return {QStringLiteral("id"), QStringLiteral("名称")};
    if (Table == QStringLiteral("order"))
        return {QStringLiteral("id"), QStringLiteral("c"), QStringLiteral("total")};
    if (Table == QStringLiteral("a") || Table == QStringLiteral("b") || Table == QStringLiteral("d"))
        return {QStringLiteral("k") + Table, QStringLiteral("x")};
    return {};
}

struct ViewPair
{
    const char *written;
    QStringList writtenNames;
    const char *server;
    QStringList serverNames;
    TNameFolding folding;
};

QString Form(const char *Query, const QStringList &Names, TNameFolding Folding)
{
    return ViewQueryForm(QString::fromUtf8(Query), QStringLiteral("public"), Folding, Columns, Names);
}

const QStringList kNone;
const QStringList kAB{QStringLiteral("a"), QStringLiteral("b")};

TEST(ViewQueryForm, ColumnListsStarsQualifiersAndCheckOptionsAsTheServerKeepsThem)
{
    const QStringList all{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("qty")};
    const ViewPair same[] = {
        // A column list is shown as the aliases (PostgreSQL lists every
        // column of a view).
        {"SELECT id, name FROM t", kAB, " SELECT t.id AS a,\n    t.name AS b\n   FROM t;", kAB, TNameFolding::Lower},
        {"SELECT id, name AS n FROM t", kAB, "select `t`.`id` AS `a`,`t`.`name` AS `b` from `t`", kAB,
         TNameFolding::CaseInsensitive},
        {"SELECT id, name FROM t", kNone, " SELECT t.id,\n    t.name\n   FROM t;",
         {QStringLiteral("id"), QStringLiteral("name")}, TNameFolding::Lower},
        // * spelt out.
        {"SELECT * FROM t WHERE qty > 0", kNone, " SELECT t.id,\n    t.name,\n    t.qty\n   FROM t\n  WHERE (t.qty > 0);",
         all, TNameFolding::Lower},
        {"SELECT * FROM t", kNone, "select `t`.`id` AS `id`,`t`.`name` AS `name`,`t`.`qty` AS `qty` from `t`", kNone,
         TNameFolding::CaseInsensitive},
        {"SELECT c.*, total FROM \"客户\" c JOIN \"order\" o ON o.c = c.id", kNone,
         " SELECT c.id,\n    c.\"名称\",\n    o.total\n   FROM (\"客户\" c\n     JOIN \"order\" o ON ((o.c = c.id)));",
         kNone, TNameFolding::Lower},
        // Over several tables the server qualifies each column by its table.
        {"SELECT \"名称\", total FROM \"客户\" JOIN \"order\" ON c = \"客户\".id WHERE total > 1", kNone,
         " SELECT \"客户\".\"名称\",\n    \"order\".total\n   FROM (\"客户\"\n     JOIN \"order\" ON ((\"order\".c = "
         "\"客户\".id)))\n  WHERE (\"order\".total > (1)::numeric);",
         kNone, TNameFolding::Lower},
        {"SELECT `名称`, total FROM `客户` c LEFT JOIN `order` o ON o.c = c.id", kNone,
         "select `c`.`名称` AS `名称`,`o`.`total` AS `total` from (`客户` `c` left join `order` `o` on(`o`.`c` = "
         "`c`.`id`))",
         kNone, TNameFolding::CaseInsensitive},
        // A join tree on the left of a join groups as the joins do anyway.
        {"SELECT x FROM (a LEFT JOIN b ON ka = kb) JOIN d ON kb = kd", kNone,
         "SELECT x FROM a LEFT JOIN b ON ka = kb JOIN d ON kb = kd", kNone, TNameFolding::Lower},
        {"SELECT id FROM t WHERE qty > 0 WITH CHECK OPTION", kNone,
         "select `t`.`id` AS `id` from `t` where `t`.`qty` > 0 WITH CASCADED CHECK OPTION", kNone,
         TNameFolding::CaseInsensitive},
    };
    for (const ViewPair &p : same)
        EXPECT_EQ(Form(p.written, p.writtenNames, p.folding), Form(p.server, p.serverNames, p.folding)) << p.written;

    const ViewPair differ[] = {
        {"SELECT id, name FROM t", kAB, "SELECT t.id AS a, t.name AS c FROM t", {QStringLiteral("a"), QStringLiteral("c")},
         TNameFolding::Lower},
        // The server spelt out * when the table had fewer columns.
        {"SELECT * FROM t", kNone, "SELECT t.id, t.name FROM t", kNone, TNameFolding::Lower},
        // Grouping that changes which rows an outer join keeps.
        {"SELECT x FROM a LEFT JOIN b ON ka = kb JOIN d ON kb = kd", kNone,
         "SELECT x FROM a LEFT JOIN (b JOIN d ON kb = kd) ON ka = kb", kNone, TNameFolding::Lower},
        {"SELECT id FROM t WITH LOCAL CHECK OPTION", kNone, "SELECT id FROM t WITH CHECK OPTION", kNone,
         TNameFolding::Lower},
        {"SELECT id FROM t", kNone, "SELECT id FROM t WITH CASCADED CHECK OPTION", kNone, TNameFolding::Lower},
        // A column of both tables is not qualified by guess.
        {"SELECT c.id FROM \"客户\" c JOIN \"order\" o ON o.c = c.id", kNone,
         "SELECT o.id FROM \"客户\" c JOIN \"order\" o ON o.c = c.id", kNone, TNameFolding::Lower},
    };
    for (const ViewPair &p : differ)
        EXPECT_NE(Form(p.written, p.writtenNames, p.folding), Form(p.server, p.serverNames, p.folding))
            << p.written << " / " << p.server;
}

} // namespace
