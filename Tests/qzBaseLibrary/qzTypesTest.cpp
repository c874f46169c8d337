/*
 * Pins down the names and ordinals of the shared enumerations and the behaviour of the sets built
 * on them. The names come from Qt's meta-object data, which is also how the tests turn members and
 * sets into text and back. A table of expected members is compared with the compiled enumerations,
 * and the sets are checked as bit masks and as bracketed text. The last test joins the two by
 * reading and writing properties of a test object by name alone.
 */
#include "TestObjects.h"
#include "qzConsts.h"
#include "qzMessageTypes.h"
#include "qzModuleTypes.h"
#include "qzTypes.h"

#include <QtCore/QMetaEnum>

#include <gtest/gtest.h>

namespace {

// One enumeration and its expected members; a member's position in the text is its expected
// ordinal.
struct EnumCase {
    QMetaEnum meta;
    const char *members; // blank-separated, in ordinal order
};

// The members and ordinals are contracts of the XML and wire formats: every
// member must be found by exactly its name at exactly its ordinal.
TEST(qzTypes, MemberNamesAndOrdinals)
{
    // A new member belongs in its row at the place of its ordinal. Putting one in the middle moves
    // those after it, which changes what stored numbers mean.
    const EnumCase cases[] = {
        {QMetaEnum::fromType<TqzTreeType>(), "ttPartner ttGoods ttStoreHouse ttDepartment ttAccount"},
        {QMetaEnum::fromType<TqzBillOpenMode>(), "bomOpen bomNew"},
        {QMetaEnum::fromType<TqzBillStatus>(), "bsNormal bsAudited bsRedWord bsDiscarded bsHangup bsCanNotNew"},
        {QMetaEnum::fromType<TqzGoodsSelectType>(), "gstAny gstCode gstBarCode gstName gstPy"},
        {QMetaEnum::fromType<TqzGoodsLookupType>(),
         "gltName gltUnit gltCode gltBarcode gltSpecial gltExpProperty1 gltExpProperty2 gltExpProperty3 "
         "gltExpProperty4 gltHelpUnit glGuaranteeDays glOverDate"},
        {QMetaEnum::fromType<TqzSelectType>(),
         "stGoods stUser stGoodsType stVendor stCustomer stStoreHouse stAccount stDepartment stPOS stShop "
         "stPartner stBillType stMaterialFlowCompany stFactory"},
        {QMetaEnum::fromType<TqzCondition>(),
         "pcEqual pcDifferent pcMajor pcLess pcMajorOrEqual pcLessOrEqual pcLike pcIn pcContaining pcIsNull "
         "pcIsNotNull pcBetween"},
        {QMetaEnum::fromType<TqzBackupTimeType>(), "bttDay bttWeek bttMonth"},
        {QMetaEnum::fromType<TqzQueryType>(), "qtSQL qtStoredProc"},
        {QMetaEnum::fromType<TqzDialogType>(), "pdtHint pdtWarn pdtError pdtQuery pdtNormal"},
        {QMetaEnum::fromType<TqzButtonType>(), "pbtOk pbtCancel pbtYes pbtNo pbtExit"},
        {QMetaEnum::fromType<TqzDialogResult>(), "pdrOk pdrCancel pdrYes pdrNo pdrExit pdrNone"},
        {QMetaEnum::fromType<TqzServerType>(), "stHTTP stTCP"},
        {QMetaEnum::fromType<TqzRetailMode>(), "rmView rmEdit rmVIP"},
        {QMetaEnum::fromType<TqzPromotionType>(), "ptSale ptRetail"},
        {QMetaEnum::fromType<TqzCostECCType>(), "etFIFO etLIFO etAvg etManual"},
        {QMetaEnum::fromType<TqzBaseInfoType>(),
         "bitCompany bitDepartMent bitEmployee bitRole bitGoodsClass bitPartnerClass bitStoreHouseClass "
         "bitGoods bitPartner bitStoreHouse bitAccount bitPaymentType bitVIPCardClass bitVIPCard bitVIPScore "
         "bitShop bitBillType bitPos bitMaterialFlowCompany bitPushMoneyPlan bitBarCodeType "
         "bitRepairFaultClass bitRepairFault bitPriceProtect bitFactoryClass bitFactory bitNone"},
        {QMetaEnum::fromType<TqzPermitType>(),
         "ptDo ptNew ptEdit ptDelete ptPrint ptPrintPreview ptAudit ptRed ptViewCost ptExport ptViewCredence "
         "ptExcel ptAttachment"},
        {QMetaEnum::fromType<TqzActionType>(),
         "atSystem atIniAccount atBaseInfo atPurchaseBill atPurchaseReport atSaleBill atSaleReport atStockBill "
         "atStockReport atFinanceBill atFinanceReport atRetail atRetailReport atAngencyBill atAngencyReport "
         "atOtherReport atPriceManager atPushMoney atRepair atFood"},
        {QMetaEnum::fromType<TqzFormType>(), "ftBill ftQuery ftDialog ftOther"},
        {QMetaEnum::fromType<TqzSequenceSupportType>(), "stNone stInput stOutPut stDynamic"},
        {QMetaEnum::fromType<TqzModuleType>(),
         "mtSystem mtBaseInfo mtBill mtQuery mtRetail mtSequence mtMaterialFlow mtPushMoney mtRepair"},
        {QMetaEnum::fromType<TqzBillNotifyType>(), "bntNewBill bntSaveBill bntPostBill bntBillFlow"},
        {QMetaEnum::fromType<TqzBaseInfoChangeType>(), "bictNew bictUpdate bictDelete"},
        {QMetaEnum::fromType<TqzPosChangeType>(), "pctEnter pctLeave"},
    };
    for (const EnumCase &c : cases) {
        const QStringList names = QString::fromLatin1(c.members).split(u' ');
        // Adds the enumeration's name to a failure, which would otherwise show only an index.
        SCOPED_TRACE(c.meta.name());
        // Both lists must be equally long before the loop compares them by index; a mismatch ends
        // the test here.
        ASSERT_EQ(c.meta.keyCount(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            EXPECT_EQ(QLatin1StringView(c.meta.key(i)), names[i]);
            // Value equal to index means that the ordinals run from 0 without gaps.
            EXPECT_EQ(c.meta.value(i), i);
        }
    }
    EXPECT_EQ(bitNone, 26);
    // The caption and group tables are indexed by the enumerations, so a new member needs an entry
    // in its table as well.
    EXPECT_EQ(std::size(TqzPermitTypeCaption), size_t(QMetaEnum::fromType<TqzPermitType>().keyCount()));
    EXPECT_EQ(std::size(PERMIT_GROUP), size_t(QMetaEnum::fromType<TqzActionType>().keyCount()));
    // Checks the last member of each table, which would show an entry that slipped out of step
    // with the enumeration.
    EXPECT_EQ(TqzPermitTypeCaption[ptAttachment], QStringLiteral("上传附件"));
    EXPECT_EQ(PERMIT_GROUP[atFood], QStringLiteral("食品监管"));
    // QUuid writes lower-case digits, unlike the upper-case form that messages store for the
    // sender.
    EXPECT_EQ(SysGUID.toString(QUuid::WithBraces), QStringLiteral("{c5ae0b57-17b2-44b4-95c2-3ca9ebf2c5cf}"));
}

// This enumeration has a gap, so it cannot go through the table above, which expects value and
// index to agree.
TEST(qzTypes, MessageTypeKeepsOrdinalTwoReserved)
{
    const QMetaEnum meta = QMetaEnum::fromType<TqzMessageType>();
    const std::pair<const char *, int> members[] = {
        {"mtCustom", 0}, {"mtSimple", 1}, {"mtBaseInfoChanged", 3}, {"mtBillNotify", 4},
        {"mtPosChanged", 5}, {"mtSysConfigChanged", 6},
    };
    // Six members spread over the ordinals 0 to 6: together with the values below, this shows that
    // 2 is the one left free.
    ASSERT_EQ(meta.keyCount(), 6);
    for (const auto &[name, ordinal] : members)
        EXPECT_EQ(meta.keyToValue(name), ordinal) << name;
    // No name belongs to 2, so a number read from outside must be tested before its name is used.
    EXPECT_EQ(meta.valueToKey(2), nullptr);
}

TEST(qzTypes, NamesAreMatchedExactly)
{
    const QMetaEnum lookup = QMetaEnum::fromType<TqzGoodsLookupType>();
    const QMetaEnum baseInfo = QMetaEnum::fromType<TqzBaseInfoType>();
    const QMetaEnum action = QMetaEnum::fromType<TqzActionType>();
    // Each lookup given the flag overwrites it, so one variable serves all three checks.
    bool ok = true;
    EXPECT_EQ(lookup.keyToValue("glGuaranteeDays"), glGuaranteeDays);
    // The spellings as declared are the contract. A near variant must fail and not be mapped to
    // the member it resembles.
    lookup.keyToValue("gltGuaranteeDays", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(baseInfo.keyToValue("bitDepartMent"), bitDepartMent);
    baseInfo.keyToValue("bitDepartment", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(action.keyToValue("atAngencyBill"), atAngencyBill);
    action.keyToValue("atAgencyBill", &ok);
    EXPECT_FALSE(ok);
}

TEST(qzTypes, SetsHoldOneBitPerOrdinal)
{
    const TqzMessageTypeSet wanted{mtBaseInfoChanged, mtPosChanged};
    // Ordinals 3 and 5 give 8 + 32 = 40. The unused ordinal 2 keeps its bit position, so the mask
    // follows the ordinals and not the order of declaration.
    EXPECT_EQ(wanted.toMask(), (1u << 3) | (1u << 5));
    EXPECT_TRUE(wanted.contains(mtPosChanged));
    EXPECT_FALSE(wanted.contains(mtBillNotify));
    // The plus sign forms the union, here of ordinals 0, 6 and 12.
    TqzPermitTypeSet permits = TqzPermitTypeSet{ptDo, ptAudit} + TqzPermitTypeSet{ptAttachment};
    permits.exclude(ptDo);
    // With ptDo, bit 0, taken out, 64 + 4096 = 4160 remains.
    EXPECT_EQ(permits.toMask(), (1u << 6) | (1u << 12));
    // The asterisk forms the intersection; ptAudit is the one member in both sets.
    EXPECT_EQ((permits * TqzPermitTypeSet{ptAudit, ptNew}), (TqzPermitTypeSet{ptAudit}));
}

TEST(qzTypes, SetsHaveATextFormByMemberNames)
{
    const QVariant set = QVariant::fromValue(TqzPermitTypeSet{ptNew, ptDo, ptExcel});
    // The text follows the ordinals and not the order in which members were given, so equal sets
    // give equal texts.
    EXPECT_EQ(TqzSetInfo::toText(set), QStringLiteral("[ptDo,ptNew,ptExcel]"));
    EXPECT_EQ(TqzSetInfo::toText(QVariant::fromValue(TqzPermitTypeSet{})), QStringLiteral("[]"));

    const QMetaType type = QMetaType::fromType<TqzPermitTypeSet>();
    EXPECT_EQ(QLatin1StringView(TqzSetInfo::elementEnum(type).name()), QLatin1StringView("TqzPermitType"));
    // Blanks around the brackets and between the names are accepted on reading, though none are
    // written.
    const auto back = TqzSetInfo::fromText(type, u" [ ptDo , ptExcel ] ");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->value<TqzPermitTypeSet>(), (TqzPermitTypeSet{ptDo, ptExcel}));
    // One unknown name fails the whole text; the known ptDo is not returned as a partial set.
    EXPECT_FALSE(TqzSetInfo::fromText(type, u"[ptDo,ptUnknown]").has_value());
    // The brackets are required even for a single member.
    EXPECT_FALSE(TqzSetInfo::fromText(type, u"ptDo").has_value());
    // The type is checked too: for a plain int even the empty set has no value.
    EXPECT_FALSE(TqzSetInfo::fromText(QMetaType::fromType<int>(), u"[]").has_value());
}

// Storage code reads and writes enumerations and sets of any object by name,
// through the meta-object system alone.
TEST(qzTypes, PropertiesAreReachableByMemberName)
{
    TqzTestBill bill;
    const QMetaObject *meta = bill.metaObject();
    const QMetaProperty status = meta->property(meta->indexOfProperty("Status"));
    ASSERT_TRUE(status.isEnumType());
    EXPECT_EQ(QLatin1StringView(status.enumerator().valueToKey(status.read(&bill).toInt())), QLatin1StringView("bsNormal"));
    // For an enumeration property Qt turns the text into the member of that name, so the caller
    // needs no knowledge of the type.
    ASSERT_TRUE(bill.setProperty("Status", QStringLiteral("bsRedWord")));
    EXPECT_EQ(bill.Status, bsRedWord);
    // Differs from the member only in the case of one letter. The write reports failure and the
    // earlier value stays.
    EXPECT_FALSE(bill.setProperty("Status", QStringLiteral("bsRedword")));
    EXPECT_EQ(bill.Status, bsRedWord);

    const QMetaProperty permits = meta->property(meta->indexOfProperty("Permits"));
    // A valid element enumeration is what marks a property as a set; the test stops here if there
    // is none.
    ASSERT_TRUE(TqzSetInfo::elementEnum(permits.metaType()).isValid());
    // The type for parsing comes from the property itself, so this works for a set type that the
    // caller does not name. The result is dereferenced directly, which needs a text known to
    // parse.
    ASSERT_TRUE(permits.write(&bill, *TqzSetInfo::fromText(permits.metaType(), u"[ptPrint,ptRed]")));
    EXPECT_EQ(bill.Permits, (TqzPermitTypeSet{ptPrint, ptRed}));
    EXPECT_EQ(TqzSetInfo::toText(permits.read(&bill)), QStringLiteral("[ptPrint,ptRed]"));
}

} // namespace
