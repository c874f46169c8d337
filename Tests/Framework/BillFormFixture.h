#pragma once
// A bill form of qzTestBills.so on the server program over 127.0.0.1, for
// the pieces a bill form carries beside its lines (lookup lists,
// attachments, payments): each test on its own copy of the demo profile
// with the business opened, a client logged in as the administrator or
// 张三 through a relay that keeps the requests as they went, and the bill
// action run by the action controller on a real page control.

#include "LoginSupport.h"
#include "ModalAnswers.h"
#include "RequestLog.h"
#include "DemoIds.h"
#include "ServerEnvironment.h"
#include "BillClient.h"
#include "SystemModuleHost.h"
#include "TestFolders.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillGoodsList.h"
#include "Actions/qzBillRecalc.h"
#include "qzActionController.h"
#include "qzActionManager.h"
#include "qzActionPermit.h"
#include "qzClientClasses.h"
#include "qzClientModuleManager.h"
#include "qzFramework.h"
#include "qzLogin.h"

#include "fServerDataModule.h"

#include "DADataTable.h"
#include "TROSuperTcpServer.h"
#include "cxPageControl.h"
#include "dxBar.h"

#include <QtWidgets/QMainWindow>

#include <gtest/gtest.h>

namespace BillFormTest {

using namespace DemoIds;

// Runs the step with its modal windows answered in order; answers the
// texts of the message boxes among them.
template <class F>
QStringList ModalTexts(QList<ModalAnswers::Answer> answers, F &&step)
{
    ModalAnswers modal(std::move(answers));
    step();
    return modal.texts;
}

class BillFormFixture : public ::testing::Test, protected FrameworkTest::BillClient
{
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        database = ServerTest::CopyDemoProfile(QString::fromLatin1(info->test_suite_name()) + u'_' +
                                               QString::fromLatin1(info->name()) + QStringLiteral(".WDB"));
        // 张三 may run, create and edit the purchase bill and attach files.
        ExecSQL(QStringLiteral("INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, PERMITFLAGS) VALUES (89201, 10101, 9201, %1)")
                    .arg(7 | (1 << 12)));
        ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
    }
    void TearDown() override { StopClient(); }

    void ExecSQL(const QString &sql) const { ServerTest::ExecSQL(database, sql); }
    QVariant Value(const QString &sql) const { return ServerTest::Value(database, sql); }

    // The client program as after its login dialog, logged in as the user,
    // with the bill modules loaded.
    void StartClient(qint64 user = kAdministrator, const QString &password = kAdministratorPassword)
    {
        StartBillClient(user, password);
    }
    void StopClient()
    {
        StopBillClient([] { ActionController()->CloseAll(); });
    }

    // The purchase form with a new bill on it.
    TqzBillActionHandler *RunPurchase()
    {
        EXPECT_TRUE(ActionController()->ExecuteAction(QStringLiteral("Purchase")));
        return qobject_cast<TqzBillActionHandler *>(ActionRepository()->GetActionHandler(QStringLiteral("Purchase")));
    }
    // A purchase of cola from the vendor, saved.
    static void SavePurchase(TqzBillActionHandler *h, double qty, double price)
    {
        TqzBillDataObject *data = h->BillDataObject;
        data->SetBillValueBatch({{QStringLiteral("Partner_Id"), kVendor},
                                 {QStringLiteral("DestStorehouse_Id"), kMainStore},
                                 {QStringLiteral("Operator_Id"), ClientConfig()->UserId}});
        data->PostBillDataSet();
        TDADataTable *detail = h->GetDetailDataSet();
        detail->Append();
        data->SetDetailValueBatch({{QStringLiteral("id_"), Framework()->GetId()},
                                   {QStringLiteral("Goods_Id"), kCola},
                                   {QStringLiteral("BaseGoodsId"), kCola},
                                   {QStringLiteral("GoodsRate"), 1},
                                   {QStringLiteral("INOUT"), 1},
                                   {QStringLiteral("Qty"), qty},
                                   {QStringLiteral("Price"), price}});
        h->Recalc->CalcTotalMoney(*detail);
        detail->Post();
        h->GoodsList->AddGoods(kCola);
        h->SaveBill();
    }

    template <class F>
    static QStringList Answered(QList<ModalAnswers::Answer> answers, F &&step)
    {
        return ModalTexts(std::move(answers), std::forward<F>(step));
    }

    // Requests of the operation sent so far.
    int Sent(QStringView operation) const { return int(requests->Requests(operation).size()); }

    QString database;
};

} // namespace BillFormTest
