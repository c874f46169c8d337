// The replaying connection: statements answered from a case file by their
// exact text and parameter values, misses reported with their text.

#include "ReplayConnection.h"

#include "qzExceptions.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using dbcTest::ReplayCase;
using dbcTest::ReplayConnection;

const char *const kCase = R"(# two tables and a procedure call
@query
select o.id, o.name, o.note
from sys.objects o
where o.type = 'U '

@rows
ID|Name|note
1|Orders|a \| b\nc
2|Lines|\N
3|Multi|first\
second

@query
exec sp_helpindex 'dbo.Orders'
@rows
index_name|index_keys
PK_ORDERS|ID, CODE

@query
select c.name from sys.columns c where c.object_id = :ID
@params
ID=1
@rows
name
ID
@query
select c.name from sys.columns c where c.object_id = :ID
@params
ID=2
@rows
name
LINE_ID
@query
SET NOCOUNT ON
@query
exec sp_helpindex 'dbo.Missing'
@error The object 'dbo.Missing' does not exist in database 'shop'.
)";

struct Replay : ::testing::Test
{
    Replay() : connection(ReplayCase::Parse(QString::fromUtf8(kCase)))
    {
        connection.OnMiss = [this](const QString &Sql) { missed << Sql; };
        connection.SetConnected(true);
    }
    std::unique_ptr<TDBCQuery> Query(const QStringList &Lines)
    {
        std::unique_ptr<TDBCQuery> q(connection.CreateQuery(nullptr));
        *q->GetSQL() = Lines;
        return q;
    }
    ReplayConnection connection;
    QStringList missed;
};

TEST_F(Replay, AnswersTheRecordedRowsOfTheExactText)
{
    auto q = Query({QStringLiteral("select o.id, o.name, o.note"), QStringLiteral("from sys.objects o"),
                    QStringLiteral("where o.type = 'U '")});
    q->Open();
    ASSERT_FALSE(q->GetEof());
    EXPECT_EQ(q->FieldCount(), 3);
    EXPECT_EQ(q->FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
    EXPECT_EQ(q->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Orders"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOTE"))->AsString(), QStringLiteral("a | b\nc"));
    q->Next();
    EXPECT_TRUE(q->FieldByName(QStringLiteral("note"))->IsNull());
    q->Next();
    EXPECT_EQ(q->Field(2)->AsString(), QStringLiteral("first\nsecond"));
    q->Next();
    EXPECT_TRUE(q->GetEof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("ID")), nullptr);
    EXPECT_TRUE(missed.isEmpty());

    // A stored-procedure call answers its first result set the same way.
    auto p = Query({QStringLiteral("exec sp_helpindex 'dbo.Orders'")});
    p->Open();
    EXPECT_EQ(p->FieldByName(QStringLiteral("INDEX_KEYS"))->AsString(), QStringLiteral("ID, CODE"));

    // A statement without rows runs.
    auto s = Query({QStringLiteral("SET NOCOUNT ON")});
    EXPECT_NO_THROW(s->ExecSQL());
    EXPECT_EQ(connection.Asked().size(), 3);
}

TEST_F(Replay, ParameterValuesChooseTheAnswer)
{
    auto q = Query({QStringLiteral("select c.name from sys.columns c where c.object_id = :ID")});
    for (int id : {2, 1}) {
        q->Close();
        q->ParamByName(QStringLiteral("ID"))->SetValue(id);
        q->Open();
        EXPECT_EQ(q->FieldByName(QStringLiteral("NAME"))->AsString(),
                  id == 1 ? QStringLiteral("ID") : QStringLiteral("LINE_ID"));
    }
    q->Close();
    q->ParamByName(QStringLiteral("ID"))->SetValue(3);
    EXPECT_THROW(q->Open(), EqzError);
    ASSERT_EQ(missed.size(), 1);
    EXPECT_TRUE(missed.at(0).endsWith(QStringLiteral("@params ID=3"))) << qPrintable(missed.at(0));
}

TEST_F(Replay, AnyOtherTextIsAMissNamingIt)
{
    struct Case
    {
        QStringList lines;
        const char *why;
    };
    const Case cases[] = {
        {{QStringLiteral("select o.id, o.name, o.note"), QStringLiteral("from sys.objects o"),
          QStringLiteral("where o.type = 'U'")},
         "a blank less"},
        {{QStringLiteral("select o.id, o.name, o.note from sys.objects o where o.type = 'U '")}, "other line breaks"},
        {{QStringLiteral("exec sp_helpindex 'dbo.ORDERS'")}, "other letter case"},
    };
    for (const Case &c : cases) {
        missed.clear();
        auto q = Query(c.lines);
        try {
            q->Open();
            ADD_FAILURE() << c.why << ": answered";
        } catch (const EqzError &e) {
            EXPECT_TRUE(e.message().contains(c.lines.join(u'\n'))) << c.why;
        }
        ASSERT_EQ(missed.size(), 1) << c.why;
        EXPECT_EQ(missed.at(0), c.lines.join(u'\n')) << c.why;
    }
    EXPECT_EQ(connection.Misses().size(), 3);
}

TEST_F(Replay, ARecordedFailureIsRaised)
{
    auto q = Query({QStringLiteral("exec sp_helpindex 'dbo.Missing'")});
    try {
        q->Open();
        ADD_FAILURE() << "answered";
    } catch (const EqzError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The object 'dbo.Missing' does not exist in database 'shop'."));
    }
    EXPECT_TRUE(missed.isEmpty());

    connection.SetConnected(false);
    auto closed = Query({QStringLiteral("SET NOCOUNT ON")});
    EXPECT_THROW(closed->ExecSQL(), EqzError);
}

TEST(ReplayCaseFile, MalformedBlocksNameTheirLine)
{
    const struct
    {
        const char *text;
        const char *where;
    } cases[] = {
        {"@query\nselect 1\n@rows\na|b\n1\n", "case:5"},
        {"@rows\na\n", "case:1"},
        {"stray text\n", "case:1"},
        {"@query\nselect 1\n@rows\na\n\\q\n", "case:5"},
        {"@query\nselect :A\n@params\nA\n", "case:4"},
    };
    for (const auto &c : cases) {
        try {
            ReplayCase::Parse(QString::fromUtf8(c.text));
            ADD_FAILURE() << c.text << ": accepted";
        } catch (const EqzError &e) {
            EXPECT_TRUE(e.message().startsWith(QLatin1String(c.where))) << qPrintable(e.message());
        }
    }
    // Escape writes what Parse reads back.
    const QString value = QStringLiteral("a|b\\c\nd\re\tf");
    auto round = ReplayCase::Parse(QStringLiteral("@query\nq\n@rows\nv|w\n") + ReplayCase::Escape(value) + u'|'
                                   + ReplayCase::Escape(QVariant()) + u'\n');
    const dbcTest::ReplayAnswer *a = round->Find(QStringLiteral("q"), {});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Rows.at(0).at(0).toString(), value);
    EXPECT_TRUE(a->Rows.at(0).at(1).isNull());
}

} // namespace
