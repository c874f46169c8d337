#pragma once
// The queries as the client runs them: the administrator (or another demo
// user) logged in through the built qzSystem.so over 127.0.0.1 to the server
// program on a copy of the demo profile, with a purchase and a sale of cola
// posted on it, through a relay that keeps the requests as they went, a
// main window that records the messages posted to it, and the built
// qzQueries.so with its three queries on their small query form.

#include "DemoIds.h"
#include "LoggedInClient.h"
#include "ModalAnswers.h"
#include "RequestLog.h"
#include "TcpRelay.h"
#include "TestText.h"

#include "Actions/qzQueryActions.h"
#include "Actions/qzQueryClasses.h"
#include "Actions/qzTreeQueryAction.h"
#include "Printers/qzQueryPrinter.h"
#include "qzActionController.h"
#include "qzActionManager.h"
#include "qzClientUtils.h"

#include "DADataTable.h"
#include "WindowMessages.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "cxGridBandedTableView.h"
#include "cxPageControl.h"
#include "cxTreeList.h"
#include "dxBar.h"

#include <QtCore/QProcess>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

#include <tuple>

namespace QueryTest {

using namespace DemoIds;
inline constexpr qint64 kPurchaseBill = 95000;
inline constexpr qint64 kSaleBill = 95010;

using Message = std::tuple<quint32, qintptr, qintptr>;

// The main window: keeps the messages the framework posts to it.
class RecordingWindow : public QMainWindow
{
public:
    bool event(QEvent *e) override
    {
        if (const TWindowMessageEvent *m = TWindowMessageEvent::From(e)) {
            messages << Message(m->Msg(), m->WParam(), m->LParam());
            return true;
        }
        return QMainWindow::event(e);
    }
    QList<Message> Take()
    {
        QApplication::processEvents();
        return std::exchange(messages, {});
    }
    QList<Message> messages;
};

class QueryClientFixture : public FrameworkTest::LoggedInClient
{
protected:
    static void StartClient(const QString &databaseName, qint64 user = kAdministrator,
                            const QString &password = kAdministratorPassword)
    {
        relay = new TestSupport::TcpRelay(ServerTest::DataModule().Server().Port());
        requests = new TestSupport::RequestLog(*relay);
        LogIn(databaseName, nullptr, {user, password, relay->Port()});
        PostBills();
        window = new RecordingWindow();
        bars = new TdxBarManager(window);
        bars->AddBar(QStringLiteral("barMainMenu"), window);
        bars->AddBar(QStringLiteral("barToolBar"), window);
        pages = new TcxPageControl(window);
        pages->addTab(new QWidget(), QStringLiteral("首页"));
        window->setCentralWidget(pages);
        window->resize(1000, 640);
        host->BarManager = bars;
        host->PageControl = pages;
        Framework()->MainWindowHandle = window;
        const QString module = folder->filePath(QStringLiteral("qzQueries.so"));
        TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("qzQueries.so")), module);
        host->LoadModule(module);
        ClientConfig()->PromptWhenPrinting = false;
    }
    static void StopClient()
    {
        if (ActionController())
            ActionController()->CloseAll();
        delete std::exchange(window, nullptr);
        LogOut();
        delete std::exchange(requests, nullptr);
        delete std::exchange(relay, nullptr);
    }
    void TearDown() override
    {
        ActionController()->CloseAll();
        window->Take();
    }

    static QDate Day(int daysAgo) { return QDate::currentDate().addDays(-daysAgo); }

    // A bill of the shop with one line of cola in its base unit, posted by
    // the profile's engine; inOut 1 in, -1 out.
    static void Post(qint64 billId, qint64 typeId, int daysAgo, qint64 partner, double qty, double price, int inOut)
    {
        const QString date = Day(daysAgo).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:00:00");
        Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, PARTNER_ID, "
                            "TOTALMONEY, DESTSTOREHOUSE_ID, OPERATOR_ID) VALUES (%1, 'Q%1', '%2', %3, 2, 0, %4, %5, "
                            "%6, 10101)")
                 .arg(billId)
                 .arg(date)
                 .arg(typeId)
                 .arg(partner)
                 .arg(qty * price)
                 .arg(kMainStore));
        Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                            "DISCRATE, DISCPRICE, TOTALMONEY, TAX, INOUT, DESTSTOREHOUSE_ID, POSINDEX) VALUES (%1, "
                            "%2, %3, %3, 1, %4, %5, 100, %5, %6, 0, %7, %8, 1)")
                 .arg(billId + 1)
                 .arg(billId)
                 .arg(kCola)
                 .arg(qty)
                 .arg(price)
                 .arg(qty * price)
                 .arg(inOut)
                 .arg(kMainStore));
        const QString refusal =
            Value(QStringLiteral("EXECUTE PROCEDURE P_AUDITBILL_EX(%1, 0, '', 0, 1)").arg(billId)).toString();
        ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    }
    // Day -3: 160 cola bought at 2.2; day -2: 100 sold at 5.
    static void PostBills()
    {
        Post(kPurchaseBill, kPurchaseType, 3, kVendor, 160, 2.2, 1);
        Post(kSaleBill, kSaleType, 2, kCustomer, 100, 5, -1);
    }

    static QVariant Value(const QString &sql) { return ServerTest::Value(database, sql); }
    static void Exec(const QString &sql) { ServerTest::ExecSQL(database, sql); }

    // Runs the query action of that name (its tab opens) and answers it.
    template <class Action = TqzQueryActionHandler>
    static Action *Open(const char *name)
    {
        const QString text = TestSupport::Text(name);
        EXPECT_TRUE(ActionController()->ExecuteAction(text));
        return qobject_cast<Action *>(ActionRepository()->GetActionHandler(text));
    }
    static QWidget *Control(TqzQueryActionHandler *action, const char *name)
    {
        return action->GetFormIntf()->GetFormControl(QLatin1String(name));
    }
    static auto *View(TqzQueryActionHandler *action)
    {
        return qobject_cast<TcxGridDBBandedTableView *>(action->GetFormIntf()->GetQueryView());
    }
    // The date range of the form's editors.
    static void SetRange(TqzQueryActionHandler *action, const QDate &begin, const QDate &end)
    {
        qobject_cast<TcxDateEdit *>(Control(action, "edBeginDate"))->SetDate(begin);
        qobject_cast<TcxDateEdit *>(Control(action, "edEndDate"))->SetDate(end);
    }
    static QStringList Column(TDADataTable *table, const char *field)
    {
        QStringList values;
        for (int row = 0; row < table->RecordCount(); ++row)
            values << table->RowValues(row).value(table->Fields().IndexOf(QLatin1String(field))).toString();
        return values;
    }
    static QString PdfText(const QString &pdf)
    {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    // A picture of the widget for a look under an X server: saved as
    // <QZ_SHOT_DIR>/<name>.png when that folder is set.
    static void Shot(QWidget *widget, const char *name)
    {
        const QString shots = qEnvironmentVariable("QZ_SHOT_DIR");
        if (shots.isEmpty())
            return;
        widget->window()->show();
        QApplication::processEvents();
        widget->window()->grab().save(shots + u'/' + QLatin1String(name) + QStringLiteral(".png"));
    }

    static inline TestSupport::TcpRelay *relay = nullptr;
    static inline TestSupport::RequestLog *requests = nullptr;
    static inline RecordingWindow *window = nullptr;
    static inline TdxBarManager *bars = nullptr;
    static inline TcxPageControl *pages = nullptr;
};

} // namespace QueryTest
