// The serial-number track query and stock report of qzSequence.so over
// 127.0.0.1 on copies of the demo profile with the phones SN008X … SN011X
// bought into 主仓库: the moves of a number in the current year, the filter
// that hides red-worded bills but keeps transfers, an end date that takes
// in its whole day, the dates handed over with the parameters, and the
// stock report's row that opens the track query.

#include "SequenceClient.h"

#include "fuSequenceStockReport.h"
#include "fuSequenceTrackQuery.h"

#include "Actions/qzQueryActions.h"
#include "qzClientClock.h"
#include "qzParams.h"
#include "ybKeyValueEdit.h"

#include "cxEdit.h"
#include "cxGrid.h"

#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>


namespace {

using namespace SequenceTest;

constexpr qint64 kMoveType = 1667;
class SequenceQuery : public SequenceClient
{
protected:
    TfmSequenceTrackQuery *Track()
    {
        auto *handler = qobject_cast<TqzQueryActionHandler *>(ActionRepository()->GetActionHandler(QStringLiteral("序列号跟踪查询")));
        IqzQueryForm *form = handler ? handler->GetFormIntf() : nullptr;
        // Made by the module from the same sources.
        return form ? static_cast<TfmSequenceTrackQuery *>(static_cast<TfmQueryAction *>(form)) : nullptr;
    }
    // The values of the field in the rows the view shows, in order.
    static QStringList Shown(TfmQueryAction *form, const char *field)
    {
        QStringList values;
        TcxGridDBTableView *view = form->cvQuery;
        const int index = form->cdsQuery.Fields().IndexOf(QLatin1String(field));
        for (int row = 0; row < view->RecordCount(); ++row)
            values << form->cdsQuery.RowValues(view->RecordIndex(row)).value(index).toString();
        return values;
    }
    // A transfer of the number from the main store to the shop's, left a
    // draft (the track query shows transfers whatever their state).
    void DraftTransfer(qint64 billId, const char *code)
    {
        Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, "
                            "SRCSTOREHOUSE_ID, DESTSTOREHOUSE_ID, OPERATOR_ID) VALUES (%1, 'D%1', '%2', %3, 2, 0, %4, "
                            "%5, 10101)")
                 .arg(billId)
                 .arg(QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")))
                 .arg(kMoveType)
                 .arg(kMainStore)
                 .arg(kShopStore));
        Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, INOUT, "
                            "SRCSTOREHOUSE_ID, DESTSTOREHOUSE_ID, POSINDEX) VALUES (%1, %2, %3, %3, 1, 1, 0, %4, %5, "
                            "1)")
                 .arg(billId + 1)
                 .arg(billId)
                 .arg(kPhone)
                 .arg(kMainStore)
                 .arg(kShopStore));
        Exec(QStringLiteral("INSERT INTO SEQUENCEDETAIL (ID_, GOODSID, BILLID, BILLDETAILID, SEQUENCECODE, "
                            "STOREHOUSEID) VALUES (%1, %2, %3, %4, '%5', %6)")
                 .arg(billId + 10)
                 .arg(kPhone)
                 .arg(billId)
                 .arg(billId + 1)
                 .arg(QLatin1String(code))
                 .arg(kMainStore));
    }
};

TEST_F(SequenceQuery, TheTrackQueryHidesRedWordedBillsButKeepsTransfers)
{
    const QDate today = QDate::currentDate();
    Post(96100, kSaleType, today.addDays(-2), kCustomer, kPhone, 1999, -1, {"SN010X"});
    // The sale was red-worded.
    Exec(QStringLiteral("UPDATE BILL SET BILLSTATUS = 2 WHERE ID_ = 96100"));
    DraftTransfer(96200, "SN011X");
    StartClient();
    ASSERT_NE(Open(QStringLiteral("序列号跟踪查询")), nullptr);
    TfmSequenceTrackQuery *track = Track();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->edFastDate->currentText(), QStringLiteral("本年"));
    EXPECT_EQ(track->edBeginDate->Date(), QDate(today.year(), 1, 1));
    track->edBeginDate->SetDate(today.addDays(-30));
    track->edSequenceCode->SetText(QStringLiteral("sn01"));
    track->edSequenceCode->PostEditValue();
    track->actQuery->trigger();
    // The track query names its operation and dataset as it always did;
    // the server finds both.
    auto *handler = qobject_cast<TqzQueryActionHandler *>(ActionRepository()->GetActionHandler(QStringLiteral("序列号跟踪查询")));
    EXPECT_EQ(handler->MethodName, QStringLiteral("ExecuteQueryBySp"));
    EXPECT_EQ(track->cdsQuery.LogicalName(), QStringLiteral("P_REPORT_SEQUENCETRACK "));
    EXPECT_EQ(Shown(track, "SEQUENCECODE"), (QStringList{"SN010X", "SN011X", "SN010X", "SN011X"}));
    EXPECT_EQ(Shown(track, "BILLSTATUS"), (QStringList{"1", "1", "2", "0"}));
    EXPECT_EQ(track->cvQuery->FooterText(track->cvQuery->GetColumnByFieldName(QStringLiteral("SEQUENCECODE"))),
              QStringLiteral("共计:4条明细"));

    track->ckShowUnRedWord->setChecked(true);
    EXPECT_EQ(Shown(track, "BILLTYPEID"), (QStringList{"41", "41", "1667"}));
    // Kept after the next query too.
    track->actQuery->trigger();
    EXPECT_EQ(Shown(track, "BILLTYPEID"), (QStringList{"41", "41", "1667"}));
    Shot(track, "fuSequenceTrackQuery");
    track->ckShowUnRedWord->setChecked(false);
    EXPECT_EQ(Shown(track, "BILLSTATUS"), (QStringList{"1", "1", "2", "0"}));
}

// A phone taken in for repair by its number typed on the take-in's line
// goes into the repair stock, and its hand-back takes it out: both are
// moves of the number, as a red-word copy of the take-in is the other way.
TEST_F(SequenceQuery, TheTrackListsTheRepairsTakeInAndHandBack)
{
    const QDate today = QDate::currentDate();
    const auto bill = [&](qint64 id, qint64 type, int daysAgo, qint64 special, qint64 task) {
        Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, PARTNER_ID, "
                            "SPECIAL_ID, REFORDERBILL_ID, OPERATOR_ID) VALUES (%1, 'R%1', '%2', %3, 2, 1, %4, %5, %6, "
                            "10101)")
                 .arg(id)
                 .arg(today.addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd")))
                 .arg(type)
                 .arg(kCustomer)
                 .arg(special)
                 .arg(task));
    };
    const auto takeInLine = [&](qint64 id, qint64 billId) {
        Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, INOUT, "
                            "OLDSEQUENCECODE, POSINDEX) VALUES (%1, %2, %3, %3, 1, 1, 1, 'SN-REP1', 1)")
                 .arg(id)
                 .arg(billId)
                 .arg(kPhone));
    };
    bill(96300, 1676, 3, 0, 0);
    takeInLine(96301, 96300);
    bill(96400, 1678, 1, 0, 96301);
    // A take-in red-worded: its copy takes the number out again.
    bill(96500, 1676, 2, 0, 0);
    takeInLine(96501, 96500);
    bill(96600, 1676, 2, 96500, 0);
    takeInLine(96601, 96600);
    StartClient();
    ASSERT_NE(Open(QStringLiteral("序列号跟踪查询")), nullptr);
    TfmSequenceTrackQuery *track = Track();
    ASSERT_NE(track, nullptr);
    track->edBeginDate->SetDate(today.addDays(-30));
    track->edSequenceCode->SetText(QStringLiteral("SN-REP1"));
    track->edSequenceCode->PostEditValue();
    track->actQuery->trigger();
    EXPECT_EQ(Shown(track, "BILLID"), (QStringList{"96300", "96500", "96600", "96400"}));
    EXPECT_EQ(Shown(track, "INSTOREHOUSENAME"),
              (QStringList{QStringLiteral("维修品仓库"), QStringLiteral("维修品仓库"), QString(), QString()}));
    EXPECT_EQ(Shown(track, "OUTSTOREHOUSENAME"),
              (QStringList{QString(), QString(), QStringLiteral("维修品仓库"), QStringLiteral("维修品仓库")}));
}

TEST_F(SequenceQuery, AnEndDateTakesInItsWholeDay)
{
    const int year = QDate::currentDate().year() - 1;
    Post(96300, kPurchaseType, QDate(year, 3, 1), kVendor, kTablet, 2000, 1, {"TB001"});
    Post(96400, kSaleType, QDate(year, 3, 2), kCustomer, kTablet, 2500, -1, {"TB001"});
    Exec(QStringLiteral("UPDATE BILL SET BILLDATE = '%1-03-31 23:59:00' WHERE ID_ = 96400").arg(year));
    StartClient();
    ASSERT_NE(Open(QStringLiteral("序列号跟踪查询")), nullptr);
    TfmSequenceTrackQuery *track = Track();
    ASSERT_NE(track, nullptr);
    track->edSequenceCode->SetText(QStringLiteral("TB001"));
    track->edSequenceCode->PostEditValue();
    track->edBeginDate->SetDate(QDate(year, 3, 1));
    track->edEndDate->SetDate(QDate(year, 3, 31));
    track->actQuery->trigger();
    EXPECT_EQ(Shown(track, "BILLCODE"), (QStringList{"S96300", "S96400"}));
    track->edEndDate->SetDate(QDate(year, 3, 30));
    track->actQuery->trigger();
    EXPECT_EQ(Shown(track, "BILLCODE"), QStringList{"S96300"});
}

TEST_F(SequenceQuery, DatesComeWithTheParametersOnlyWhenBothAreThere)
{
    const int year = QDate::currentDate().year() - 1;
    Post(96300, kPurchaseType, QDate(year, 5, 10), kVendor, kTablet, 2000, 1, {"TB002"});
    StartClient();
    qzSetClientToday([] { return QDate(2026, 12, 16); });
    TqzParams params;
    params.AddParam(QStringLiteral("p0"), QStringLiteral("TB002"));
    params.AddParam(QStringLiteral("p1"), kTablet);
    params.AddParam(QStringLiteral("p2"), kMainStore);
    params.AddParam(QStringLiteral("p3"), QDate(year, 5, 1));
    ASSERT_TRUE(ActionController()->ExecuteWithParams(QStringLiteral("序列号跟踪查询"), params));
    TfmSequenceTrackQuery *track = Track();
    ASSERT_NE(track, nullptr);
    // Four parameters: the current year.
    EXPECT_EQ(track->edBeginDate->Date(), QDate(2026, 1, 1));
    EXPECT_EQ(track->edEndDate->Date(), QDate(2026, 12, 16));
    EXPECT_TRUE(Shown(track, "BILLCODE").isEmpty());

    params.AddParam(QStringLiteral("p4"), QDate(year, 5, 31));
    ASSERT_TRUE(ActionController()->ExecuteWithParams(QStringLiteral("序列号跟踪查询"), params));
    EXPECT_EQ(track->edBeginDate->Date(), QDate(year, 5, 1));
    EXPECT_EQ(track->edEndDate->Date(), QDate(year, 5, 31));
    EXPECT_EQ(track->edGoods->EditValue().toLongLong(), kTablet);
    EXPECT_EQ(track->edStoreHouse->EditValue().toLongLong(), kMainStore);
    EXPECT_EQ(Shown(track, "BILLCODE"), QStringList{"S96300"});
    qzSetClientToday(nullptr);
}

TEST_F(SequenceQuery, AStockRowOpensTheTrackQueryOfItsNumberGoodsAndStoreHouse)
{
    Post(96500, kPurchaseType, QDate::currentDate().addDays(-1), kVendor, kTablet, 2000, 1, {"SN010X"});
    StartClient();
    auto *handler = Open<TqzQueryActionHandler>(QStringLiteral("序列号库存查询"));
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(handler->GetFormIntf(), nullptr);
    auto *stock = static_cast<TfmSequenceStockReport *>(static_cast<TfmQueryAction *>(handler->GetFormIntf()));
    ASSERT_NE(stock, nullptr);
    EXPECT_FALSE(stock->plDateInput->isVisibleTo(stock));
    EXPECT_EQ(stock->actSequence->text(), QStringLiteral("序列号跟踪"));
    stock->edStoreHouse->SetEditValue(kMainStore);
    stock->actQuery->trigger();
    // By goods code: the tablet (PB001) before the phones (SM001).
    EXPECT_EQ(Shown(stock, "SEQUENCECODE"), (QStringList{"SN010X", "SN008X", "SN009X", "SN010X", "SN011X"}));
    EXPECT_TRUE(stock->actSequence->isEnabled());
    Shot(stock, "fuSequenceStockReport");
    // The tablet's SN010X.
    stock->cvQuery->SetFocusedRowIndex(0);
    stock->OpenRowBill();
    TfmSequenceTrackQuery *track = Track();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->edSequenceCode->Text(), QStringLiteral("SN010X"));
    EXPECT_EQ(track->edGoods->EditValue().toLongLong(), kTablet);
    EXPECT_EQ(track->edStoreHouse->EditValue().toLongLong(), kMainStore);
    EXPECT_EQ(track->edFastDate->currentText(), QStringLiteral("本年"));
    EXPECT_EQ(Shown(track, "BILLCODE"), QStringList{"S96500"});
}

} // namespace
