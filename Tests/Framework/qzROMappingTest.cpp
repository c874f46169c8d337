// The framework's copies of the remote structures: filled from a remote
// structure and turned back into one through its field table, assigned from
// one another, kept in lists.

#include "qzExceptions.h"
#include "qzROMapping.h"
#include "qzServerCoreLib_Intf.h"

#include "Raised.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::Raised;

// The value is 2199023255555, whose low 32 bits are just 3. An id cut to 32 bits anywhere on the
// way would therefore arrive as 3 and fail the comparison.
const qint64 kBigId = (qint64(1) << 41) + 3; // beyond 32 bits, as GEN_QUILLMERE_ID gives
const RODateTime kDate = RODateTime::fromDateTime(QDate(2024, 3, 1), QTime(8, 30));

// Builds a new remote object on each call and hands it to the caller. The three ids are
// neighbours, so two fields mixed up in copying would show. TrackedPrice is set to null while
// TrackedDiscount is left alone and stays empty, because the tests tell these two states apart.
std::unique_ptr<GoodsInfo> remoteGoods()
{
    auto g = std::make_unique<GoodsInfo>();
    g->id = kBigId;
    g->code = QStringLiteral("G001");
    g->name = QStringLiteral("堃牌螺丝");
    g->createtime = kDate;
    g->GoodsClassId = kBigId + 1;
    g->SelectedPrePriceId = kBigId + 2;
    g->SalePrice = 12.5;
    g->TrackedPrice = ROVariant::Null();
    g->PrePrice = QVariant(9.75);
    g->SequenceManage = true;
    g->FACTORYID = 7;
    return g;
}

// Takes goods and bill information, an error and a user from remote to copy and back, and compares
// both ends, so a property lost in either direction is found.
TEST(qzROMapping, CopiesTakeEveryPropertyOfTheSameNameBothWays)
{
    const auto remote = remoteGoods();
    TqzGoodsInfo goods;
    // Only a plain pointer is lent; the remote object stays with its unique_ptr.
    goods.FromROTypes(remote.get());
    EXPECT_EQ(goods.id, kBigId);
    EXPECT_EQ(goods.name, QStringLiteral("堃牌螺丝"));
    EXPECT_EQ(goods.createtime, kDate);
    EXPECT_EQ(goods.GoodsClassId, kBigId + 1) << "ids are 64-bit";
    EXPECT_EQ(goods.SelectedPrePriceId, kBigId + 2);
    EXPECT_EQ(goods.SalePrice, 12.5);
    // Null is a value that was set, empty means nothing was set. Both must come through as they
    // are, and the way back is checked for the same two fields.
    EXPECT_TRUE(ROVariant::IsNull(goods.TrackedPrice));
    EXPECT_TRUE(ROVariant::IsEmpty(goods.TrackedDiscount)) << "an empty variant stays empty";
    EXPECT_EQ(goods.PrePrice, QVariant(9.75));
    // Follows from SequenceManage, which the remote object set to true.
    EXPECT_TRUE(goods.IsSequence());
    EXPECT_EQ(goods.FactoryId, 7) << "names match without regard to case";

    // Makes a new object of the remote class named in the brackets. The caller owns it and the
    // copy stays as it was.
    const std::unique_ptr<GoodsInfo> back = goods.ToROTypes<GoodsInfo>();
    EXPECT_EQ(back->id, kBigId);
    EXPECT_EQ(back->GoodsClassId, kBigId + 1);
    // The way back matches names without regard to case too: FactoryId finds FACTORYID.
    EXPECT_EQ(back->FACTORYID, 7);
    EXPECT_TRUE(ROVariant::IsNull(back->TrackedPrice));
    EXPECT_TRUE(ROVariant::IsEmpty(back->TrackedDiscount));

    // Bill information carries its ids in 64 bits, its amounts exactly.
    BillInfo bill;
    bill.BillId = kBigId;
    bill.BillMakerId = kBigId + 1;
    bill.BillTypeId = kBigId + 2;
    // Fifteen digits are put in as the raw amount, and the copy must hold each of them.
    bill.TotalMoney = ROCurrency::fromRaw(123456789012345);
    bill.BillDate = kDate;
    TqzBillInfo copy;
    copy.FromROTypes(&bill);
    EXPECT_EQ(copy.BillId, kBigId);
    EXPECT_EQ(copy.BillMakerId, kBigId + 1);
    EXPECT_EQ(copy.BillTypeId, kBigId + 2);
    EXPECT_EQ(copy.TotalMoney, ROCurrency::fromRaw(123456789012345));
    // The temporary object lives until the end of this full expression, long enough for its field
    // to be compared.
    EXPECT_EQ(copy.ToROTypes<BillInfo>()->BillTypeId, kBigId + 2);

    // Streams, string arrays and variant arrays become Qt values.
    AuditedError error;
    error.ErrorText = QStringLiteral("库存不足");
    // The length is given because the data begins with a zero byte. Taken as a C string it would
    // end there and be empty.
    error.Data = ROBinary(QByteArray("\0\1", 2));
    error.Param1 = QVariant(qlonglong(kBigId));
    TqzAuditedError audited;
    audited.FromROTypes(&error);
    EXPECT_EQ(audited.Data, QByteArray("\0\1", 2));
    EXPECT_EQ(audited.Param1.toLongLong(), kBigId);
    EXPECT_EQ(audited.ToROTypes<AuditedError>()->Data.Bytes(), QByteArray("\0\1", 2));

    UserInfo user;
    user.UserID = QStringLiteral("10101");
    // The lists of a remote user are objects of their own behind unique_ptr, so they are made here
    // before anything is added. On the copy they are plain Qt lists.
    user.Privileges = std::make_unique<StringArray>();
    user.Privileges->Add(QStringLiteral("审核"));
    user.Attributes = std::make_unique<VariantArray>();
    user.Attributes->Add(QVariant(1));
    user.Attributes->Add(ROVariant::Null());
    TqzUserInfo info;
    info.FromROTypes(&user);
    EXPECT_EQ(info.Privileges, QStringList{QStringLiteral("审核")});
    // Fatal, since the next line reads the second item.
    ASSERT_EQ(info.Attributes.size(), 2);
    EXPECT_TRUE(ROVariant::IsNull(info.Attributes[1]));
    const auto userBack = info.ToROTypes<UserInfo>();
    // Must hold before the next line looks into the list, which would otherwise go through a null
    // pointer.
    ASSERT_TRUE(userBack->Privileges);
    EXPECT_EQ(userBack->Privileges->Items(0), QStringLiteral("审核"));
    EXPECT_EQ(userBack->Attributes->Count(), 2);
}

// The Part's edge cases, one row each.
TEST(qzROMapping, EdgeCases)
{
    // Each case makes its own objects and captures nothing, so the cases do not depend on their
    // order.
    const struct
    {
        const char *what;
        std::function<void()> check;
    } cases[] = {
        {"FromROTypes with nil changes nothing",
         [] {
             TqzGoodsInfo goods;
             // The two fields are given values first, so that a reset to the defaults would be
             // noticed as well.
             goods.name = QStringLiteral("原名");
             goods.SalePrice = 3;
             goods.FromROTypes(nullptr);
             EXPECT_EQ(goods.name, QStringLiteral("原名"));
             EXPECT_EQ(goods.SalePrice, 3);
         }},
        {"a plain object assigned to an array raises",
         [] {
             TqzGoodsArray array;
             QObject plain;
             EXPECT_EQ(Raised([&] { array.Assign(&plain); }), QStringLiteral("非法的数组赋值！"));
             // A null source is refused with the same message as an object that is not an array.
             EXPECT_EQ(Raised([&] { array.Assign(nullptr); }), QStringLiteral("非法的数组赋值！"));
         }},
        {"goods information assigned keeps its own prices; filled from a remote structure it takes them",
         [] {
             const auto remote = remoteGoods();
             TqzGoodsInfo source;
             source.FromROTypes(remote.get());
             TqzGoodsInfo assigned;
             // The target starts with prices of its own, 1 and 2.0. Assign brings the name and the
             // serial flag but leaves these two, although the source has 12.5 and 9.75.
             // FromROTypes on the third object does replace its price of 1 with 12.5.
             assigned.SalePrice = 1;
             assigned.PrePrice = QVariant(2.0);
             assigned.Assign(&source);
             EXPECT_EQ(assigned.name, QStringLiteral("堃牌螺丝"));
             EXPECT_TRUE(assigned.SequenceManage);
             EXPECT_EQ(assigned.SalePrice, 1);
             EXPECT_EQ(assigned.PrePrice, QVariant(2.0));
             TqzGoodsInfo filled;
             filled.SalePrice = 1;
             filled.FromROTypes(remote.get());
             EXPECT_EQ(filled.SalePrice, 12.5);
         }},
        {"a query parameter assigned takes every property, the text condition too",
         [] {
             TqzQueryParam source;
             source.ParamName = QStringLiteral("BillDate");
             source.Condition = 4;
             source.IsBetween = true;
             source.IsTextCondition = true;
             // The date is one of the remote library's own types, so it is wrapped with fromValue
             // and must come out again as the same type.
             source.ParamValue = QVariant::fromValue(kDate);
             TqzQueryParam target;
             target.Assign(&source);
             EXPECT_EQ(target.ParamName, QStringLiteral("BillDate"));
             EXPECT_EQ(target.Condition, 4);
             EXPECT_TRUE(target.IsBetween);
             EXPECT_TRUE(target.IsTextCondition);
             EXPECT_EQ(target.ParamValue.value<RODateTime>(), kDate);
         }},
        {"assigning across classes raises the platform's assignment error",
         [] {
             TqzLoginResult login;
             TqzQueryParam param;
             // The message names the class of the source first and that of the target second. A
             // null source appears as nil.
             EXPECT_EQ(Raised([&] { login.Assign(&param); }),
                       QStringLiteral("Cannot assign a TqzQueryParam to a TqzLoginResult"));
             EXPECT_EQ(Raised([&] { param.Assign(nullptr); }), QStringLiteral("Cannot assign a nil to a TqzQueryParam"));
             TqzBillInfo bill;
             // Even the object itself is refused as a source. Only the fact that it raises is
             // checked, not the text.
             EXPECT_FALSE(Raised([&] { bill.Assign(&bill); }).isEmpty()) << "bill information takes no assignment";
             TqzSysUser user;
             TqzEntity entity;
             entity.id = kBigId;
             user.Assign(&entity);
             EXPECT_EQ(user.id, kBigId) << "an entity's part from an entity";
         }},
        {"an array filled from a remote array and assigned to another keeps every item",
         [] {
             GoodsInfoArray remote;
             remote.Add(remoteGoods());
             // The empty slot becomes an item with id 0 and is not dropped, so positions in the
             // copy match those in the remote array.
             remote.Add(std::unique_ptr<GoodsInfo>()); // an empty slot
             TqzGoodsArray array;
             array.FromROArray(&remote);
             ASSERT_EQ(array.GetCount(), 2);
             EXPECT_EQ(array.GetItem(0)->GoodsClassId, kBigId + 1);
             EXPECT_EQ(array.GetItem(1)->id, 0);
             // The target was made for query parameters. The assignment changes its item class to
             // that of the source, and only because of that is the cast to goods information below
             // valid.
             TqzQueryParamArray other;
             other.Assign(&array);
             EXPECT_EQ(&other.ItemClass(), &TqzGoodsInfo::staticMetaObject) << "the source's item class";
             ASSERT_EQ(other.GetCount(), 2);
             // The items of an array keep their prices when the array is assigned, unlike a single
             // goods object given to Assign.
             EXPECT_EQ(static_cast<TqzGoodsInfo *>(other.GetItem(0))->SalePrice, 12.5);
             // A null array empties the copy, whereas a null structure given to FromROTypes
             // changes nothing. Reading an item that is no longer there then raises.
             array.FromROArray(nullptr);
             EXPECT_EQ(array.GetCount(), 0);
             EXPECT_FALSE(Raised([&] { array.GetItem(0); }).isEmpty());
         }},
        {"the user information assigned copies the lists and the data",
         [] {
             TqzUserInfo source;
             source.SessionID = QStringLiteral("{S}");
             source.Privileges = QStringList{QStringLiteral("a")};
             source.UserData = QByteArray("d");
             TqzUserInfo target;
             target.Assign(&source);
             EXPECT_EQ(target.SessionID, QStringLiteral("{S}"));
             EXPECT_EQ(target.Privileges, source.Privileges);
             EXPECT_EQ(target.UserData, QByteArray("d"));
         }},
    };
    for (const auto &c : cases) {
        // Adds the name of the case to each failure inside it, since the line numbers alone do not
        // say which case was running.
        SCOPED_TRACE(c.what);
        c.check();
    }
}

} // namespace
