/*
 * Tests the list of terminals that are online, which is keyed by PosId and written as XML in that
 * order. Entries are handed over through unique_ptr, and the list either takes one or leaves it
 * with the caller. Lookup and removal work by terminal or by session, and reading a text replaces
 * the whole content. The last test lets several threads change and write one list at the same
 * time.
 */
#include "qzOnlinePos.h"

#include "AnsiCodePage.h"
#include "XmlTestSupport.h"
#include "qzXml.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::unique_ptr<TqzOnlinePos> pos(qint64 posId, const QString &session = QString(), const QString &user = QString())
{
    auto p = std::make_unique<TqzOnlinePos>();
    p->SetPosId(posId);
    p->SetSessionId(session);
    p->SetUserName(user);
    return p;
}

// AddPos takes the pointer by reference, so this wrapper gives it a named one to empty. An entry
// that is refused is destroyed when the wrapper returns.
bool add(TqzPosList &list, std::unique_ptr<TqzOnlinePos> entry, bool replace = false)
{
    return list.AddPos(entry, replace);
}

const QString kSessionA = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
const QString kSessionB = QStringLiteral("{0B1E2C3D-4F50-6172-8394-A5B6C7D8E9F0}");

TEST(qzOnlinePos, ListMatchesTheGoldenFileInPosIdOrder)
{
    TqzPosList list;
    // Terminal 7 goes in before 3, so the text matches the file only if the list sorts by PosId.
    EXPECT_TRUE(add(list, pos(7, kSessionB, QStringLiteral("李四 & 王五"))));
    auto first = pos(3, kSessionA, QStringLiteral("张三"));
    first->SetUserId(12);
    first->SetUserCode(QStringLiteral("0001"));
    EXPECT_TRUE(add(list, std::move(first)));

    const QByteArray golden = goldenFile("PosList.xml");
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(qzXml::XmlTextToBytes(list.ToXML()).toStdString(), golden.toStdString());

    TqzPosList copy;
    // An old entry that must be gone after reading.
    add(copy, pos(99));
    copy.FromXML(AnsiCodePage::toUnicode(golden));
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.FindPos(99), nullptr);
    ASSERT_NE(copy.FindPos(7), nullptr);
    // No user id or code was set for terminal 7, and both read back as their defaults.
    EXPECT_EQ(copy.FindPos(7)->UserId(), 0);
    EXPECT_TRUE(copy.FindPos(7)->UserCode().isEmpty());
    EXPECT_EQ(copy.ToXML(), list.ToXML());
}

TEST(qzOnlinePos, EmptyListIsAnEmptyRoot)
{
    TqzPosList list;
    const QString xml = list.ToXML();
    EXPECT_EQ(xml, QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<PosList/>\r\n"));
    add(list, pos(1));
    list.FromXML(xml);
    EXPECT_EQ(list.Count(), 0);

    // The root's name is not checked, nor the entries' names.
    list.FromXML(QStringLiteral("<Other><Any><PosId>5</PosId></Any><X><PosId>5</PosId><UserId>2</UserId></X></Other>"));
    // Both entries are for terminal 5. The later one replaces the earlier, so one is left and its
    // UserId is 2.
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.FindPos(5)->UserId(), 2);
}

TEST(qzOnlinePos, AddKeepsOrReplacesAnEntryOfTheSameTerminal)
{
    TqzPosList list;
    EXPECT_TRUE(add(list, pos(4, kSessionA, QStringLiteral("first"))));
    auto second = pos(4, kSessionB, QStringLiteral("second"));
    // Without the replace flag the list keeps "first" and leaves the pointer untouched, so the
    // same object can be offered again below.
    EXPECT_FALSE(list.AddPos(second, false));
    ASSERT_NE(second, nullptr); // still the caller's
    EXPECT_EQ(list.FindPos(4)->UserName(), QStringLiteral("first"));

    EXPECT_TRUE(list.AddPos(second, true));
    // Once the list accepts an entry it owns it, and the caller's pointer is empty.
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(list.FindPos(4)->UserName(), QStringLiteral("second"));
    EXPECT_EQ(list.Count(), 1);

    list.RemovePos(list.FindPos(4));
    // The cast selects removal by terminal id, as opposed to by entry or by session.
    list.RemovePos(qint64(4)); // absent: nothing
    EXPECT_EQ(list.Count(), 0);
}

TEST(qzOnlinePos, SessionLookupsIgnoreCaseAndTakeTheFirstTerminal)
{
    TqzPosList list;
    add(list, pos(9, kSessionA));
    add(list, pos(2, kSessionA));
    add(list, pos(5, kSessionB));
    ASSERT_NE(list.FindPos(kSessionA.toLower()), nullptr);
    // Terminals 9 and 2 share the session. The lower PosId wins, although 9 was added first.
    EXPECT_EQ(list.FindPos(kSessionA.toLower())->PosId(), 2);
    EXPECT_EQ(list.FindPos(QStringLiteral("{00000000-0000-0000-0000-000000000000}")), nullptr);

    // Removes only that first match; 9 stays in the same session and can be found by a further
    // call.
    list.RemovePos(kSessionA.toLower());
    EXPECT_EQ(list.FindPos(2), nullptr);
    EXPECT_NE(list.FindPos(9), nullptr);
    EXPECT_EQ(list.Count(), 2);
}

TEST(qzOnlinePos, BadTextLeavesTheListEmpty)
{
    // The first text is cut off, while the second fails only at its second entry, after a good
    // one. Neither the old terminal 1 nor the good new entry may remain.
    const QString texts[] = {QStringLiteral("<PosList><TqzOnlinePos>"),
                             QStringLiteral("<PosList><A><PosId>1</PosId></A><B><PosId>x</PosId></B></PosList>")};
    for (const QString &text : texts) {
        TqzPosList list;
        add(list, pos(1));
        EXPECT_THROW(list.FromXML(text), EqzError);
        EXPECT_EQ(list.Count(), 0);
    }
}

// Worker threads register and unregister terminals while others write the
// list: every text is well formed and in PosId order, and nothing is lost.
TEST(qzOnlinePos, ConcurrentAddRemoveAndWrite)
{
    TqzPosList list;
    constexpr int kWriters = 4;
    constexpr int kRounds = 400;
    std::atomic<int> badTexts{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&list, w] {
            // A session per writer, so removal by session takes out only that writer's terminals.
            const QString session = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
            for (int i = 0; i < kRounds; ++i) {
                // Writer w uses the ids from w * 1000 to w * 1000 + 49, for instance 2000 to 2049
                // for w = 2. Writers never share an id, but each one meets its own again after 50
                // rounds.
                const qint64 id = w * 1000 + i % 50;
                auto e = pos(id, session, QStringLiteral("用户%1").arg(w));
                // Every third round replaces; in the others an entry left from before stays and e
                // is dropped.
                list.AddPos(e, i % 3 == 0);
                if (i % 2 == 0)
                    list.RemovePos(id);
                if (i % 7 == 0)
                    list.RemovePos(session);
                // The pointer from FindPos belongs to the list, so the lock spans both the lookup
                // and the use; after Unlock a removal could free the entry.
                list.Lock();
                if (TqzOnlinePos *found = list.FindPos(id))
                    Q_UNUSED(found->UserName().size());
                list.Unlock();
            }
        });
    }
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&list, &badTexts] {
            for (int i = 0; i < kRounds / 4; ++i) {
                const QDomDocument d = qzXml::XmlFromText(list.ToXML());
                // The lowest value stands for "no entry yet", so the first id passes the order
                // check.
                qint64 last = std::numeric_limits<qint64>::min();
                for (QDomElement e = d.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
                    const qint64 id = e.firstChildElement(QStringLiteral("PosId")).text().toLongLong();
                    if (id <= last && last != std::numeric_limits<qint64>::min())
                        ++badTexts;
                    last = id;
                }
            }
        });
    }
    // The threads use locals of this test, and the counter and the list are final only after they
    // have ended.
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(badTexts.load(), 0);

    // What is left reads back to the same list.
    TqzPosList copy;
    copy.FromXML(list.ToXML());
    EXPECT_EQ(copy.Count(), list.Count());
    EXPECT_EQ(copy.ToXML(), list.ToXML());
}

} // namespace
