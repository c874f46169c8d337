#pragma once
// The client of the tests of the repair module's stock bills and reports:
// logged in as the administrator to the server program over 127.0.0.1
// (through a relay that keeps the requests), the catalogue's modules
// loaded as after the login, qzRepair.so among them (qzSequence.so only
// when the test asks for it); each test has its own copy of the demo
// profile with the business opened. Helpers put goods into the repair
// stock and make posted repair tasks straight in the profile.

#include "BillClient.h"
#include "LoginSupport.h"
#include "ModalAnswers.h"
#include "ServerEnvironment.h"
#include "WindowShot.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzQueryActions.h"
#include "fuQueryAction.h"
#include "Selectors/qzBaseInfoSelector.h"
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
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>

#include <functional>

namespace RepairBillsTest {

[[maybe_unused]] inline const bool serverEnvironment = ServerTest::UseServerEnvironment("qzRepairBillsTest");

constexpr qint64 kCola = 10701;      // 可乐
constexpr qint64 kPen = 10741;       // 中性笔
constexpr qint64 kPhone = 10751;     // 智能手机
constexpr qint64 kMainStore = 10301; // 主仓库
constexpr qint64 kRepairStore = -1;
constexpr qint64 kCustomer = 10803;  // 东方便利店
constexpr qint64 kRepairInType = 1676;
constexpr qint64 kOverflowType = 1702;

class RepairBillClient : public ::testing::Test, protected FrameworkTest::BillClient
{
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        database = ServerTest::CopyDemoProfile(QString::fromLatin1(info->test_suite_name()) + u'_' +
                                               QString::fromLatin1(info->name()) + QStringLiteral(".WDB"));
        ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
    }
    void TearDown() override
    {
        ServiceProxy().SetChannel(nullptr);
        StopBillClient([] {
            ActionController()->CloseAll();
            TqzBaseInfoSelectController::DestroyInstance();
        });
        TqzModuleCatalog *catalog = qzModuleCatalog();
        for (int i = 0; i < catalog->GetModuleCount(); ++i)
            catalog->GetModule(i)->SetLoaded(false);
    }

    // The client as after its login, with or without the serial-number
    // module; beforeModules runs before the catalogue's modules load.
    void StartClient(bool withSequence = true, const std::function<void()> &beforeModules = {})
    {
        if (withSequence)
            StartBillClient(kAdministrator, kAdministratorPassword, true,
                            {"qzSequence.so", "qzRepair.so", "qzBaseInfo.so", "qzQueries.so"});
        else
            StartBillClient(kAdministrator, kAdministratorPassword, true, {"qzRepair.so", "qzBaseInfo.so", "qzQueries.so"});
        BaseInfoSelectController()->RegisterAllSelectors();
        SetSelectController(BaseInfoSelectController());
        ClientObject()->InitSysData();
        LoginObject()->LoggedIn = true;
        ServiceProxy().SetChannel(Framework()->GetChannel());
        if (beforeModules)
            beforeModules();
        if (withSequence) {
            ModuleManager()->LoadModules();
        } else {
            // The catalogue's serial-number module is missing: told once.
            ModalAnswers answers({ModalAnswers::Button(0)});
            ModuleManager()->LoadModules();
            EXPECT_EQ(answers.texts, QStringList{QStringLiteral("模块qzSequence.so不存在或版本不正确，不能加载, 该模块的功能将无法使用！")});
        }
        window->resize(1200, 800);
        window->show();
        QApplication::setActiveWindow(window);
    }

    void Exec(const QString &sql) const { ServerTest::ExecSQL(database, sql); }
    QVariant Value(const QString &sql) const { return ServerTest::Value(database, sql); }
    double Qty(qint64 goods, qint64 store) const { return StockOf(database, goods, store).first; }

    // A posted overflow of the goods into the repair stock.
    void OverflowIntoRepairStock(qint64 billId, qint64 goods, double qty) const
    {
        Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, TOTALMONEY, "
                            "DESTSTOREHOUSE_ID, OPERATOR_ID, BILLMAKER_ID) VALUES (%1, 'Y%1', CURRENT_TIMESTAMP, %2, 2, 0, "
                            "0, -1, %3, %3)")
                 .arg(billId)
                 .arg(kOverflowType)
                 .arg(kClerk));
        Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                            "COSTPRICE, INOUT, DESTSTOREHOUSE_ID, POSINDEX) VALUES (%1, %2, %3, %3, 1, %4, 2, 2, 1, -1, "
                            "1)")
                 .arg(billId + 1)
                 .arg(billId)
                 .arg(goods)
                 .arg(qty));
        PostInProfile(billId);
    }
    // A posted take-in of the phone for the customer: one task (the line
    // billId + 1), taken in on the day.
    void TakeIn(qint64 billId, const QDateTime &when, const char *serial) const
    {
        Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, BILLMAKER_ID, "
                            "OPERATOR_ID, PARTNER_ID, CURMONEY, TOTALMONEY) VALUES (%1, 'WJ-%1', '%2', %3, 2, 0, %4, %4, "
                            "%5, 0, 0)")
                 .arg(billId)
                 .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                 .arg(kRepairInType)
                 .arg(kClerk)
                 .arg(kCustomer));
        Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, INOUT, "
                            "OLDSEQUENCECODE, ERRORDESC, WARRANTTYPE, REPAIRTYPE, PRIORITY, POSINDEX) VALUES (%1, %2, %3, "
                            "%3, 1, 1, 1, '%4', '屏幕碎裂', 1, 0, 2, 1)")
                 .arg(billId + 1)
                 .arg(billId)
                 .arg(kPhone)
                 .arg(QLatin1String(serial)));
        Exec(QStringLiteral("INSERT INTO SEQUENCEDETAIL (ID_, GOODSID, BILLID, BILLDETAILID, SEQUENCECODE, ISNEW) "
                            "VALUES (%1, %2, %3, %4, '%5', 1)")
                 .arg(billId + 2)
                 .arg(kPhone)
                 .arg(billId)
                 .arg(billId + 1)
                 .arg(QLatin1String(serial)));
        PostInProfile(billId);
    }
    void PostInProfile(qint64 billId) const
    {
        const QString refusal =
            Value(QStringLiteral("EXECUTE PROCEDURE P_AUDITBILL_EX(%1, 0, '', 0, 1)").arg(billId)).toString();
        ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    }

    // Runs the action; its handler.
    template <class T = TqzActionHandler>
    T *Open(const QString &name)
    {
        EXPECT_TRUE(ActionController()->ExecuteAction(name)) << name.toStdString();
        QApplication::processEvents();
        return qobject_cast<T *>(ActionRepository()->GetActionHandler(name));
    }
    // The form of the report action of that name, opened.
    template <class Form>
    Form *Report(const char *name)
    {
        auto *handler = Open<TqzQueryActionHandler>(QString::fromUtf8(name));
        IqzQueryForm *form = handler ? handler->GetFormIntf() : nullptr;
        // Made by the module from the same sources.
        return form ? static_cast<Form *>(static_cast<TfmQueryAction *>(form)) : nullptr;
    }
    // Whether the caption label of the condition control shows.
    static bool LabelShown(QWidget *form, QWidget *buddy)
    {
        for (QLabel *label : form->findChildren<QLabel *>())
            if (label->buddy() == buddy)
                return label->isVisibleTo(form);
        return false;
    }

    // The tips the step shows, each answered with its first button.
    static QStringList Tips(const std::function<void()> &step)
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        step();
        return answers.texts;
    }

    // A picture of the window for a look at it, when QZ_SHOT_DIR names a
    // folder (run under Xvfb with QT_QPA_PLATFORM=xcb).
    static void Shot(QWidget *w, const char *name) { TestSupport::ShotWhenAsked(w, name); }

    QString database;
};

} // namespace RepairBillsTest
