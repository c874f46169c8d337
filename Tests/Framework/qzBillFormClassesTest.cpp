// The bill form's lookup lists of batches and store places over the goods
// service, on the server program over 127.0.0.1: a list asks the server once
// per goods (and store house) and then grows with what the user types.

#include "BillFormFixture.h"

#include "Actions/qzBillFormClasses.h"

#include "DelimitedText.h"
#include "TRODynamicRequest.h"

namespace {

using namespace BillFormTest;

// Runs three checks: the splitting of delimited text, the request a form object hands out, and the
// two lookup lists fed by a live server. The fixture seeds batches and places before the client
// starts. The tests then compare what Find returns with how many requests were sent, which tells a
// cached item from a fetched one. Update calls change only the item already held, so the expected
// lists are the server's values followed by the typed ones.
TEST(DelimitedText, SplitsAtTheDelimiterOnlyWithQuotedItems)
{
    // Spaces are part of an item, around it as well as inside. Empty text gives no items at all,
    // but a delimiter at the end opens one more: "A1;" gives "A1" and "". Within quotes the
    // delimiter is plain text and a doubled quote stands for one.
    const struct
    {
        const char *text;
        QStringList items;
    } cases[] = {
        {"", {}},
        {"A1", {"A1"}},
        {"A1;B2", {"A1", "B2"}},
        {" A1 ;B 2", {" A1 ", "B 2"}},
        {"A1;;B2", {"A1", "", "B2"}},
        {"A1;", {"A1", ""}},
        {"\"A;1\";B2", {"A;1", "B2"}},
        {"\"say \"\"hi\"\"\";x", {"say \"hi\"", "x"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitDelimitedText(QString::fromUtf8(c.text), u';', u'"'), c.items) << c.text;
}

// The form's own request is bound to no service until the form says.
TEST(BillFormObject, HoldsOneUnboundRequest)
{
    TqzBillFormObject object;
    EXPECT_EQ(object.Request().RemoteService(), nullptr);
    // Equal addresses show that each call returns a reference to the same request, not a new one.
    EXPECT_EQ(&object.Request(), &object.Request());
}

class BillFormClasses : public BillFormFixture
{
protected:
    // The rows go in before the client starts, so the first lookup of a test already finds them.
    void SetUp() override
    {
        BillFormFixture::SetUp();
        // Two batches of cola in the main store house; the server joins
        // each column's values with ";".
        ExecSQL(QStringLiteral("INSERT INTO STOCK_BATCH (ID_, GOODSID, STOREHOUSE_ID, QTY, AREA, BATCH_CODE, MADE_DATE, "
                               "OVER_DATE) VALUES (95001, %1, %2, 10, ' 华南', 'A1', '2026-01-02', '2027-01-02')")
                    .arg(kCola)
                    .arg(kMainStore));
        // The space inside 'B 2' and the one leading the area above would reveal a split at blanks
        // or a trim.
        ExecSQL(QStringLiteral("INSERT INTO STOCK_BATCH (ID_, GOODSID, STOREHOUSE_ID, QTY, AREA, BATCH_CODE, MADE_DATE, "
                               "OVER_DATE) VALUES (95002, %1, %2, 5, '华北', 'B 2', '2026-03-04', '2027-03-04')")
                    .arg(kCola)
                    .arg(kMainStore));
        ExecSQL(QStringLiteral("INSERT INTO GOODSSTOREPLACE (ID_, GOODSID, STOREPLACE) VALUES (95011, %1, 'A-01')")
                    .arg(kCola));
        ExecSQL(QStringLiteral("INSERT INTO GOODSSTOREPLACE (ID_, GOODSID, STOREPLACE) VALUES (95012, %1, 'B-02')")
                    .arg(kCola));
        StartClient();
    }
};

TEST_F(BillFormClasses, BatchListsAreFetchedOncePerGoodsAndStoreHouse)
{
    TqzBillGoodsBatchLookupList batches;
    // A zero for either key gives null and sends nothing, even when fetching is allowed.
    EXPECT_EQ(batches.Find(kCola, 0, true), nullptr);
    EXPECT_EQ(batches.Find(0, kMainStore, true), nullptr);
    EXPECT_EQ(Sent(u"GetGoodsBatchInfos"), 0);
    // With false as the last argument Find only looks among the items already held, so before the
    // first fetch it gives null.
    EXPECT_EQ(batches.Find(kCola, kMainStore, false), nullptr);
    EXPECT_EQ(Sent(u"GetGoodsBatchInfos"), 0);

    TqzBillGoodsBatchLookupItem *item = batches.Find(kCola, kMainStore, true);
    ASSERT_NE(item, nullptr);
    // The same pointer comes back whether or not fetching is allowed, and the count stays at one
    // request.
    EXPECT_EQ(batches.Find(kCola, kMainStore, true), item);
    EXPECT_EQ(batches.Find(kCola, kMainStore, false), item);
    EXPECT_EQ(Sent(u"GetGoodsBatchInfos"), 1);
    EXPECT_EQ(item->BatchCodes, (QStringList{"A1", "B 2"}));
    EXPECT_EQ(item->Areas, (QStringList{" 华南", "华北"}));
    EXPECT_EQ(item->MadeDates, (QStringList{"2026-01-02", "2026-03-04"}));
    EXPECT_EQ(item->OverDates, (QStringList{"2027-01-02", "2027-03-04"}));

    // Another store house is another item, with nothing in it.
    TqzBillGoodsBatchLookupItem *other = batches.Find(kCola, 10302, true);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, item);
    EXPECT_TRUE(other->BatchCodes.isEmpty());
    EXPECT_EQ(Sent(u"GetGoodsBatchInfos"), 2);
    batches.Clear();
    EXPECT_EQ(batches.Count(), 0);
}

TEST_F(BillFormClasses, TypedValuesJoinTheListOnceWhateverTheirCase)
{
    TqzBillGoodsBatchLookupList batches;
    TqzBillGoodsBatchLookupItem *item = batches.Find(kCola, kMainStore, true);
    ASSERT_NE(item, nullptr);
    item->UpdateBatchCode(QStringLiteral("a1")); // "A1" is there
    // Blank or null text is never added.
    item->UpdateBatchCode(QStringLiteral("   "));
    item->UpdateBatchCode(QString());
    EXPECT_EQ(item->BatchCodes, (QStringList{"A1", "B 2"}));
    // The leading spaces are stored as typed; only the comparison ignores case, so "x1" stays and
    // the later "X1" is dropped.
    item->UpdateArea(QStringLiteral("  西南"));
    item->UpdateArea(QStringLiteral("x1"));
    item->UpdateArea(QStringLiteral("X1"));
    EXPECT_EQ(item->Areas, (QStringList{" 华南", "华北", "  西南", "x1"}));
    // A new date takes the made dates from two to three, while the over date is already listed and
    // leaves two.
    item->UpdateMadeDate(QStringLiteral("2026-05-06"));
    item->UpdateOverDate(QStringLiteral("2027-01-02"));
    EXPECT_EQ(item->MadeDates.size(), 3);
    EXPECT_EQ(item->OverDates.size(), 2);

    TqzBillGoodsStorePlaceLookupList places;
    // Places are keyed by goods alone, with the same rules for zero and for not fetching.
    EXPECT_EQ(places.Find(0, true), nullptr);
    EXPECT_EQ(places.Find(kCola, false), nullptr);
    EXPECT_EQ(Sent(u"GetGoodsPlaceInfos"), 0);
    TqzBillGoodsStorePlaceLookupItem *place = places.Find(kCola, true);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(places.Find(kCola, true), place);
    EXPECT_EQ(Sent(u"GetGoodsPlaceInfos"), 1);
    // The demo's own place of cola among them.
    EXPECT_EQ(place->StorePlaces, (QStringList{"A-01", "A-01-01", "B-02"}));
    // "a-01" matches "A-01" and adds nothing; " C-03" goes to the end with its space.
    place->UpdateStorePlace(QStringLiteral("a-01"));
    place->UpdateStorePlace(QStringLiteral(" C-03"));
    EXPECT_EQ(place->StorePlaces, (QStringList{"A-01", "A-01-01", "B-02", " C-03"}));
}

} // namespace
