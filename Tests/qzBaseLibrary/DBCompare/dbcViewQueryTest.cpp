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

} // namespace
