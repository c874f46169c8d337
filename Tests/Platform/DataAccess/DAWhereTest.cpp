// The where builder: how conditions render, and what it refuses.

#include "DAError.h"
#include "DAWhere.h"
#include "DataAccessFixture.h"

#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Op = TDAWhereOperator;

QString render(const TDAWhere &w) { return w.Render().Condition; }

QVariantList values(const TDAWhere &w)
{
    QVariantList list;
    for (const auto &p : w.Render().Params)
        list << p.second;
    return list;
}

struct RenderCase
{
    const char *name;
    std::function<void(TDAWhere &)> build;
    const char *condition;
    QVariantList params;
};

TEST(DAWhereTest, ConditionsRenderWithBoundValues)
{
    const RenderCase cases[] = {
        {"empty", [](TDAWhere &) {}, "", {}},
        {"equal", [](TDAWhere &w) { w.AddCondition("ID_", Op::Equal, 5); }, "ID_ = :DAWHERE_1", {5}},
        {"every comparison joined with AND",
         [](TDAWhere &w) {
             w.AddCondition("A", Op::NotEqual, 1)
                 .AddCondition("B", Op::Greater, 2)
                 .AddCondition("C", Op::Less, 3)
                 .AddCondition("D", Op::GreaterOrEqual, 4)
                 .AddCondition("E", Op::LessOrEqual, 5);
         },
         "A <> :DAWHERE_1 AND B > :DAWHERE_2 AND C < :DAWHERE_3 AND D >= :DAWHERE_4 AND E <= :DAWHERE_5",
         {1, 2, 3, 4, 5}},
        {"two null tests joined with AND",
         [](TDAWhere &w) { w.AddCondition("A", Op::IsNull).AddCondition("B.X", Op::IsNotNull); },
         "A IS NULL AND B.X IS NOT NULL", {}},
        {"containing keeps a quote inside the value",
         [](TDAWhere &w) { w.AddCondition("NAME_", Op::Containing, QStringLiteral("O'Brien")); },
         "NAME_ CONTAINING :DAWHERE_1", {QStringLiteral("O'Brien")}},
        {"like", [](TDAWhere &w) { w.AddCondition("CODE_", Op::Like, "A%"); }, "CODE_ LIKE :DAWHERE_1", {"A%"}},
        {"brackets and OR",
         [](TDAWhere &w) {
             w.AddCondition("CLASS_ID", Op::Equal, 7)
                 .OpenBracket()
                 .AddCondition("NAME_", Op::Containing, "x")
                 .AddCondition("CODE_", Op::Containing, "x", TDAWhereJoin::Or)
                 .CloseBracket();
         },
         "CLASS_ID = :DAWHERE_1 AND (NAME_ CONTAINING :DAWHERE_2 OR CODE_ CONTAINING :DAWHERE_3)", {7, "x", "x"}},
        {"empty brackets vanish",
         [](TDAWhere &w) { w.AddCondition("A", Op::Equal, 1).OpenBracket().CloseBracket(); }, "A = :DAWHERE_1", {1}},
        {"two columns compared",
         [](TDAWhere &w) { w.AddFieldCondition("B.ID_", Op::Equal, "B.BASEGOODSID"); }, "B.ID_ = B.BASEGOODSID", {}},
        {"program text joined like a condition",
         [](TDAWhere &w) { w.AddText("B.ID_ = B.BASEGOODSID").AddCondition("A", Op::Equal, 1); },
         "(B.ID_ = B.BASEGOODSID) AND A = :DAWHERE_1", {1}},
        {"client text carries its own connective",
         [](TDAWhere &w) { w.AddCondition("A", Op::Equal, 1).AppendClientText("AND STOPED = 0").AddCondition("B", Op::Equal, 2); },
         "A = :DAWHERE_1 AND STOPED = 0 AND B = :DAWHERE_2", {1, 2}},
        {"a leading connective of a client text is dropped",
         [](TDAWhere &w) { w.AppendClientText(" and STOPED = 0"); }, "STOPED = 0", {}},
        {"also before a bracket", [](TDAWhere &w) { w.AppendClientText("OR(STOPED = 0)"); }, "(STOPED = 0)", {}},
        {"a column that begins like a connective stays", [](TDAWhere &w) { w.AppendClientText("ORDERNO = 1"); },
         "ORDERNO = 1", {}},
        {"in from a text of numbers",
         [](TDAWhere &w) { w.AddCondition("ID_", Op::In, "1, 2,3"); }, "ID_ IN (:DAWHERE_1, :DAWHERE_2, :DAWHERE_3)",
         {qlonglong(1), qlonglong(2), qlonglong(3)}},
        {"in from a text of quoted strings",
         [](TDAWhere &w) { w.AddCondition("CODE_", Op::In, "('A', 'B''s')"); },
         "CODE_ IN (:DAWHERE_1, :DAWHERE_2)", {"A", "B's"}},
        {"in from a list", [](TDAWhere &w) { w.AddCondition("ID_", Op::In, QVariantList{4, 5}); },
         "ID_ IN (:DAWHERE_1, :DAWHERE_2)", {4, 5}},
        {"an empty in list matches nothing", [](TDAWhere &w) { w.AddCondition("ID_", Op::In, QVariantList{}); },
         "(1 = 0)", {}},
    };
    for (const RenderCase &c : cases) {
        TDAWhere w;
        c.build(w);
        EXPECT_EQ(render(w), QString::fromUtf8(c.condition)) << c.name;
        EXPECT_EQ(values(w), c.params) << c.name;
    }
}

TEST(DAWhereTest, LongInListsAreSplitIntoListsTheEngineTakes)
{
    QVariantList ids;
    for (int i = 0; i < 3001; ++i)
        ids << i;
    TDAWhere w;
    w.AddCondition("ID_", Op::In, ids);
    const TDAWhere::Rendered r = w.Render();
    EXPECT_EQ(r.Params.size(), 3001);
    EXPECT_EQ(r.Condition.count(QStringLiteral(" IN (")), 3);
    EXPECT_TRUE(r.Condition.startsWith(QStringLiteral("(ID_ IN (:DAWHERE_1, ")));
    EXPECT_TRUE(r.Condition.endsWith(QStringLiteral(" OR ID_ IN (:DAWHERE_3001))")));
}

TEST(DAWhereTest, ClientConditionTextsTakeOnlyWhatAConditionCanBe)
{
    const char *accepted[] = {
        "AND STOPED = 0",
        "OR NAME_ STARTING WITH '张'",
        "ID_ IN (SELECT GOODSID FROM GOODSPRICES WHERE PRICE > 0 AND NOTE = 'a;b -- c')",
        "(A = 1 OR B = 2) AND C IS NULL",
        "\"Order\" = 1",
    };
    for (const char *text : accepted)
        EXPECT_NO_THROW(TDAWhere::CheckConditionText(QString::fromUtf8(text))) << text;

    const char *refused[] = {
        "1 = 1; DELETE FROM GOODS",
        "1 = 1 -- the rest is gone",
        "1 = 1 /* hidden */",
        "NAME_ = 'open",
        "A = 1) OR (1 = 1",
        "(A = 1",
        "1 = 1 UNION SELECT PASSWD FROM EMPLOYEES",
        "1 = 1 ORDER BY 1",
        "1 = 1 GROUP BY ID_",
        "ID_ = :ID",
        "ID_ = ?",
        "EXISTS (SELECT 1 FROM RDB$DATABASE) AND 1 = (EXECUTE BLOCK AS BEGIN END)",
        "1 = 1 ROWS 1",
        "A IN (DELETE FROM GOODS)",
    };
    for (const char *text : refused) {
        EXPECT_THROW(TDAWhere::CheckConditionText(QString::fromUtf8(text)), EDAException) << text;
        TDAWhere w;
        EXPECT_THROW(w.AppendClientText(QString::fromUtf8(text)), EDAException) << text;
        EXPECT_TRUE(w.IsEmpty()) << text;
    }
}

TEST(DAWhereTest, NamesOrdersAndListsAreChecked)
{
    for (const char *field : {"NAME_", "b.NAME_", "\"Name with space\"", "A.\"x.y\""})
        EXPECT_NO_THROW(TDAWhere::CheckFieldName(QString::fromUtf8(field))) << field;
    for (const char *field : {"", "NAME_ = 1 OR 1", "A.B.C", "1X", "NAME_;", "COALESCE(A, 0)", "\"open"})
        EXPECT_THROW(TDAWhere().AddCondition(QString::fromUtf8(field), Op::Equal, 1), EDAException) << field;

    for (const char *order : {"NAME_", "B.NAME_ DESC, CODE_ ASC", "2 DESCENDING", "NAME_ ASC NULLS LAST"})
        EXPECT_NO_THROW(TDAWhere::CheckOrderBy(QString::fromUtf8(order))) << order;
    for (const char *order : {"NAME_; DROP TABLE GOODS", "NAME_ DESC DESC", "(SELECT 1)", "NAME_ -- x", "NAME_ COLLATE X",
                              "NAME_,"}) {
        TDAWhere w;
        EXPECT_THROW(w.SetOrderBy(QString::fromUtf8(order)), EDAException) << order;
    }

    for (const char *list : {"1); DROP TABLE GOODS; --", "1, ID_", "'a' || 'b'", "1, :X"})
        EXPECT_THROW(TDAWhere().AddCondition("ID_", Op::In, QString::fromUtf8(list)), EDAException) << list;

    TDAWhere w;
    EXPECT_THROW(w.CloseBracket(), EDAException);
    w.OpenBracket().AddCondition("A", Op::Equal, 1);
    EXPECT_THROW(w.Render(), EDAException);
    EXPECT_THROW(TDAWhere().AddCondition("A", TDAWhereOperator(11), 1), EDAException);
}

TEST(DAWhereTest, ConditionsInTheirXmlFormBecomeBoundConditions)
{
    TDAWhere w;
    w.AddCondition("A", Op::Equal, 1);
    w.AddXml(QStringLiteral(R"(<Where>
  <Condition Field="NAME_" Operator="Containing"><Value>O'Brien</Value></Condition>
  <Or>
    <Condition Field="G.CLASS_ID" Operator="7"><Value Type="LargeInt">7</Value><Value Type="LargeInt">8</Value></Condition>
    <Condition Field="G.CLASS_ID" Operator="isnull"/>
    <And><Condition Field="PRICE" Operator="GreaterOrEqual"><Value Type="Decimal">1.25</Value></Condition>
         <Condition Field="BORN" Operator="Less"><Value Null="true"/></Condition></And>
  </Or>
</Where>)"));
    EXPECT_EQ(render(w), QStringLiteral("A = :DAWHERE_1 AND (NAME_ CONTAINING :DAWHERE_2 AND (G.CLASS_ID IN "
                                        "(:DAWHERE_3, :DAWHERE_4) OR G.CLASS_ID IS NULL OR (PRICE >= :DAWHERE_5 "
                                        "AND BORN < :DAWHERE_6)))"));
    EXPECT_EQ(values(w), (QVariantList{1, QStringLiteral("O'Brien"), qlonglong(7), qlonglong(8),
                                       QVariant::fromValue(TIBCDecimal{125, 2}), QVariant()}));

    const char *refused[] = {
        R"(<Where><Condition Field="NAME_ = 1 OR 1" Operator="Equal"><Value>x</Value></Condition></Where>)",
        R"(<Where><Condition Field="NAME_" Operator="Equal; DROP"><Value>x</Value></Condition></Where>)",
        R"(<Where><Condition Field="NAME_" Operator="Equal"/></Where>)",
        R"(<Where><Condition Field="ID_" Operator="Equal"><Value Type="LargeInt">1 OR 1=1</Value></Condition></Where>)",
        R"(<Where><Text>1 = 1</Text></Where>)",
        R"(<Select/>)",
        R"(<Where><Or>)",
    };
    for (const char *xml : refused) {
        TDAWhere r;
        r.AddCondition("A", Op::Equal, 1);
        EXPECT_THROW(r.AddXml(QString::fromUtf8(xml)), EDAException) << xml;
        EXPECT_EQ(render(r), QStringLiteral("A = :DAWHERE_1")) << xml;
    }
    QString deep = QStringLiteral("<Where>");
    for (int i = 0; i < 40; ++i)
        deep += QStringLiteral("<Or>");
    deep += QStringLiteral("<Condition Field=\"A\" Operator=\"IsNull\"/>");
    for (int i = 0; i < 40; ++i)
        deep += QStringLiteral("</Or>");
    EXPECT_THROW(TDAWhere().AddXml(deep + QStringLiteral("</Where>")), EDAException);
    EXPECT_TRUE(TDAWhere().AddXml(QStringLiteral("  ")).IsEmpty());
}

// Brackets nested n deep around one condition with its value.
QString nestedWhere(int n)
{
    QString xml = QStringLiteral("<Where>") + QStringLiteral("<And>").repeated(n);
    xml += QStringLiteral("<Condition Field=\"A\" Operator=\"Equal\"><Value>1</Value></Condition>");
    return xml + QStringLiteral("</And>").repeated(n) + QStringLiteral("</Where>");
}

TEST(DAWhere, XmlNestedBeyondTheLimitIsRefusedWhileReading)
{
    // 32 brackets are taken, 33 refused.
    TDAWhere taken;
    EXPECT_NO_THROW(taken.AddXml(nestedWhere(32)));
    EXPECT_TRUE(render(taken).contains(QStringLiteral("A = :DAWHERE_1")));
    try {
        TDAWhere().AddXml(nestedWhere(33));
        ADD_FAILURE() << "33 brackets were taken";
    } catch (const EDAException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid where clause: nested too deep"));
    }
    // A document nested 100,000 deep is refused without being read whole.
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(TDAWhere().AddXml(nestedWhere(100000)), EDAException);
    EXPECT_LT(timer.elapsed(), 2000);
}

} // namespace
