// A purchase and a sale as a new user makes them in the client program:
// started from the splash and logged in as the administrator against the
// server program on a copy of the demo profile, the bills typed into their
// forms (opened from the tool bar), saved, posted, previewed, exported and
// printed to PDF (read back with pdftotext); then the stock and the
// partners' balances as the client's own windows show them: the stock
// query, the receivables-and-payables query and the partner selector.
// After each posting the books are checked: vouchers balance, the stock
// of the goods is its movements and its layers, the stock account holds
// the stock's cost.
#include "ClientProgram.h"
#include "DemoIds.h"

#include "FormInput.h"
#include "PdfText.h"
#include "TestDatabase.h"
#include "WindowShot.h"

#include "Actions/qzBillAction.h"
#include "Printers/qzPrinter.h"
#include "Selectors/fuSelect.h"
#include "Actions/qzBillIntf.h"
#include "fuPreview.h"
#include "fuSequenceCode.h"
#include "qzProgressBar.h"
#include "qzActionController.h"
#include "qzActionManager.h"

#include "cxGrid.h"
#include "cxPageControl.h"
#include "dxBar.h"
#include "dxLayoutControl.h"
#include "frxClass.h"

#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>

using TestSupport::Text;

[[maybe_unused]] static const bool billsServer = ServerTest::UseServerEnvironment("qzClientAppTest");

namespace {

using namespace DemoIds;

class qzClientBills : public ::testing::Test
{
protected:
    // Each test on a copy of its own: a copy over the file of the test
    // before would leave the server's open attachment on that test's books.
    void SetUp() override
    {
        database = ServerTest::CopyDemoProfile(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) + QStringLiteral(".WDB"));
        ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
        folder = ClientTest::NewProgramFolder();
        window = ClientTest::StartProgram(QDir(folder->path()), ClientTest::LogInAsAdministrator());
    }
    void TearDown() override
    {
        if (window) {
            window->CloseAllWindows();
            ClientTest::EndProgram();
        }
        folder.reset();
    }

    TdxBarItem *ToolButton(const char *name) const { return window->bmMain->ItemByName(QLatin1String(name)); }
    // A bill form of a module, through its interface and the names of its
    // controls and actions.
    struct BillForm
    {
        IqzBillForm *bill = nullptr;
        QWidget *widget = nullptr;

        TcxCustomEdit *Edit(const char *name) const { return widget->findChild<TcxCustomEdit *>(QLatin1String(name)); }
        QAction *Action(const char *name) const { return bill->FindAction(QLatin1String(name)); }
        TqzBillActionHandler *Handler() const { return qobject_cast<TqzBillActionHandler *>(bill->GetActionObject()); }
        QString Status() const { return widget->findChild<QLabel *>(QStringLiteral("lbAuditStatus"))->text(); }
    };

    // The bill form the tool button opens.
    BillForm OpenBill(const char *button)
    {
        return OpenBillBy([&] { ToolButton(button)->trigger(); }, button);
    }
    // The bill form of a function of the menus, by its name.
    BillForm OpenFunction(const char *name)
    {
        return OpenBillBy([&] { ActionController()->ExecuteAction(Text(name)); }, name);
    }
    BillForm OpenBillBy(const std::function<void()> &open, const char *what)
    {
        // The main window is the active one again after the dialogs.
        QApplication::setActiveWindow(window);
        open();
        QApplication::processEvents();
        BillForm form;
        for (QWidget *w : window->pcMain->currentWidget()->findChildren<QWidget *>())
            if (auto *bill = qobject_cast<IqzBillForm *>(w)) {
                form = {bill, w};
                break;
            }
        EXPECT_NE(form.bill, nullptr) << what;
        return form;
    }

    // A new purchase from the supplier (G001) into 主仓库 (01) by 张三
    // (001), no line yet.
    BillForm NewPurchase()
    {
        const BillForm purchase = OpenBill("tbPurchase");
        if (purchase.bill) {
            FormInput::TypeInto(purchase.Edit("edPartner"), QStringLiteral("G001"));
            FormInput::TypeInto(purchase.Edit("edStoreHouse"), QStringLiteral("01"));
            FormInput::TypeInto(purchase.Edit("edOperator"), QStringLiteral("001"));
        }
        return purchase;
    }

    // That purchase with 10 colas at 1.90 (19.00), saved with Ctrl+S.
    BillForm SavedPurchase()
    {
        const BillForm purchase = NewPurchase();
        if (!purchase.bill)
            return purchase;
        FormInput::TypeIntoCell(purchase.bill, QStringLiteral("cvBillDetailGOODSCODE"), QStringLiteral("YL001"));
        FormInput::TypeIntoCell(purchase.bill, QStringLiteral("cvBillDetailQTY"), QStringLiteral("10"));
        FormInput::TypeIntoCell(purchase.bill, QStringLiteral("cvBillDetailPRICE"), QStringLiteral("1.9"));
        QWidget *focus = purchase.Edit("edCustomCode")->InnerEdit();
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
        return purchase;
    }

    // Header, then one line of goods typed as a user types them: the
    // partner's code, the main store house's (01), 张三's (001), the
    // goods' code.
    static void TypeBill(const BillForm &form, const QString &partner, const QString &qty, const QString &price)
    {
        FormInput::TypeInto(form.Edit("edPartner"), partner);
        FormInput::TypeInto(form.Edit("edStoreHouse"), QStringLiteral("01"));
        FormInput::TypeInto(form.Edit("edOperator"), QStringLiteral("001"));
        FormInput::TypeIntoCell(form.bill, QStringLiteral("cvBillDetailGOODSCODE"), QStringLiteral("YL001"));
        FormInput::TypeIntoCell(form.bill, QStringLiteral("cvBillDetailQTY"), qty);
        if (!price.isEmpty())
            FormInput::TypeIntoCell(form.bill, QStringLiteral("cvBillDetailPRICE"), price);
    }

    // Ctrl+S, then Ctrl+A with its question answered "确定".
    static void SaveAndPost(const BillForm &form)
    {
        QWidget *focus = form.Edit("edCustomCode")->InnerEdit();
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
        ModalAnswers answers({ModalAnswers::Button(0)});
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(answers.texts, QStringList{Text("单据审核后不能再编辑，是否继续！")});
    }

    // The bill previewed, exported as PDF from the preview, and printed to
    // a PDF file; the texts of both files.
    QStringList PreviewAndPrint(const BillForm &form, const QString &name)
    {
        const QString exported = folder->filePath(name + QStringLiteral("-preview.pdf"));
        const QString printed = folder->filePath(name + QStringLiteral("-printed.pdf"));
        int pages = 0;
        {
            ModalAnswers answers({[&](QWidget *w) {
                                      auto *preview = qobject_cast<TfmPreview *>(w);
                                      ASSERT_NE(preview, nullptr) << DialogTest::Describe(w);
                                      pages = int(preview->Report()->PreparedPages().Count());
                                      preview->actExportPdf->trigger();
                                      DialogTest::Dismiss(w);
                                  },
                                  [&](QWidget *w) {
                                      auto *dialog = qobject_cast<QFileDialog *>(w);
                                      ASSERT_NE(dialog, nullptr) << DialogTest::Describe(w);
                                      DialogTest::Choose(dialog, exported);
                                  }});
            form.Action("actPreview")->trigger();
        }
        EXPECT_EQ(pages, 1);
        // Printed where the user's printer prints: a PDF file.
        TqzBillPrinter *printer = form.Handler()->GetBillPrinter();
        printer->PrintDevice().setOutputFormat(QPrinter::PdfFormat);
        printer->PrintDevice().setOutputFileName(printed);
        form.Action("actPrint")->trigger();
        QApplication::processEvents();
        return {TestSupport::PdfText(exported), TestSupport::PdfText(printed)};
    }

    // A query window opened from the tool bar and run with "查询"; its
    // grid's text of the column in the row whose key column shows the key.
    QString QueryCell(const char *button, const QString &keyCaption, const QString &key, const QString &caption)
    {
        ToolButton(button)->trigger();
        QApplication::processEvents();
        QWidget *page = window->pcMain->currentWidget();
        page->findChild<QAction *>(QStringLiteral("actQuery"))->trigger();
        QApplication::processEvents();
        auto *grid = page->findChild<TcxGrid *>(QStringLiteral("gdQuery"));
        return GridCell(grid ? grid->FocusedView() : nullptr, keyCaption, key, caption);
    }

    // The amount a cell shows (its thousands separators left out); NaN for
    // a text that is no amount.
    static double Figure(QString text)
    {
        bool ok = false;
        const double value = text.remove(u',').toDouble(&ok);
        return ok ? value : std::nan("");
    }

    // The text a grid view shows in the column of that caption, in the row
    // whose key column shows the key.
    static QString GridCell(TcxGridDBTableView *view, const QString &keyCaption, const QString &key,
                            const QString &caption)
    {
        if (!view)
            return QStringLiteral("<no grid>");
        int keyColumn = -1, column = -1;
        for (int c = 0; c < view->ColumnCount(); ++c) {
            if (view->Column(c)->Caption() == keyCaption)
                keyColumn = c;
            if (view->Column(c)->Caption() == caption)
                column = c;
        }
        if (keyColumn < 0 || column < 0)
            return QStringLiteral("<no column>");
        QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, view->Column(keyColumn)->Index()).data().toString() == key)
                return model->index(row, view->Column(column)->Index()).data().toString();
        return QStringLiteral("<no row>");
    }

    // The books after a posting: each bill's vouchers balance, the goods'
    // stock is its opening stock and movements, its layers hold what the
    // stock counts in them (all of it once goods have left by them), and
    // the stock account holds the stock's cost.
    void ExpectBooksBalance(const char *after, bool layersHoldAll) const
    {
        TestSupport::Database db(database);
        EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM (SELECT BILL_ID FROM CREDENCE GROUP BY BILL_ID "
                                          "HAVING ABS(SUM(DEBIT) - SUM(CREDIT)) > 0.00001)")),
                  0)
            << after;
        const double stock = db.Value(QStringLiteral("SELECT QTY FROM STOCK WHERE GOODSID = ? AND STOREHOUSE_ID = ?"),
                                      {kCola, kMainStore})
                                 .toDouble();
        const double moved = db.Value(QStringLiteral("SELECT S.INIQTY + COALESCE((SELECT SUM(I.QTY) FROM STOCKIO I "
                                                     "WHERE I.GOODS_ID = S.GOODSID AND I.STOREHOUSE_ID = S.STOREHOUSE_ID), 0) "
                                                     "FROM STOCK S WHERE S.GOODSID = ? AND S.STOREHOUSE_ID = ?"),
                                      {kCola, kMainStore})
                                 .toDouble();
        EXPECT_NEAR(stock, moved, 1e-9) << after;
        // The layers hold what the stock says they hold; once goods left by
        // them, the opening stock is a layer too and they hold all of it.
        const double layers = db.Value(QStringLiteral("SELECT COALESCE(SUM(QTY), 0) FROM STOCK_BATCH "
                                                      "WHERE GOODSID = ? AND STOREHOUSE_ID = ?"),
                                       {kCola, kMainStore})
                                  .toDouble();
        EXPECT_NEAR(db.Value(QStringLiteral("SELECT LAYERQTY FROM STOCK WHERE GOODSID = ? AND STOREHOUSE_ID = ?"),
                             {kCola, kMainStore})
                        .toDouble(),
                    layers, 1e-9)
            << after;
        if (layersHoldAll)
            EXPECT_NEAR(layers, stock, 1e-9) << after;
        EXPECT_NEAR(db.Value(QStringLiteral("SELECT TOTALREMAIN FROM ACCOUNT WHERE CODE_ = '1243' AND SHOP_ID = 2"))
                        .toDouble(),
                    db.Value(QStringLiteral("SELECT SUM(S.COSTSUM) FROM STOCK S JOIN STOREHOUSE H ON H.ID_ = S.STOREHOUSE_ID "
                                            "WHERE H.SHOP_ID = 2"))
                        .toDouble(),
                    0.005)
            << after;
    }

    QString database;
    std::unique_ptr<TestSupport::TempDir> folder;
    TfmMain *window = nullptr;
};

TEST_F(qzClientBills, APurchaseAndASaleEnteredPostedPrintedAndSeenInTheClientsWindows)
{
    ASSERT_NE(window, nullptr);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));

    // 100 bottles of cola at 1.90 from the supplier, on credit: 190.00.
    const BillForm purchase = OpenBill("tbPurchase");
    ASSERT_NE(purchase.bill, nullptr);
    TypeBill(purchase, QStringLiteral("G001"), QStringLiteral("100"), QStringLiteral("1.9"));
    ASSERT_FALSE(HasFatalFailure());
    SaveAndPost(purchase);
    EXPECT_EQ(purchase.Handler()->BillStatus, bsAudited);
    EXPECT_EQ(purchase.Status(), Text("(已审核)"));
    ExpectBooksBalance("the purchase", false);
    QStringList texts = PreviewAndPrint(purchase, QStringLiteral("purchase"));
    for (const QString &text : texts) {
        EXPECT_TRUE(text.contains(Text("采购入库单"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("JH-%1-0001").arg(today))) << text.toStdString();
        EXPECT_TRUE(text.contains(Text("华南饮品批发有限公司"))) << text.toStdString();
        EXPECT_TRUE(text.contains(Text("可乐"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("190.00"))) << text.toStdString();
        EXPECT_TRUE(text.contains(Text("壹佰玖拾元整"))) << text.toStdString();
    }
    window->CloseAllWindows();

    // 30 of them to the customer at his wholesale price 2.50 less 5%:
    // 30 × 2.375 = 71.25, on credit.
    const BillForm sale = OpenBill("tbSale");
    ASSERT_NE(sale.bill, nullptr);
    TypeBill(sale, QStringLiteral("K001"), QStringLiteral("30"), QString());
    ASSERT_FALSE(HasFatalFailure());
    SaveAndPost(sale);
    EXPECT_EQ(sale.Handler()->BillStatus, bsAudited);
    ExpectBooksBalance("the sale", true);
    texts = PreviewAndPrint(sale, QStringLiteral("sale"));
    for (const QString &text : texts) {
        EXPECT_TRUE(text.contains(Text("销售出库单"))) << text.toStdString();
        EXPECT_TRUE(text.contains(Text("东方便利店"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("71.25"))) << text.toStdString();
    }
    window->CloseAllWindows();

    // The stock: 240 + 100 - 30 bottles; at the moving average the sale
    // took 30 × (384 + 190) / 340 = 50.65, leaving 574 - 50.65 = 523.35.
    EXPECT_EQ(Figure(QueryCell("tbStock", Text("商品编号"), QStringLiteral("YL001"), Text("库存数量"))), 310);
    EXPECT_EQ(Figure(QueryCell("tbStock", Text("商品编号"), QStringLiteral("YL001"), Text("库存金额"))), 523.35);
    window->CloseAllWindows();

    // The balances: what the shop owes the supplier and the customer owes.
    EXPECT_EQ(Figure(QueryCell("tbAccounts", Text("单位编号"), QStringLiteral("G001"), Text("应付账款"))), 190);
    EXPECT_EQ(Figure(QueryCell("tbAccounts", Text("单位编号"), QStringLiteral("K001"), Text("应收账款"))), 71.25);
    window->CloseAllWindows();

    // The partner selector of a new bill shows them too, once the server's
    // notice of the postings reached the client.
    const BillForm next = OpenBill("tbSale");
    ASSERT_NE(next.bill, nullptr);
    QString receivable, payable;
    ClientTest::Within(10000, [&] {
        ModalAnswers answers({[&](QWidget *w) {
            auto *select = qobject_cast<TfmSelect *>(w);
            if (select) {
                receivable = GridCell(select->GetActiveView(), Text("往来单位编码"), QStringLiteral("K001"), Text("应收账款"));
                payable = GridCell(select->GetActiveView(), Text("往来单位编码"), QStringLiteral("G001"), Text("应付账款"));
            }
            DialogTest::Dismiss(w);
        }});
        // The edit's button, as the user clicks it.
        for (QToolButton *button : next.Edit("edPartner")->findChildren<QToolButton *>())
            if (button->isVisible()) {
                button->click();
                break;
            }
        return Figure(receivable) == 71.25 && Figure(payable) == 190;
    });
    EXPECT_EQ(Figure(receivable), 71.25) << receivable.toStdString();
    EXPECT_EQ(Figure(payable), 190) << payable.toStdString();
}

// Enter or Tab in an empty number cell of a line (the purchase's cost
// price, which the goods did not fill) leaves it empty without a word, and
// the price typed next is the line's.
TEST_F(qzClientBills, AnEmptyNumberCellIsLeftEmptyWithoutAWord)
{
    ASSERT_NE(window, nullptr);
    const BillForm purchase = NewPurchase();
    ASSERT_NE(purchase.bill, nullptr);
    FormInput::TypeIntoCell(purchase.bill, QStringLiteral("cvBillDetailGOODSCODE"), QStringLiteral("YL001"));
    TcxGridDBTableView *view = purchase.bill->GetDetailView();
    TDADataTable *lines = view->DataTable();
    ASSERT_NE(lines, nullptr);
    lines->Edit();
    lines->FieldByName(QStringLiteral("COSTPRICE")).Clear();
    lines->Post();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Tab}) {
        ModalAnswers answers({});
        TcxGridDBColumn *cost = purchase.bill->GetGridColumnByName(QStringLiteral("cvBillDetailCOSTPRICE"));
        const QModelIndex index = view->model()->index(qMax(view->FocusedRowIndex(), 0), cost->Index());
        view->setFocus();
        view->setCurrentIndex(index);
        view->edit(index);
        QApplication::processEvents();
        QWidget *editor = view->indexWidget(index);
        ASSERT_NE(editor, nullptr);
        auto *edit = qobject_cast<TcxCustomEdit *>(editor);
        QWidget *target = edit ? static_cast<QWidget *>(edit->InnerEdit()) : editor;
        if (auto *line = qobject_cast<QLineEdit *>(target))
            line->clear();
        QTest::keyClick(target, key);
        QApplication::processEvents();
        EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(u'|').toStdString();
        EXPECT_TRUE(view->model()->index(index.row(), cost->Index()).data().toString().isEmpty());
    }
    FormInput::TypeIntoCell(purchase.bill, QStringLiteral("cvBillDetailPRICE"), QStringLiteral("1.9"));
    EXPECT_NEAR(lines->FieldByName(QStringLiteral("PRICE")).AsFloat(), 1.9, 1e-9);
    // Closed without saving.
    ModalAnswers answers({ModalAnswers::Button(1)});
    window->CloseAllWindows();
}

// A purchase line of goods kept by serial number (SM001), as a clerk
// enters it: the serial dialog opens over no progress window; the numbers
// come from a scanner (the number and Enter) into 手工录入, or are typed
// and added with 添加, and the box is empty again for the next one. After
// the dialog no progress window is left on the screen, and the line shows
// the goods' retail price (1999.00 in the demo).
TEST_F(qzClientBills, ASerialNumberedPurchaseLineLeavesNoProgressWindowBehind)
{
    ASSERT_NE(window, nullptr);
    const BillForm purchase = NewPurchase();
    ASSERT_NE(purchase.bill, nullptr);
    const auto progressShown = [] {
        QStringList shown;
        for (TqzProgressBar *bar : {ProgressBarObject(), SimpleProgressBarObject()})
            if (bar->Window()->isVisible())
                shown << bar->Title();
        return shown;
    };
    QStringList overDialog, afterEnter, afterAdd;
    int numbers = 0;
    {
        ModalAnswers answers({[&](QWidget *w) {
            auto *dialog = qobject_cast<TfmSequenceCode *>(w);
            ASSERT_NE(dialog, nullptr) << DialogTest::Describe(w);
            overDialog = progressShown();
            TestSupport::ScreenShotWhenAsked("item2-serial-dialog");
            dialog->edFreecode->setFocus();
            QTest::keyClicks(dialog->edFreecode, QStringLiteral("SN2001"));
            QTest::keyClick(dialog->edFreecode, Qt::Key_Return);
            afterEnter << dialog->edFreecode->text() << QString::number(dialog->cdsMain->RecordCount());
            QTest::keyClicks(dialog->edFreecode, QStringLiteral("SN2002"));
            dialog->btnAdd->click();
            afterAdd << dialog->edFreecode->text() << QString::number(dialog->cdsMain->RecordCount());
            numbers = dialog->cdsMain->RecordCount();
            ASSERT_TRUE(dialog->isVisible()) << "Enter in the box closed the dialog";
            dialog->actOk->trigger();
        }});
        FormInput::TypeIntoCell(purchase.bill, QStringLiteral("cvBillDetailGOODSCODE"), QStringLiteral("SM001"));
        EXPECT_EQ(answers.texts, QStringList{}) << answers.texts.join(u'|').toStdString();
    }
    EXPECT_EQ(overDialog, QStringList{});
    EXPECT_EQ(afterEnter, (QStringList{QString(), QStringLiteral("1")}));
    EXPECT_EQ(afterAdd, (QStringList{QString(), QStringLiteral("2")}));
    EXPECT_EQ(numbers, 2);
    QApplication::processEvents();
    TestSupport::ScreenShotWhenAsked("item2-after-serial-dialog");
    EXPECT_EQ(progressShown(), QStringList{});
    TcxGridDBTableView *view = purchase.bill->GetDetailView();
    TcxGridDBColumn *retail = purchase.bill->GetGridColumnByName(QStringLiteral("cvBillDetailRetailPrice"));
    ASSERT_NE(retail, nullptr);
    EXPECT_EQ(view->model()->index(0, retail->Index()).data().toString(), QStringLiteral("1999.00"));
    // Two numbers, two phones: 2 × 1999.00.
    TcxGridDBColumn *retailSum = purchase.bill->GetGridColumnByName(QStringLiteral("cvBillDetailRetailSum"));
    EXPECT_EQ(view->model()->index(0, retailSum->Index()).data().toString(), QStringLiteral("3998.00"));
    ModalAnswers answers({ModalAnswers::Button(1)});
    window->CloseAllWindows();
    EXPECT_EQ(progressShown(), QStringList{});
}

// 打印 on a machine without a printer offers Qt's print dialog, whose
// printing to a PDF file prints the bill there.
TEST_F(qzClientBills, PrintingWithoutAPrinterOffersThePrintDialogWithAPdfFile)
{
    ASSERT_NE(window, nullptr);
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    const BillForm purchase = SavedPurchase();
    ASSERT_NE(purchase.bill, nullptr);

    const QString pdf = folder->filePath(QStringLiteral("no-printer.pdf"));
    QStringList printers;
    {
        ModalAnswers answers({[&](QWidget *w) {
            auto *dialog = qobject_cast<QPrintDialog *>(w);
            ASSERT_NE(dialog, nullptr) << DialogTest::Describe(w);
            TestSupport::ScreenShotWhenAsked("item4-print-dialog");
            auto *list = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
            auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
            ASSERT_TRUE(list && file);
            for (int i = 0; i < list->count(); ++i)
                printers << list->itemText(i);
            list->setCurrentIndex(list->count() - 1);
            file->setText(pdf);
            dialog->accept();
        }});
        purchase.Action("actPrint")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(answers.texts, QStringList{});
    }
    ASSERT_FALSE(printers.isEmpty());
    EXPECT_TRUE(printers.last().contains(QStringLiteral("PDF"))) << printers.join(u'|').toStdString();
    const QString text = TestSupport::PdfText(pdf);
    EXPECT_TRUE(text.contains(Text("采购入库单"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("19.00"))) << text.toStdString();

    // 打印 again does not overwrite that file without a word: the dialog
    // shows it again, and cancelling leaves it as it was.
    const QDateTime written = QFileInfo(pdf).lastModified();
    QString offered;
    {
        ModalAnswers answers({[&](QWidget *w) {
            auto *dialog = qobject_cast<QPrintDialog *>(w);
            ASSERT_NE(dialog, nullptr) << DialogTest::Describe(w);
            offered = dialog->findChild<QLineEdit *>(QStringLiteral("filename"))->text();
            dialog->reject();
        }});
        purchase.Action("actPrint")->trigger();
        QApplication::processEvents();
    }
    EXPECT_EQ(offered, pdf);
    EXPECT_EQ(QFileInfo(pdf).lastModified(), written);
}

// Qt's own dialogs speak the client's Chinese whatever the machine's
// locale (C.UTF-8 here): the file dialog of the preview's export names a
// folder "文件夹" and writes its date in Chinese.
TEST_F(qzClientBills, QtsOwnDialogsAreInChinese)
{
    ASSERT_NE(window, nullptr);
    const BillForm purchase = SavedPurchase();
    ASSERT_NE(purchase.bill, nullptr);
    QDir(folder->path()).mkpath(QStringLiteral("一个文件夹"));

    QString type, date, cancel;
    {
        ModalAnswers answers({[&](QWidget *w) {
                                  auto *preview = qobject_cast<TfmPreview *>(w);
                                  ASSERT_NE(preview, nullptr) << DialogTest::Describe(w);
                                  preview->actExportPdf->trigger();
                                  DialogTest::Dismiss(w);
                              },
                              [&](QWidget *w) {
                                  auto *dialog = qobject_cast<QFileDialog *>(w);
                                  ASSERT_NE(dialog, nullptr) << DialogTest::Describe(w);
                                  dialog->setDirectory(folder->path());
                                  // The rows as the dialog's detail view shows them.
                                  auto *view = dialog->findChild<QTreeView *>();
                                  ASSERT_NE(view, nullptr);
                                  ClientTest::Within(3000, [&] {
                                      const QModelIndex root = view->rootIndex();
                                      for (int row = 0; row < view->model()->rowCount(root); ++row) {
                                          const QModelIndex entry = view->model()->index(row, 0, root);
                                          if (entry.data().toString() == Text("一个文件夹")) {
                                              type = entry.siblingAtColumn(2).data().toString();
                                              date = entry.siblingAtColumn(3).data().toString();
                                          }
                                      }
                                      return !type.isEmpty() && !date.isEmpty();
                                  });
                                  for (QPushButton *button : dialog->findChildren<QPushButton *>())
                                      if (button->isVisible() && !button->isDefault())
                                          cancel = cancel.isEmpty() ? button->text() : cancel;
                                  TestSupport::ShotWhenAsked(dialog, "item5-file-dialog");
                                  dialog->reject();
                              }});
        purchase.Action("actPreview")->trigger();
    }
    EXPECT_EQ(type, Text("文件夹"));
    const QDate today = QDate::currentDate();
    EXPECT_TRUE(date.contains(QString::number(today.year())) && !date.contains(QLocale::c().monthName(today.month(), QLocale::ShortFormat)))
        << date.toStdString();
    EXPECT_EQ(cancel, Text("取消"));
}

// The codes of the bill's lines as its grid shows them.
static QStringList LineCodes(IqzBillForm *bill)
{
    TcxGridDBTableView *view = bill->GetDetailView();
    TcxGridDBColumn *code = bill->GetGridColumnByName(QStringLiteral("cvBillDetailGOODSCODE"));
    QStringList codes;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        codes << view->model()->index(row, code->Index()).data().toString();
    return codes;
}

// 删除明细 takes the focused line away: from the grid's menu on a right
// click in a new sale, and with Ctrl+Del in a saved one; what is saved
// then holds only the line left.
TEST_F(qzClientBills, TheFocusedLineIsDeletedFromTheMenuAndWithCtrlDelete)
{
    ASSERT_NE(window, nullptr);
    const BillForm sale = OpenBill("tbSale");
    ASSERT_NE(sale.bill, nullptr);
    TypeBill(sale, QStringLiteral("K001"), QStringLiteral("1"), QString());
    const auto addLine = [&](const QString &code, const QString &qty) {
        sale.Action("actNewRecord")->trigger();
        QApplication::processEvents();
        FormInput::TypeIntoCell(sale.bill, QStringLiteral("cvBillDetailGOODSCODE"), code);
        FormInput::TypeIntoCell(sale.bill, QStringLiteral("cvBillDetailQTY"), qty);
    };
    addLine(QStringLiteral("YL002"), QStringLiteral("2"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(LineCodes(sale.bill), (QStringList{QStringLiteral("YL001"), QStringLiteral("YL002")}));
    // Drinks keep a shelf life: their batch and its dates are shown.
    for (const char *column : {"cvBillDetailBatchCode", "cvBillDetailMadeDate", "cvBillDetailOverDate"})
        EXPECT_TRUE(ClientTest::Within(3000, [&] { return sale.bill->GetGridColumnByName(QLatin1String(column))->Visible(); }))
            << column;

    // A right click on the first line, 删除明细 in the menu, 是.
    TcxGridDBTableView *view = sale.bill->GetDetailView();
    const QPoint at =
        view->visualRect(view->model()->index(0, sale.bill->GetGridColumnByName(QStringLiteral("cvBillDetailQTY"))->Index()))
            .center();
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &click);
    QApplication::processEvents();
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction *remove = sale.Action("actDeleteRecord");
    ASSERT_TRUE(menu->actions().contains(remove));
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
        QApplication::processEvents();
        EXPECT_EQ(answers.texts, QStringList{Text("是否确定删除当前明细信息?")});
    }
    EXPECT_EQ(LineCodes(sale.bill), QStringList{QStringLiteral("YL002")});

    // Saved with cola again, then Ctrl+Del on the water's line; 否 keeps it.
    addLine(QStringLiteral("YL001"), QStringLiteral("3"));
    QWidget *focus = sale.Edit("edCustomCode")->InnerEdit();
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    const qint64 id = sale.Handler()->BillId;
    TestSupport::Database db(database);
    ASSERT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL WHERE BILL_ID = ?"), {id}), 2);
    for (const int answer : {1, 0}) {
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 0));
        ModalAnswers answers({ModalAnswers::Button(answer)});
        QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(answers.texts, QStringList{Text("是否确定删除当前明细信息?")});
        EXPECT_EQ(LineCodes(sale.bill),
                  answer == 1 ? (QStringList{QStringLiteral("YL002"), QStringLiteral("YL001")}) : QStringList{QStringLiteral("YL001")});
    }
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(TestSupport::Lines(database, QStringLiteral("SELECT GOODS_ID, CAST(QTY AS INTEGER) FROM BILLDETAIL "
                                                          "WHERE BILL_ID = %1").arg(id)),
              QStringList{QStringLiteral("%1|3").arg(kCola)});
    // Three colas at the customer's 2.375.
    EXPECT_NEAR(db.Value(QStringLiteral("SELECT TOTALMONEY FROM BILL WHERE ID_ = ?"), {id}).toDouble(), 7.13, 0.006);
}

// 调单 in a sale return lists the customer's posted sales; the one chosen
// fills the return, which posts with the books sound.
TEST_F(qzClientBills, ASaleReturnTakesTheCustomersPostedSale)
{
    ASSERT_NE(window, nullptr);
    const BillForm sale = OpenBill("tbSale");
    ASSERT_NE(sale.bill, nullptr);
    TypeBill(sale, QStringLiteral("K001"), QStringLiteral("30"), QString());
    ASSERT_FALSE(HasFatalFailure());
    // 成交金额 shows the lines' total before the bill is saved.
    EXPECT_EQ(sale.Edit("edTotalMoney")->Text(), QStringLiteral("71.25"));
    SaveAndPost(sale);
    const QString saleCode = sale.Handler()->BillCode;
    window->CloseAllWindows();

    const BillForm giveBack = OpenFunction("销售退货单");
    ASSERT_NE(giveBack.bill, nullptr);
    FormInput::TypeInto(giveBack.Edit("edPartner"), QStringLiteral("K001"));
    FormInput::TypeInto(giveBack.Edit("edStoreHouse"), QStringLiteral("01"));
    FormInput::TypeInto(giveBack.Edit("edOperator"), QStringLiteral("001"));
    QStringList listed;
    {
        ModalAnswers answers({[&](QWidget *w) {
            // The bills listed, the first chosen with all its lines ticked.
            auto *bills = w->findChild<TcxGridDBTableView *>(QStringLiteral("cvBills"));
            auto *lines = w->findChild<TcxGridDBTableView *>(QStringLiteral("cvLines"));
            ASSERT_TRUE(bills && lines) << DialogTest::Describe(w);
            for (int row = 0; row < bills->model()->rowCount(); ++row)
                listed << GridCell(bills, Text("单据编号"), bills->model()->index(row, 0).data().toString(),
                                   Text("单据编号")) +
                              u'|' +
                              GridCell(bills, Text("单据编号"), bills->model()->index(row, 0).data().toString(),
                                       Text("往来单位"));
            bills->setCurrentIndex(bills->model()->index(0, 0));
            QApplication::processEvents();
            for (int row = 0; row < lines->model()->rowCount(); ++row) {
                const QModelIndex check = lines->model()->index(row, 0);
                if (check.data(Qt::CheckStateRole).toInt() != Qt::Checked)
                    lines->model()->setData(check, Qt::Checked, Qt::CheckStateRole);
            }
            w->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        }});
        giveBack.Action("actRefBill")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(answers.texts, QStringList{});
    }
    // The newest first, all of them the customer's.
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_EQ(listed.first(), saleCode + u'|' + Text("东方便利店"));
    for (const QString &bill : std::as_const(listed))
        EXPECT_TRUE(bill.endsWith(u'|' + Text("东方便利店"))) << bill.toStdString();
    TDADataTable *lines = giveBack.Handler()->GetDetailDataSet();
    ASSERT_EQ(LineCodes(giveBack.bill), QStringList{QStringLiteral("YL001")});
    lines->First();
    EXPECT_NEAR(lines->FieldByName(QStringLiteral("QTY")).AsFloat(), 30, 1e-9);
    // A return takes no price bill.
    EXPECT_FALSE(giveBack.Action("actRefPriceBill")->isEnabled());
    SaveAndPost(giveBack);
    EXPECT_EQ(giveBack.Handler()->BillStatus, bsAudited);
    TestSupport::Database db(database);
    EXPECT_NEAR(db.Value(QStringLiteral("SELECT TOTALMONEY FROM BILL WHERE ID_ = ?"), {giveBack.Handler()->BillId}).toDouble(),
                71.25, 0.001);
    ExpectBooksBalance("the sale return", true);
}

// F12 on a serial goods' line of a saved bill shows its numbers; on other
// goods it says why it shows none.
TEST_F(qzClientBills, F12ShowsTheSerialNumbersOfTheLine)
{
    ASSERT_NE(window, nullptr);
    const BillForm purchase = NewPurchase();
    ASSERT_NE(purchase.bill, nullptr);
    {
        ModalAnswers answers({[&](QWidget *w) {
            auto *dialog = qobject_cast<TfmSequenceCode *>(w);
            ASSERT_NE(dialog, nullptr) << DialogTest::Describe(w);
            dialog->edFreecode->setFocus();
            QTest::keyClicks(dialog->edFreecode, QStringLiteral("SN3001"));
            QTest::keyClick(dialog->edFreecode, Qt::Key_Return);
            dialog->actOk->trigger();
        }});
        FormInput::TypeIntoCell(purchase.bill, QStringLiteral("cvBillDetailGOODSCODE"), QStringLiteral("SM001"));
    }
    FormInput::TypeIntoCell(purchase.bill, QStringLiteral("cvBillDetailPRICE"), QStringLiteral("1500"));
    SaveAndPost(purchase);
    ASSERT_EQ(purchase.Handler()->BillStatus, bsAudited);

    TcxGridDBTableView *view = purchase.bill->GetDetailView();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    QStringList numbers;
    bool readOnly = false;
    {
        ModalAnswers answers({[&](QWidget *w) {
            auto *dialog = qobject_cast<TfmSequenceCode *>(w);
            ASSERT_NE(dialog, nullptr) << DialogTest::Describe(w);
            for (dialog->cdsMain->First(); !dialog->cdsMain->Eof(); dialog->cdsMain->Next())
                numbers << dialog->cdsMain->FieldByName(QStringLiteral("SEQUENCECODE")).AsString();
            readOnly = dialog->cdsMain->ReadOnly();
            DialogTest::Dismiss(w);
        }});
        QTest::keyClick(view, Qt::Key_F12);
        QApplication::processEvents();
    }
    EXPECT_EQ(numbers, QStringList{QStringLiteral("SN3001")});
    EXPECT_TRUE(readOnly);
    window->CloseAllWindows();

    // Cola keeps no serial numbers.
    const BillForm cola = SavedPurchase();
    ASSERT_NE(cola.bill, nullptr);
    cola.bill->GetDetailView()->setFocus();
    ModalAnswers answers({ModalAnswers::Button(0)});
    QTest::keyClick(cola.bill->GetDetailView(), Qt::Key_F12);
    QApplication::processEvents();
    EXPECT_EQ(answers.texts, QStringList{Text("非序列号管理商品不能查看序列号!")});
}

// A transfer is typed in the order it shows: Enter in 调出仓库 goes on to
// 调入仓库, then to 经手人; the date is not touched.
TEST_F(qzClientBills, ATransfersStoreHousesAreTypedInTheirOrder)
{
    ASSERT_NE(window, nullptr);
    const BillForm move = OpenFunction("调拨单");
    ASSERT_NE(move.bill, nullptr);
    const QDate today = move.Handler()->GetBillDataSet()->FieldByName(QStringLiteral("BILLDATE")).AsDateTime().date();
    TcxCustomEdit *source = move.Edit("edSrcStoreHouse");
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->InnerEdit()->hasFocus());
    FormInput::TypeInto(source, QStringLiteral("01"));
    EXPECT_TRUE(move.Edit("edStoreHouse")->InnerEdit()->hasFocus()) << DialogTest::Describe(QApplication::focusWidget());
    FormInput::Type(QApplication::focusWidget(), QStringLiteral("02"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    TDADataTable *bill = move.Handler()->GetBillDataSet();
    EXPECT_EQ(bill->FieldByName(QStringLiteral("SRCSTOREHOUSE_ID")).AsLargeInt(), kMainStore);
    EXPECT_EQ(bill->FieldByName(QStringLiteral("DESTSTOREHOUSE_ID")).AsLargeInt(), kShopStore);
    EXPECT_EQ(bill->FieldByName(QStringLiteral("BILLDATE")).AsDateTime().date(), today);
    ModalAnswers answers({ModalAnswers::Button(1)});
    window->CloseAllWindows();
}

// 盘点单 from 库存管理: what the shop counted in 主仓库 beside the books
// (可乐 236 of 240, 矿泉水 485 of 480); posting the count posts its
// differences, 4 colas short at their 1.60 and 5 waters over at 0.90, in
// a stock check of its own that the form then shows; the count refers to
// it and cannot be merged again.
TEST_F(qzClientBills, AStockCountPostsItsDifferencesAgainstTheBooks)
{
    ASSERT_NE(window, nullptr);
    const BillForm count = OpenFunction("盘点单");
    ASSERT_NE(count.bill, nullptr);
    FormInput::TypeInto(count.Edit("edStoreHouse"), QStringLiteral("01"));
    FormInput::TypeInto(count.Edit("edOperator"), QStringLiteral("001"));
    FormInput::TypeIntoCell(count.bill, QStringLiteral("cvBillDetailGOODSCODE"), QStringLiteral("YL001"));
    FormInput::TypeIntoCell(count.bill, QStringLiteral("cvBillDetailQTY"), QStringLiteral("236"));
    count.Action("actNewRecord")->trigger();
    QApplication::processEvents();
    FormInput::TypeIntoCell(count.bill, QStringLiteral("cvBillDetailGOODSCODE"), QStringLiteral("YL002"));
    FormInput::TypeIntoCell(count.bill, QStringLiteral("cvBillDetailQTY"), QStringLiteral("485"));
    ASSERT_FALSE(HasFatalFailure());
    const auto quantities = [&] {
        QStringList shown;
        TcxGridDBTableView *view = count.bill->GetDetailView();
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            QStringList cells;
            for (const char *column : {"cvBillDetailQTY", "cvBillDetailQTY2", "cvBillDetailQTY3"}) {
                TcxGridDBColumn *shownColumn = count.bill->GetGridColumnByName(QLatin1String(column));
                cells << shownColumn->Caption() + u'=' +
                             QString::number(Figure(view->model()->index(row, shownColumn->Index()).data().toString()));
            }
            shown << cells.join(u' ');
        }
        return shown;
    };
    EXPECT_EQ(quantities(), (QStringList{Text("实盘数量=236 账面数量=240 盈亏数量=-4"),
                                         Text("实盘数量=485 账面数量=480 盈亏数量=5")}));
    const qint64 counted = count.Handler()->BillId;
    SaveAndPost(count);
    TestSupport::ShotWhenAsked(window, "stock-check-posted");
    const qint64 result = count.Handler()->BillId;
    EXPECT_NE(result, counted);
    EXPECT_EQ(count.Handler()->BillStatus, bsAudited);
    EXPECT_EQ(quantities(), (QStringList{Text("盈亏数量=4 实盘数量=236 账面数量=240"),
                                         Text("盈亏数量=5 实盘数量=485 账面数量=480")}));

    TestSupport::Database db(database);
    EXPECT_TRUE(db.Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = ? AND BILLSTATUS = 1"), {result})
                    .toString()
                    .startsWith(QStringLiteral("PD-")));
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ = ? AND BILLSTATUS = 0 AND REFCOMPLETED = 1 "
                                      "AND REFBILL_ID = ?"),
                       {counted, result}),
              1);
    EXPECT_EQ(TestSupport::Lines(database, QStringLiteral("SELECT GOODS_ID, CAST(QTY AS INTEGER), "
                                                          "CAST(COSTSUM AS NUMERIC(18, 2)) FROM STOCKIO "
                                                          "WHERE BILL_ID = %1 ORDER BY GOODS_ID").arg(result)),
              (QStringList{QStringLiteral("%1|-4|-6.40").arg(kCola), QStringLiteral("%1|5|4.50").arg(kWater)}));
    for (const auto &[goods, qty] : {std::pair{kCola, 236}, std::pair{kWater, 485}})
        EXPECT_EQ(db.Value(QStringLiteral("SELECT QTY FROM STOCK WHERE GOODSID = ? AND STOREHOUSE_ID = ?"),
                           {goods, kMainStore})
                      .toDouble(),
                  qty);
    // The loss and the overflow against 待处理财产损溢 (5601).
    EXPECT_EQ(TestSupport::Lines(database, QStringLiteral("SELECT A.CODE_, CAST(SUM(C.DEBIT) AS NUMERIC(18, 2)), "
                                                          "CAST(SUM(C.CREDIT) AS NUMERIC(18, 2)) FROM CREDENCE C "
                                                          "JOIN ACCOUNT A ON A.ID_ = C.ACCOUNT_ID WHERE C.BILL_ID = %1 "
                                                          "GROUP BY A.CODE_ ORDER BY A.CODE_").arg(result)),
              (QStringList{QStringLiteral("1243|4.50|6.40"), QStringLiteral("5601|6.40|4.50")}));
    ExpectBooksBalance("the stock check", false);
    EXPECT_NEAR(db.Value(QStringLiteral("SELECT S.INIQTY + (SELECT SUM(I.QTY) FROM STOCKIO I WHERE I.GOODS_ID = S.GOODSID "
                                        "AND I.STOREHOUSE_ID = S.STOREHOUSE_ID) - S.QTY FROM STOCK S "
                                        "WHERE S.GOODSID = ? AND S.STOREHOUSE_ID = ?"),
                         {kWater, kMainStore})
                    .toDouble(),
                0, 1e-9);

    // The count is done with: merged again, the server refuses it.
    count.Handler()->OpenBill(counted, false);
    QApplication::processEvents();
    ModalAnswers answers({ModalAnswers::Button(0), ModalAnswers::Button(0)});
    count.Action("actAudit")->trigger();
    QApplication::processEvents();
    ASSERT_EQ(answers.texts.size(), 2);
    EXPECT_TRUE(answers.texts[1].contains(Text("已经合并过，不能再合并"))) << answers.texts[1].toStdString();
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE BILLTYPE_ID = 1650")), 2);
}

// Two clerks count 主仓库's colas in two aisles, 100 and 130 of the 240
// the books hold: "合并盘点单" lists the shop's counts, and the two ticked
// become one stock check of 10 short, which posts with the books sound.
TEST_F(qzClientBills, TwoCountsAreMergedIntoOneStockCheck)
{
    ASSERT_NE(window, nullptr);
    const BillForm count = OpenFunction("盘点单");
    ASSERT_NE(count.bill, nullptr);
    QList<qint64> counts;
    for (const char *qty : {"100", "130"}) {
        if (!counts.isEmpty()) {
            count.Action("actNewBill")->trigger();
            QApplication::setActiveWindow(window);
            QApplication::processEvents();
        }
        FormInput::TypeInto(count.Edit("edStoreHouse"), QStringLiteral("01"));
        FormInput::TypeInto(count.Edit("edOperator"), QStringLiteral("001"));
        FormInput::TypeIntoCell(count.bill, QStringLiteral("cvBillDetailGOODSCODE"), QStringLiteral("YL001"));
        FormInput::TypeIntoCell(count.bill, QStringLiteral("cvBillDetailQTY"), QLatin1String(qty));
        QWidget *focus = count.Edit("edCustomCode")->InnerEdit();
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
        counts << count.Handler()->BillId;
    }
    ASSERT_FALSE(HasFatalFailure());
    QStringList listed;
    {
        ModalAnswers answers({[&](QWidget *w) {
            ASSERT_EQ(w->objectName(), QStringLiteral("fmMergeStockCheck")) << DialogTest::Describe(w);
            auto *list = w->findChild<QTreeWidget *>(QStringLiteral("tvCounts"));
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem *item = list->topLevelItem(i);
                listed << item->text(0);
                if (counts.contains(item->data(0, Qt::UserRole).toLongLong()))
                    item->setCheckState(0, Qt::Checked);
            }
            TestSupport::ShotWhenAsked(w, "stock-check-merge");
            w->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        }});
        count.Action("actMergeStockCheck")->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(u'|').toStdString();
    }
    EXPECT_EQ(listed.size(), 2) << listed.join(u'|').toStdString();
    const qint64 result = count.Handler()->BillId;
    ASSERT_FALSE(counts.contains(result));
    TcxGridDBColumn *qty = count.bill->GetGridColumnByName(QStringLiteral("cvBillDetailQTY"));
    EXPECT_EQ(qty->Caption(), Text("盈亏数量"));
    EXPECT_EQ(Figure(count.bill->GetDetailView()->model()->index(0, qty->Index()).data().toString()), 10);
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        count.Action("actAudit")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(answers.texts, QStringList{Text("单据审核后不能再编辑，是否继续！")});
    }
    EXPECT_EQ(count.Handler()->BillStatus, bsAudited);
    TestSupport::Database db(database);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT QTY FROM STOCK WHERE GOODSID = ? AND STOREHOUSE_ID = ?"),
                       {kCola, kMainStore})
                  .toDouble(),
              230);
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE REFBILL_ID = ? AND REFCOMPLETED = 1"), {result}), 2);
    ExpectBooksBalance("the merged stock check", false);
}

} // namespace

namespace {

// The same program logged in as 张三, who enters and posts bills but has
// none of the system functions, and uses only his store houses (主仓库 and
// 门店仓库: "StorehouseControl" is on). Sales he may red-word too: every
// permit of 销售出库单 (10202) is his.
class qzClientBillsAsClerk : public qzClientBills
{
protected:
    void SetUp() override
    {
        database = ServerTest::CopyDemoProfile(QStringLiteral("ClientBillsClerk.WDB"));
        TestSupport::Database(database).Exec(QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = '1' WHERE NAME_ = 'StorehouseControl'"));
        TestSupport::Database(database).Exec(
            QStringLiteral("UPDATE PERMIT SET PERMITFLAGS = 8191 WHERE USER_ID = 10101 AND ACTIONID = 10202"));
        ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
        folder = ClientTest::NewProgramFolder();
        window = ClientTest::StartProgram(QDir(folder->path()), ClientTest::LogInAs(Text("张三"), kClerkPassword));
    }
};

// His draft is saved as a draft, with him as its maker and no auditor,
// and posting it makes it posted by him: his saves go with his rights and
// posting is the server's.
TEST_F(qzClientBillsAsClerk, AClerksDraftIsSavedAsHisDraftAndPostedByHim)
{
    ASSERT_NE(window, nullptr);
    const BillForm purchase = OpenBill("tbPurchase");
    ASSERT_NE(purchase.bill, nullptr);
    TypeBill(purchase, QStringLiteral("G001"), QStringLiteral("10"), QStringLiteral("1.9"));
    ASSERT_FALSE(HasFatalFailure());
    QWidget *focus = purchase.Edit("edCustomCode")->InnerEdit();
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    const qint64 id = purchase.Handler()->BillId;
    TestSupport::Database db(database);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT BILLSTATUS || ':' || COALESCE(AUDITOR_ID, -1) || ':' || BILLMAKER_ID "
                                      "FROM BILL WHERE ID_ = ?"),
                       {id})
                  .toString(),
              QStringLiteral("0:-1:10101"));
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL WHERE BILL_ID = ?"), {id}), 1);

    SaveAndPost(purchase);
    EXPECT_EQ(purchase.Handler()->BillStatus, bsAudited);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT BILLSTATUS || ':' || AUDITOR_ID FROM BILL WHERE ID_ = ?"), {id}).toString(),
              QStringLiteral("1:10101"));
    ExpectBooksBalance("the clerk's purchase", false);
}

// 张三 without 可修改销售单价 (kept when the permits are read again at
// his login): the sale's price and amount cells take nothing, the price
// saved is the goods' own; the cost he may not see is no cell to type
// into either. His purchases' prices stay his to type.
class qzClientBillsWithoutSalePrices : public qzClientBills
{
protected:
    void SetUp() override
    {
        database = ServerTest::CopyDemoProfile(QStringLiteral("ClientBillsPrices.WDB"));
        TestSupport::Exec(database, QStringLiteral("INSERT INTO USERPERMIT (ID_, NAME_, \"VALUE\", USERID) "
                                                   "VALUES (990001, '%1', '0', 10101)")
                                        .arg(Text("可修改销售单价")));
        ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
        folder = ClientTest::NewProgramFolder();
        window = ClientTest::StartProgram(QDir(folder->path()), ClientTest::LogInAs(Text("张三"), kClerkPassword));
    }
};

TEST_F(qzClientBillsWithoutSalePrices, TheSalesPriceAndTheHiddenCostTakeNoTyping)
{
    ASSERT_NE(window, nullptr);
    const BillForm sale = OpenBill("tbSale");
    ASSERT_NE(sale.bill, nullptr);
    TypeBill(sale, QStringLiteral("K001"), QStringLiteral("1"), QString());
    ASSERT_FALSE(HasFatalFailure());
    TcxGridDBTableView *view = sale.bill->GetDetailView();
    const auto editable = [&](const BillForm &form, const char *column) {
        TcxGridDBColumn *found = form.bill->GetGridColumnByName(QLatin1String(column));
        return found && (form.bill->GetDetailView()->model()->flags(form.bill->GetDetailView()->model()->index(0, found->Index())) &
                         Qt::ItemIsEditable);
    };
    for (const char *column : {"cvBillDetailPRICE", "cvBillDetailDiscPrice", "cvBillDetailTOTALMONEY",
                               "cvBillDetailDetailSum", "cvBillDetailCOSTPRICE"})
        EXPECT_FALSE(editable(sale, column)) << column;
    EXPECT_TRUE(editable(sale, "cvBillDetailQTY"));
    // Typing over the price changes nothing: no editor opens.
    TcxGridDBColumn *price = sale.bill->GetGridColumnByName(QStringLiteral("cvBillDetailPRICE"));
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, price->Index()));
    FormInput::Type(view, QStringLiteral("3.5"));
    QTest::keyClick(view, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_NEAR(sale.Handler()->GetDetailDataSet()->FieldByName(QStringLiteral("PRICE")).AsFloat(), 2.5, 1e-9);
    TcxGridDBColumn *cost = sale.bill->GetGridColumnByName(QStringLiteral("cvBillDetailCOSTPRICE"));
    EXPECT_EQ(cost->GetPropertyValue(QStringLiteral("DisplayFormat")).toString(), QStringLiteral("***"));
    QWidget *focus = sale.Edit("edCustomCode")->InnerEdit();
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_NEAR(TestSupport::Value(database, QStringLiteral("SELECT PRICE FROM BILLDETAIL WHERE BILL_ID = ?"),
                                   {sale.Handler()->BillId})
                    .toDouble(),
                2.5, 1e-9);
    window->CloseAllWindows();

    const BillForm purchase = OpenBill("tbPurchase");
    ASSERT_NE(purchase.bill, nullptr);
    TypeBill(purchase, QStringLiteral("G001"), QStringLiteral("1"), QStringLiteral("1.9"));
    EXPECT_TRUE(editable(purchase, "cvBillDetailPRICE"));
    EXPECT_NEAR(purchase.Handler()->GetDetailDataSet()->FieldByName(QStringLiteral("PRICE")).AsFloat(), 1.9, 1e-9);
    ModalAnswers answers({ModalAnswers::Button(1)});
    window->CloseAllWindows();
}

// With every permit of sales he saves, posts and red-words one, and copies
// it into a draft of his from the bill window: the server holds each step
// to the permits the window asked, and the copy takes the id the window
// was given.
TEST_F(qzClientBillsAsClerk, AClerkWithEveryPermitSavesPostsRedWordsAndCopiesASale)
{
    ASSERT_NE(window, nullptr);
    const BillForm sale = OpenBill("tbSale");
    ASSERT_NE(sale.bill, nullptr);
    TypeBill(sale, QStringLiteral("K001"), QStringLiteral("5"), QString());
    ASSERT_FALSE(HasFatalFailure());
    SaveAndPost(sale);
    ASSERT_EQ(sale.Handler()->BillStatus, bsAudited);
    const qint64 id = sale.Handler()->BillId;
    ExpectBooksBalance("the clerk's sale", true);

    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        sale.Action("actRedWord")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(answers.texts, QStringList{Text("确定要红字反冲此单据吗？")});
    }
    TestSupport::Database db(database);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT BILLSTATUS FROM BILL WHERE ID_ = ?"), {id}).toInt(), 2);
    // Its posted copy under the id the window took from the server.
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE SPECIAL_ID = ? AND BILLSTATUS = 1 AND ID_ > ?"), {id, id}), 1);
    EXPECT_EQ(sale.Handler()->BillStatus, bsRedWord);
    ExpectBooksBalance("the sale red-worded", true);

    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        sale.Action("actCopy")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(answers.texts, QStringList{Text("单据复制成功!")});
    }
    const qint64 copy = sale.Handler()->BillId;
    EXPECT_NE(copy, id);
    EXPECT_EQ(sale.Handler()->BillStatus, bsNormal);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT BILLSTATUS || ':' || BILLMAKER_ID || ':' || BILLTYPE_ID FROM BILL WHERE ID_ = ?"), {copy})
                  .toString(),
              QStringLiteral("0:10101:109"));
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL WHERE BILL_ID = ?"), {copy}), 1);
}

} // namespace
