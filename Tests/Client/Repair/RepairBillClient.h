#pragma once
// The repair bills as the client shows them: the administrator logged in
// over 127.0.0.1 to the server program on the test's own copy of the demo
// profile with the business opened, the bill modules and the built
// qzRepair.so loaded, a main window offscreen. The module's classes are its
// own (hidden symbols): its forms are reached through the bill handler,
// IqzBillForm and object names.

#include "BillClient.h"
#include "LoginSupport.h"
#include "ModalAnswers.h"
#include "ServerEnvironment.h"
#include "TestFolders.h"

#include "Actions/qzBillAction.h"
#include "Selectors/qzBaseInfoSelector.h"
#include "qzActionController.h"
#include "qzActionManager.h"
#include "qzClientClasses.h"
#include "qzClientClock.h"
#include "qzClientUtils.h"
#include "qzFormAction.h"
#include "qzFramework.h"
#include "qzLogin.h"
#include "qzServiceProxy.h"

#include "DADataTable.h"
#include "cxEdit.h"
#include "cxGrid.h"

#include <QtCore/QDir>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

[[maybe_unused]] inline const bool repairBillServer = ServerTest::UseServerEnvironment("qzRepairBillTest");

namespace RepairTest {

inline constexpr qint64 kCustomer = 10803;  // 东方便利店
inline constexpr qint64 kMainStore = 10301; // 主仓库
inline constexpr qint64 kPhone = 10751;     // 智能手机, warranty 365 days
inline constexpr qint64 kNoodles = 10721;
inline constexpr qint64 kLisi = 10102;      // 李四
inline constexpr qint64 kRepairStock = -1;
inline constexpr qint64 kSaleType = 109;
inline constexpr qint64 kRepairInType = 1676;

class RepairBillClient : public ::testing::Test, protected FrameworkTest::BillClient
{
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        database = ServerTest::CopyDemoProfile(QString::fromLatin1(info->name()) + QStringLiteral(".WDB"));
        ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
    }
    void TearDown() override
    {
        qzSetClientToday(nullptr);
        ServiceProxy().SetChannel(nullptr);
        StopBillClient([] {
            ActionController()->CloseAll();
            TqzBaseInfoSelectController::DestroyInstance();
        });
    }

    void StartClient()
    {
        StartBillClient(kAdministrator, kAdministratorPassword, false, {"qzRepair.so"});
        BaseInfoSelectController()->RegisterAllSelectors();
        SetSelectController(BaseInfoSelectController());
        ClientObject()->InitSysData();
        LoginObject()->LoggedIn = true;
        ServiceProxy().SetChannel(Framework()->GetChannel());
        ASSERT_TRUE(ClientConfig()->BusinessOpened);
        ASSERT_NE(host->LoadModule(folder->filePath(QStringLiteral("qzRepair.so"))), nullptr);
        window->resize(1200, 800);
        window->show();
        QApplication::setActiveWindow(window);
    }

    // Runs the bill action; its handler and form.
    void Open(const QString &name)
    {
        ASSERT_TRUE(ActionController()->ExecuteAction(name));
        handler = qobject_cast<TqzBillActionHandler *>(ActionRepository()->GetActionHandler(name));
        ASSERT_NE(handler, nullptr);
        form = handler->GetActionForm();
        bill = qobject_cast<IqzBillForm *>(form);
        ASSERT_NE(bill, nullptr);
        QApplication::processEvents();
    }

    template <class T = QWidget>
    T *Control(const char *name) const
    {
        auto *control = form->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QAction *Action(const char *name) const { return bill->FindAction(QString::fromLatin1(name)); }
    TDADataTable *Bill() const { return handler->GetBillDataSet(); }
    TDADataTable *Lines() const { return handler->GetDetailDataSet(); }
    QVariant BillValue(const char *field) const { return Bill()->FieldByName(QString::fromLatin1(field)).Value(); }
    QVariant LineValue(const char *field) const { return Lines()->FieldByName(QString::fromLatin1(field)).Value(); }
    // Sets fields of a table as the edits would, one change at a time.
    static void Set(TDADataTable *table, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        if (table->State() == TDADatasetState::Browse)
            table->Edit();
        for (const auto &[field, value] : values)
            table->FieldByName(QString::fromLatin1(field)).SetValue(value);
        table->Post();
        QApplication::processEvents();
    }
    // Saves the bill on screen; the texts of the windows the save showed.
    QStringList Save(QList<ModalAnswers::Answer> answers = {})
    {
        ModalAnswers modal(std::move(answers));
        RunEventHandler([this] { handler->SaveBill(); });
        QApplication::processEvents();
        return modal.texts;
    }
    QStringList Post(QList<ModalAnswers::Answer> answers = {})
    {
        ModalAnswers modal(std::move(answers));
        Action("actAudit")->trigger();
        QApplication::processEvents();
        return modal.texts;
    }

    QVariant Value(const QString &sql) const { return ServerTest::Value(database, sql); }
    void Exec(const QString &sql) const { ServerTest::ExecSQL(database, sql); }
    double Qty(qint64 goods, qint64 store) const { return BillClient::StockOf(database, goods, store).first; }
    static QString DaysAgo(int days)
    {
        return QDate::currentDate().addDays(-days).toString(QStringLiteral("yyyy-MM-dd"));
    }
    // A picture of the window for a look at it, when QZ_SHOT_DIR names a
    // folder (run under Xvfb with QT_QPA_PLATFORM=xcb).
    void Shot(const char *name) const
    {
        const QString dir = qEnvironmentVariable("QZ_SHOT_DIR");
        if (!dir.isEmpty())
            form->window()->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    }

    QString database;
    TqzBillActionHandler *handler = nullptr;
    QWidget *form = nullptr;
    IqzBillForm *bill = nullptr;
};

} // namespace RepairTest
