#pragma once
// The client of the serial-number module's tests: the program folder holds
// the catalogue's modules beside the bill modules, the client logs in as
// the administrator to the server program over 127.0.0.1 (through a relay
// that keeps the requests) and loads the catalogue's modules as after its
// login, so qzSequence.so comes in; each test has its own copy of the demo
// profile with the business opened and a posted purchase of the phones
// SN008X … SN011X into 主仓库.

#include "DemoIds.h"
#include "BillClient.h"
#include "LoginSupport.h"
#include "ModalAnswers.h"
#include "ServerEnvironment.h"
#include "WindowShot.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillDataObject.h"
#include "Selectors/qzBaseInfoSelector.h"
#include "Selectors/qzSelectorInterfaces.h"
#include "qzActionController.h"
#include "qzActionManager.h"
#include "qzClientClasses.h"
#include "qzFramework.h"
#include "qzLogin.h"
#include "qzModuleManager.h"
#include "qzModules.h"
#include "qzServiceProxy.h"

#include "DADataTable.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

namespace SequenceTest {

using namespace DemoIds;
constexpr qint64 kTablet = 10752;    // 平板电脑, serial numbers, added by the test
constexpr qint64 kPurchaseBill = 96000;

class SequenceClient : public ::testing::Test, protected FrameworkTest::BillClient
{
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        database = ServerTest::CopyDemoProfile(QString::fromLatin1(info->test_suite_name()) + u'_' +
                                               QString::fromLatin1(info->name()) + QStringLiteral(".WDB"));
        Exec(QStringLiteral("INSERT INTO GOODS (ID_, NAME_, PY_, CODE_, BARCODE, SPECIAL, GOODSCLASS_ID, COSTECC, "
                            "RECENTPRICE, UNIT, BASEGOODSID, RATE, STOPED, SEQUENCEMANAGE, POSINDEX) VALUES (10752, "
                            "'平板电脑', 'PBDN', 'PB001', '6901234560121', '10寸', 10225, 2, 2000, '台', 10752, 1, 0, 1, "
                            "12)"));
        Post(kPurchaseBill, kPurchaseType, QDate::currentDate().addDays(-3), kVendor, kPhone, 1500, 1,
             {"SN008X", "SN009X", "SN010X", "SN011X"});
        ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
    }
    void TearDown() override
    {
        ServiceProxy().SetChannel(nullptr);
        StopBillClient([] {
            ActionController()->CloseAll();
            TqzBaseInfoSelectController::DestroyInstance();
        });
        // As the client program leaves the catalogue when it ends: the next
        // test's client loads the modules again.
        TqzModuleCatalog *catalog = qzModuleCatalog();
        for (int i = 0; i < catalog->GetModuleCount(); ++i)
            catalog->GetModule(i)->SetLoaded(false);
    }

    // The client as after its login: the catalogue's modules loaded.
    void StartClient()
    {
        StartBillClient(kAdministrator, kAdministratorPassword, true,
                        {"qzSequence.so", "qzRepair.so", "qzBaseInfo.so", "qzQueries.so"});
        BaseInfoSelectController()->RegisterAllSelectors();
        SetSelectController(BaseInfoSelectController());
        ClientObject()->InitSysData();
        LoginObject()->LoggedIn = true;
        ServiceProxy().SetChannel(Framework()->GetChannel());
        ModuleManager()->LoadModules();
        window->resize(1200, 800);
        window->show();
        QApplication::setActiveWindow(window);
    }

    void Exec(const QString &sql) const { ServerTest::ExecSQL(database, sql); }
    QVariant Value(const QString &sql) const { return ServerTest::Value(database, sql); }

    // A bill of one line of the goods, its serial numbers, posted by the
    // profile's engine; inOut 1 in, -1 out.
    void Post(qint64 billId, qint64 typeId, const QDateTime &when, qint64 partner, qint64 goods, double price, int inOut,
              QStringList codes) const
    {
        const double qty = codes.size();
        Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, PARTNER_ID, "
                            "TOTALMONEY, DESTSTOREHOUSE_ID, OPERATOR_ID) VALUES (%1, 'S%1', '%2', %3, 2, 0, %4, %5, "
                            "%6, 10101)")
                 .arg(billId)
                 .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                 .arg(typeId)
                 .arg(partner)
                 .arg(qty * price)
                 .arg(kMainStore));
        Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                            "DISCRATE, DISCPRICE, TOTALMONEY, TAX, INOUT, DESTSTOREHOUSE_ID, POSINDEX) VALUES (%1, "
                            "%2, %3, %3, 1, %4, %5, 100, %5, %6, 0, %7, %8, 1)")
                 .arg(billId + 1)
                 .arg(billId)
                 .arg(goods)
                 .arg(qty)
                 .arg(price)
                 .arg(qty * price)
                 .arg(inOut)
                 .arg(kMainStore));
        qint64 id = billId + 10;
        for (const QString &code : codes)
            Exec(QStringLiteral("INSERT INTO SEQUENCEDETAIL (ID_, GOODSID, BILLID, BILLDETAILID, SEQUENCECODE, "
                                "STOREHOUSEID, ISNEW) VALUES (%1, %2, %3, %4, '%5', %6, %7)")
                     .arg(id++)
                     .arg(goods)
                     .arg(billId)
                     .arg(billId + 1)
                     .arg(code)
                     .arg(kMainStore)
                     .arg(inOut > 0 ? 1 : 0));
        const QString refusal =
            Value(QStringLiteral("EXECUTE PROCEDURE P_AUDITBILL_EX(%1, 0, '', 0, 1)").arg(billId)).toString();
        ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    }
    void Post(qint64 billId, qint64 typeId, QDate day, qint64 partner, qint64 goods, double price, int inOut,
              std::initializer_list<const char *> codes) const
    {
        QStringList list;
        for (const char *code : codes)
            list << QString::fromLatin1(code);
        Post(billId, typeId, QDateTime(day, QTime(10, 0)), partner, goods, price, inOut, list);
    }
    // The numbers of the goods in stock in the main store, in order.
    QString Stock(qint64 goods) const
    {
        return Value(QStringLiteral("SELECT LIST(SEQUENCECODE, ',') FROM (SELECT SEQUENCECODE FROM SEQUENCESTOCK "
                                    "WHERE GOODSID = %1 AND STOREHOUSEID = %2 ORDER BY SEQUENCECODE)")
                         .arg(goods)
                         .arg(kMainStore))
            .toString();
    }

    // Runs the action; its handler.
    template <class T = TqzActionHandler>
    T *Open(const QString &name)
    {
        EXPECT_TRUE(ActionController()->ExecuteAction(name)) << name.toStdString();
        QApplication::processEvents();
        return qobject_cast<T *>(ActionRepository()->GetActionHandler(name));
    }

    // A picture of the window for a look at it, when QZ_SHOT_DIR names a
    // folder (run under Xvfb with QT_QPA_PLATFORM=xcb).
    static void Shot(QWidget *w, const char *name) { TestSupport::ShotWhenAsked(w, name); }

    QString database;
};

} // namespace SequenceTest
