// The till as a cashier works at it: the client program started from its
// splash and logged in as 张三 against the server program on a copy of the
// demo profile, the till opened from the home page, goods scanned by their
// bar codes (the scanner types the code and Enter), a VIP card with its
// password, a promotion, payment with change; the posted retail bill, the
// stock, the card's score, the books and the receipt's PDF checked against
// figures worked out by hand, and the sale seen in the retail money
// report. A sale hung up and picked up again; money given up and goods
// taken back within the cashier's permits, and a price changed by hand by
// a cashier who may. The till with two goods on a real X server (Xvfb).
#include "ClientProgram.h"
#include "DemoProfileRows.h"
#include "DemoIds.h"

#include "BookInvariants.h"
#include "WindowShot.h"
#include "Xvfb.h"
#include "PdfText.h"
#include "TestDatabase.h"

#include "Printers/qzPrinter.h"

#include "cxGrid.h"
#include "cxPageControl.h"

#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>
#include <QtTest/QTest>
#include <QtCore/QRegularExpression>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

using TestSupport::Text;

[[maybe_unused]] static const bool retailServer = ServerTest::UseServerEnvironment("qzClientAppTest");

namespace {

using namespace DemoIds;

constexpr qint64 kGoldCard = 12301; // V0001, 金卡: member prices, 95%, a point per whole 10.00
constexpr qint64 kPos = 10401;      // 收银台一, code 01

// The till of the retail module, reached by the names of its controls as
// a user sees them.
struct Till
{
    QWidget *form = nullptr;

    template <class T = QWidget>
    T *Child(const char *name) const
    {
        T *found = form->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit *Input() const { return Child<QLineEdit>("edInput"); }
    QTableWidget *Lines() const { return Child<QTableWidget>("gdLines"); }
    QString Label(const char *name) const
    {
        QLabel *label = Child<QLabel>(name);
        return label ? label->text() : QString();
    }
    QComboBox *Combo(const char *name) const { return Child<QComboBox>(name); }
    qint64 LastBillId() const { return form->property("LastBillId").toLongLong(); }
    int Step() const { return form->property("StepNumber").toInt(); }
    // The receipt's printer, made by the till.
    TqzPrinter *Printer() const
    {
        QObject *printer = nullptr;
        QMetaObject::invokeMethod(form, "ReceiptPrinter", Q_RETURN_ARG(QObject *, printer));
        return qobject_cast<TqzPrinter *>(printer);
    }
    // Receipts printed into the PDF file.
    void PrintTo(const QString &file) const
    {
        TqzPrinter *printer = Printer();
        ASSERT_NE(printer, nullptr);
        printer->PrintDevice().setOutputFormat(QPrinter::PdfFormat);
        printer->PrintDevice().setOutputFileName(file);
    }
};

class qzClientRetail : public ::testing::Test
{
protected:
    // The demo's terminal sells from 门店仓库; these sales leave from
    // 主仓库, where the demo keeps the drinks.
    virtual bool TerminalInMainStore() const { return true; }

    void SetUp() override
    {
        database = ServerTest::CopyDemoProfile(
            QStringLiteral("ClientRetail-%1.WDB")
                .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())));
        {
            TestSupport::Database db(database);
            if (TerminalInMainStore())
                db.Exec(QStringLiteral("UPDATE POS SET STOREHOUSE_ID = ? WHERE ID_ = ?"), {kMainStore, kPos});
            // The card's password as an older profile kept it, in the clear:
            // the server compares it and keeps its hash from then on.
            db.Exec(QStringLiteral("UPDATE VIPCARD SET PASSWD = '8888' WHERE ID_ = ?"), {kGoldCard});
            // Water at 1.50 at the till today.
            db.Exec(QStringLiteral("INSERT INTO PROMOTION (ID_, NAME_, PROMOTIONTYPE, SHOPID, BEGINDATE, ENDDATE, "
                                   "DATEKIND, FLAG) VALUES (19901, '矿泉水特价', 1, 2, ?, ?, 0, 1)"),
                    {QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0)),
                     QDateTime(QDate::currentDate().addDays(2), QTime(0, 0))});
            db.Exec(QStringLiteral("INSERT INTO PROMOTIONWITHGOODS (ID_, PROMOTIONID, GOODSID, PRICE, DISCOUNT, VIPONLY) "
                                   "VALUES (19902, 19901, ?, 1.5, 0, 0)"),
                    {kWater});
            // 张三 as the administrator makes him a cashier who may give up
            // to 5.00 and take goods back.
            for (const auto &[id, name, value] : {std::tuple{19911, "允许零售折让", "1"},
                                                  std::tuple{19912, "零售最高折让金额", "5"},
                                                  std::tuple{19913, "允许零售退货", "1"}})
                db.Exec(QStringLiteral("INSERT INTO USERPERMIT (ID_, USERID, NAME_, \"VALUE\") VALUES (?, ?, ?, ?)"),
                        {id, kClerk, Text(name), QString::fromLatin1(value)});
            // 促销管理 (使用, 修改; not 作废) only where a test names it.
            if (QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).contains(
                    QStringLiteral("PromotionWindow")))
                db.Exec(QStringLiteral("INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, PERMITFLAGS) VALUES (19915, ?, 10309, 5)"),
                        {kClerk});
            // A price by hand only where a test names it.
            if (QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).contains(
                    QStringLiteral("PriceByHand")))
                db.Exec(QStringLiteral("INSERT INTO USERPERMIT (ID_, USERID, NAME_, \"VALUE\") VALUES (19914, ?, ?, '1')"),
                        {kClerk, Text("零售价格修改")});
        }
        ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
        folder = ClientTest::NewProgramFolder();
        window = ClientTest::StartProgram(QDir(folder->path()), ClientTest::LogInAs(Text("张三"), kClerkPassword));
    }
    void TearDown() override
    {
        if (window) {
            window->CloseAllWindows();
            ClientTest::EndProgram();
        }
        folder.reset();
    }

    // 零售管理/促销管理 as the menu shows it to the user; none when hidden.
    QAction *PromotionsAction() const
    {
        for (QAction *action : window->findChildren<QAction *>())
            if (action->text() == Text("促销管理") && action->isVisible() && action->isEnabled())
                return action;
        return nullptr;
    }

    // The till, opened as a user opens it: its picture on the home page.
    Till OpenTill()
    {
        QApplication::setActiveWindow(window);
        QToolButton *picture = nullptr;
        for (QToolButton *button : window->findChildren<QToolButton *>())
            if (button->property("Caption").toString() == Text("零售单"))
                picture = button;
        if (!picture) {
            ADD_FAILURE() << "no 零售单 on the home page";
            return {};
        }
        picture->click();
        QApplication::processEvents();
        Till till{window->pcMain->currentWidget()->findChild<QWidget *>(QStringLiteral("fmRetail"))};
        EXPECT_NE(till.form, nullptr);
        return till;
    }

    // Typed into the till's input line and Enter, as a scanner does.
    static void Scan(const Till &till, const QString &code)
    {
        QApplication::setActiveWindow(till.form->window());
        till.Input()->setFocus();
        QTest::keyClicks(till.Input(), code);
        QTest::keyClick(till.Input(), Qt::Key_Return);
        QApplication::processEvents();
    }
    // A key of the till, its window the active one (as again after a
    // dialog closed).
    static void Key(const Till &till, Qt::Key key)
    {
        QApplication::setActiveWindow(till.form->window());
        QTest::keyClick(till.Input(), key);
        QApplication::processEvents();
    }
    // F2, the quantity, Enter.
    static void Quantity(const Till &till, const QString &qty)
    {
        Key(till, Qt::Key_F2);
        till.Input()->selectAll();
        QTest::keyClicks(till.Input(), qty);
        QTest::keyClick(till.Input(), Qt::Key_Return);
        QApplication::processEvents();
    }
    static QString Cell(const Till &till, int row, int column)
    {
        QTableWidgetItem *item = till.Lines()->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }

    // The card dialog answered with the code and password.
    static ModalAnswers::Answer Card(const QString &code, const QString &password)
    {
        return [code, password](QWidget *w) {
            ASSERT_EQ(w->objectName(), QStringLiteral("fmRetailCard")) << DialogTest::Describe(w);
            auto *codeEdit = w->findChild<QLineEdit *>(QStringLiteral("edCardCode"));
            auto *passwordEdit = w->findChild<QLineEdit *>(QStringLiteral("edPassword"));
            ASSERT_TRUE(codeEdit && passwordEdit);
            QTest::keyClicks(codeEdit, code);
            QTest::keyClick(codeEdit, Qt::Key_Return);
            ASSERT_TRUE(w->isVisible());
            QTest::keyClicks(passwordEdit, password);
            QTest::keyClick(passwordEdit, Qt::Key_Return);
        };
    }
    // The payment dialog: the amounts typed over the types' edits (cash
    // first), then Enter.
    static ModalAnswers::Answer Payment(QList<std::pair<qint64, QString>> amounts, QString *due = nullptr)
    {
        return [amounts, due](QWidget *w) {
            ASSERT_EQ(w->objectName(), QStringLiteral("fmRetailPay")) << DialogTest::Describe(w);
            if (due)
                *due = w->findChild<QLabel *>(QStringLiteral("lbDue"))->text();
            QLineEdit *last = nullptr;
            for (const auto &[type, money] : amounts) {
                auto *edit = w->findChild<QLineEdit *>(QStringLiteral("edPay%1").arg(type));
                ASSERT_NE(edit, nullptr) << type;
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, money);
                last = edit;
            }
            ASSERT_NE(last, nullptr);
            QTest::keyClick(last, Qt::Key_Return);
        };
    }

    // The goods' stock in 主仓库.
    static double MainStock(TestSupport::Database &db, qint64 goods)
    {
        return db.Value(QStringLiteral("SELECT QTY FROM STOCK WHERE GOODSID = ? AND STOREHOUSE_ID = ?"), {goods, kMainStore})
            .toDouble();
    }

    QString database;
    std::unique_ptr<TestSupport::TempDir> folder;
    TfmMain *window = nullptr;
};

TEST_F(qzClientRetail, TwoGoodsScannedWithACardAndAPromotionPaidWithChangePostedAndPrinted)
{
    ASSERT_NE(window, nullptr);
    const Till till = OpenTill();
    ASSERT_NE(till.form, nullptr);
    EXPECT_EQ(till.Combo("cbPos")->currentData().toLongLong(), kPos);
    // The terminal's store house, which the cashier does not change.
    EXPECT_EQ(till.Combo("cbStoreHouse")->currentText(), Text("主仓库"));
    EXPECT_FALSE(till.Combo("cbStoreHouse")->isEnabled());
    EXPECT_TRUE(till.Label("lbOperator").contains(Text("张三")));
    EXPECT_TRUE(till.Label("lbShift").startsWith(Text("班次：")));
    // Three colas and four waters, scanned; the quantity by F2.
    Scan(till, QStringLiteral("6901234560015"));
    Quantity(till, QStringLiteral("3"));
    Scan(till, QStringLiteral("6901234560039"));
    Quantity(till, QStringLiteral("4"));
    ASSERT_EQ(till.Lines()->rowCount(), 2);
    EXPECT_EQ(Cell(till, 0, 2), Text("可乐"));
    EXPECT_EQ(Cell(till, 0, 5), QStringLiteral("3.00"));
    // The water's promotion, 1.50 instead of 2.00.
    EXPECT_EQ(Cell(till, 1, 5), QStringLiteral("1.50"));
    EXPECT_EQ(Cell(till, 1, 7), Text("促销价"));
    // 3 × 3.00 + 4 × 1.50.
    EXPECT_EQ(till.Label("lbTotal"), QStringLiteral("15.00"));

    // Esc leaves a step, never the bill.
    Key(till, Qt::Key_F2);
    EXPECT_EQ(till.Step(), 1);
    Key(till, Qt::Key_Escape);
    EXPECT_EQ(till.Step(), 0);
    EXPECT_EQ(till.Lines()->rowCount(), 2);

    // The card: a wrong password is refused by the server, the right one
    // prices the cola at the member price 2.80 (below 95% of 3.00), the
    // water keeps its promotion (1.50 below 1.80 and 1.90).
    {
        ModalAnswers answers({Card(QStringLiteral("V0001"), QStringLiteral("1234")), ModalAnswers::Button(0)});
        Key(till, Qt::Key_F4);
        EXPECT_EQ(answers.texts, QStringList{Text("会员卡密码不正确！")});
    }
    EXPECT_TRUE(till.Label("lbCardCode").isEmpty());
    {
        ModalAnswers answers({Card(QStringLiteral("V0001"), QStringLiteral("8888"))});
        Key(till, Qt::Key_F4);
    }
    EXPECT_EQ(till.Label("lbCardCode"), QStringLiteral("V0001"));
    EXPECT_EQ(till.Label("lbCardName"), Text("王小红"));
    EXPECT_EQ(till.Label("lbCardScore"), QStringLiteral("100"));
    EXPECT_EQ(Cell(till, 0, 5), QStringLiteral("2.80"));
    EXPECT_EQ(Cell(till, 0, 7), Text("会员价"));
    EXPECT_EQ(Cell(till, 0, 6), QStringLiteral("8.40"));
    EXPECT_EQ(Cell(till, 1, 5), QStringLiteral("1.50"));
    EXPECT_EQ(Cell(till, 1, 6), QStringLiteral("6.00"));
    // 8.40 + 6.00.
    EXPECT_EQ(till.Label("lbTotal"), QStringLiteral("14.40"));

    // 20.00 in cash: 5.60 back; the receipt printed to a PDF file.
    const QString receipt = folder->filePath(QStringLiteral("receipt.pdf"));
    till.PrintTo(receipt);
    QString due;
    {
        ModalAnswers answers({Payment({{kCash, QStringLiteral("20")}}, &due)});
        Key(till, Qt::Key_F12);
    }
    EXPECT_EQ(due, QStringLiteral("14.40"));
    EXPECT_EQ(till.Label("lbChange"), Text("找零：5.60"));
    EXPECT_EQ(till.Lines()->rowCount(), 0);
    EXPECT_EQ(till.Label("lbTotal"), QStringLiteral("0.00"));
    // The card's score after the sale: one point for the whole 10.00.
    EXPECT_EQ(till.Label("lbCardScore"), QStringLiteral("101"));

    const QString code = QStringLiteral("LS01-%1-0001").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    {
        TestSupport::Database db(database);
        const qint64 bill = till.LastBillId();
        ASSERT_GT(bill, 0);
        EXPECT_EQ(db.Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = ?"), {bill}).toString(), code);
        EXPECT_EQ(db.Count(QStringLiteral("SELECT BILLSTATUS FROM BILL WHERE ID_ = ?"), {bill}), 1);
        EXPECT_EQ(db.Count(QStringLiteral("SELECT BILLTYPE_ID FROM BILL WHERE ID_ = ?"), {bill}), 1670);
        EXPECT_EQ(db.Count(QStringLiteral("SELECT POSID FROM BILL WHERE ID_ = ?"), {bill}), kPos);
        EXPECT_EQ(db.Count(QStringLiteral("SELECT CARD_ID FROM BILL WHERE ID_ = ?"), {bill}), kGoldCard);
        EXPECT_EQ(db.Count(QStringLiteral("SELECT BILLMAKER_ID FROM BILL WHERE ID_ = ?"), {bill}), kClerk);
        EXPECT_NEAR(db.Value(QStringLiteral("SELECT TOTALMONEY FROM BILL WHERE ID_ = ?"), {bill}).toDouble(), 14.40, 1e-9);
        EXPECT_NEAR(db.Value(QStringLiteral("SELECT VIPSCORE FROM BILL WHERE ID_ = ?"), {bill}).toDouble(), 1, 1e-9);
        EXPECT_NEAR(db.Value(QStringLiteral("SELECT SUM(TOTALMONEY) FROM BILLDETAIL WHERE BILL_ID = ?"), {bill})
                        .toDouble(),
                    14.40, 1e-9);
        // Paid: 14.40 in cash; 20.00 received, 5.60 given back.
        EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM BILLPAYMENT WHERE BILL_ID = ?"), {bill}), 1);
        EXPECT_NEAR(db.Value(QStringLiteral("SELECT MONEY FROM BILLPAYMENT WHERE BILL_ID = ? AND PAYMENTTYPE_ID = ?"),
                             {bill, kCash})
                        .toDouble(),
                    14.40, 1e-9);
        EXPECT_NEAR(db.Value(QStringLiteral("SELECT RECEIVED FROM RETAILPAYMENT WHERE BILL_ID = ?"), {bill}).toDouble(),
                    20, 1e-9);
        EXPECT_NEAR(db.Value(QStringLiteral("SELECT CHANGE FROM RETAILPAYMENT WHERE BILL_ID = ?"), {bill}).toDouble(),
                    5.60, 1e-9);
        // The stock: 240 - 3 colas and 480 - 4 waters in 主仓库, their cost
        // 3 × 1.60 + 4 × 0.90 = 8.40 gone to the cost of sales.
        EXPECT_EQ(MainStock(db, kCola), 237);
        EXPECT_EQ(MainStock(db, kWater), 476);
        EXPECT_NEAR(db.Value(QStringLiteral("SELECT COSTSUM FROM BILL WHERE ID_ = ?"), {bill}).toDouble(), 8.40, 1e-9);
        EXPECT_NEAR(db.Value(QStringLiteral("SELECT TOTALREMAIN FROM ACCOUNT WHERE CODE_ = '1243' AND SHOP_ID = 2"))
                        .toDouble(),
                    1290 - 8.40, 0.005);
        // Income 14.40 on 5101, the cash on 1001.
        EXPECT_NEAR(db.Value(QStringLiteral("SELECT SUM(C.CREDIT) - SUM(C.DEBIT) FROM CREDENCE C JOIN ACCOUNT A ON "
                                            "A.ID_ = C.ACCOUNT_ID WHERE C.BILL_ID = ? AND A.CODE_ = '5101'"),
                             {bill})
                        .toDouble(),
                    14.40, 1e-9);
        EXPECT_NEAR(db.Value(QStringLiteral("SELECT CURSCORE FROM VIPCARD WHERE ID_ = ?"), {kGoldCard}).toDouble(), 101,
                    1e-9);
        // The password is kept as its hash now, apart from the card.
        EXPECT_TRUE(db.Value(QStringLiteral("SELECT PASSWD FROM VIPCARDPASSWD WHERE VIPCARD_ID = ?"), {kGoldCard})
                        .toString()
                        .startsWith(QStringLiteral("pbkdf2$")));
        EXPECT_NE(db.Value(QStringLiteral("SELECT PASSWD FROM VIPCARD WHERE ID_ = ?"), {kGoldCard}).toString(),
                  QStringLiteral("8888"));
        TestSupport::ExpectSoundBooks(db.Connection());
    }

    // The receipt, read back from its PDF.
    if (const QByteArray keep = qgetenv("QZ_KEEP_SHOTS"); !keep.isEmpty())
        QFile::copy(receipt, QString::fromLocal8Bit(keep) + QStringLiteral("/receipt.pdf"));
    const QString text = TestSupport::PdfText(receipt);
    for (const QString &expected : {Text("总店"), Text("零售小票"), code, Text("张三"), Text("可乐"), Text("矿泉水"),
                                    QStringLiteral("2.80"), QStringLiteral("8.40"), QStringLiteral("1.50"),
                                    QStringLiteral("6.00"), QStringLiteral("14.40"), QStringLiteral("20.00"),
                                    QStringLiteral("5.60"), QStringLiteral("V0001")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " not in:\n" << text.toStdString();

    // The sale in the retail money report, opened from the menus.
    window->CloseAllWindows();
    QAction *report = nullptr;
    for (QAction *action : window->findChildren<QAction *>())
        if (action->text() == Text("零售收款统计") && action->isVisible())
            report = action;
    ASSERT_NE(report, nullptr);
    report->trigger();
    QApplication::processEvents();
    QWidget *page = window->pcMain->currentWidget();
    page->findChild<QAction *>(QStringLiteral("actQuery"))->trigger();
    QApplication::processEvents();
    auto *grid = page->findChild<TcxGrid *>(QStringLiteral("gdQuery"));
    ASSERT_NE(grid, nullptr);
    TcxGridDBTableView *view = grid->FocusedView();
    ASSERT_NE(view, nullptr);
    QStringList row;
    for (int c = 0; c < view->ColumnCount(); ++c)
        row << view->Column(c)->Caption() + u'=' + view->model()->index(0, view->Column(c)->Index()).data().toString();
    EXPECT_EQ(view->model()->rowCount(), 1) << row.join(u' ').toStdString();
    EXPECT_TRUE(row.contains(Text("收银台=收银台一"))) << row.join(u' ').toStdString();
    EXPECT_TRUE(row.contains(Text("收银员=张三"))) << row.join(u' ').toStdString();
    EXPECT_TRUE(row.contains(Text("零售金额=14.40"))) << row.join(u' ').toStdString();
    EXPECT_TRUE(row.contains(Text("现金=14.40"))) << row.join(u' ').toStdString();
}

TEST_F(qzClientRetail, ASaleHungUpIsPickedUpAtItsTerminalAndPaid)
{
    ASSERT_NE(window, nullptr);
    const Till till = OpenTill();
    ASSERT_NE(till.form, nullptr);
    till.PrintTo(folder->filePath(QStringLiteral("receipts.pdf")));

    // Two colas at 3.00, hung up: the till is empty again.
    Scan(till, QStringLiteral("6901234560015"));
    Quantity(till, QStringLiteral("2"));
    Key(till, Qt::Key_F5);
    EXPECT_EQ(till.Lines()->rowCount(), 0);
    qint64 hungUp = 0;
    {
        TestSupport::Database db(database);
        EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE BILLSTATUS = 3 AND POSID = ?"), {kPos}), 1);
        hungUp = db.Count(QStringLiteral("SELECT ID_ FROM BILL WHERE BILLSTATUS = 3 AND POSID = ?"), {kPos});
        EXPECT_NEAR(db.Value(QStringLiteral("SELECT TOTALMONEY FROM BILL WHERE ID_ = ?"), {hungUp}).toDouble(), 6, 1e-9);
        // Nothing moved.
        EXPECT_EQ(MainStock(db, kCola), 240);
    }

    // The terminal off line behind the till's back, as when the till's
    // session is logged in anew: the till registers it again at its next
    // sale, which the server takes only at the cashier's own terminal.
    {
        const QUuid other = QUuid::createUuid();
        ServerTest::LogIn(other, kClerk, ServerTest::kDemoProfile, Text("张三"));
        const auto retail = CoqzRetailService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel(other));
        retail->UnregisterPos(kPos);
        QString holder;
        EXPECT_FALSE(retail->IsPosRegistered(kPos, holder));
    }

    // Another customer meanwhile, with his card (a water on promotion at
    // 1.50): a pick-up waits until this sale is done.
    Scan(till, QStringLiteral("6901234560039"));
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        Key(till, Qt::Key_F6);
        EXPECT_EQ(answers.texts, QStringList{Text("请先收款或挂起当前单据，再取单！")});
    }
    {
        ModalAnswers answers({Card(QStringLiteral("V0001"), QStringLiteral("8888"))});
        Key(till, Qt::Key_F4);
    }
    {
        ModalAnswers answers({Payment({{kCash, QStringLiteral("2")}})});
        Key(till, Qt::Key_F12);
    }
    EXPECT_EQ(till.Label("lbChange"), Text("找零：0.50"));
    // His receipt: 1.50 earns no point of the gold card's one per 10.00,
    // and says so.
    const QString receipt = TestSupport::PdfText(folder->filePath(QStringLiteral("receipts.pdf")));
    EXPECT_TRUE(receipt.contains(QRegularExpression(Text("本次积分：\\s+0\\s")))) << receipt.toStdString();
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));

    // The hung-up sale picked up: its line is back, and paid it is the
    // same bill, posted.
    QStringList listed;
    {
        ModalAnswers answers({[&](QWidget *w) {
            ASSERT_EQ(w->objectName(), QStringLiteral("fmRetailPickup")) << DialogTest::Describe(w);
            auto *bills = w->findChild<QTableWidget *>(QStringLiteral("gdBills"));
            ASSERT_NE(bills, nullptr);
            for (int row = 0; row < bills->rowCount(); ++row) {
                listed << bills->item(row, 1)->text() + u' ' + bills->item(row, 2)->text() + u' ' +
                              bills->item(row, 3)->text();
                // The code is shown whole, not cut short.
                EXPECT_GE(bills->columnWidth(1), bills->fontMetrics().horizontalAdvance(bills->item(row, 1)->text()) + 6);
            }
            TestSupport::ShotWhenAsked(w, "pickup-list");
            QTest::keyClick(bills, Qt::Key_Return);
        }});
        Key(till, Qt::Key_F6);
    }
    // The hung-up sale has the terminal's first code of the day; the sale
    // in between took the next one.
    EXPECT_EQ(listed, QStringList{QStringLiteral("LS01-%1-0001 1 6.00").arg(day)});
    ASSERT_EQ(till.Lines()->rowCount(), 1);
    EXPECT_EQ(Cell(till, 0, 2), Text("可乐"));
    EXPECT_EQ(Cell(till, 0, 4), QStringLiteral("2"));
    EXPECT_EQ(till.Label("lbTotal"), QStringLiteral("6.00"));
    {
        // Split: 5.00 by card, 1.00 in cash.
        ModalAnswers answers({Payment({{kCash, QStringLiteral("1")}, {12102, QStringLiteral("5")}})});
        Key(till, Qt::Key_F12);
    }
    EXPECT_EQ(till.LastBillId(), hungUp);
    TestSupport::Database db(database);
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE BILLSTATUS = 3")), 0);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = ?"), {hungUp}).toString(),
              QStringLiteral("LS01-%1-0001").arg(day));
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE CODE_ = ?"),
                       {QStringLiteral("LS01-%1-0002").arg(day)}),
              1);
    EXPECT_EQ(db.Count(QStringLiteral("SELECT BILLSTATUS FROM BILL WHERE ID_ = ?"), {hungUp}), 1);
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL WHERE BILL_ID = ?"), {hungUp}), 1);
    EXPECT_NEAR(db.Value(QStringLiteral("SELECT MONEY FROM BILLPAYMENT WHERE BILL_ID = ? AND PAYMENTTYPE_ID = 12102"),
                         {hungUp})
                    .toDouble(),
                5, 1e-9);
    EXPECT_NEAR(db.Value(QStringLiteral("SELECT MONEY FROM BILLPAYMENT WHERE BILL_ID = ? AND PAYMENTTYPE_ID = ?"),
                         {hungUp, kCash})
                    .toDouble(),
                1, 1e-9);
    // 240 - 2 colas, 480 - 1 water.
    EXPECT_EQ(MainStock(db, kCola), 238);
    EXPECT_EQ(MainStock(db, kWater), 479);
    TestSupport::ExpectSoundBooks(db.Connection());
}

TEST_F(qzClientRetail, MoneyGivenUpAndReturnsStayWithinTheCashiersPermits)
{
    ASSERT_NE(window, nullptr);
    const Till till = OpenTill();
    ASSERT_NE(till.form, nullptr);
    till.PrintTo(folder->filePath(QStringLiteral("receipts.pdf")));

    // 张三 may not price by hand, and gives up at most 5.00.
    Scan(till, QStringLiteral("6901234560015"));
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        Key(till, Qt::Key_F3);
        EXPECT_EQ(answers.texts, QStringList{Text("您没有修改零售价格的权限！")});
    }
    EXPECT_EQ(till.Step(), 0);
    const auto giveUp = [&](const QString &money) {
        Key(till, Qt::Key_F7);
        EXPECT_EQ(till.Step(), 3);
        till.Input()->selectAll();
        QTest::keyClicks(till.Input(), money);
        QTest::keyClick(till.Input(), Qt::Key_Return);
        QApplication::processEvents();
    };
    Quantity(till, QStringLiteral("3"));
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        giveUp(QStringLiteral("6"));
        EXPECT_EQ(answers.texts, QStringList{Text("折让金额不能超过5.00！")});
    }
    Key(till, Qt::Key_Escape);
    // 3 × 3.00 less 0.50.
    giveUp(QStringLiteral("0.5"));
    EXPECT_EQ(till.Label("lbTotal"), QStringLiteral("8.50"));
    {
        ModalAnswers answers({Payment({{kCash, QStringLiteral("10")}})});
        Key(till, Qt::Key_F12);
    }
    EXPECT_EQ(till.Label("lbChange"), Text("找零：1.50"));
    const qint64 sale = till.LastBillId();

    // One cola back: a return bill, the money paid back in cash.
    Key(till, Qt::Key_F8);
    EXPECT_EQ(till.Label("lbMode"), Text("退货"));
    Scan(till, QStringLiteral("6901234560015"));
    {
        ModalAnswers answers({Payment({{kCash, QStringLiteral("3")}})});
        Key(till, Qt::Key_F12);
    }
    EXPECT_EQ(till.Label("lbMode"), Text("销售"));
    const qint64 back = till.LastBillId();
    ASSERT_GT(back, sale);

    TestSupport::Database db(database);
    EXPECT_NEAR(db.Value(QStringLiteral("SELECT TOTALMONEY FROM BILL WHERE ID_ = ?"), {sale}).toDouble(), 8.50, 1e-9);
    EXPECT_NEAR(db.Value(QStringLiteral("SELECT GIVEUPMONEY FROM BILL WHERE ID_ = ?"), {sale}).toDouble(), 0.50, 1e-9);
    EXPECT_EQ(db.Count(QStringLiteral("SELECT BILLTYPE_ID FROM BILL WHERE ID_ = ?"), {back}), 1671);
    EXPECT_EQ(db.Count(QStringLiteral("SELECT BILLSTATUS FROM BILL WHERE ID_ = ?"), {back}), 1);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = ?"), {back}).toString(),
              QStringLiteral("LT01-%1-0001").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    // 240 - 3 + 1 colas.
    EXPECT_EQ(MainStock(db, kCola), 238);
    // Income: 8.50 less the 3.00 paid back.
    EXPECT_NEAR(db.Value(QStringLiteral("SELECT SUM(C.CREDIT) - SUM(C.DEBIT) FROM CREDENCE C JOIN ACCOUNT A ON "
                                        "A.ID_ = C.ACCOUNT_ID WHERE A.CODE_ = '5101' AND C.BILL_ID IN (?, ?)"),
                         {sale, back})
                    .toDouble(),
                5.50, 1e-9);
    TestSupport::ExpectSoundBooks(db.Connection());
}

// An exact code at the till is that goods, as a bill takes it: YL002 is
// the bottle (not a chooser of YL002 and its box YL002X), YL002X the box.
TEST_F(qzClientRetail, AnExactCodeIsTakenWithoutTheChooser)
{
    ASSERT_NE(window, nullptr);
    const Till till = OpenTill();
    ASSERT_NE(till.form, nullptr);
    {
        ModalAnswers answers({});
        Scan(till, QStringLiteral("YL002"));
        Scan(till, QStringLiteral("yl002x"));
        EXPECT_EQ(answers.texts, QStringList{});
    }
    ASSERT_EQ(till.Lines()->rowCount(), 2);
    EXPECT_EQ(Cell(till, 0, 3), Text("瓶"));
    EXPECT_EQ(Cell(till, 1, 3), Text("箱"));
    // A text of several goods still asks which.
    QString chooser;
    {
        ModalAnswers answers({[&](QWidget *w) {
            chooser = w->objectName();
            DialogTest::Dismiss(w);
        }});
        Scan(till, QStringLiteral("YL00"));
    }
    EXPECT_FALSE(chooser.isEmpty());
    EXPECT_EQ(till.Lines()->rowCount(), 2);
    ModalAnswers answers({ModalAnswers::Button(0)});
    Key(till, Qt::Key_F9);
}

// 张三, who may run and change promotions (not delete them), makes one in
// 零售管理/促销管理: 可乐 at 2.40 at the till of 主仓库 from today. The
// window writes the promotion, its goods and its store house as entered,
// the till then sells the cola at 2.40 as a promotion price and the
// server posts it so; stopped (中止) in the same window, the cola is 3.00
// again.
TEST_F(qzClientRetail, APromotionWindowsPromotionPricesTheTill)
{
    ASSERT_NE(window, nullptr);
    QAction *promotions = PromotionsAction();
    ASSERT_NE(promotions, nullptr);
    // The promotion's window, filled as the user fills it.
    const auto edit = [](const std::function<void(QWidget *)> &fill) {
        return [fill](QWidget *w) {
            ASSERT_EQ(w->objectName(), QStringLiteral("fmPromotionEdit")) << DialogTest::Describe(w);
            fill(w);
            w->findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
        };
    };
    const auto list = [](const std::function<void(QWidget *, QTreeWidget *)> &work) {
        return [work](QWidget *w) {
            ASSERT_EQ(w->objectName(), QStringLiteral("fmPromotion")) << DialogTest::Describe(w);
            auto *rows = w->findChild<QTreeWidget *>(QStringLiteral("tvPromotions"));
            ASSERT_NE(rows, nullptr);
            work(w, rows);
            w->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
        };
    };
    QStringList shown;
    {
        ModalAnswers answers(
            {list([&](QWidget *w, QTreeWidget *rows) {
                 // Not his to delete.
                 EXPECT_FALSE(w->findChild<QPushButton *>(QStringLiteral("btnDelete"))->isEnabled());
                 w->findChild<QPushButton *>(QStringLiteral("btnNew"))->click();
                 for (int i = 0; i < rows->topLevelItemCount(); ++i)
                     shown << rows->topLevelItem(i)->text(0) + u' ' + rows->topLevelItem(i)->text(1) + u' ' +
                                  rows->topLevelItem(i)->text(6);
             }),
             edit([](QWidget *w) {
                 w->findChild<QPushButton *>(QStringLiteral("btnSave"))->click(); // nothing entered yet
                 w->findChild<QLineEdit *>(QStringLiteral("edName"))->setText(Text("可乐特价"));
                 w->findChild<QComboBox *>(QStringLiteral("cbType"))->setCurrentText(Text("零售"));
                 auto *goods = w->findChild<QLineEdit *>(QStringLiteral("edGoods"));
                 QTest::keyClicks(goods, QStringLiteral("6901234560015"));
                 QTest::keyClick(goods, Qt::Key_Return);
                 auto *lines = w->findChild<QTableWidget *>(QStringLiteral("gdGoods"));
                 ASSERT_EQ(lines->rowCount(), 1);
                 EXPECT_EQ(lines->item(0, 1)->text(), Text("可乐"));
                 lines->item(0, 4)->setText(QStringLiteral("2.40"));
                 auto *stores = w->findChild<QListWidget *>(QStringLiteral("lvStoreHouses"));
                 stores->findItems(Text("主仓库"), Qt::MatchExactly).value(0)->setCheckState(Qt::Checked);
                 TestSupport::ShotWhenAsked(w, "promotion-window");
             }),
             ModalAnswers::Button(0)});
        promotions->trigger();
        QApplication::processEvents();
        EXPECT_EQ(answers.texts, QStringList{Text("请输入促销名称！")});
    }
    EXPECT_EQ(shown, (QStringList{Text("可乐特价 零售 正常"), Text("矿泉水特价 零售 正常")}));
    const qint64 promotion = [&] {
        TestSupport::Database db(database);
        return db.Value(QStringLiteral("SELECT ID_ FROM PROMOTION WHERE NAME_ = ?"), {Text("可乐特价")}).toLongLong();
    }();
    ASSERT_GT(promotion, 0);
    {
        TestSupport::Database db(database);
        EXPECT_EQ(db.Value(QStringLiteral("SELECT PROMOTIONTYPE || ':' || SHOPID || ':' || OPERATOR || ':' || DATEKIND || ':' "
                                          "|| FLAG || ':' || CAST(BEGINDATE AS DATE) || ':' || IIF(BEGINTIME IS NULL, 'all day', "
                                          "'hours') FROM PROMOTION WHERE ID_ = ?"),
                           {promotion})
                      .toString(),
                  QStringLiteral("1:2:%1:0:1:%2:all day").arg(kClerk).arg(QDate::currentDate().toString(Qt::ISODate)));
        EXPECT_EQ(db.Value(QStringLiteral("SELECT GOODSID || ':' || GOODSCODE || ':' || GOODSNAME || ':' || CAST(PRICE AS "
                                          "NUMERIC(18, 2)) || ':' || CAST(DISCOUNT AS INTEGER) || ':' || VIPONLY "
                                          "FROM PROMOTIONWITHGOODS WHERE PROMOTIONID = ?"),
                           {promotion})
                      .toString(),
                  QStringLiteral("%1:YL001:").arg(kCola) + Text("可乐") + QStringLiteral(":2.40:0:0"));
        EXPECT_EQ(db.Value(QStringLiteral("SELECT LIST(STOREHOUSEID) FROM PROMOTIONWITHSTOREHOUSE WHERE PROMOTIONID = ?"),
                           {promotion})
                      .toLongLong(),
                  kMainStore);
        EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM PROMOTIONWITHPARTNER WHERE PROMOTIONID = ?"), {promotion}), 0);
    }

    // The till prices the cola by it: two at 2.40, posted so.
    const Till till = OpenTill();
    ASSERT_NE(till.form, nullptr);
    till.PrintTo(folder->filePath(QStringLiteral("receipts.pdf")));
    Scan(till, QStringLiteral("6901234560015"));
    Quantity(till, QStringLiteral("2"));
    EXPECT_EQ(Cell(till, 0, 5), QStringLiteral("2.40"));
    EXPECT_EQ(Cell(till, 0, 7), Text("促销价"));
    EXPECT_EQ(till.Label("lbTotal"), QStringLiteral("4.80"));
    {
        ModalAnswers answers({Payment({{kCash, QStringLiteral("5")}})});
        Key(till, Qt::Key_F12);
    }
    const qint64 bill = till.LastBillId();
    ASSERT_GT(bill, 0);
    {
        TestSupport::Database db(database);
        EXPECT_EQ(db.Value(QStringLiteral("SELECT CAST(PRICE AS NUMERIC(18, 2)) || ':' || CAST(DISCPRICE AS NUMERIC(18, 2)) "
                                          "|| ':' || ISPROMOTIONPRICE || ':' || CAST(TOTALMONEY AS NUMERIC(18, 2)) "
                                          "FROM BILLDETAIL WHERE BILL_ID = ?"),
                           {bill})
                      .toString(),
                  QStringLiteral("3.00:2.40:1:4.80"));
        TestSupport::ExpectSoundBooks(db.Connection());
    }
    window->CloseAllWindows();
    QApplication::processEvents();

    // Stopped in its window, the cola is at its retail price again.
    {
        ModalAnswers answers({list([&](QWidget *w, QTreeWidget *rows) {
                                  for (int i = 0; i < rows->topLevelItemCount(); ++i)
                                      if (rows->topLevelItem(i)->text(0) == Text("可乐特价"))
                                          rows->setCurrentItem(rows->topLevelItem(i));
                                  w->findChild<QPushButton *>(QStringLiteral("btnEdit"))->click();
                              }),
                              edit([](QWidget *w) {
                                  auto *lines = w->findChild<QTableWidget *>(QStringLiteral("gdGoods"));
                                  EXPECT_EQ(lines->item(0, 4)->text(), QStringLiteral("2.40"));
                                  w->findChild<QComboBox *>(QStringLiteral("cbFlag"))->setCurrentText(Text("中止"));
                              })});
        promotions->trigger();
        QApplication::processEvents();
    }
    {
        TestSupport::Database db(database);
        EXPECT_EQ(db.Count(QStringLiteral("SELECT FLAG FROM PROMOTION WHERE ID_ = ?"), {promotion}), 0);
        EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM PROMOTIONWITHGOODS WHERE PROMOTIONID = ?"), {promotion}), 1);
    }
    const Till again = OpenTill();
    ASSERT_NE(again.form, nullptr);
    Scan(again, QStringLiteral("6901234560015"));
    EXPECT_EQ(Cell(again, 0, 5), QStringLiteral("3.00"));
    ModalAnswers answers({ModalAnswers::Button(0)});
    Key(again, Qt::Key_F9);
}

// 张三 makes a retail promotion of the water, which 矿泉水特价 already
// prices at the till these days: 保存 asks the server and says so. 否
// keeps the window with nothing saved; 是 saves it. The id set the check
// read is gone afterwards.
TEST_F(qzClientRetail, APromotionWindowAsksBeforeItOverlapsARunningPromotion)
{
    ASSERT_NE(window, nullptr);
    QAction *promotions = PromotionsAction();
    ASSERT_NE(promotions, nullptr);
    const auto saved = [&] {
        TestSupport::Database db(database);
        return db.Count(QStringLiteral("SELECT COUNT(*) FROM PROMOTION WHERE NAME_ = ?"), {Text("饮料周末价")});
    };
    const QString question = Text("以下商品在这段日期已有正在进行的促销：\n商品“矿泉水”已在促销“矿泉水特价”中\n\n"
                                  "保存后以开始较晚的促销为准，是否继续保存？");
    {
        ModalAnswers answers(
            {[](QWidget *w) {
                 ASSERT_EQ(w->objectName(), QStringLiteral("fmPromotion")) << DialogTest::Describe(w);
                 w->findChild<QPushButton *>(QStringLiteral("btnNew"))->click();
                 w->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
             },
             [&](QWidget *w) {
                 ASSERT_EQ(w->objectName(), QStringLiteral("fmPromotionEdit")) << DialogTest::Describe(w);
                 w->findChild<QLineEdit *>(QStringLiteral("edName"))->setText(Text("饮料周末价"));
                 w->findChild<QComboBox *>(QStringLiteral("cbType"))->setCurrentText(Text("零售"));
                 auto *goods = w->findChild<QLineEdit *>(QStringLiteral("edGoods"));
                 for (const QString &code : {QStringLiteral("6901234560015"), QStringLiteral("YL002")}) {
                     QTest::keyClicks(goods, code);
                     QTest::keyClick(goods, Qt::Key_Return);
                 }
                 auto *lines = w->findChild<QTableWidget *>(QStringLiteral("gdGoods"));
                 ASSERT_EQ(lines->rowCount(), 2);
                 lines->item(0, 4)->setText(QStringLiteral("2.60"));
                 lines->item(1, 4)->setText(QStringLiteral("1.20"));
                 auto *save = w->findChild<QPushButton *>(QStringLiteral("btnSave"));
                 save->click(); // 否
                 EXPECT_TRUE(w->isVisible());
                 EXPECT_EQ(saved(), 0);
                 save->click(); // 是
             },
             ModalAnswers::Button(1), ModalAnswers::Button(0)});
        promotions->trigger();
        QApplication::processEvents();
        EXPECT_EQ(answers.texts, (QStringList{question, question}));
    }
    TestSupport::Database db(database);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT LIST(G.GOODSID, ',') FROM (SELECT W.GOODSID FROM PROMOTIONWITHGOODS W "
                                      "JOIN PROMOTION P ON P.ID_ = W.PROMOTIONID WHERE P.NAME_ = ? ORDER BY W.GOODSID) G"),
                       {Text("饮料周末价")})
                  .toString(),
              QStringLiteral("%1,%2").arg(kCola).arg(kWater));
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM PROMOTION_IDS")), 0);
}

// The till as the demo sets it up: its terminal 收银台一 sells from
// 门店仓库, so the goods leave that store house.
class qzClientRetailDemo : public qzClientRetail
{
protected:
    bool TerminalInMainStore() const override { return false; }
};

TEST_F(qzClientRetailDemo, TheTillSellsFromItsTerminalsStoreHouse)
{
    ASSERT_NE(window, nullptr);
    const Till till = OpenTill();
    ASSERT_NE(till.form, nullptr);
    EXPECT_EQ(till.Combo("cbStoreHouse")->currentText(), Text("门店仓库"));
    EXPECT_FALSE(till.Combo("cbStoreHouse")->isEnabled());
    till.PrintTo(folder->filePath(QStringLiteral("receipts.pdf")));
    // Two packs of tissues at 5.90, of the 60 in 门店仓库: 11.80.
    Scan(till, QStringLiteral("RY001"));
    Quantity(till, QStringLiteral("2"));
    EXPECT_EQ(till.Label("lbTotal"), QStringLiteral("11.80"));
    TestSupport::ScreenShotWhenAsked("item8-till-terminals-store-house");
    {
        ModalAnswers answers({Payment({{kCash, QStringLiteral("20")}})});
        Key(till, Qt::Key_F12);
    }
    const qint64 bill = till.LastBillId();
    ASSERT_GT(bill, 0);
    TestSupport::Database db(database);
    EXPECT_EQ(db.Count(QStringLiteral("SELECT SRCSTOREHOUSE_ID FROM BILL WHERE ID_ = ?"), {bill}), kShopStore);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT QTY FROM STOCK WHERE GOODSID = 10731 AND STOREHOUSE_ID = ?"),
                       {kShopStore})
                  .toDouble(),
              58);
    TestSupport::ExpectSoundBooks(db.Connection());
}

// Without a printer the till holds no sale up: the first receipt that
// cannot print asks once where the receipts go from now on (PDF files),
// and the sales after it say nothing and leave their receipts there.
TEST_F(qzClientRetail, WithoutAPrinterTheReceiptsGoToFilesAfterOneQuestion)
{
    ASSERT_NE(window, nullptr);
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    ClientConfig()->ReceiptFolder = folder->filePath(QStringLiteral("receipts"));
    const Till till = OpenTill();
    ASSERT_NE(till.form, nullptr);
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const auto sell = [&] {
        Scan(till, QStringLiteral("6901234560015"));
        ModalAnswers::Answer pay = Payment({{kCash, QStringLiteral("5")}});
        return pay;
    };
    {
        ModalAnswers answers({sell(), ModalAnswers::Button(0)});
        Key(till, Qt::Key_F12);
        ASSERT_EQ(answers.texts.size(), 1);
        EXPECT_TRUE(answers.texts.first().startsWith(Text("小票打印失败："))) << answers.texts.first().toStdString();
        EXPECT_TRUE(answers.texts.first().contains(Text("以后的小票是否保存为PDF文件"))) << answers.texts.first().toStdString();
    }
    {
        ModalAnswers answers({sell()});
        Key(till, Qt::Key_F12);
        EXPECT_EQ(answers.texts, QStringList{});
    }
    EXPECT_EQ(ClientConfig()->ReceiptOutput, 1);
    for (const char *number : {"0001", "0002"}) {
        const QString file = folder->filePath(QStringLiteral("receipts/LS01-%1-%2.pdf").arg(day, QLatin1String(number)));
        const QString text = TestSupport::PdfText(file);
        EXPECT_TRUE(text.contains(Text("零售小票"))) << file.toStdString() << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("LS01-%1-%2").arg(day, QLatin1String(number)))) << text.toStdString();
    }
    EXPECT_TRUE(till.Label("lbStatus").contains(QStringLiteral("LS01-%1-0002.pdf").arg(day)));
    // No receipts at all: nothing is printed and nothing said.
    ClientConfig()->ReceiptOutput = 2;
    {
        ModalAnswers answers({sell()});
        Key(till, Qt::Key_F12);
        EXPECT_EQ(answers.texts, QStringList{});
    }
    const QString third = folder->filePath(QStringLiteral("receipts/LS01-%1-0003.pdf").arg(day));
    EXPECT_FALSE(QFile::exists(third));
    // F11 reprints it: the printer fails again and the files are offered
    // once more; 否 prints nothing, 是 saves it and the receipts to come.
    for (const int answer : {1, 0}) {
        ModalAnswers answers({ModalAnswers::Button(answer)});
        Key(till, Qt::Key_F11);
        ASSERT_EQ(answers.texts.size(), 1);
        EXPECT_TRUE(answers.texts.first().contains(Text("以后的小票是否保存为PDF文件"))) << answers.texts.first().toStdString();
        EXPECT_EQ(QFile::exists(third), answer == 0);
    }
    EXPECT_EQ(ClientConfig()->ReceiptOutput, 1);
    EXPECT_TRUE(TestSupport::PdfText(third).contains(QStringLiteral("LS01-%1-0003").arg(day)));
}

TEST_F(qzClientRetail, APriceByHandWithThePermitIsWhatTheServerPosts)
{
    ASSERT_NE(window, nullptr);
    const Till till = OpenTill();
    ASSERT_NE(till.form, nullptr);
    till.PrintTo(folder->filePath(QStringLiteral("receipts.pdf")));

    // Two colas, their price 3.00 changed by F3 to 2.50.
    Scan(till, QStringLiteral("6901234560015"));
    Quantity(till, QStringLiteral("2"));
    Key(till, Qt::Key_F3);
    EXPECT_EQ(till.Step(), 2);
    till.Input()->selectAll();
    QTest::keyClicks(till.Input(), QStringLiteral("2.5"));
    QTest::keyClick(till.Input(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Cell(till, 0, 5), QStringLiteral("2.50"));
    EXPECT_EQ(Cell(till, 0, 7), Text("改价"));
    // 2 × 2.50.
    EXPECT_EQ(till.Label("lbTotal"), QStringLiteral("5.00"));
    {
        ModalAnswers answers({Payment({{kCash, QStringLiteral("5")}})});
        Key(till, Qt::Key_F12);
    }
    const qint64 sale = till.LastBillId();
    ASSERT_GT(sale, 0);

    TestSupport::Database db(database);
    EXPECT_EQ(db.Count(QStringLiteral("SELECT BILLSTATUS FROM BILL WHERE ID_ = ?"), {sale}), 1);
    EXPECT_NEAR(db.Value(QStringLiteral("SELECT TOTALMONEY FROM BILL WHERE ID_ = ?"), {sale}).toDouble(), 5, 1e-9);
    EXPECT_NEAR(db.Value(QStringLiteral("SELECT DISCPRICE FROM BILLDETAIL WHERE BILL_ID = ?"), {sale}).toDouble(), 2.5,
                1e-9);
    // The retail price stays on the line: 3.00, the price sold at 83.33% of it.
    EXPECT_NEAR(db.Value(QStringLiteral("SELECT RETAILPRICE FROM BILLDETAIL WHERE BILL_ID = ?"), {sale}).toDouble(), 3,
                1e-9);
    EXPECT_EQ(MainStock(db, kCola), 238);
    // Income 5.00, the cost 2 × 1.60 = 3.20.
    EXPECT_NEAR(db.Value(QStringLiteral("SELECT SUM(C.CREDIT) - SUM(C.DEBIT) FROM CREDENCE C JOIN ACCOUNT A ON "
                                        "A.ID_ = C.ACCOUNT_ID WHERE C.BILL_ID = ? AND A.CODE_ = '5101'"),
                         {sale})
                    .toDouble(),
                5, 1e-9);
    EXPECT_NEAR(db.Value(QStringLiteral("SELECT COSTSUM FROM BILL WHERE ID_ = ?"), {sale}).toDouble(), 3.20, 1e-9);
    TestSupport::ExpectSoundBooks(db.Connection());
}

// A cashier given every permit of the base information and of the prices
// sells at the till as before: the card's member price and a price by
// hand are what the server posts, and the prices and card classes the
// till rests on stay as they were.
TEST_F(qzClientRetail, ACardSaleAndAPriceByHandOfAClerkWithEveryPermit)
{
    ASSERT_NE(window, nullptr);
    TestSupport::GrantEveryBaseInfoPermit(database, kClerk);
    const auto pricesAndClasses = [&] {
        TestSupport::Database db(database);
        return db.Value(QStringLiteral("SELECT (SELECT LIST(GOODSID || ':' || PRICEID || ':' || PRICE) FROM GOODSPRICES) || '/' "
                                       "|| (SELECT LIST(ID_ || ':' || COALESCE(DISCOUNTRATE, 0)) FROM VIPCARDCLASS) "
                                       "FROM RDB$DATABASE"))
            .toString();
    };
    const QString before = pricesAndClasses();
    const Till till = OpenTill();
    ASSERT_NE(till.form, nullptr);
    till.PrintTo(folder->filePath(QStringLiteral("receipts.pdf")));

    // Two colas with the card: 2 × 2.80, paid with 10.00.
    Scan(till, QStringLiteral("6901234560015"));
    Quantity(till, QStringLiteral("2"));
    {
        ModalAnswers answers({Card(QStringLiteral("V0001"), QStringLiteral("8888"))});
        Key(till, Qt::Key_F4);
    }
    EXPECT_EQ(Cell(till, 0, 5), QStringLiteral("2.80"));
    EXPECT_EQ(till.Label("lbTotal"), QStringLiteral("5.60"));
    {
        ModalAnswers answers({Payment({{kCash, QStringLiteral("10")}})});
        Key(till, Qt::Key_F12);
    }
    const qint64 cardSale = till.LastBillId();
    ASSERT_GT(cardSale, 0);
    EXPECT_EQ(till.Label("lbChange"), Text("找零：4.40"));

    // One cola at 2.50 by hand (F3).
    Scan(till, QStringLiteral("6901234560015"));
    Key(till, Qt::Key_F3);
    till.Input()->selectAll();
    QTest::keyClicks(till.Input(), QStringLiteral("2.5"));
    QTest::keyClick(till.Input(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(till.Label("lbTotal"), QStringLiteral("2.50"));
    {
        ModalAnswers answers({Payment({{kCash, QStringLiteral("2.5")}})});
        Key(till, Qt::Key_F12);
    }
    const qint64 handSale = till.LastBillId();
    ASSERT_GT(handSale, cardSale);

    EXPECT_EQ(pricesAndClasses(), before);
    TestSupport::Database db(database);
    for (const auto &[bill, total] : {std::pair{cardSale, 5.60}, std::pair{handSale, 2.50}}) {
        EXPECT_EQ(db.Count(QStringLiteral("SELECT BILLSTATUS FROM BILL WHERE ID_ = ?"), {bill}), 1);
        EXPECT_NEAR(db.Value(QStringLiteral("SELECT TOTALMONEY FROM BILL WHERE ID_ = ?"), {bill}).toDouble(), total, 1e-9);
    }
    EXPECT_EQ(db.Count(QStringLiteral("SELECT CARD_ID FROM BILL WHERE ID_ = ?"), {cardSale}), kGoldCard);
    EXPECT_EQ(MainStock(db, kCola), 237);
    TestSupport::ExpectSoundBooks(db.Connection());
}

TEST(qzClientRetailOnScreen, TheTillWithTwoGoodsScannedHasInk)
{
    if (!TestSupport::Xvfb::Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    TestSupport::Xvfb x(QStringLiteral("1280x800x24"));
    ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb gave no display";
    const QString database = ServerTest::CopyDemoProfile(QStringLiteral("ClientRetailShot.WDB"));
    ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
    const auto folder = ClientTest::NewProgramFolder();
    const auto home =
        ClientTest::ShotHome([] { ClientTest::WriteClientSettings(ClientTest::ServerPort(), kAdministratorPassword); });

    // The till after a cola and a water were scanned.
    const QString till = home->filePath(QStringLiteral("till.png"));
    const QString failure = ClientTest::RunClientShot(
        x.Display(), {home->path(), home->filePath(QStringLiteral("splash.png")), home->filePath(QStringLiteral("main.png")),
                      Text("零售单"), till, QStringLiteral("6901234560015"), QStringLiteral("6901234560039")});
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    if (const QByteArray keep = qgetenv("QZ_KEEP_SHOTS"); !keep.isEmpty())
        QFile::copy(till, QString::fromLocal8Bit(keep) + QStringLiteral("/till.png"));

    // Ink in the lines (the two goods) and in the total on the right.
    const QImage image(till);
    ASSERT_EQ(image.size(), QSize(1280, 800));
    int lines = 0, total = 0;
    for (int y = 150; y < 260; ++y)
        for (int x = 0; x < 900; ++x)
            lines += qGray(image.pixel(x, y)) < 100;
    for (int y = 100; y < 300; ++y)
        for (int x = 950; x < 1280; ++x)
            total += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(lines, 300);
    EXPECT_GT(total, 100);
    ServerTest::LogOutEveryone();
}

} // namespace
