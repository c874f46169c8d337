// Printing the queries of the built qzQueries.so over 127.0.0.1 on a copy
// of the demo profile with a purchase and a sale of cola posted, into PDF
// files read back with pdftotext: the rows the grid shows under the
// grid's captions, the header's date range, the costs a clerk may not see
// masked, and the result table's own filter afterwards.

#include "QueryClientFixture.h"

#include "fuPreview.h"
#include "fuStyleName.h"
#include "qzActionPermit.h"

#include "frxClass.h"
#include "frxDBSet.h"

#include <QtCore/QRegularExpression>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace QueryTest;

namespace {

// Runs queries, prints or previews their results through the report engine and compares the text
// of the PDF files with the rows of the result table. A test usually opens an action, sets its
// range, runs the query, has StyledPrinter make a printer with a style and then calls PrintToPdf,
// which relies on that printer being there. Name prompt, designer, tips and preview are modal, so
// a ModalAnswers object has to be in place before the call that opens them. The client session and
// its folder are shared by the tests of a suite.
class qzQueryPrinter : public QueryClientFixture
{
protected:
    static void SetUpTestSuite() { Start(QStringLiteral("QueryPrinter.WDB")); }
    static void TearDownTestSuite() { StopClient(); }

    // The defaults log in the administrator; the clerk's fixture passes its own user and password.
    static void Start(const QString &databaseName, qint64 user = kAdministrator,
                      const QString &password = kAdministratorPassword)
    {
        StartClient(databaseName, user, password);
        TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("blank.fr3")),
                              folder->filePath(QStringLiteral("blank.fr3")));
    }

    // The action's printer with a style of the default layout, made as the
    // style manager makes and designs one; the first style is the default.
    static TqzQueryPrinter *StyledPrinter(TqzQueryActionHandler *action)
    {
        // The printer is created first because the styles are reached through it. It stays owned
        // by the action, and callers get a plain pointer.
        action->CreatePrinter(false);
        TqzQueryPrinter *printer = action->Printer.get();
        // With a style already there, neither prompt nor designer is opened, so no answers are
        // needed.
        if (printer->Styles->Active() && !printer->Styles->IsEmpty())
            return printer;
        {
            // Set before AddStyle, which doesn't return until its name prompt is closed. The block
            // ends this set of answers before the one for the designer is made.
            ModalAnswers answers({[](QWidget *w) {
                auto *prompt = qobject_cast<TfmStyleName *>(w);
                if (!prompt) {
                    ADD_FAILURE() << "no name prompt: " << DialogTest::Describe(w);
                    // An unexpected dialog is closed as well as reported; left open, it would keep
                    // AddStyle from returning.
                    DialogTest::Dismiss(w);
                    return;
                }
                prompt->edtName->setText(QStringLiteral("查询列表"));
                prompt->btnOk->click();
            }});
            printer->AddStyle();
        }
        ModalAnswers answers({ModalAnswers::Close()});
        printer->Design();
        return printer;
    }
    static QString PrintToPdf(TqzQueryActionHandler *action, const QString &name)
    {
        const QString pdf = folder->filePath(name);
        // Set before printing: given a name ending in .pdf, QPrinter writes a PDF file and doesn't
        // go to a printer. The text is read once Print has returned.
        action->Printer->PrintDevice().setOutputFileName(pdf);
        action->Print();
        return PdfText(pdf);
    }
    // The stock movements of the last week for every class.
    static TqzTreeQueryActionHandler *StockReport()
    {
        auto *action = Open<TqzTreeQueryActionHandler>("库存收发汇总");
        SetRange(action, Day(7), Day(0));
        action->DoQuery();
        return action;
    }
    // The codes of the rows for which the condition holds.
    static QStringList CodesWhere(TDADataTable *table, const std::function<bool(const QString &code, double iniQty)> &keep)
    {
        QStringList codes;
        // Walks the table itself, so it sees the rows the table's current filter lets through and
        // leaves the cursor at the end. To judge every row, the caller has to switch the filter
        // off first.
        for (table->First(); !table->Eof(); table->Next()) {
            const QString code = table->FieldByName(QStringLiteral("CODE_")).AsString();
            if (keep(code, table->FieldByName(QStringLiteral("INIQTY")).AsFloat()))
                codes << code;
        }
        return codes;
    }
};

// DoQuery is left out on purpose. Each call must show exactly one tip, answered by its first
// button, and must stop before a printer is created.
TEST_F(qzQueryPrinter, PrintingWithoutAResultShowsATip)
{
    auto *action = Open("单据搜索");
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        action->Print();
        ASSERT_EQ(answers.texts.size(), 1);
        EXPECT_EQ(answers.texts[0], TestSupport::Text("请先进行查询后再打印！"));
    }
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        action->PrintPreview();
        ASSERT_EQ(answers.texts.size(), 1);
        EXPECT_EQ(answers.texts[0], TestSupport::Text("请先进行查询后再打印预览！"));
    }
    EXPECT_EQ(action->Printer, nullptr) << "nothing was made";
}

// The result table has a filter of its own and the grid has another; a row is to be printed only
// if both let it through. A row with INIQTY 5 and code YL001 prints, while one with INIQTY 0 or
// another code prefix doesn't.
TEST_F(qzQueryPrinter, TheRowsOfBothFiltersPrintAndTheResultKeepsItsOwnFilter)
{
    TqzTreeQueryActionHandler *action = StockReport();
    TDADataTable *table = action->QueryDataTable;
    ASSERT_GT(table->RecordCount(), 2);
    StyledPrinter(action);

    // The result's own filter A, the grid's filter B.
    table->SetFilter(QStringLiteral("INIQTY > 0"));
    table->SetFiltered(true);
    TcxGridDBTableView *view = action->GetFormIntf()->GetQueryView();
    view->Filter().SetFieldCondition(QStringLiteral("CODE_"), TcxFilterOperatorKind::Like, QStringLiteral("YL%"));
    // Taken with the table's own filter on, as the state to compare with after printing.
    const QStringList all = Column(table, "CODE_");
    // Switched off so that both lists are worked out from the full result by plain C++ conditions,
    // independent of the filters under test.
    table->SetFiltered(false);
    const QStringList printedCodes =
        CodesWhere(table, [](const QString &code, double iniQty) { return iniQty > 0 && code.startsWith(u"YL"); });
    const QStringList otherCodes =
        CodesWhere(table, [](const QString &code, double iniQty) { return !(iniQty > 0 && code.startsWith(u"YL")); });
    table->SetFiltered(true);
    // With either list empty, its loop below would check nothing and still pass.
    ASSERT_FALSE(printedCodes.isEmpty());
    ASSERT_FALSE(otherCodes.isEmpty());

    const QString text = PrintToPdf(action, QStringLiteral("both.pdf"));
    for (const QString &code : printedCodes)
        EXPECT_TRUE(text.contains(code)) << code.toStdString() << "\n" << text.toStdString();
    // Word boundaries keep a code from being found inside a longer one: YL001 doesn't match in
    // YL0012.
    for (const QString &code : otherCodes)
        EXPECT_FALSE(QRegularExpression(QStringLiteral("\\b") + code + QStringLiteral("\\b")).match(text).hasMatch())
            << code.toStdString();
    EXPECT_TRUE(action->Printer->Report->PreparedPages().Texts().contains(TestSupport::Text("期末数量")))
        << "the grid's captions";
    EXPECT_EQ(table->Filter(), QStringLiteral("INIQTY > 0"));
    EXPECT_TRUE(table->Filtered());
    EXPECT_EQ(Column(table, "CODE_"), all) << "the result shows its rows as before";
    // One print so far, so one log row for this action; the second print comes after this check.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from PRINTLOG where ACTIONNAME = '%1'")
                        .arg(action->GetActionName()))
                  .toInt(),
              1);

    // Another grid filter, and a print without preview: the printout holds
    // the rows the grid shows now.
    view->Filter().Root.Clear();
    view->Filter().SetFieldCondition(QStringLiteral("CODE_"), TcxFilterOperatorKind::Like, printedCodes[0]);
    // The printer and its style are still there from the first print, so StyledPrinter isn't
    // called again.
    const QString again = PrintToPdf(action, QStringLiteral("again.pdf"));
    EXPECT_TRUE(again.contains(printedCodes[0]));
    for (const QString &code : printedCodes.mid(1))
        EXPECT_FALSE(again.contains(code)) << code.toStdString();
}

TEST_F(qzQueryPrinter, ThePreviewShowsTheHeadersDateRangeAndTheRows)
{
    TqzTreeQueryActionHandler *action = StockReport();
    StyledPrinter(action);
    const QString pdf = folder->filePath(QStringLiteral("preview.pdf"));
    {
        // Runs while PrintPreview is waiting in the modal dialog, which is when the preview can be
        // photographed and exported. Dismissing it lets PrintPreview return, and the PDF is read
        // after that.
        ModalAnswers answers({[&](QWidget *w) {
            auto *preview = qobject_cast<TfmPreview *>(w);
            if (!preview) {
                ADD_FAILURE() << "no preview: " << DialogTest::Describe(w);
                DialogTest::Dismiss(w);
                return;
            }
            Shot(preview, "preview");
            EXPECT_TRUE(preview->ExportTo(TfmPreview::TExportKind::Pdf, pdf));
            DialogTest::Dismiss(w);
        }});
        action->PrintPreview();
    }
    const QString text = PdfText(pdf);
    // The range is one text of the header; the narrow cell wraps it in the
    // PDF.
    const QString begin = Day(7).toString(QStringLiteral("yyyy-MM-dd"));
    const QString end = Day(0).toString(QStringLiteral("yyyy-MM-dd"));
    // The prepared pages hold the text before it is wrapped, so the whole range can be found here
    // in one piece; in the PDF its two dates are looked for separately.
    EXPECT_TRUE(action->Printer->Report->PreparedPages().Texts().contains(begin + TestSupport::Text(" 至 ") + end));
    EXPECT_TRUE(text.contains(begin)) << text.toStdString();
    EXPECT_TRUE(text.contains(end));
    EXPECT_TRUE(text.contains(TestSupport::Text("所有类别")));
    EXPECT_TRUE(text.contains(TestSupport::Text("日期范围")));
    EXPECT_TRUE(text.contains(QStringLiteral("YL001")));
    EXPECT_TRUE(text.contains(TestSupport::Text("可乐")));
}

// Three fields stand for the cases: ObjectId has a column with another caption but gets no alias,
// CODE_ takes its column's caption, and Y_PARTNER_ID has no column.
TEST_F(qzQueryPrinter, OnlyFieldsWithAColumnOfAnotherCaptionGetAnAlias)
{
    auto *action = Open("单据搜索");
    SetRange(action, Day(7), Day(0));
    action->DoQuery();
    TcxGridDBTableView *view = action->GetFormIntf()->GetQueryView();
    view->CreateColumn(QStringLiteral("OBJECTID"), TestSupport::Text("对象"));
    view->CreateColumn(QStringLiteral("REMARK"), QStringLiteral("remark"));
    action->CreatePrinter(false);
    TqzQueryPrinter *printer = action->Printer.get();
    TDADataTable *table = action->QueryDataTable;
    // The field definitions are exchanged while the table is closed. The report's data sets are
    // set up after it is open again, since the aliases follow from the fields and the grid's
    // columns.
    table->Close();
    table->SetFieldDefs({TDAFieldDef(QStringLiteral("ObjectId"), TDADataType::LargeInt),
                         TDAFieldDef(QStringLiteral("CODE_"), TDADataType::String, 20),
                         TDAFieldDef(QStringLiteral("Y_PARTNER_ID"), TDADataType::LargeInt)});
    table->Open();
    printer->InitReportDataSets();
    EXPECT_EQ(printer->QueryReportDataSet->FieldAliases, (QStringList{TestSupport::Text("CODE_=单据编号")}))
        << "no column: no alias; ObjectId never";
    EXPECT_EQ(printer->QueryReportDataSet->UserName, action->GetActionName());
    // The field is found whatever its case, and the answer has the report's form: data set name, a
    // dot, then the alias in quotes.
    EXPECT_EQ(printer->GetReportFieldName(QStringLiteral("code_")),
              action->GetActionName() + TestSupport::Text(".\"单据编号\""));
    const auto &sets = printer->Report->DataSets();
    // The order matters to the checks below: header, rows, footer.
    ASSERT_EQ(sets.Count(), 3);
    EXPECT_EQ(sets.Item(0)->UserName, TestSupport::Text("表头"));
    EXPECT_EQ(sets.Item(1), printer->QueryReportDataSet);
    EXPECT_EQ(sets.Item(2)->UserName, TestSupport::Text("表尾"));
    EXPECT_EQ(printer->FooterData->FieldByName(QStringLiteral("PRINTUSER")).AsString(),
              LoginObject()->GetLoginInfo()->UserName);
}

// Needs no client, as the field list stands by itself. Names are compared without regard to case:
// adding "daterange" after "DATERANGE" hands back the first field, with its caption and value
// unchanged.
TEST(qzQueryPagerFields, ARepeatedFieldKeepsTheFirst)
{
    TqzQueryPagerFields fields;
    fields.Add(QStringLiteral("DATERANGE"), QStringLiteral("日期范围"), TDADataType::String, QStringLiteral("A"), 20);
    TqzQueryPagerField *again =
        fields.Add(QStringLiteral("daterange"), QStringLiteral("别的"), TDADataType::Integer, 5);
    ASSERT_EQ(fields.Count(), 1);
    EXPECT_EQ(again, fields.Items(0));
    EXPECT_EQ(again->Caption, QStringLiteral("日期范围"));
    EXPECT_EQ(again->Value.toString(), QStringLiteral("A"));
    // A field added without a name is not taken for a repeat, so the count goes to 2.
    fields.Add();
    EXPECT_EQ(fields.Count(), 2);
    EXPECT_EQ(fields.FindField(QStringLiteral("DateRange")), again);
}

// 张三, the demo clerk, may not see costs: his login sets the cost styles to
// asterisks. The administrator lets him run, preview and print the sales
// summary.
class qzQueryPrinterForClerk : public qzQueryPrinter
{
protected:
    static constexpr qint64 kSaleByGoods = 10102; // the action "商品销售汇总"

    // Hides the base class's set-up, so this suite logs in once, as the clerk; the tear-down is
    // inherited.
    static void SetUpTestSuite()
    {
        Start(QStringLiteral("QueryPrinterClerk.WDB"), kClerk, kClerkPassword);
        // PERMITFLAGS is a bit set, and each right is the bit at its enumerator's position. The
        // shifts bind tighter than the bitwise or, so no brackets are needed.
        Exec(QStringLiteral("INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, PERMITFLAGS) VALUES (89301, %1, %2, %3)")
                 .arg(kClerk)
                 .arg(kSaleByGoods)
                 .arg(1 << ptDo | 1 << ptPrint | 1 << ptPrintPreview));
        // The row was inserted after the login, so the permits are read again for it to count.
        PermitController()->Refresh();
    }
};

TEST_F(qzQueryPrinterForClerk, CostsHiddenFromTheUserArePrintedAsAsterisks)
{
    ASSERT_FALSE(UserPermit()->GetViewCost());
    auto *action = Open("商品销售汇总");
    ASSERT_NE(action, nullptr);
    SetRange(action, Day(7), Day(0));
    action->DoQuery();
    QStringList masked;
    action->GetCostPermitFields(masked);
    EXPECT_EQ(masked, (QStringList{QStringLiteral("COSTSUM"), QStringLiteral("PROFIT"), QStringLiteral("PROFITRATE")}));
    TDADataTable *table = action->QueryDataTable;
    // Moves the cursor to the cola's row, from which the three figures below are read.
    ASSERT_TRUE(table->Locate(QStringLiteral("CODE_"), {QStringLiteral("YL001")}));
    const double cost = table->FieldByName(QStringLiteral("COSTSUM")).AsFloat();
    const double profit = table->FieldByName(QStringLiteral("PROFIT")).AsFloat();
    const double profitRate = table->FieldByName(QStringLiteral("PROFITRATE")).AsFloat();
    ASSERT_GT(cost, 0) << "the server answers the figures; the client hides them";

    StyledPrinter(action);
    const QString text = PrintToPdf(action, QStringLiteral("masked.pdf"));
    // QString::count also counts overlapping matches, so a run of four asterisks would count as
    // two. Three in all means one run of exactly three for each masked field.
    EXPECT_EQ(text.count(QStringLiteral("***")), 3) << "cost, profit and profit rate\n" << text.toStdString();
    for (const double figure : {cost, profit, profitRate})
        EXPECT_FALSE(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(QString::number(figure))))
                         .match(text)
                         .hasMatch())
            << figure << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("500"))) << "the money the clerk may see";
}

} // namespace
