// Printing the goods list of the built qzBaseInfo.so over 127.0.0.1: the
// rows the grid shows, in its order, under the captions of the server's
// alias table, into a PDF read back with pdftotext; the alias rows that are
// hidden, a printer that names no print table, and the tool bar's print
// commands.

#include "BaseInfoListFixture.h"

#include "BaseInfoObjects/qzBaseInfoPrinter.h"
#include "fuStyleName.h"
#include "qzClientClasses.h"

#include "cxGrid.h"
#include "frxClass.h"
#include "frxDBSet.h"

#include "DARemoteDataAdapter.h"

#include <QtCore/QProcess>
#include <QtGui/QAction>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace BaseInfoTest;

namespace {

// Two more goods whose names hold "可", each in a class of its own.
constexpr qint64 kSnack = 990201;  // "可比克", 方便食品
constexpr qint64 kEraser = 990202; // "可擦笔", 日用百货

// The client, its database and the rows added in SetUpTestSuite live for the whole suite, so a
// test meets what earlier ones left: goods, styles, print log rows. A test that needs a count or a
// first style depends on no other test having touched the same action before it.
class qzBaseInfoPrinter : public BaseInfoListFixture
{
protected:
    static void SetUpTestSuite()
    {
        StartClient(QStringLiteral("BaseInfoPrinter.WDB"));
        TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("blank.fr3")),
                              folder->filePath(QStringLiteral("blank.fr3")));
        // PrintToPdf calls Print() with no ModalAnswers in place, so a prompt would find nobody to
        // answer it.
        ClientConfig()->PromptWhenPrinting = false;
        // DesignedStyle counts on its style being the action's first and therefore its default; a
        // row already stored for these owners could take that place.
        Exec(QStringLiteral("delete from PRINTSTYLES where OWNER between 10001 and 10004"));
        // arg() replaces both %1 at once, so ID_ and BASEGOODSID are equal (990201 and 990201):
        // the row is its own base goods and belongs in the print, unlike YL001X.
        Exec(QStringLiteral("insert into GOODS (ID_, NAME_, PY_, CODE_, GOODSCLASS_ID, BASEGOODSID, RATE, UNIT) "
                            "values (%1, '可比克', 'KBK', 'SP009', 10223, %1, 1, '袋')")
                 .arg(kSnack));
        // Class 10224 lies one above the snack's 10223, which is what lets a descending sort on
        // the class tell the two rows apart.
        Exec(QStringLiteral("insert into GOODS (ID_, NAME_, PY_, CODE_, GOODSCLASS_ID, BASEGOODSID, RATE, UNIT) "
                            "values (%1, '可擦笔', 'KCB', 'RY009', 10224, %1, 1, '支')")
                 .arg(kEraser));
    }
    static void TearDownTestSuite() { StopClient(); }

    // The goods tab listing every goods (an empty search).
    static TqzBaseInfoAction *AllGoods()
    {
        TqzBaseInfoAction *action = Open("商品信息");
        // The edit is emptied before the search is triggered, as the trigger runs the query with
        // the text it finds there. The first test checks that the action then stands on biqtAny.
        action->GetActionForm()->findChild<QLineEdit *>(QStringLiteral("edSearch"))->clear();
        action->GetActionFormIntf()->FindAction(QStringLiteral("actSearch"))->trigger();
        return action;
    }
    // A style of the action with the default layout of the list, made as
    // the style manager makes and designs one; the action's first style is
    // its default (the suite's profile has none of the template's
    // standard list styles).
    static void DesignedStyle(TqzBaseInfoAction *action, const QString &name)
    {
        TqzBaseInfoPrinter *printer = action->GetPrinter();
        {
            // The inner block ends these answers before the next ones are set up, so the name
            // prompt and the designer each meet their own handler.
            ModalAnswers answers({[name](QWidget *w) {
                auto *prompt = qobject_cast<TfmStyleName *>(w);
                if (!prompt) {
                    // A window of another kind is reported and dismissed: left open, it would keep
                    // AddStyle() from returning and the test would hang instead of failing.
                    ADD_FAILURE() << "no name prompt: " << DialogTest::Describe(w);
                    DialogTest::Dismiss(w);
                    return;
                }
                prompt->edtName->setText(name);
                prompt->btnOk->click();
            }});
            printer->AddStyle();
        }
        ModalAnswers answers({ModalAnswers::Close()});
        printer->Design();
    }
    static QString PrintToPdf(TqzBaseInfoAction *action, const QString &name)
    {
        const QString pdf = folder->filePath(name);
        // The device must have its file before Print() starts. The .pdf suffix makes QPrinter
        // write a PDF instead of sending pages to a printer.
        action->GetPrinter()->PrintDevice().setOutputFileName(pdf);
        action->Print();
        return pdf;
    }
    static QString PdfText(const QString &pdf)
    {
        QProcess process;
        // -layout keeps each row on its line and the rows in page order, which the position checks
        // of the first test rely on; "-" sends the text to standard output.
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // Waits up to 30 seconds. If pdftotext cannot be started the text is empty, and the
        // callers' checks for text that must be there fail.
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }
};

TEST_F(qzBaseInfoPrinter, TheGridsFilteredRowsPrintInClassOrderUnderTheAliasCaptions)
{
    TqzBaseInfoAction *action = AllGoods();
    ASSERT_EQ(action->QueryKind, biqtAny);
    // Puts the list's cursor on a known row, so that the check after the print can show that
    // printing moved neither the cursor nor the list's own data.
    ASSERT_TRUE(action->ListTable->Locate(QStringLiteral("ID_"), {kEraser}));
    DesignedStyle(action, QStringLiteral("商品列表"));

    TcxGridDBTableView *view = action->GetBaseInfoGridView();
    // Three base goods hold "可": the cola, 可比克 and 可擦笔. That is the record count of 3 expected
    // from the print table below.
    view->Filter().SetFieldCondition(QStringLiteral("NAME_"), TcxFilterOperatorKind::Like, QStringLiteral("%可%"));
    // Leaves the class as the only sort key; a key already set would otherwise rank before it and
    // decide the order.
    view->ClearSorting();
    view->GetColumnByFieldName(QStringLiteral("GOODSCLASS_ID"))->SetSortOrder(TcxSortOrder::Descending);

    const QString text = PdfText(PrintToPdf(action, QStringLiteral("goods.pdf")));
    // The twelve columns are narrow: longer captions wrap in the PDF, so
    // they are read from the printed pages' texts, the short ones from both.
    const QStringList printed = action->GetPrinter()->Report->PreparedPages().Texts();
    for (const char *caption : {"商品编号", "商品名称", "规格型号", "类别编号", "商品类别", "生产厂家", "最近进价"})
        EXPECT_TRUE(printed.contains(TestSupport::Text(caption))) << caption;
    for (const char *caption : {"单位", "条码", "零售价", "产地", "备注"})
        EXPECT_TRUE(text.contains(TestSupport::Text(caption))) << caption << "\n" << text.toStdString();
    EXPECT_FALSE(printed.contains(TestSupport::Text("拼音码"))) << "a hidden alias is no column";
    // KBK is the PY_ value of 可比克, a row that does print, so its absence shows that the column is
    // missing and not the row.
    EXPECT_FALSE(text.contains(QStringLiteral("KBK"))) << "nor its values";
    EXPECT_FALSE(text.contains(TestSupport::Text("矿泉水"))) << "the grid's filter holds";
    EXPECT_FALSE(text.contains(QStringLiteral("YL001X"))) << "only base goods print";
    const qsizetype eraser = text.indexOf(QStringLiteral("RY009"));
    const qsizetype snack = text.indexOf(QStringLiteral("SP009"));
    // This search would also hit the start of YL001X; the check above that YL001X is absent ties
    // the position to the cola itself.
    const qsizetype cola = text.indexOf(QStringLiteral("YL001"));
    // indexOf gives -1 for a missing code, and -1 would pass the "less than" checks below, so
    // presence is asserted first.
    ASSERT_GE(eraser, 0) << text.toStdString();
    ASSERT_GE(snack, 0);
    ASSERT_GE(cola, 0);
    EXPECT_LT(eraser, snack) << "class 10224 before 10223, as the grid sorts";
    EXPECT_LT(snack, cola);
    EXPECT_TRUE(text.contains(TestSupport::Text("第1页 共1页")));
    // Counted before the second print further down, while this action has been printed once.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from PRINTLOG where ACTIONNAME = '%1'")
                        .arg(action->GetActionName()))
                  .toInt(),
              1);

    // The list itself keeps its rows and order.
    EXPECT_EQ(action->ListTable->FieldByName(QStringLiteral("ID_")).AsLargeInt(), kEraser);
    EXPECT_EQ(action->GetPrinter()->PrintTable->RecordCount(), 3);

    // Without a filter in the grid, every row of the class prints.
    view->Filter().Root.Clear();
    view->Filter().Active = false;
    ShowClass(action, kColaClass);
    // The kind and the class are set together: biqtClass takes its class from QueryClassId. The
    // snack, of class 10223, must then stay out even with no filter in the grid.
    action->QueryKind = biqtClass;
    action->QueryClassId = kColaClass;
    const QString classText = PdfText(PrintToPdf(action, QStringLiteral("class.pdf")));
    EXPECT_TRUE(classText.contains(TestSupport::Text("矿泉水"))) << classText.toStdString();
    EXPECT_FALSE(classText.contains(QStringLiteral("SP009")));
    // The print table is the one used for the filtered print above; a filter left on it would drop
    // 矿泉水, whose name has no "可".
    EXPECT_FALSE(action->GetPrinter()->PrintTable->Filtered());
}

TEST_F(qzBaseInfoPrinter, HiddenAliasRowsGiveNoEntryAndEachFieldHasOne)
{
    TqzBaseInfoAction *action = Open("往来单位");
    TqzBaseInfoPrinter *printer = action->GetPrinter();
    EXPECT_EQ(printer->PrintTableName, QStringLiteral("PRINT_PARTNER"));
    // The field name is in lower case on purpose: it has to replace the server's own row for
    // LINKMAN although the spelling differs.
    Exec(QStringLiteral("insert into REPORT_ALIASES (ID_, TABLENAME, FIELDNAME, CAPTION, ISVISIBLE) "
                        "values (990301, 'PRINT_PARTNER', 'linkman', '联络人', 1)"));
    // Builds the aliases again, now with the inserted row; each entry has the form FIELD=caption.
    printer->ProcessAlias();
    const QStringList aliases = printer->PrintDataSet->FieldAliases;
    EXPECT_TRUE(aliases.contains(TestSupport::Text("CODE_=单位编号"))) << aliases.join(u',').toStdString();
    EXPECT_TRUE(aliases.contains(TestSupport::Text("RECIEVE=应收款")));
    for (const char *hidden : {"BANKCODE", "TAXCODE", "ID_"}) {
        // The "=" is part of the prefix, so a longer field name that merely begins with ID_ does
        // not count as a hit.
        for (const QString &line : aliases)
            EXPECT_FALSE(line.startsWith(QLatin1String(hidden) + u'=')) << line.toStdString();
    }
    // filter() returns every entry for the field in either spelling, so equality with a one-entry
    // list proves both that there is no duplicate and that the later caption won.
    EXPECT_EQ(aliases.filter(QStringLiteral("LINKMAN="), Qt::CaseInsensitive),
              QStringList{TestSupport::Text("linkman=联络人")})
        << "a second row of a field replaces the first";
    // The database is shared by the suite, so the extra alias would otherwise show up in later
    // tests.
    Exec(QStringLiteral("delete from REPORT_ALIASES where ID_ = 990301"));
}

TEST_F(qzBaseInfoPrinter, AnotherKindPrintsAfterAListSortedAndFilteredOnFieldsItLacks)
{
    TqzBaseInfoAction *goods = AllGoods();
    TcxGridDBTableView *view = goods->GetBaseInfoGridView();
    view->Filter().SetFieldCondition(QStringLiteral("BARCODE"), TcxFilterOperatorKind::Like, QStringLiteral("69%"));
    view->ClearSorting();
    view->GetColumnByFieldName(QStringLiteral("BARCODE"))->SetSortOrder(TcxSortOrder::Descending);
    TqzBaseInfoPrinter *goodsPrinter = goods->GetPrinter();
    // The data is fetched first, then the grid's sort and filter are carried over to it. The two
    // asserts after this confirm the starting state, without which the rest of the test would
    // prove nothing.
    goodsPrinter->PrepareReportData();
    goodsPrinter->ProcessSort();
    ASSERT_TRUE(goodsPrinter->PrintTable->Filtered());
    ASSERT_EQ(goodsPrinter->PrintTable->IndexFieldNames(), QStringLiteral("BARCODE"));

    // The print table is the system module's, shared by the lists.
    TqzBaseInfoAction *storeHouses = Open("仓库信息");
    TqzBaseInfoPrinter *printer = storeHouses->GetPrinter();
    ASSERT_EQ(printer->PrintTable, goodsPrinter->PrintTable);
    // ProcessSort is not called for this list, so the BARCODE filter has to be gone through
    // PrepareReportData alone. The count against STOREHOUSE shows that no row was lost to it.
    printer->PrepareReportData();
    EXPECT_EQ(printer->PrintTable->LogicalName(), QStringLiteral("PRINT_STOREHOUSE"));
    EXPECT_FALSE(printer->PrintTable->Filtered());
    EXPECT_EQ(printer->PrintTable->RecordCount(),
              Value(QStringLiteral("select count(*) from STOREHOUSE where STOREHOUSECLASS_ID = %1")
                        .arg(storeHouses->QueryClassId))
                  .toInt());
}

// A list of the shops whose printer is the plain one: no print table
// named. Registered once under 9811, bound to tables of its own as a list
// form binds its.
class TPlainPrintAction : public TqzBaseInfoAction
{
    Q_OBJECT
public:
    using TqzBaseInfoAction::TqzBaseInfoAction;

    static void RegisterSelf(const TqzActionClass &cls)
    {
        ActionRepository()->RegisterAction(9811, QStringLiteral("门店列表打印"), cls, nullptr, atBaseInfo);
    }
    static std::unique_ptr<TPlainPrintAction> Make()
    {
        // The repository outlives the action made here, so a second call must not register 9811
        // again.
        if (!ActionRepository()->ActionExists(9811))
            RegisterSelf(ActionClassOf<TPlainPrintAction>());
        auto action = std::make_unique<TPlainPrintAction>();
        action->Class = &ActionClassOf<TPlainPrintAction>();
        action->OnInit();
        action->adapter.SetRemoteService(Framework()->GetROBaseInfoService());
        // ListDataAdapter and ListTable point at members of the action itself, so they are valid
        // only as long as the action the caller owns.
        action->ListDataAdapter = &action->adapter;
        action->table.SetLogicalName(QStringLiteral("Shop"));
        action->ListTable = &action->table;
        return action;
    }
    void DoInitConfig(TqzBaseInfoConfig &config) override
    {
        // The base fills the config first; the other way round it could overwrite the name set
        // here.
        TqzBaseInfoAction::DoInitConfig(config);
        config.LogicalName = QStringLiteral("Shop");
    }

    TDARemoteDataAdapter adapter;
    TDADataTable table;
};

TEST_F(qzBaseInfoPrinter, APrinterWithoutPrintTableAsksForTheEmptyNameAndGetsTheServersError)
{
    const std::unique_ptr<TPlainPrintAction> action = TPlainPrintAction::Make();
    TqzBaseInfoPrinter *printer = action->GetPrinter();
    EXPECT_TRUE(printer->PrintTableName.isEmpty());
    // A plain try block instead of EXPECT_THROW, because the text matters too: the empty quotes in
    // it are the empty table name the client sent.
    try {
        printer->PrepareReportData();
        ADD_FAILURE() << "the server answered an empty table name";
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.contains(QStringLiteral("没有名为“”的数据集！"))) << e.what();
    }
    // Printing without a style says so before anything is read.
    ModalAnswers answers({ModalAnswers::Button(0)});
    EXPECT_THROW(action->Print(), EqzAbort);
    EXPECT_EQ(answers.texts, QStringList{TestSupport::Text("设定的打印样式不存在，请先增加打印样式！")});
}

TEST_F(qzBaseInfoPrinter, TheToolBarPrintsPreviewsAndOpensTheStyleManager)
{
    TqzBaseInfoAction *action = Open("仓库信息");
    QWidget *form = action->GetActionForm();
    for (const char *name : {"actPrint", "actPreview", "actPrintStyle"}) {
        QAction *command = action->GetActionFormIntf()->FindAction(QLatin1String(name));
        ASSERT_NE(command, nullptr) << name;
        EXPECT_TRUE(command->isEnabled()) << name << " for the administrator";
    }
    Shot(form, "BaseInfoListPrintCommands");
    // Without a style the preview below would have nothing to lay out, as the previous test shows
    // for Print().
    DesignedStyle(action, QStringLiteral("仓库列表"));
    {
        ModalAnswers answers({ModalAnswers::Close()});
        action->GetActionFormIntf()->FindAction(QStringLiteral("actPrintStyle"))->trigger();
        ASSERT_EQ(answers.texts.size(), 0);
    }
    {
        ModalAnswers answers({[](QWidget *w) {
            // An EXPECT and not an ASSERT: an ASSERT would leave the lambda on a wrong title and
            // the preview would stay open.
            EXPECT_EQ(w->windowTitle(), TestSupport::Text("打印预览--仓库信息"));
            DialogTest::Dismiss(w);
        }});
        action->GetActionFormIntf()->FindAction(QStringLiteral("actPreview"))->trigger();
    }
    // The dataset is read after the preview has been closed: it still holds the caption and the
    // rows the preview was made from.
    TfrxDBDataset *printed = action->GetPrinter()->PrintDataSet;
    EXPECT_EQ(printed->UserName, TestSupport::Text("仓库信息"));
    EXPECT_EQ(printed->RecordCount(),
              Value(QStringLiteral("select count(*) from STOREHOUSE where STOREHOUSECLASS_ID = %1")
                        .arg(action->QueryClassId))
                  .toInt());
}

} // namespace

#include "qzBaseInfoPrinterTest.moc"
