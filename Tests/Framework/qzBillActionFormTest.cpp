// The bill entry form of qzBillActions.so ("采购入库单", "销售出库单") end to end:
// the client as after its login dialog against the server program over
// 127.0.0.1, each test on its own copy of the demo profile with the
// business opened, the form driven offscreen by keys and clicks as a user
// would, and what the server keeps read back from the database.

#include "BillClient.h"
#include "LoginSupport.h"
#include "ModalAnswers.h"
#include "DemoIds.h"
#include "FormInput.h"
#include "ServerEnvironment.h"
#include "TestFolders.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillConfig.h"
#include "Actions/qzBillDataObject.h"
#include "qzActionController.h"
#include "qzActionManager.h"
#include "qzActionPermit.h"
#include "qzClientClasses.h"
#include "qzClientDBUtils.h"
#include "qzClientHooks.h"
#include "qzFormAction.h"
#include "qzFramework.h"
#include "qzHomeFolder.h"
#include "qzLocalCache.h"
#include "qzLogin.h"
#include "qzServiceProxy.h"
#include "Selectors/qzBaseInfoSelector.h"
#include "Selectors/qzSelectorInterfaces.h"

#include "DADataTable.h"
#include "cxDropDownEdit.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "cxScreen.h"
#include "dxLayoutControl.h"
#include "fuBillAction.h"
#include "fuCaptionModifyer.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QMainWindow>

#include <gtest/gtest.h>


namespace {

using namespace DemoIds;


// A sale of a bill type that records missions, on the bill form.
class TMissionSaleAction : public TqzBillActionHandler
{
    Q_OBJECT
public:
    static inline const QString Name = QStringLiteral("工程销售单");
    void InitConfig() override
    {
        TqzBillActionHandler::InitConfig();
        BillConfig->HasMission = true;
        BillConfig->AutoReCalc = true;
    }
    static void RegisterSelf(const TqzActionClass &cls)
    {
        if (TqzActionDescriptor *d = ActionRepository()->RegisterAction(9301, Name, cls,
                                                                        &TqzBillActionForm::staticMetaObject, atSaleBill)) {
            d->BillTypeCode = QStringLiteral("Sale");
            d->HasGoodsDetail = true;
        }
    }
};

class BillActionFormTest : public ::testing::Test, protected FrameworkTest::BillClient
{
public:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        database = ServerTest::CopyDemoProfile(QString::fromLatin1(info->name()) + QStringLiteral(".WDB"));
        ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
    }
    void TearDown() override
    {
        cxSetScreenWidth(0);
        ServiceProxy().SetChannel(nullptr);
        // The selectors' caches hold the system module's lookup tables:
        // they go before the module does.
        StopBillClient([] {
            ActionController()->CloseAll();
            TqzBaseInfoSelectController::DestroyInstance();
        });
    }

    // The client as after its login; without the look-up lists when
    // lookups is false (as before they are loaded).
    void StartClient(bool lookups = true)
    {
        StartBillClient(kAdministrator, kAdministratorPassword);
        // What the client program's start-up adds: the edits find their
        // selectors through the client object.
        BaseInfoSelectController()->RegisterAllSelectors();
        SetSelectController(BaseInfoSelectController());
        if (lookups)
            ClientObject()->InitSysData();
        LoginObject()->LoggedIn = true; // as the login dialog leaves it
        ServiceProxy().SetChannel(Framework()->GetChannel());
        ASSERT_TRUE(ClientConfig()->BusinessOpened);
        window->resize(1200, 800);
        window->show();
        QApplication::setActiveWindow(window);
    }

    // Runs the bill action; its form, with a new bill on it.
    QWidget *Open(const QString &name)
    {
        EXPECT_TRUE(ActionController()->ExecuteAction(name));
        handler = qobject_cast<TqzBillActionHandler *>(ActionRepository()->GetActionHandler(name));
        EXPECT_NE(handler, nullptr);
        form = handler ? handler->GetActionForm() : nullptr;
        bill = qobject_cast<IqzBillForm *>(form);
        EXPECT_NE(bill, nullptr);
        QApplication::processEvents();
        return form;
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

    // A picture of the window for a look at it, when QZ_SHOT_DIR names a
    // folder (run under Xvfb with QT_QPA_PLATFORM=xcb).
    static void Shot(QWidget *w, const char *name)
    {
        const QString dir = qEnvironmentVariable("QZ_SHOT_DIR");
        if (!dir.isEmpty())
            w->window()->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    }
    // Types the text as keys (Chinese characters as keys that carry them).
    static void Type(QWidget *target, const QString &text) { FormInput::Type(target, text); }
    // Enter in a dialog, as the user takes its focused choice.
    static ModalAnswers::Answer Enter(QString *title = nullptr)
    {
        return [title](QWidget *w) {
            if (title)
                *title = w->windowTitle();
            QApplication::setActiveWindow(w);
            QWidget *target = w->findChild<QWidget *>(QStringLiteral("edInput"));
            if (!target)
                target = w->focusWidget() ? w->focusWidget() : w;
            target->setFocus();
            QTest::keyClick(target, Qt::Key_End);
            QTest::keyClick(target, Qt::Key_Return);
        };
    }
    // Types the text into a header edit and presses Enter (a text that
    // names one record takes it without the selection dialog).
    void TypeInto(const char *edit, const QString &text)
    {
        FormInput::TypeInto(Control<TcxCustomEdit>(edit), text);
    }
    // Types the text into the line's cell of the column and presses Enter.
    void TypeIntoCell(const char *column, const QString &text)
    {
        FormInput::TypeIntoCell(bill, QString::fromLatin1(column), text);
    }
    // Opens the editor of the line's cell of the column.
    TcxCustomEdit *OpenCell(const char *column)
    {
        TcxGridDBTableView *view = bill->GetDetailView();
        TcxGridDBColumn *col = bill->GetGridColumnByName(QString::fromLatin1(column));
        EXPECT_NE(col, nullptr) << column;
        if (!col)
            return nullptr;
        view->setFocus();
        QApplication::processEvents();
        const QModelIndex index = view->model()->index(qMax(view->FocusedRowIndex(), 0), col->Index());
        view->setCurrentIndex(index);
        view->edit(index);
        QApplication::processEvents();
        auto *edit = qobject_cast<TcxCustomEdit *>(view->indexWidget(index));
        EXPECT_NE(edit, nullptr) << column;
        return edit;
    }
    // Opens the edit's list with F4: its texts; clicks the one given.
    static QStringList ChooseFromList(TcxCustomEdit *edit, const QString &text)
    {
        QTest::keyClick(edit->InnerEdit(), Qt::Key_F4);
        QListWidget *list = cxDropDownListOf(edit);
        if (!list)
            return {};
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        if (const int row = int(texts.indexOf(text)); row >= 0)
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        else
            list->window()->close();
        QApplication::processEvents();
        return texts;
    }
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget();
        if (!target || !form->isAncestorOf(target))
            target = Control<TcxCustomEdit>("edCustomCode")->InnerEdit();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QApplication::processEvents();
    }

    QVariant Value(const QString &sql) const { return ServerTest::Value(database, sql); }
    // Closes the bill on screen without saving: a bill with changes asks
    // to save them first (否), one with nothing to save asks nothing.
    void CloseNewBills()
    {
        QMetaObject::invokeMethod(form, "UpdateActions");
        const bool asks = Action("actSave")->isEnabled();
        ModalAnswers answers(asks ? QList<ModalAnswers::Answer>{ModalAnswers::Button(1)}
                                  : QList<ModalAnswers::Answer>{});
        ActionController()->CloseAll();
        EXPECT_EQ(answers.texts,
                  asks ? QStringList{QStringLiteral("单据内容已经改变，是否保存？")} : QStringList{});
    }
    std::pair<double, double> StockOf(qint64 goods) const { return BillClient::StockOf(database, goods, kMainStore); }
    double Account(qint64 partner, const char *column) const
    {
        return PartnerAccount(database, partner, column);
    }
    QString StatusText() const { return Control<QLabel>("lbAuditStatus")->text(); }
    QColor StatusColor() const { return Control<QLabel>("lbAuditStatus")->palette().color(QPalette::WindowText); }

    QString database;
    TqzBillActionHandler *handler = nullptr;
    QWidget *form = nullptr;
    IqzBillForm *bill = nullptr;
};

TEST_F(BillActionFormTest, APurchaseTypedPostedAndRedWorded)
{
    StartClient();
    const double payable = Account(kVendor, "PAY");
    Open(QStringLiteral("采购入库单"));
    EXPECT_EQ(StatusText(), QStringLiteral("(未审核)"));
    TypeInto("edPartner", QStringLiteral("华南"));
    EXPECT_EQ(BillValue("PARTNER_ID").toLongLong(), kVendor);
    TypeInto("edStoreHouse", QStringLiteral("主仓库"));
    EXPECT_EQ(BillValue("DESTSTOREHOUSE_ID").toLongLong(), kMainStore);
    TypeInto("edOperator", QStringLiteral("张三"));
    EXPECT_EQ(BillValue("OPERATOR_ID").toLongLong(), 10101);
    TypeIntoCell("cvBillDetailGOODSCODE", QStringLiteral("YL001"));
    ASSERT_EQ(Lines()->RecordCount(), 1);
    EXPECT_EQ(LineValue("GOODS_ID").toLongLong(), kCola);
    TypeIntoCell("cvBillDetailQTY", QStringLiteral("120"));
    TypeIntoCell("cvBillDetailPRICE", QStringLiteral("1.9"));
    EXPECT_DOUBLE_EQ(LineValue("TOTALMONEY").toDouble(), 228.00);
    Shot(form, "purchase");
    // The line's 小计 is its money, to the cent, and so is its sum below.
    {
        TcxGridDBTableView *view = bill->GetDetailView();
        TcxGridDBColumn *sum = bill->GetGridColumnByName(QStringLiteral("cvBillDetailDetailSum"));
        ASSERT_TRUE(sum->Visible());
        EXPECT_EQ(view->model()->data(view->model()->index(0, sum->Index())).toString(), QStringLiteral("228.00"));
        EXPECT_TRUE(view->FooterText(sum).contains(QStringLiteral("228.00"))) << view->FooterText(sum).toStdString();
    }
    EXPECT_EQ(form->findChild<TdxLayoutItem *>(QStringLiteral("CurMoneyItem"))->Caption(), QStringLiteral("付款金额"));
    // The footer: the summaries of the shown columns, each under its column.
    QStringList footer;
    for (const TcxGridFooterCell &cell : bill->GetDetailView()->FooterCells()) {
        EXPECT_TRUE(cell.column->Visible()) << cell.column->objectName().toStdString();
        footer << cell.text;
    }
    EXPECT_TRUE(footer.contains(QStringLiteral("共计1条明细"))) << footer.join(u'|').toStdString();
    EXPECT_TRUE(footer.contains(QStringLiteral("120.00"))) << footer.join(u'|').toStdString();
    // Modified: saving is offered, auditing is not.
    EXPECT_TRUE(Action("actSave")->isEnabled());
    EXPECT_FALSE(Action("actAudit")->isEnabled());
    EXPECT_EQ(form->findChild<TdxLayoutItem *>(QStringLiteral("HopeDateItem"))->Caption(), QStringLiteral("付款日期"));

    Press(Qt::Key_S, Qt::ControlModifier);
    const QString code = QStringLiteral("JH-%1-0001").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    EXPECT_EQ(handler->BillCode, code);
    // The header's total as money; the print count says what it counts.
    EXPECT_EQ(Control<TcxCustomEdit>("edTotalMoney")->InnerEdit()->text(), QStringLiteral("228.00"));
    {
        TdxLayoutItem *count = form->findChild<TdxLayoutItem *>(QStringLiteral("lcBillPrintCount"));
        EXPECT_EQ(count->Caption(), QStringLiteral("0"));
        EXPECT_EQ(count->findChild<QLabel *>(QStringLiteral("lbPrintCountBefore"))->text(), QStringLiteral("已打印"));
        EXPECT_EQ(count->findChild<QLabel *>(QStringLiteral("lbPrintCountAfter"))->text(), QStringLiteral("次"));
    }
    EXPECT_DOUBLE_EQ(
        Value(QStringLiteral("SELECT TOTALMONEY FROM BILL WHERE ID_ = %1").arg(handler->BillId)).toDouble(), 228);
    // Saved and unchanged: the audit may run, the save may not.
    EXPECT_FALSE(Action("actSave")->isEnabled());
    EXPECT_TRUE(Action("actAudit")->isEnabled());

    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        Press(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("单据审核后不能再编辑，是否继续！")});
    }
    EXPECT_EQ(handler->BillStatus, bsAudited);
    EXPECT_NEAR(StockOf(kCola).first, 360, 1e-9);
    EXPECT_NEAR(StockOf(kCola).second, 612, 1e-9);
    EXPECT_NEAR(Account(kVendor, "PAY") - payable, 228, 1e-9);
    EXPECT_EQ(StatusText(), QStringLiteral("(已审核)"));
    EXPECT_EQ(StatusColor(), QColor(Qt::blue));

    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        Action("actRedWord")->trigger();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("确定要红字反冲此单据吗？")});
    }
    EXPECT_NEAR(StockOf(kCola).first, 240, 1e-9);
    EXPECT_NEAR(StockOf(kCola).second, 384, 1e-9);
    EXPECT_NEAR(Account(kVendor, "PAY") - payable, 0, 1e-9);
    EXPECT_EQ(StatusText(), QStringLiteral("(已红冲)"));
    EXPECT_EQ(StatusColor(), QColor(Qt::red));
}

// A purchase of cola typed into the form: supplier, store house,
// operator, goods code, quantity and price.
void TypePurchase(BillActionFormTest &t);

TEST_F(BillActionFormTest, ASaleTakesThePartnersPriceAndDiscount)
{
    StartClient();
    const double receivable = Account(kCustomer, "RECIEVE");
    Open(QStringLiteral("销售出库单"));
    EXPECT_EQ(form->findChild<TdxLayoutItem *>(QStringLiteral("HopeDateItem"))->Caption(), QStringLiteral("收款日期"));
    EXPECT_EQ(form->findChild<TdxLayoutItem *>(QStringLiteral("CurMoneyItem"))->Caption(), QStringLiteral("收款金额"));
    TypeInto("edPartner", QStringLiteral("东方便利店"));
    EXPECT_EQ(BillValue("PARTNER_ID").toLongLong(), kCustomer);
    TypeInto("edStoreHouse", QStringLiteral("主仓库"));
    TypeInto("edOperator", QStringLiteral("张三"));
    TypeIntoCell("cvBillDetailGOODSCODE", QStringLiteral("YL001"));
    EXPECT_DOUBLE_EQ(LineValue("PRICE").toDouble(), 2.50);
    EXPECT_DOUBLE_EQ(LineValue("DISCRATE").toDouble(), 95);
    TypeIntoCell("cvBillDetailQTY", QStringLiteral("100"));
    // The discounted price shows in the price format; the total was taken
    // from the exact price.
    EXPECT_DOUBLE_EQ(LineValue("DISCPRICE").toDouble(), 2.38);
    EXPECT_DOUBLE_EQ(LineValue("TOTALMONEY").toDouble(), 237.50);
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(
        Value(QStringLiteral("SELECT TOTALMONEY FROM BILL WHERE ID_ = %1").arg(handler->BillId)).toDouble(), 237.50);
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        Press(Qt::Key_A, Qt::ControlModifier);
    }
    EXPECT_EQ(handler->BillStatus, bsAudited);
    EXPECT_NEAR(Account(kCustomer, "RECIEVE") - receivable, 237.50, 1e-9);
}

TEST_F(BillActionFormTest, ALineRateIsHeldAgainstTheLowestRateRoundedToTwoDecimals)
{
    StartClient();
    UserPermit()->MinSaleDiscount = 80;
    Open(QStringLiteral("销售出库单"));
    TypeInto("edPartner", QStringLiteral("东方便利店"));
    TypeIntoCell("cvBillDetailGOODSCODE", QStringLiteral("YL001"));
    TypeIntoCell("cvBillDetailDiscRate", QStringLiteral("79.996"));
    EXPECT_NEAR(LineValue("DISCRATE").toDouble(), 80, 0.01);
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        TypeIntoCell("cvBillDetailDiscRate", QStringLiteral("79.9"));
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("已超出该操作员的最高打折权限 ％80.00 !")});
    }
    EXPECT_NEAR(LineValue("DISCRATE").toDouble(), 80, 0.01);
    CloseNewBills();
}

TEST_F(BillActionFormTest, ACopyOpensAsDraftAndAFeeBillWaitsForTheAudit)
{
    StartClient();
    Open(QStringLiteral("采购入库单"));
    TypePurchase(*this);
    Press(Qt::Key_S, Qt::ControlModifier);
    const qint64 saved = handler->BillId;
    ASSERT_FALSE(handler->NewBillPending);
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        Action("actGoToBill")->trigger();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("请先审核单据！")});
    }
    ASSERT_TRUE(Action("actCopy")->isEnabled());
    // A bill of a type that cannot be copied offers no copy.
    {
        const QVariant type = BillValue("BILLTYPE_ID");
        const auto setType = [this](const QVariant &id) {
            if (Bill()->State() == TDADatasetState::Browse)
                Bill()->Edit();
            Bill()->FieldByName(QStringLiteral("BILLTYPE_ID")).SetValue(id);
            Bill()->Post();
            TqzClientDBUtils::ClearDeltas({Bill()});
            QMetaObject::invokeMethod(form, "UpdateActions");
        };
        setType(1667);
        EXPECT_FALSE(Action("actCopy")->isEnabled());
        setType(type);
        ASSERT_TRUE(Action("actCopy")->isEnabled());
    }
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        Action("actCopy")->trigger();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("单据复制成功!")});
    }
    EXPECT_NE(handler->BillId, saved);
    EXPECT_EQ(Lines()->RecordCount(), 1);
    EXPECT_EQ(LineValue("GOODS_ID").toLongLong(), kCola);
    EXPECT_EQ(Value(QStringLiteral("SELECT BILLSTATUS FROM BILL WHERE ID_ = %1").arg(handler->BillId)).toInt(), 0);

    // With "NewBillAfterSave" a save starts a new bill.
    ClientConfig()->NewBillAfterSave = true;
    TypeIntoCell("cvBillDetailQTY", QStringLiteral("10"));
    const qint64 copy = handler->BillId;
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(handler->BillId, copy);
    EXPECT_TRUE(handler->NewBillPending);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT QTY FROM BILLDETAIL WHERE BILL_ID = %1").arg(copy)).toDouble(), 10);
    ClientConfig()->NewBillAfterSave = false;
    CloseNewBills();
}

// The line's cells: the unit from the goods' units, the store place from
// the goods' places, a batch code typed joins the batch list, a remark
// written in its memo; a blank date typed into the header is undone
// without a word.
TEST_F(BillActionFormTest, LineCellsOfferTheirChoices)
{
    StartClient();
    Open(QStringLiteral("采购入库单"));
    TypeInto("edPartner", QStringLiteral("华南"));
    TypeInto("edStoreHouse", QStringLiteral("主仓库"));
    TypeIntoCell("cvBillDetailGOODSCODE", QStringLiteral("YL001"));
    ASSERT_EQ(Lines()->RecordCount(), 1);

    TcxCustomEdit *place = OpenCell("cvBillDetailStorePlace");
    ASSERT_NE(qobject_cast<TcxComboBox *>(place), nullptr);
    EXPECT_EQ(ChooseFromList(place, QStringLiteral("A-01-01")), QStringList{QStringLiteral("A-01-01")});
    EXPECT_EQ(place->EditValue().toString(), QStringLiteral("A-01-01"));
    // Profiles whose lines keep the place have it on the line.
    if (const TDAField *field = Lines()->FindField(QStringLiteral("StorePlace")))
        EXPECT_EQ(field->Value().toString(), QStringLiteral("A-01-01"));

    if (bill->GetGridColumnByName(QStringLiteral("cvBillDetailBatchCode"))->Focusing) {
        TypeIntoCell("cvBillDetailBatchCode", QStringLiteral("P2612"));
        EXPECT_EQ(LineValue("BATCH_CODE").toString(), QStringLiteral("P2612"));
        TcxCustomEdit *batch = OpenCell("cvBillDetailBatchCode");
        ASSERT_NE(batch, nullptr);
        EXPECT_TRUE(ChooseFromList(batch, QString()).contains(QStringLiteral("P2612")));
    }

    TcxCustomEdit *remark = OpenCell("cvBillDetailRemark1");
    ASSERT_NE(qobject_cast<TcxBlobEdit *>(remark), nullptr);
    remark->Button(0)->click();
    auto *memo = remark->findChild<QPlainTextEdit *>(QStringLiteral("BlobMemo"));
    ASSERT_NE(memo, nullptr);
    Type(memo, QStringLiteral("轻放"));
    QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(remark->InnerEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(LineValue("Remark1").toString(), QStringLiteral("轻放"));

    TcxCustomEdit *unit = OpenCell("cvBillDetailUNIT");
    ASSERT_NE(qobject_cast<TcxImageComboBox *>(unit), nullptr);
    EXPECT_EQ(ChooseFromList(unit, QStringLiteral("箱")), (QStringList{QStringLiteral("瓶"), QStringLiteral("箱")}));
    EXPECT_EQ(LineValue("GOODS_ID").toLongLong(), 10702);

    auto *date = Control<TcxDateEdit>("edBillDate");
    const QVariant billDate = BillValue("BILLDATE");
    {
        ModalAnswers answers({});
        QLineEdit *inner = date->InnerEdit();
        QApplication::setActiveWindow(form->window());
        inner->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(inner->hasFocus());
        inner->selectAll();
        QTest::keyClick(inner, Qt::Key_Delete);
        EXPECT_EQ(inner->displayText(), TcxDateEditProperties::EmptyMask());
        Control<TcxCustomEdit>("edCustomCode")->InnerEdit()->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(answers.texts.isEmpty());
    }
    EXPECT_EQ(date->InnerEdit()->text(), billDate.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(BillValue("BILLDATE"), billDate);
    CloseNewBills();
}

TEST_F(BillActionFormTest, ARenamedCaptionComesBackOnlyWithAMatchingLayout)
{
    StartClient();
    Open(QStringLiteral("采购入库单"));
    auto *item = form->findChild<TdxLayoutItem *>(QStringLiteral("OperatorItem"));
    ASSERT_NE(item, nullptr);
    {
        ModalAnswers answers({[](QWidget *w) {
            auto *edit = w->findChild<QLineEdit *>(QStringLiteral("edCaption"));
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(w->windowTitle(), QStringLiteral("修改标题"));
            EXPECT_EQ(edit->text(), QStringLiteral("经手人"));
            Shot(w, "caption");
            edit->setText(QStringLiteral("业务员"));
            qobject_cast<QDialog *>(w)->accept();
        }});
        emit item->CaptionClicked();
    }
    EXPECT_EQ(item->Caption(), QStringLiteral("业务员"));
    const QString ini = HomeFilePath(QStringLiteral("Config/LayoutConfig/采购入库单.ini"));
    ASSERT_TRUE(QFile::exists(ini));
    CloseNewBills();

    Open(QStringLiteral("采购入库单"));
    EXPECT_EQ(form->findChild<TdxLayoutItem *>(QStringLiteral("OperatorItem"))->Caption(), QStringLiteral("业务员"));
    CloseNewBills();

    // A layout of another number of items is not this form's.
    QSettings(ini, QSettings::IniFormat).setValue(QStringLiteral("lcBill/ItemCount"), 3);
    Open(QStringLiteral("采购入库单"));
    EXPECT_EQ(form->findChild<TdxLayoutItem *>(QStringLiteral("OperatorItem"))->Caption(), QStringLiteral("经手人"));
    CloseNewBills();
}

TEST_F(BillActionFormTest, SmallScreensNarrowTheTextEdits)
{
    StartClient();
    // The width an edit has when the form is made: a child's default.
    QWidget parent;
    const int designed = TcxCustomEdit(&parent).width();
    cxSetScreenWidth(1024);
    Open(QStringLiteral("采购入库单"));
    EXPECT_EQ(Control<TcxCustomEdit>("edCustomCode")->maximumWidth(), QWIDGETSIZE_MAX);
    CloseNewBills();
    cxSetScreenWidth(1023);
    Open(QStringLiteral("采购入库单"));
    EXPECT_EQ(Control<TcxCustomEdit>("edCustomCode")->maximumWidth(), designed * 3 / 4);
    // Tagged edits keep their width.
    EXPECT_NE(Control<TcxCustomEdit>("edBillDate")->maximumWidth(), designed * 3 / 4);
    CloseNewBills();
}

// Enter moves to the next control outside the grid; inside it the key is
// the grid's and the focus stays in the grid.
TEST_F(BillActionFormTest, EnterMovesOnOutsideTheGridAndIsTheGridsInsideIt)
{
    StartClient();
    Open(QStringLiteral("采购入库单"));
    QLineEdit *code = Control<TcxCustomEdit>("edCustomCode")->InnerEdit();
    QApplication::setActiveWindow(form->window());
    code->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(code->hasFocus());
    QTest::keyClick(code, Qt::Key_Return);
    QApplication::processEvents();
    QWidget *next = QApplication::focusWidget();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, code);
    EXPECT_TRUE(form->isAncestorOf(next));

    TypeInto("edPartner", QStringLiteral("华南"));
    TypeInto("edStoreHouse", QStringLiteral("主仓库"));
    TypeIntoCell("cvBillDetailGOODSCODE", QStringLiteral("YL001"));
    TcxGridDBTableView *view = bill->GetDetailView();
    {
        TcxGridDBColumn *column = bill->GetGridColumnByName(QStringLiteral("cvBillDetailQTY"));
        QApplication::setActiveWindow(form->window());
        view->setFocus();
        view->SetFocusedColumn(column);
        QApplication::processEvents();
        QWidget *target = QApplication::focusWidget();
        EXPECT_TRUE(target && (target == view || view->isAncestorOf(target)));
        QTest::keyClick(target ? target : view, Qt::Key_Return);
        QApplication::processEvents();
        QWidget *now = QApplication::focusWidget();
        EXPECT_TRUE(now && (now == view || view->isAncestorOf(now)));
        // Enter took the grid to the next cell.
        EXPECT_NE(view->FocusedColumn(), column);
    }
    // A quantity typed and Enter: the cell keeps the value, the next cell
    // opens its editor.
    TcxGridDBColumn *qty = bill->GetGridColumnByName(QStringLiteral("cvBillDetailQTY"));
    TypeIntoCell("cvBillDetailQTY", QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(LineValue("QTY").toDouble(), 7);
    EXPECT_NE(view->FocusedColumn(), qty);
    EXPECT_NE(view->indexWidget(view->currentIndex()), nullptr);
    CloseNewBills();
}

// Changes dropped at 新单 leave a new bill with nothing to save: the save
// action is off and the next 新单 asks nothing.
TEST_F(BillActionFormTest, ANewBillAfterDroppedChangesHasNothingToSave)
{
    StartClient();
    Open(QStringLiteral("销售出库单"));
    QMetaObject::invokeMethod(form, "UpdateActions");
    EXPECT_FALSE(Action("actSave")->isEnabled());
    TypeInto("edPartner", QStringLiteral("东方便利店"));
    TypeIntoCell("cvBillDetailGOODSCODE", QStringLiteral("YL001"));
    QMetaObject::invokeMethod(form, "UpdateActions");
    EXPECT_TRUE(Action("actSave")->isEnabled());
    {
        ModalAnswers answers({ModalAnswers::Button(1)});
        Action("actNewBill")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("单据内容已经改变，是否保存？")});
    }
    EXPECT_EQ(Lines()->RecordCount(), 0);
    QMetaObject::invokeMethod(form, "UpdateActions");
    EXPECT_FALSE(Action("actSave")->isEnabled());
    {
        ModalAnswers answers({});
        Action("actNewBill")->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(u'|').toStdString();
    }
    QMetaObject::invokeMethod(form, "UpdateActions");
    EXPECT_FALSE(Action("actSave")->isEnabled());
}

// The due date from the partner before the look-up lists are loaded: the
// bill date still changes, the due date stays empty.
TEST_F(BillActionFormTest, TheDueDateWaitsForThePartnerList)
{
    StartClient(false);
    Open(QStringLiteral("销售出库单"));
    if (Bill()->State() == TDADatasetState::Browse)
        Bill()->Edit();
    Bill()->FieldByName(QStringLiteral("PARTNER_ID")).SetValue(kCustomer);
    const QDateTime date(QDate(2026, 3, 2), QTime(9, 0));
    EXPECT_NO_THROW(Bill()->FieldByName(QStringLiteral("BILLDATE")).SetValue(date));
    EXPECT_EQ(BillValue("BILLDATE").toDateTime(), date);
    EXPECT_TRUE(BillValue("HOPEDATE").isNull());
    CloseNewBills();
}

TEST_F(BillActionFormTest, EscClosesTheTabAndOnlyExitSkipsTheConnectionCheck)
{
    StartClient();
    Open(QStringLiteral("采购入库单"));
    // Every action but 退出 checks the connection first.
    Framework()->Connected = false;
    {
        ModalAnswers answers({ModalAnswers::Button(1), ModalAnswers::Button(0)});
        Action("actRefresh")->trigger();
        EXPECT_EQ(answers.texts, (QStringList{QStringLiteral("您目前处于离线状态，是否尝试和服务器连接？"),
                                              QStringLiteral("没有和服务器连接，不能操作当前功能！")}));
    }
    const int tabs = pages->count();
    {
        // The new bill has nothing to save: 退出 closes it without a word.
        ModalAnswers answers({});
        Action("actExit")->trigger();
        EXPECT_TRUE(answers.texts.isEmpty());
    }
    EXPECT_EQ(pages->count(), tabs - 1);
    Framework()->Connected = true;

    // Esc inside the grid closes the tab too.
    Open(QStringLiteral("采购入库单"));
    TcxGridDBTableView *view = bill->GetDetailView();
    view->setFocus();
    {
        ModalAnswers answers({});
        QTest::keyClick(view, Qt::Key_Escape);
        QApplication::processEvents();
    }
    EXPECT_EQ(pages->count(), tabs - 1);
}

// The tool bar shows each action of the form with its glyph, the host's
// small image of the action's index, beside its caption.
TEST_F(BillActionFormTest, TheToolBarShowsTheActionsGlyphs)
{
    StartClient();
    Open(QStringLiteral("采购入库单"));
    auto *bar = form->findChild<QToolBar *>();
    ASSERT_NE(bar, nullptr);
    const auto button = [&](const QString &caption) -> QAction * {
        for (QAction *action : bar->actions())
            if (action->text() == caption)
                return action;
        return nullptr;
    };
    for (const auto &[caption, image] : {std::pair{"退出", 28}, {"列配置", 193}}) {
        QAction *item = button(QString::fromUtf8(caption));
        ASSERT_NE(item, nullptr) << caption;
        const QImage shown = item->icon().pixmap(QSize(16, 16)).toImage();
        EXPECT_FALSE(shown.isNull()) << caption;
        EXPECT_EQ(shown, ClientHooks().SmallImages.value(image).pixmap(QSize(16, 16)).toImage()) << caption;
    }
}

TEST_F(BillActionFormTest, ADiscardedBillMakesWayForANewOne)
{
    StartClient();
    Open(QStringLiteral("采购入库单"));
    TypePurchase(*this);
    // Esc in a cell's editor is the editor's: the bill stays open.
    const int tabs = pages->count();
    TcxCustomEdit *remark = OpenCell("cvBillDetailRemark1");
    ASSERT_NE(remark, nullptr);
    {
        ModalAnswers answers({});
        QTest::keyClick(remark->InnerEdit(), Qt::Key_Escape);
        QApplication::processEvents();
    }
    EXPECT_EQ(pages->count(), tabs);
    EXPECT_EQ(Lines()->RecordCount(), 1);
    Press(Qt::Key_S, Qt::ControlModifier);
    const qint64 discarded = handler->BillId;
    ASSERT_GT(discarded, 0);
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        Action("actDiscard")->trigger();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("是否要作废此单？作废后将会被永久删除！")});
    }
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ = %1").arg(discarded)).toInt(), 0);
    // The form goes on with a new, empty bill that can be typed into.
    EXPECT_EQ(handler->BillStatus, bsNormal);
    EXPECT_NE(handler->BillId, discarded);
    EXPECT_EQ(StatusText(), QStringLiteral("(未审核)"));
    EXPECT_TRUE(Bill()->Active());
    EXPECT_EQ(Lines()->RecordCount(), 0);
    CloseNewBills();
}

// A bill type that records missions offers those entered before, and a
// saved mission joins them once; the logistics company and amount take
// input while "物流代收" is ticked.
TEST_F(BillActionFormTest, MissionsAreOfferedOnceSavedAndLogisticsFollowItsCheckBox)
{
    StartClient();
    TMissionSaleAction::RegisterSelf(ActionClassOf<TMissionSaleAction>());
    const auto unregister = qScopeGuard([] { ActionRepository()->UnRegisterAction(TMissionSaleAction::Name); });
    // The process keeps one list: it starts as this profile has it.
    if (TqzLocalCache *kept = LocalCacheManager()->FindCache(TqzLocalMissionCache::CacheName))
        kept->Refresh();
    Open(TMissionSaleAction::Name);
    EXPECT_FALSE(form->findChild<TdxLayoutItem *>(QStringLiteral("MissionItem"))->isHidden());
    auto *mission = Control<TcxComboBox>("edMission");
    const auto items = [mission] { return qobject_cast<TcxComboBoxProperties *>(mission->Properties())->Items; };
    EXPECT_EQ(items(), QStringList());
    TypeInto("edPartner", QStringLiteral("东方便利店"));
    TypeInto("edStoreHouse", QStringLiteral("主仓库"));
    TypeInto("edOperator", QStringLiteral("张三"));
    TypeIntoCell("cvBillDetailGOODSCODE", QStringLiteral("YL001"));
    TypeIntoCell("cvBillDetailQTY", QStringLiteral("2"));
    TypeInto("edMission", QStringLiteral("城东工程 "));
    // The offscreen list of the combo box leaves no window active.
    QApplication::setActiveWindow(window);
    Press(Qt::Key_S, Qt::ControlModifier);
    const qint64 first = handler->BillId;
    ASSERT_FALSE(handler->NewBillPending);
    EXPECT_EQ(Value(QStringLiteral("SELECT MISSION FROM BILL WHERE ID_ = %1").arg(first)).toString(),
              QStringLiteral("城东工程"));
    EXPECT_EQ(items(), QStringList{QStringLiteral("城东工程")});
    auto *missions =
        dynamic_cast<TqzLocalMissionCache *>(LocalCacheManager()->FindCache(TqzLocalMissionCache::CacheName));
    ASSERT_NE(missions, nullptr);
    EXPECT_EQ(missions->Texts(), QStringList{QStringLiteral("城东工程")});

    // The same mission chosen again adds nothing.
    Press(Qt::Key_N, Qt::ControlModifier);
    TypeInto("edPartner", QStringLiteral("东方便利店"));
    TypeInto("edStoreHouse", QStringLiteral("主仓库"));
    TypeInto("edOperator", QStringLiteral("张三"));
    TypeIntoCell("cvBillDetailGOODSCODE", QStringLiteral("YL001"));
    TypeIntoCell("cvBillDetailQTY", QStringLiteral("1"));
    EXPECT_EQ(ChooseFromList(mission, QStringLiteral("城东工程")), QStringList{QStringLiteral("城东工程")});
    EXPECT_EQ(BillValue("Mission").toString(), QStringLiteral("城东工程"));
    QApplication::setActiveWindow(window);
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(handler->BillId, first);
    EXPECT_EQ(items(), QStringList{QStringLiteral("城东工程")});
    missions->Refresh();
    EXPECT_EQ(missions->Texts(), QStringList{QStringLiteral("城东工程")}) << "as the server has them";

    // The logistics company and amount take input while "物流代收" is
    // ticked.
    auto *enable = Control<QCheckBox>("ckEnableMaterialFlow");
    auto *company = Control<TcxCustomEdit>("edMaterialFlowCompany");
    auto *money = Control<TcxCustomEdit>("edMaterialFlowMoney");
    EXPECT_FALSE(enable->isChecked());
    EXPECT_FALSE(company->isEnabled());
    EXPECT_FALSE(money->isEnabled());
    enable->click();
    EXPECT_TRUE(company->isEnabled());
    EXPECT_TRUE(money->isEnabled());
    enable->click();
    EXPECT_FALSE(company->isEnabled());
    EXPECT_FALSE(money->isEnabled());
    CloseNewBills();

    // A sale that keeps no missions shows none.
    Open(QStringLiteral("销售出库单"));
    EXPECT_TRUE(form->findChild<TdxLayoutItem *>(QStringLiteral("MissionItem"))->isHidden());
    CloseNewBills();
}

// Every bill type of the module typed into its form, saved and posted as
// a user does: what each moves in the main store house and what each
// changes of the partners' receivables and payables, by hand.
TEST_F(BillActionFormTest, EveryBillTypeOfTheModuleIsEnteredSavedAndPosted)
{
    StartClient();
    const struct
    {
        const char *name;
        const char *partner;  // a code, or nullptr without a partner
        const char *qty;      // cola in the main store house; nullptr: a settlement
        const char *price;    // or the money of a settlement
        const char *paid;     // money paid with the bill, or nullptr
        double stock;         // the main store house's change
        double receivable;    // 东方便利店's
        double payable;       // 华南饮品批发有限公司's
    } cases[] = {
        // Returned at the cost it leaves with (240 at 1.60 each).
        {"采购退货单", "G001", "2", "1.6", nullptr, -2, 0, -3.20},
        {"采购入库单", "G001", "10", "2", nullptr, 10, 0, 20},
        {"采购入库单", "G001", "5", "2", "4", 5, 0, 6}, // 4.00 of the 10.00 paid in cash
        {"销售出库单", "K001", "4", "3", nullptr, -4, 11.40, 0}, // 4 × 3.00 less the customer's 5%
        {"销售退货单", "K001", "1", "3", nullptr, 1, -2.85, 0},
        {"采购订单", "G001", "3", "2", nullptr, 0, 0, 0},
        {"销售订单", "K001", "3", "3", nullptr, 0, 0, 0},
        {"其它入库单", nullptr, "6", "1", nullptr, 6, 0, 0},
        {"其它出库单", nullptr, "2", "1", nullptr, -2, 0, 0},
        {"报溢单", nullptr, "1", "1", nullptr, 1, 0, 0},
        {"报损单", nullptr, "1", "1", nullptr, -1, 0, 0},
        {"成品入库单", nullptr, "2", "1", nullptr, 2, 0, 0},
        {"生产领料单", nullptr, "3", "1", nullptr, -3, 0, 0},
        {"生产退料单", nullptr, "1", "1", nullptr, 1, 0, 0},
        {"调拨单", nullptr, "5", nullptr, nullptr, -5, 0, 0}, // into 门店仓库
        {"收款单", "K001", nullptr, "3", nullptr, 0, -3, 0},
        {"付款单", "G001", nullptr, "4", nullptr, 0, 0, -4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const double stock = StockOf(kCola).first;
        const double receivable = Account(kCustomer, "RECIEVE");
        const double payable = Account(kVendor, "PAY");
        QApplication::setActiveWindow(window);
        Open(QString::fromUtf8(c.name));
        ASSERT_NE(bill, nullptr);
        if (c.partner)
            TypeInto("edPartner", QString::fromLatin1(c.partner));
        if (!c.qty) {
            // A settlement: the money received or paid, in cash.
            TypeInto("edOperator", QStringLiteral("001"));
            TypeInto("edCurMoney", QString::fromLatin1(c.price));
        } else {
            if (QString::fromUtf8(c.name) == QStringLiteral("调拨单")) {
                TypeInto("edSrcStoreHouse", QStringLiteral("01"));
                TypeInto("edStoreHouse", QStringLiteral("02"));
            } else {
                TypeInto("edStoreHouse", QStringLiteral("01"));
            }
            TypeInto("edOperator", QStringLiteral("001"));
            TypeIntoCell("cvBillDetailGOODSCODE", QStringLiteral("YL001"));
            TypeIntoCell("cvBillDetailQTY", QString::fromLatin1(c.qty));
            if (c.price)
                TypeIntoCell("cvBillDetailPRICE", QString::fromLatin1(c.price));
            if (c.paid)
                TypeInto("edCurMoney", QString::fromLatin1(c.paid));
        }
        Press(Qt::Key_S, Qt::ControlModifier);
        ASSERT_GT(Value(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ = %1").arg(handler->BillId)).toInt(), 0);
        {
            ModalAnswers answers({ModalAnswers::Button(0)});
            Press(Qt::Key_A, Qt::ControlModifier);
        }
        EXPECT_EQ(handler->BillStatus, bsAudited);
        EXPECT_NEAR(StockOf(kCola).first - stock, c.stock, 1e-9);
        EXPECT_NEAR(Account(kCustomer, "RECIEVE") - receivable, c.receivable, 1e-9);
        EXPECT_NEAR(Account(kVendor, "PAY") - payable, c.payable, 1e-9);
        // The bill's vouchers balance.
        EXPECT_NEAR(Value(QStringLiteral("SELECT COALESCE(SUM(DEBIT) - SUM(CREDIT), 0) FROM CREDENCE WHERE BILL_ID = %1")
                              .arg(handler->BillId))
                        .toDouble(),
                    0, 1e-9);
        ActionController()->CloseAll();
    }
    // The transfer's goods arrived.
    EXPECT_NEAR(BillClient::StockOf(database, kCola, kShopStore).first, 5, 1e-9);
}

TEST(BillActionFormRules, FreightSharesAddUpToTheTotal)
{
    EXPECT_EQ(TqzBillActionForm::AllocateFreight({1, 1, 1}, 10), (QList<double>{3.3333, 3.3333, 3.3334}));
    EXPECT_EQ(TqzBillActionForm::AllocateFreight({2, 6}, 1), (QList<double>{0.25, 0.75}));
    // Base quantities that sum to 0 cannot share it.
    EXPECT_TRUE(TqzBillActionForm::AllocateFreight({1, -1}, 10).isEmpty());
    EXPECT_TRUE(TqzBillActionForm::AllocateFreight({}, 10).isEmpty());
}

TEST(BillActionFormRules, StatusTextsColoursAndDueDateCaptions)
{
    const struct
    {
        TqzBillStatus status;
        const char *text;
        QColor color;
    } looks[] = {
        {bsNormal, "(未审核)", Qt::black},
        {bsAudited, "(已审核)", Qt::blue},
        {bsRedWord, "(已红冲)", Qt::red},
        {bsDiscarded, "(已作废)", Qt::darkGreen},
        {bsHangup, "(挂单)", Qt::darkGreen},
        {bsCanNotNew, "(不能开单或无[新单]权限，当前单据不允许编辑)", Qt::red},
    };
    for (const auto &look : looks) {
        EXPECT_EQ(TqzBillActionForm::LookOfStatus(look.status).text, QString::fromUtf8(look.text));
        EXPECT_EQ(TqzBillActionForm::LookOfStatus(look.status).color, look.color) << look.text;
    }
    for (const char *code : {"Purchase", "SALERETURN"})
        EXPECT_EQ(TqzBillActionForm::HopeDateCaption(QString::fromLatin1(code)), QStringLiteral("付款日期"));
    for (const char *code : {"Sale", "SaleAndReturn", "purchasereturn"})
        EXPECT_EQ(TqzBillActionForm::HopeDateCaption(QString::fromLatin1(code)), QStringLiteral("收款日期"));
    EXPECT_TRUE(TqzBillActionForm::IsCopyForbidden(1667));
    EXPECT_FALSE(TqzBillActionForm::IsCopyForbidden(41));
}

void TypePurchase(BillActionFormTest &t)
{
    t.TypeInto("edPartner", QStringLiteral("华南"));
    t.TypeInto("edStoreHouse", QStringLiteral("主仓库"));
    t.TypeInto("edOperator", QStringLiteral("张三"));
    t.TypeIntoCell("cvBillDetailGOODSCODE", QStringLiteral("YL001"));
    t.TypeIntoCell("cvBillDetailQTY", QStringLiteral("120"));
    t.TypeIntoCell("cvBillDetailPRICE", QStringLiteral("1.9"));
}

} // namespace

#include "qzBillActionFormTest.moc"
