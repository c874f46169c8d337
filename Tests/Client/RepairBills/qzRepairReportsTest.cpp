// The repair module's three reports against the server program over
// 127.0.0.1 on copies of the demo profile: the repair stock after an
// overflow of two 中性笔; the history of a customer asked with only the
// partner chosen, as it goes on the wire; the overdue task of the
// time-limit warning, listed at once when the home page opens the tab with
// "RunQuery", the caller's parameters left as they were.

#include "RepairBillClient.h"

#include "fuRepairHistoryReport.h"
#include "fuRepairStockReport.h"
#include "fuRepairUncompleteReport.h"

#include "qzParams.h"
#include "qzServerCoreLib_Types.h"
#include "ybKeyValueEdit.h"

#include "TROBinMessage.h"
#include "cxEdit.h"
#include "cxGrid.h"

#include <QtGui/QAction>
#include <QtWidgets/QLabel>

namespace {

using namespace RepairBillsTest;

class RepairReports : public RepairBillClient
{
protected:
    // The values of the field in the rows the view shows, in order.
    static QStringList Shown(TfmQueryAction *form, const char *field)
    {
        QStringList values;
        const int index = form->cdsQuery.Fields().IndexOf(QLatin1String(field));
        for (int row = 0; row < form->cvQuery->RecordCount(); ++row)
            values << form->cdsQuery.RowValues(form->cvQuery->RecordIndex(row)).value(index).toString();
        return values;
    }
    static QStringList Captions(TfmQueryAction *form)
    {
        QStringList captions;
        for (int i = 0; i < form->cvQuery->ColumnCount(); ++i)
            if (form->cvQuery->Column(i)->Visible())
                captions << form->cvQuery->Column(i)->Caption();
        return captions;
    }
    // The text the cell of the row shows.
    static QString Cell(TfmRepairReport *form, int row, const char *field)
    {
        TcxGridDBColumn *column = form->ColumnOf(field);
        const QVariant value = form->cvQuery->Value(row, column);
        return column->Properties() ? column->Properties()->DisplayText(value) : value.toString();
    }
};

TEST_F(RepairReports, TheRepairStockListsAnOverflowOfTwoPens)
{
    OverflowIntoRepairStock(95000, kPen, 2);
    StartClient();
    auto *form = Report<TfmRepairStockReport>("维修品库存查询");
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->plDateInput->isVisibleTo(form));
    EXPECT_EQ(Captions(form), (QStringList{"商品编码", "商品名称", "条码", "规格", "单位", "数量", "序列号", "扩展属性一",
                                           "扩展属性二", "扩展属性三", "扩展属性四"}));
    form->actQuery->trigger();
    EXPECT_EQ(Shown(form, "NAME"), QStringList{QStringLiteral("中性笔")});
    EXPECT_EQ(Shown(form, "QTY"), QStringList{QStringLiteral("2")});
    EXPECT_EQ(form->cvQuery->FooterText(form->ColumnOf("OBJECTCODE")), QStringLiteral("共计:1条明细"));
    Shot(form, "fuRepairStockReport");

    // Another goods than the pen: nothing.
    form->edGoods->SetEditValue(kCola);
    form->actQuery->trigger();
    EXPECT_TRUE(Shown(form, "NAME").isEmpty());
}

TEST_F(RepairReports, AHistoryOfOnlyAPartnerSendsItsIdAndAnEmptySerialText)
{
    TakeIn(96000, QDateTime(QDate::currentDate().addDays(-5), QTime(9, 0)), "SN010X");
    StartClient();
    auto *form = Report<TfmRepairHistoryReport>("维修记录查询");
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(LabelShown(form, form->edSequenceCode));
    form->edPartner->SetEditValue(kCustomer);
    requests->Clear();
    form->actQuery->trigger();

    const QList<QByteArray> sent = requests->Requests(u"ExecuteQueryBySP");
    ASSERT_EQ(sent.size(), 1);
    TROBinMessage message;
    message.ReadFromStream(sent.last());
    EXPECT_EQ(message.Read(u"ADataSetName").ReadAnsiString(), QStringLiteral("P_REPORT_REPAIRHISTORY"));
    const auto list = message.Read(u"AParamList").ReadArray<qzQueryParamList>();
    QMap<QString, QVariant> values;
    for (int i = 0; i < list->Count(); ++i)
        if (!list->Items(i)->ParamName.isEmpty())
            values.insert(list->Items(i)->ParamName, list->Items(i)->ParamValue);
    EXPECT_EQ(values.value(QStringLiteral("APartnerId")).toLongLong(), kCustomer);
    ASSERT_TRUE(values.contains(QStringLiteral("ASequenceCode")));
    EXPECT_EQ(values.value(QStringLiteral("ASequenceCode")).toString(), QString());
    EXPECT_FALSE(values.contains(QStringLiteral("AGOODSID")) && !values.value(QStringLiteral("AGOODSID")).isNull());

    EXPECT_EQ(Shown(form, "SEQUENCECODE"), QStringList{QStringLiteral("SN010X")});
    EXPECT_EQ(Shown(form, "PARTNERNAME"), QStringList{QStringLiteral("东方便利店")});
    EXPECT_EQ(Cell(form, 0, "WARRANTTYPE"), QStringLiteral("保外"));
    Shot(form, "fuRepairHistoryReport");
}

TEST_F(RepairReports, TheHomePageOpensTheWarningWithItsOverdueTaskListed)
{
    // Taken in ten days ago, dispatched eight days ago for three days.
    TakeIn(96000, QDateTime(QDate::currentDate().addDays(-10), QTime(9, 0)), "SN010X");
    Exec(QStringLiteral("INSERT INTO REPAIRCONTROL (ID_, REPAIRINDETIALID, CONTROLTYPE, REPAIRMANID, EMERGENCY, "
                        "COMPLETELIMIT, REPAIRSTARTDATE, LIMITDAYS, PREDAYS) VALUES (96100, 96001, 0, %1, 2, 1, '%2', 3, "
                        "1)")
             .arg(kClerk)
             .arg(QDate::currentDate().addDays(-8).toString(QStringLiteral("yyyy-MM-dd"))));
    StartClient();

    // As the home page's warning opens it.
    TqzParams params;
    params.AddParam(QStringLiteral("RunQuery"), true);
    requests->Clear();
    ASSERT_TRUE(ActionController()->ExecuteWithParams(QStringLiteral("维修时限报警"), params));
    QApplication::processEvents();
    auto *handler = qobject_cast<TqzQueryActionHandler *>(ActionRepository()->GetActionHandler(QStringLiteral("维修时限报警")));
    ASSERT_NE(handler, nullptr);
    auto *form = static_cast<TfmRepairUncompleteReport *>(static_cast<TfmQueryAction *>(handler->GetFormIntf()));
    EXPECT_EQ(requests->Requests(u"ExecuteQueryBySP").size(), 1);
    EXPECT_EQ(Shown(form, "REPAIRINBILLCODE"), QStringList{QStringLiteral("WJ-96000")});
    EXPECT_EQ(Shown(form, "STATUS"), QStringList{QStringLiteral("已超期")});
    EXPECT_EQ(Cell(form, 0, "PRIORITY"), QStringLiteral("紧急"));
    EXPECT_EQ(Cell(form, 0, "ASSIGNDATE"),
              QDate::currentDate().addDays(-8).toString(QStringLiteral("yyyy-MM-dd")));
    // The tab cleared its own copy; the caller's list is untouched.
    EXPECT_EQ(handler->Params().Count(), 0);
    ASSERT_EQ(params.Count(), 1);
    EXPECT_EQ(params.Param(0).Value(), QVariant(true));
    Shot(form, "fuRepairUncompleteReport");
}

} // namespace
