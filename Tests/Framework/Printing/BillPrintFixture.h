#pragma once
// Bill printing against the server program over 127.0.0.1, each test on its
// own copy of the demo profile with the business opened: the bill actions
// "Purchase" (9201) and "Sale" (9202) of qzTestBills.so run by the action
// controller on a real page control, through the built qzSystem.so and
// qzBillActions.so, with the program folder's "Config/Bill*Fields.txt" and
// "blank.fr3". Printouts go to PDF files of the test.

#include "PdfText.h"
#include "LoginSupport.h"
#include "ModalAnswers.h"
#include "ServerEnvironment.h"
#include "BillClient.h"
#include "SystemModuleHost.h"
#include "TestFolders.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillGoodsList.h"
#include "Actions/qzBillRecalc.h"
#include "Printers/qzPrinter.h"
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

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

#include <gtest/gtest.h>

namespace BillPrintTest {

constexpr qint64 kCustomer = 10803; // 东方便利店
constexpr qint64 kMainStore = 10301; // 主仓库
constexpr qint64 kCola = 10701;     // 可乐 YL001, 6901234560015
constexpr qint64 kWater = 10711;    // 矿泉水 YL002, 6901234560039
constexpr qint64 kPen = 10741;      // 中性笔 RY002, 6901234560091
constexpr qint64 kPhone = 10751;    // 智能手机, serial-managed

struct Line
{
    qint64 goods;
    double qty;
    double price;
};

class BillPrintFixture : public ::testing::Test, protected FrameworkTest::BillClient
{
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        database = ServerTest::CopyDemoProfile(QString::fromLatin1(info->name()) + QStringLiteral(".WDB"));
        // 张三 may run, create and edit both bills.
        for (qint64 id : {9201, 9202})
            ServerTest::ExecSQL(database, QStringLiteral("INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, PERMITFLAGS) "
                                                         "VALUES (%1, 10101, %2, 7)")
                                              .arg(80000 + id)
                                              .arg(id));
        ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
    }
    void TearDown() override { StopClient(); }

    void StartClient(qint64 user = kAdministrator, const QString &password = kAdministratorPassword)
    {
        StartBillClient(user, password, false, {"blank.fr3"});
        if (::testing::Test::HasFatalFailure())
            return;
        ClientConfig()->PromptWhenPrinting = false;
        // The captions' files in the program's Config/.
        QDir().mkpath(TqzClientObject::GetConfigPath());
        for (const char *fields : {"BillFields.txt", "BillDetailFields.txt", "BillPartnerFields.txt", "BillExtraFields.txt"}) {
            QFile::remove(TqzClientObject::GetConfigPath() + QString::fromLatin1(fields));
            TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("Config/") + QString::fromLatin1(fields)),
                                  TqzClientObject::GetConfigPath() + QString::fromLatin1(fields));
        }
    }
    void StopClient()
    {
        StopBillClient([] { ActionController()->CloseAll(); });
    }

    // Runs the bill action (a new bill on screen) and answers its handler.
    static TqzBillActionHandler *Run(const QString &name)
    {
        EXPECT_TRUE(ActionController()->ExecuteAction(name));
        auto *handler = qobject_cast<TqzBillActionHandler *>(ActionRepository()->GetActionHandler(name));
        EXPECT_NE(handler, nullptr);
        return handler;
    }

    // The header and lines, written as the bill form writes them.
    static void Fill(TqzBillActionHandler *h, qint64 partner, const QList<Line> &lines, int inOut)
    {
        TqzBillDataObject *data = h->BillDataObject;
        data->SetBillValueBatch({{QStringLiteral("Partner_Id"), partner},
                                 {QStringLiteral("DestStorehouse_Id"), kMainStore},
                                 {QStringLiteral("Operator_Id"), kAdministrator}});
        data->PostBillDataSet();
        TDADataTable *detail = h->GetDetailDataSet();
        for (const Line &l : lines) {
            detail->Append();
            data->SetDetailValueBatch({{QStringLiteral("id_"), Framework()->GetId()},
                                       {QStringLiteral("Goods_Id"), l.goods},
                                       {QStringLiteral("BaseGoodsId"), l.goods},
                                       {QStringLiteral("GoodsRate"), 1},
                                       {QStringLiteral("INOUT"), inOut},
                                       {QStringLiteral("Qty"), l.qty},
                                       {QStringLiteral("Price"), l.price}});
            h->Recalc->CalcTotalMoney(*detail);
            detail->Post();
            h->GoodsList->AddGoods(l.goods);
        }
    }

    // A saved sale to 东方便利店.
    static TqzBillActionHandler *Sale(const QList<Line> &lines)
    {
        TqzBillActionHandler *h = Run(QStringLiteral("Sale"));
        if (!h)
            return nullptr;
        Fill(h, kCustomer, lines, -1);
        h->SaveBill();
        return h;
    }

    // Where the bill printer prints: a PDF file of the test.
    QString PrintTo(TqzPrinter *printer, const QString &name)
    {
        const QString path = folder->filePath(name);
        printer->PrintDevice().setOutputFormat(QPrinter::PdfFormat);
        printer->PrintDevice().setOutputFileName(path);
        return path;
    }

    static QString Run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    static QString PdfText(const QString &pdf) { return TestSupport::PdfText(pdf); }
    int PrintLogCount(qint64 billId) const
    {
        return ServerTest::Value(database, QStringLiteral("SELECT COUNT(*) FROM PRINTLOG WHERE BILL_ID = %1").arg(billId))
            .toInt();
    }
    // With QZ_SHOT_DIR set (a look at the windows under Xvfb), the window
    // as a PNG file of that name there.
    static void PrintingShot(QWidget *window, const QString &name)
    {
        const QString dir = qEnvironmentVariable("QZ_SHOT_DIR");
        if (dir.isEmpty())
            return;
        window->resize(1000, 560);
        QApplication::processEvents();
        window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
    // The ids of the template's standard styles of the sale.
    static constexpr qint64 kSaleStandard = 3903;
    static constexpr qint64 kSaleFinancial = 3904;

    QString database;
};

} // namespace BillPrintTest
