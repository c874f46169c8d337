// VIP cards and points of sale through the base-information service over
// 127.0.0.1, on copies of the demo profile (card 12301 王小红, code V0001,
// class 12201 金卡, initial score 100; point of sale 10401).

#include "BaseInfoPartiesFixture.h"

#include "qzServerOnlinePos.h"

using namespace PartiesTest;

namespace {

// Card and point-of-sale operations are called through Service() on demo rows and on rows that the
// tests insert by SQL. The class adds nothing to Profile; it gives these tests a suite of their
// own. One test also reaches past the database into the list of online terminals, which counts
// when the service is asked whether a point of sale is in use. Score and birthday answers depend
// on whole days, so those tests place their rows on either side of a boundary.
class VipOperations : public Profile
{};

TEST_F(VipOperations, ScoreBeforeADateAddsTheHistoryBeforeThatDayToTheInitialScore)
{
    const QDate begin(2024, 6, 10);
    // Writes history rows only and leaves the card's own row alone, so a changed answer comes from
    // the history.
    const auto history = [&](qint64 id, double delta, const QDateTime &when) {
        Exec(QStringLiteral("insert into vipscorehistory (id_, cardid, deltascore, cd_) values (?, 12301, ?, ?)"),
             {id, delta, when});
    };
    // Noon lies after the 9:00 change, which must still be left out: the limit is the start of the
    // day, not the time given. That leaves 100 + 20 = 120, without the 7 and the 5.
    const RODateTime noon = RODateTime::fromDateTime(begin, QTime(12, 0));
    EXPECT_DOUBLE_EQ(Service().GetPreScore(12301, noon), 100);
    history(22001, 20, QDateTime(begin.addDays(-1), QTime(23, 59)));
    history(22002, 5, QDateTime(begin.addDays(1), QTime(8, 0)));
    // A change earlier on the day itself counts from that day on.
    history(22003, 7, QDateTime(begin, QTime(9, 0)));
    EXPECT_DOUBLE_EQ(Service().GetPreScore(12301, noon), 120);
    // For the day before, the change at 23:59 of that same day no longer counts, so only the
    // initial 100 is left.
    EXPECT_DOUBLE_EQ(Service().GetPreScore(12301, RODateTime::fromDateTime(begin.addDays(-1))), 100);
    // An unknown card scores 0 and is not refused.
    EXPECT_DOUBLE_EQ(Service().GetPreScore(999999, noon), 0);

    // A card counts as used while it has history rows, so emptying the table turns the answer
    // round.
    EXPECT_TRUE(Service().CheckVIPCardUsed(12301));
    Exec(QStringLiteral("delete from vipscorehistory"));
    EXPECT_FALSE(Service().CheckVIPCardUsed(12301));
}

TEST_F(VipOperations, APointOfSaleIsUsedByItsCodedBillsOrAnOnlineTerminal)
{
    EXPECT_FALSE(Service().IsPosUsed(10401));
    // Bills without a code do not count.
    Exec(QStringLiteral(
        "insert into bill (id_, billtype_id, billstatus, posid, code_) values (22101, 1670, 3, 10401, '')"));
    // The empty code and this missing one are separate cases, since SQL compares an empty string
    // and null differently.
    Exec(QStringLiteral("insert into bill (id_, billtype_id, billstatus, posid) values (22102, 1670, 3, 10401)"));
    EXPECT_FALSE(Service().IsPosUsed(10401));

    // The service and the test work on the same list, so a terminal added here is seen by the next
    // remote call.
    TqzServerOnlinePosList &terminals = PosList(name);
    auto terminal = std::make_unique<TqzOnlinePos>();
    terminal->SetPosId(10401);
    terminal->SetUserId(10101);
    ASSERT_TRUE(terminals.AddPos(terminal));
    EXPECT_TRUE(Service().IsPosUsed(10401));
    EXPECT_FALSE(Service().IsPosUsed(10402));
    // Taken out again so that the last check rests on the coded bill alone.
    terminals.RemovePos(10401);
    EXPECT_FALSE(Service().IsPosUsed(10401));

    Exec(QStringLiteral(
        "insert into bill (id_, billtype_id, billstatus, posid, code_) values (22103, 1670, 1, 10401, 'LS-1')"));
    EXPECT_TRUE(Service().IsPosUsed(10401));
}

TEST_F(VipOperations, CardsByClassCodeAndFreeText)
{
    Exec(QStringLiteral("insert into vipcard (id_, py_, name_, code_, vipcardclass_id) values "
                        "(22201, 'WJ', 'Wang Jun', 'w-2', 12201)"));
    // Class 22299 keeps this card out of the class reads below. The doubled quote is SQL's way of
    // writing O'NEIL.
    Exec(QStringLiteral("insert into vipcard (id_, py_, name_, code_, vipcardclass_id) values "
                        "(22202, 'LM', '李明', 'O''NEIL', 22299)"));

    // The second argument is the card that may keep the code as its own. For card 22201 the same
    // code is taken, and 0 leaves no card out of the comparison.
    EXPECT_TRUE(Service().CheckVIPUniq(QStringLiteral("V0001"), 12301));
    EXPECT_FALSE(Service().CheckVIPUniq(QStringLiteral("V0001"), 22201));
    EXPECT_TRUE(Service().CheckVIPUniq(QStringLiteral("V0002"), 0));

    EXPECT_EQ(Ids(Service().GetVIPsByClassId(12201), "VIPCard"), (QList<qint64>{12301, 22201}));
    EXPECT_EQ(Ids(Service().GetScoreVIPsByClassId(12201), "SCOREVIPCARD"), (QList<qint64>{12301, 22201}));
    EXPECT_EQ(Column(Service().GetScoreVIPsByClassId(12201), "SCOREVIPCARD", "CANSCORE").value(0).toInt(), 1);

    // Name, pinyin initials or code, in any case of the letters; quotes in
    // the text are text.
    EXPECT_EQ(Ids(Service().GetQueryAnyVIPData(QStringLiteral("wang")), "VIPCard"), QList<qint64>{22201});
    EXPECT_EQ(Ids(Service().GetQueryAnyVIPData(QStringLiteral("wxh")), "VIPCard"), QList<qint64>{12301});
    EXPECT_EQ(Ids(Service().GetQueryAnyVIPData(QStringLiteral("o'neil")), "VIPCard"), QList<qint64>{22202});
    EXPECT_EQ(Ids(Service().GetQueryAnyVIPData(QStringLiteral("' or ''='")), "VIPCard"), QList<qint64>{});
    EXPECT_EQ(Ids(Service().GetQueryAnyScoreVIPData(QStringLiteral("W")), "SCOREVIPCard"),
              (QList<qint64>{12301, 22201}));

    const std::unique_ptr<VIPInfo> info = Service().GetVIPCardInfo(QStringLiteral("V0001"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Id, 12301);
    EXPECT_EQ(info->HolderName, QStringLiteral("王小红"));
    EXPECT_EQ(info->Sex, QStringLiteral("女"));
    EXPECT_EQ(info->TEL, QStringLiteral("13700000001"));
    // This card was inserted without telephone and sex, and the missing values arrive as empty
    // strings.
    const std::unique_ptr<VIPInfo> noTel = Service().GetVIPCardInfo(QStringLiteral("w-2"));
    ASSERT_TRUE(noTel);
    EXPECT_TRUE(noTel->TEL.isEmpty());
    EXPECT_TRUE(noTel->Sex.isEmpty());
    // An unknown code gives a null pointer, so callers have to test it before use.
    EXPECT_FALSE(Service().GetVIPCardInfo(QStringLiteral("V9999")));

    Exec(QStringLiteral("insert into vipphoto (vipid, photo) values (12301, ?)"), {QByteArray("\x89PNG")});
    EXPECT_EQ(Column(Service().GetVIPPhoto(12301), "VIPPhoto", "PHOTO"), QVariantList{QByteArray("\x89PNG")});
}

TEST_F(VipOperations, BirthdayPromptsForCardsWhoseWindowHoldsToday)
{
    // Years back by multiples of four keep 29 February where it was.
    const auto born = [](int daysFromNow, int yearsAgo) {
        // The days are added first and the years taken off afterwards, so month and day are those
        // of the coming date.
        return QDateTime(QDate::currentDate().addDays(daysFromNow).addYears(-yearsAgo), QTime(0, 0));
    };
    Exec(QStringLiteral("update vipcard set birthday = ? where id_ = 12301"), {born(100, 28)});
    EXPECT_EQ(Service().GetBirthdayVIPInfo(5), QStringLiteral("没有会员即将过生日"));
    // A birthday in three days, and one in three days of a holder who wants
    // no prompt.
    Exec(QStringLiteral("update vipcard set birthday = ? where id_ = 12301"), {born(3, 28)});
    // BIRTHPROMPT 0 keeps this holder out, though the birthday lies within the same window.
    Exec(QStringLiteral(
             "insert into vipcard (id_, name_, code_, birthday, birthprompt) values (22301, '赵六', 'V0009', ?, 0)"),
         {born(3, 20)});
    EXPECT_EQ(Service().GetBirthdayVIPInfo(5), QStringLiteral("王小红[V0001]"));
    EXPECT_EQ(Ids(Service().GetVIPBirthPrompt(5), "VIPCard"), QList<qint64>{12301});
    // A window of 2 days ends before the birthday in 3.
    EXPECT_EQ(Service().GetBirthdayVIPInfo(2), QStringLiteral("没有会员即将过生日"));
    EXPECT_EQ(Ids(Service().GetVIPBirthPrompt(2), "VIPCard"), QList<qint64>{});
}

TEST_F(VipOperations, DeletingCardsAndClassesIsAnnouncedEvenWhenNothingWasThere)
{
    // The card goes before its class 12201, so it no longer refers to the class when that is
    // deleted.
    Service().DeleteVip(12301);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from vipcard where id_ = 12301")), 0);
    Service().DeleteVipCardType(12201);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from vipcardclass where id_ = 12201")), 0);
    Service().DeleteVip(999999);
    EXPECT_EQ(clerk->NoticeTexts(),
              (QStringList{QStringLiteral("VipCard:12301"), QStringLiteral("VipCardClass:12201"),
                           QStringLiteral("VipCard:999999")}));
}

} // namespace
