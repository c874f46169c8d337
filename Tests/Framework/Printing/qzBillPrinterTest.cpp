// The bill printer on sales of the stand-in bill actions, printed to PDF
// files and read back with pdftotext.
#include "BillPrintFixture.h"

#include "Actions/qzBillConfig.h"
#include "dxLayoutControl.h"
#include "fuPreview.h"
#include "fuPrintHistory.h"
#include "qzClientUtils.h"

#include "qzExceptions.h"

#include "cxGrid.h"
#include "frxClass.h"
#include "frxDBSet.h"
#include "TestStreams.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>

using namespace BillPrintTest;

namespace {

// The texts of the printout last prepared, in page order.
QStringList PreparedTexts(TqzPrinter *printer)
{
    // Holds the result of the last preparation only, so the texts have to be fetched again after
    // each new one.
    return printer->Report->PreparedPages().Texts();
}

} // namespace

// The PDF is read back as text laid out in columns, so a value can be checked against the position
// of its caption as well as for being there.
TEST_F(BillPrintFixture, APrintedSaleShowsItsValuesUnderTheirCaptions)
{
    StartClient();
    TqzBillActionHandler *sale = Sale({{kCola, 100, 3.0}});
    ASSERT_NE(sale, nullptr);
    TqzBillPrinter *printer = sale->GetBillPrinter();
    ASSERT_NE(printer, nullptr);
    // Redirects the printer to a file in the test's folder, so it has to come before Print.
    const QString pdf = PrintTo(printer, QStringLiteral("sale.pdf"));
    sale->Print();

    const QString text = PdfText(pdf);
    const QStringList lines = text.split(u'\n');
    const auto lineWith = [&](const QString &part) {
        for (const QString &line : lines)
            if (line.contains(part))
                return line;
        return QString();
    };
    EXPECT_TRUE(text.contains(QStringLiteral("销售出库单"))) << text.toStdString();
    EXPECT_TRUE(lineWith(QStringLiteral("往来单位：")).contains(QStringLiteral("东方便利店"))) << text.toStdString();
    EXPECT_TRUE(lineWith(QStringLiteral("单据编号：")).contains(sale->BillCode)) << text.toStdString();
    // The line's values stand under the captions of its columns.
    const QString head = lineWith(QStringLiteral("商品名称"));
    // The goods code finds the printed line, as the caption found the heading above.
    const QString row = lineWith(QStringLiteral("YL001"));
    ASSERT_FALSE(row.isEmpty()) << text.toStdString();
    EXPECT_TRUE(row.contains(QStringLiteral("可乐")));
    EXPECT_TRUE(row.contains(QStringLiteral("6901234560015")));
    // The first match in the row counts, so a value must not turn up earlier by chance: neither
    // YL001 nor 6901234560015 contains 100, and 300.00 does not contain 3.00. The amount is 100
    // times 3.00.
    for (const auto &[caption, value] : {std::pair{"商品名称", "可乐"}, std::pair{"数量", "100"},
                                         std::pair{"单价", "3.00"}, std::pair{"金额", "300.00"}}) {
        const qsizetype at = head.indexOf(QString::fromUtf8(caption));
        const qsizetype valueAt = row.indexOf(QString::fromUtf8(value));
        ASSERT_GE(at, 0) << caption;
        ASSERT_GE(valueAt, 0) << value;
        // Positions are counted in characters. Captions and values are not aligned to the same
        // edge, so a distance of up to 13 either way passes.
        EXPECT_LT(std::abs(double(valueAt - at)), 14) << caption << ": " << head.toStdString() << "\n" << row.toStdString();
    }
    // The amount 300.00 written out in Chinese capital numerals.
    EXPECT_TRUE(text.contains(QStringLiteral("金额大写：叁佰元整"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("第1页 共1页"))) << text.toStdString();
    const QString fonts = Run(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.contains(QStringLiteral("WenQuanYi"))) << fonts.toStdString();
    // pdffonts lists embedded, subset and unicode as yes or no, followed by the object number. "no
    // no yes 12" matches, a font not embedded; "yes no yes 12" does not, as only one yes or no
    // follows its "no".
    EXPECT_FALSE(QRegularExpression(QStringLiteral("\\bno\\s+(yes|no)\\s+(yes|no)\\s+\\d+")).match(fonts).hasMatch())
        << "a font not embedded:\n" << fonts.toStdString();

    // One print, logged with the file printed to; the form shows the count.
    EXPECT_EQ(PrintLogCount(sale->BillId), 1);
    EXPECT_EQ(ServerTest::Value(database, QStringLiteral("SELECT PRINTERNAME FROM PRINTLOG WHERE BILL_ID = %1")
                                              .arg(sale->BillId))
                  .toString(),
              pdf);
    // Nothing here calls RefreshPrintCount, so the print itself must have brought the form's count
    // up to date.
    EXPECT_EQ(TqzClientUtils::FindLayOutItem(sale->GetActionForm(), QStringLiteral("lcBillPrintCount"))->Caption(),
              QStringLiteral("1"));

    // The preview shows the same page, and logs nothing.
    {
        // PrintPreview returns only once its window is closed, so the handler has to end by
        // dismissing it.
        ModalAnswers answers({[](QWidget *w) {
            auto *preview = qobject_cast<TfmPreview *>(w);
            ASSERT_NE(preview, nullptr);
            EXPECT_EQ(preview->windowTitle(), QStringLiteral("打印预览--Sale"));
            EXPECT_EQ(preview->PageCount(), 1);
            PrintingShot(preview, QStringLiteral("fmPreview-sale"));
            DialogTest::Dismiss(w);
        }});
        sale->PrintPreview();
    }
    EXPECT_EQ(PrintLogCount(sale->BillId), 1);
}

// The limit is compared with the logged prints, so each accepted print raises the count that the
// next message names.
TEST_F(BillPrintFixture, AReprintIsAskedOrRefusedOnceTheCountIsReached)
{
    StartClient();
    TqzBillActionHandler *sale = Sale({{kCola, 100, 3.0}});
    ASSERT_NE(sale, nullptr);
    TqzBillPrinter *printer = sale->GetBillPrinter();
    PrintTo(printer, QStringLiteral("sale.pdf"));
    TqzClientConfig *config = ClientConfig();
    // The first three prints find 0, 1 and 2 logged and pass without a question; the fourth finds
    // 3 and is stopped.
    config->BillPrintCountForPrompt = 3;
    config->BillPrintOverLimitOption = 1;
    for (int i = 0; i < 3; ++i)
        sale->Print();
    ASSERT_EQ(PrintLogCount(sale->BillId), 3);
    // Read after the third print and before any other, since the message must name the time of the
    // latest one.
    const QDateTime last = ServerTest::Value(database, QStringLiteral("SELECT MAX(PRINTTIME) FROM PRINTLOG")).toDateTime();

    // Option 1: the question names the count, who printed last and when;
    // "no" prints and logs nothing.
    {
        // Button 1 is "no" and raises EqzAbort; button 0, used next, is "yes" and lets the print
        // go on.
        ModalAnswers answers({ModalAnswers::Button(1)});
        EXPECT_THROW(sale->Print(), EqzAbort);
        ASSERT_EQ(answers.texts.size(), 1);
        EXPECT_EQ(answers.texts[0], QStringLiteral("此单据已经被打印3次,最近一次由[超级用户]于[%1]打印, 是否继续打印？")
                                        .arg(last.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    }
    EXPECT_EQ(PrintLogCount(sale->BillId), 3);
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        sale->Print();
    }
    EXPECT_EQ(PrintLogCount(sale->BillId), 4);

    // Option 2: a refusal.
    config->BillPrintOverLimitOption = 2;
    {
        // The refusal has nothing to choose: pressing its button still ends in EqzAbort.
        ModalAnswers answers({ModalAnswers::Button(0)});
        EXPECT_THROW(sale->Print(), EqzAbort);
        ASSERT_EQ(answers.texts.size(), 1);
        // Four, because the print accepted above was logged too. Only the two ends of the text are
        // compared; the operator and time between them belong to that fourth print.
        EXPECT_TRUE(answers.texts[0].startsWith(QStringLiteral("此单据已经被打印4次,")));
        EXPECT_TRUE(answers.texts[0].endsWith(QStringLiteral(", 不允许再次打印！"))) << answers.texts[0].toStdString();
    }
    EXPECT_EQ(PrintLogCount(sale->BillId), 4);
}

// Changes the sorting of the grid's columns between prints and reads the order back from the
// printer's detail table.
TEST_F(BillPrintFixture, TheLinesPrintInTheOrderOfTheLineGrid)
{
    StartClient();
    // The goods are entered so that the server's order, cola, pen, water, differs from the
    // descending bar codes, pen, water, cola. A sort that was not applied therefore shows.
    TqzBillActionHandler *sale = Sale({{kCola, 1, 3.0}, {kPen, 1, 2.0}, {kWater, 1, 1.5}});
    ASSERT_NE(sale, nullptr);
    TqzBillPrinter *printer = sale->GetBillPrinter();
    PrintTo(printer, QStringLiteral("sale.pdf"));
    TcxGridDBTableView *view = printer->GetSortView();
    ASSERT_NE(view, nullptr);

    // Server order first.
    sale->Print();
    EXPECT_EQ(TestSupport::ColumnTexts(*printer->DetailTable, QStringLiteral("GOODSNAME")),
              (QStringList{QStringLiteral("可乐"), QStringLiteral("中性笔"), QStringLiteral("矿泉水")}));

    // The bar-code column shows the goods: its print field is BARCODE.
    TcxGridDBColumn *barCode = view->CreateColumn(QStringLiteral("GOODS_ID"), QStringLiteral("条码"));
    // The column is bound to GOODS_ID, so its object name is what leads the printer to BARCODE; it
    // has to be set before printing.
    barCode->setObjectName(QStringLiteral("cvBillDetailBARCODE"));
    barCode->SetSortOrder(TcxSortOrder::Descending);
    sale->Print();
    EXPECT_EQ(TestSupport::ColumnTexts(*printer->DetailTable, QStringLiteral("BARCODE")),
              (QStringList{QStringLiteral("6901234560091"), QStringLiteral("6901234560039"),
                           QStringLiteral("6901234560015")}));
    // The rows of the table were checked above; this checks that the printed page follows them.
    const QStringList texts = PreparedTexts(printer);
    EXPECT_LT(texts.indexOf(QStringLiteral("中性笔")), texts.indexOf(QStringLiteral("矿泉水")));
    EXPECT_LT(texts.indexOf(QStringLiteral("矿泉水")), texts.indexOf(QStringLiteral("可乐")));

    // A goods column of no known name sorts nothing.
    barCode->SetSortOrder(TcxSortOrder::None);
    TcxGridDBColumn *other = view->CreateColumn(QStringLiteral("GOODS_ID"), QStringLiteral("商品"));
    // Bound to the same GOODS_ID as the bar-code column; only the name differs, and the lines fall
    // back to the server's order.
    other->setObjectName(QStringLiteral("cvBillDetailGoodsImage"));
    other->SetSortOrder(TcxSortOrder::Ascending);
    sale->Print();
    EXPECT_EQ(TestSupport::ColumnTexts(*printer->DetailTable, QStringLiteral("GOODSNAME")),
              (QStringList{QStringLiteral("可乐"), QStringLiteral("中性笔"), QStringLiteral("矿泉水")}));

    // The goods' name of the grid is calculated on the form: though the
    // print data has a GOODSNAME, sorting by it keeps the server's order,
    // and a column sorted after it still counts.
    other->SetSortOrder(TcxSortOrder::None);
    // The case rests on this field being calculated; with a stored field the sort would be
    // expected to count.
    ASSERT_TRUE(sale->GetDetailDataSet()->FieldByName(QStringLiteral("GOODSNAME")).Calculated());
    TcxGridDBColumn *name = view->GetColumnByFieldName(QStringLiteral("GOODSNAME"));
    ASSERT_NE(name, nullptr);
    name->SetSortOrder(TcxSortOrder::Ascending);
    sale->Print();
    EXPECT_EQ(TestSupport::ColumnTexts(*printer->DetailTable, QStringLiteral("GOODSNAME")),
              (QStringList{QStringLiteral("可乐"), QStringLiteral("中性笔"), QStringLiteral("矿泉水")}));
    // The name column is still sorted and comes first. It is passed over, so the bar codes decide:
    // pen, water, cola.
    barCode->SetSortOrder(TcxSortOrder::Descending);
    sale->Print();
    EXPECT_EQ(TestSupport::ColumnTexts(*printer->DetailTable, QStringLiteral("GOODSNAME")),
              (QStringList{QStringLiteral("中性笔"), QStringLiteral("矿泉水"), QStringLiteral("可乐")}));
}

// The same bill and style are prepared for a clerk and then for the administrator, and the cell
// after the amount is compared.
TEST_F(BillPrintFixture, WhatTheClerkMayNotSeePrintsAsStars)
{
    StartClient(kClerk, kClerkPassword);
    TqzBillActionHandler *sale = Sale({{kCola, 100, 3.0}});
    ASSERT_NE(sale, nullptr);
    sale->OpenBill(sale->BillId, false);
    sale->InitControlsEditingStyle();
    QStringList masked;
    sale->GetCostPermitFields(masked);
    // Stars on the page prove something only if the clerk is really denied the cost price, so that
    // is settled first.
    ASSERT_TRUE(masked.contains(QStringLiteral("COSTPRICE"), Qt::CaseInsensitive)) << masked.join(u',').toStdString();

    // The financial style shows the cost price, by its caption; a text
    // naming the field itself is masked too.
    TqzBillPrinter *printer = sale->GetBillPrinter();
    // Two steps of the same name: the printer's sets up the report for the given style, the
    // report's own builds the pages that PreparedTexts reads. No print is sent.
    printer->PrepareReport(kSaleFinancial);
    printer->Report->PrepareReport();
    QStringList texts = PreparedTexts(printer);
    // The cost cell follows the amount.
    const qsizetype amount = texts.indexOf(QStringLiteral("300.00"));
    ASSERT_GE(amount, 0) << texts.join(u'|').toStdString();
    // The cost cell has no text of its own to search for, so it is found as the one after 300.00,
    // the amount of 100 at 3.00. value() gives an empty text past the end of the list, so a
    // lacking cell fails the check rather than the access.
    EXPECT_EQ(texts.value(amount + 1).trimmed(), QStringLiteral("***")) << texts.join(u'|').toStdString();

    // The administrator sees the cost.
    const qint64 billId = sale->BillId;
    StopClient();
    StartClient();
    TqzBillActionHandler *admin = Run(QStringLiteral("Sale"));
    ASSERT_NE(admin, nullptr);
    admin->OpenBill(billId, false);
    admin->InitControlsEditingStyle();
    admin->GetBillPrinter()->PrepareReport(kSaleFinancial);
    admin->GetBillPrinter()->Report->PrepareReport();
    texts = PreparedTexts(admin->GetBillPrinter());
    // The same cell now holds a figure; the cost of this sale is zero.
    EXPECT_EQ(texts.value(texts.indexOf(QStringLiteral("300.00")) + 1), QStringLiteral("0.00"))
        << texts.join(u'|').toStdString();
}

// Prepares one style twice, with HasBillExtra off and then on, to show that the flag decides
// whether the partner's dataset exists.
TEST_F(BillPrintFixture, WithoutBillExtraThePartnerSetsAreAbsentAndPrintEmpty)
{
    StartClient();
    // A style that prints the partner's address and a plug-in's dataset.
    const QString style = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Report FormatVersion=\"1\" TwoPass=\"True\">"
        "<Page Name=\"Page1\">"
        "<Band Type=\"ReportTitle\" Name=\"ReportTitle1\" Height=\"30\">"
        "<Memo Name=\"Memo1\" Width=\"700\" Height=\"15\" Text=\"地址:[往来单位.&quot;地址&quot;]|\"/>"
        "<Memo Name=\"Memo2\" Top=\"15\" Width=\"700\" Height=\"15\" Text=\"[单据主体.&quot;往来单位&quot;]\"/>"
        "</Band>"
        "<Band Type=\"MasterData\" Name=\"MasterData1\" Top=\"40\" Height=\"20\" DataSet=\"保修说明\">"
        "<Memo Name=\"Memo3\" Width=\"300\" Height=\"20\" Text=\"[保修说明.&quot;说明&quot;]\"/>"
        "</Band></Page></Report>\n");
    // The style stands between single quotes in the SQL, so its XML must contain none; its inner
    // quotes are written as &quot;. It is stored before the sale is made, so that the printer
    // finds it.
    ServerTest::ExecSQL(database, QStringLiteral("UPDATE PRINTSTYLES SET STYLE = '%1' WHERE ID_ = %2")
                                      .arg(style)
                                      .arg(kSaleFinancial));
    TqzBillActionHandler *sale = Sale({{kCola, 2, 3.0}});
    ASSERT_NE(sale, nullptr);
    // The test bills register a dataset "保修说明" with this note.
    sale->setProperty("qzPrintNote", QStringLiteral("保修一年"));
    TqzBillPrinter *printer = sale->GetBillPrinter();
    // Used for both preparations, so it relies on the printer keeping the same report object.
    TfrxReport &report = *printer->Report;

    printer->PrepareReport(kSaleFinancial);
    report.PrepareReport();
    QStringList texts = PreparedTexts(printer);
    // The bar at the end of the memo marks where the address would stop: "地址:|" shows that it
    // printed as nothing, neither left as an expression nor replaced by an error.
    EXPECT_TRUE(texts.contains(QStringLiteral("地址:|"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("东方便利店")));
    EXPECT_TRUE(texts.contains(QStringLiteral("保修一年"))) << texts.join(u'|').toStdString();
    // The dataset is not registered at all, yet the memo naming it did not stop the report.
    EXPECT_EQ(report.DataSets().Find(QStringLiteral("往来单位")), nullptr);

    sale->BillConfig->HasBillExtra = true;
    // The datasets are chosen while the printer prepares, so the changed flag takes effect only
    // after preparing again.
    printer->PrepareReport(kSaleFinancial);
    report.PrepareReport();
    texts = PreparedTexts(printer);
    EXPECT_NE(report.DataSets().Find(QStringLiteral("往来单位")), nullptr);
    const QString address =
        ServerTest::Value(database, QStringLiteral("SELECT ADDRESS FROM PARTNER WHERE ID_ = %1").arg(kCustomer)).toString();
    // With an empty address the text expected next would be the same as the one without the
    // dataset, and the check would prove nothing.
    EXPECT_FALSE(address.isEmpty());
    EXPECT_TRUE(texts.contains(QStringLiteral("地址:") + address + u'|')) << texts.join(u'|').toStdString();
}

// Each step removes one obstacle, so that the next guard is the one that answers: no lines, then
// unsaved changes, then the caption file.
TEST_F(BillPrintFixture, TheGuardsAndBadInput)
{
    StartClient();
    TqzBillActionHandler *sale = Run(QStringLiteral("Sale"));
    ASSERT_NE(sale, nullptr);
    {
        // No lines comes first, before the unsaved changes.
        Fill(sale, kCustomer, {}, -1);
        // One answer for the print and one for the preview. These guards show their tip and
        // return, unlike those of the label printer, which raise EqzAbort.
        ModalAnswers answers({ModalAnswers::Button(0), ModalAnswers::Button(0)});
        sale->Print();
        sale->PrintPreview();
        EXPECT_EQ(answers.texts, (QStringList{QStringLiteral("没有明细数据，不能打印！"),
                                              QStringLiteral("没有明细数据，不能打印预览！")}));
    }
    Fill(sale, kCustomer, {{kCola, 1, 3.0}}, -1);
    {
        ModalAnswers answers({ModalAnswers::Button(0), ModalAnswers::Button(0)});
        sale->Print();
        sale->PrintPreview();
        EXPECT_EQ(answers.texts, (QStringList{QStringLiteral("请先保存数据再打印！"),
                                              QStringLiteral("请先保存数据再打印预览！")}));
    }
    sale->SaveBill();
    // A missing caption file abandons the print, naming the file.
    QFile::remove(TqzClientObject::GetConfigPath() + QStringLiteral("BillPartnerFields.txt"));
    PrintTo(sale->GetBillPrinter(), QStringLiteral("sale.pdf"));
    // Caught by hand rather than with EXPECT_THROW, because the message has to name the file.
    try {
        sale->Print();
        ADD_FAILURE() << "printed without the partner's captions";
    } catch (const EqzError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("BillPartnerFields.txt"))) << e.message().toStdString();
    }
    // The failure comes before any output: there is neither a log row nor a PDF.
    EXPECT_EQ(PrintLogCount(sale->BillId), 0);
    EXPECT_FALSE(QFile::exists(folder->filePath(QStringLiteral("sale.pdf"))));

    // The file the program ships in its own folder's Config/ stands in for
    // the home's.
    QDir().mkpath(GlobClientAppPath + QStringLiteral("Config"));
    // GlobClientAppPath is joined without a separator, so it has to end in one. The copy fails
    // without the folder, which is why that is created first.
    TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("Config/BillPartnerFields.txt")),
                          GlobClientAppPath + QStringLiteral("Config/BillPartnerFields.txt"));
    // The same sale and the same target file as in the failed attempt, so that attempt left
    // nothing behind that blocks a later print.
    sale->Print();
    EXPECT_EQ(PrintLogCount(sale->BillId), 1);
    EXPECT_TRUE(QFile::exists(folder->filePath(QStringLiteral("sale.pdf"))));
}

// Works on bare datasets without a bill; the aliases are kept in them as FIELD=caption entries,
// which the checks read directly.
TEST_F(BillPrintFixture, AliasesAreFoundByFieldWithoutRegardToCase)
{
    StartClient();
    // Declared before the aliases object, which is given their addresses, so they outlive it.
    TfrxDBDataset master, detail, partner;
    TqzBillFieldAliases aliases(&master, nullptr, &partner, &detail);
    // Read from the GBK files.
    EXPECT_EQ(aliases.GetPartnerAlias(QStringLiteral("address")), QStringLiteral("地址"));
    EXPECT_EQ(aliases.GetDetailAlias(QStringLiteral("GOODSNAME")), QStringLiteral("商品名称"));
    aliases.Clear();
    // Clear empties the aliases of the bill and its lines, as the end of the test shows, but
    // leaves those of the partner.
    EXPECT_FALSE(partner.FieldAliases.isEmpty());
    aliases.AddBillAlias(QStringLiteral("CODE_"), QStringLiteral("单据编号"));
    aliases.SetBillAlias(QStringLiteral("code_"), QStringLiteral("编号"));
    aliases.SetBillAlias(QStringLiteral("REMARK"), QStringLiteral("备注"));
    // Setting "code_" changed the caption of the existing entry and kept its spelling, CODE_.
    // REMARK had no entry, so setting it added one.
    EXPECT_EQ(master.FieldAliases, (QStringList{QStringLiteral("CODE_=编号"), QStringLiteral("REMARK=备注")}));
    // An empty caption removes the entry, again whatever the case of the name.
    aliases.SetBillAlias(QStringLiteral("Remark"), QString());
    EXPECT_EQ(master.FieldAliases, QStringList{QStringLiteral("CODE_=编号")});
    EXPECT_EQ(aliases.GetBillAlias(QStringLiteral("Code_")), QStringLiteral("编号"));
    // Only the case is ignored: CODE does not match CODE_, and an unknown field gives an empty
    // text.
    EXPECT_EQ(aliases.GetBillAlias(QStringLiteral("CODE")), QString());
    aliases.SetDetailAlias(QStringLiteral("QTY"), QStringLiteral("数量"));
    aliases.SetDetailAlias(QStringLiteral("PRICE"), QStringLiteral("单价"));
    // The search also runs the other way, from caption to field; a caption not in use gives an
    // empty text.
    EXPECT_EQ(aliases.GetDetailFieldNameByCaption(QStringLiteral("单价")), QStringLiteral("PRICE"));
    EXPECT_EQ(aliases.GetDetailFieldNameByCaption(QStringLiteral("金额")), QString());
    // "qty" removes QTY, and a name without an entry is passed over.
    aliases.RemoveDetailAlias(QStringList{QStringLiteral("qty"), QStringLiteral("NONE")});
    EXPECT_EQ(detail.FieldAliases, QStringList{QStringLiteral("PRICE=单价")});
    aliases.Clear();
    EXPECT_TRUE(master.FieldAliases.isEmpty());
    EXPECT_TRUE(detail.FieldAliases.isEmpty());
}

// Looks at the history of a bill printed twice, then at that of a new bill in the same form, so
// that rows left over from the first would show.
TEST_F(BillPrintFixture, ThePrintHistoryShowsTheBillsPrints)
{
    StartClient();
    TqzBillActionHandler *sale = Sale({{kCola, 1, 3.0}});
    ASSERT_NE(sale, nullptr);
    const QString pdf = PrintTo(sale->GetBillPrinter(), QStringLiteral("sale.pdf"));
    sale->Print();
    sale->Print();
    ASSERT_EQ(PrintLogCount(sale->BillId), 2);
    // Fetches a column of the bill's log from the database, to compare with what the grid shows.
    const auto logged = [&](const char *column) {
        return ServerTest::Value(database, QStringLiteral("SELECT FIRST 1 %1 FROM PRINTLOG WHERE BILL_ID = %2")
                                               .arg(QLatin1String(column))
                                               .arg(sale->BillId));
    };

    // A QPointer turns null when its window is deleted, so it can be tested after the dialog
    // closes, where a plain pointer would dangle.
    QPointer<TfmPrintHistory> shown;
    {
        ModalAnswers answers({[&](QWidget *w) {
            auto *history = qobject_cast<TfmPrintHistory *>(w);
            ASSERT_NE(history, nullptr) << DialogTest::Describe(w);
            shown = history;
            EXPECT_EQ(history->windowTitle(), QStringLiteral("打印历史"));
            EXPECT_TRUE(history->btnOk->isHidden());
            TcxGridDBTableView *view = history->tvHistory;
            ASSERT_EQ(view->RecordCount(), 2);
            // The footer counts the rows: two prints here, and 0 rather than a blank for the bill
            // without any.
            EXPECT_EQ(view->FooterText(view->Column(0)), QStringLiteral("总共打印2次"));
            const auto cell = [&](const char *field) {
                // Reads the first row, finding the column by its field, so the order of the
                // columns does not matter.
                return view->Value(0, view->GetColumnByFieldName(QLatin1String(field)));
            };
            EXPECT_EQ(cell("PRINTERNAME").toString(), pdf);
            EXPECT_EQ(cell("BILLCODE").toString(), sale->BillCode);
            EXPECT_EQ(cell("OPERATORNAME").toString(), QStringLiteral("超级用户"));
            for (const char *field : {"PRINTTIME", "IP", "BILLSTATUS", "BILLOPERATORNAME"})
                EXPECT_EQ(cell(field), logged(field)) << field;
            PrintingShot(history, QStringLiteral("fmPrintHistory"));
            DialogTest::Dismiss(w);
        }});
        sale->ShowPrintHistory();
    }
    // The window is gone once closed.
    EXPECT_TRUE(shown.isNull());

    // The next bill, never printed, shows none of them.
    const qint64 printed = sale->BillId;
    ASSERT_TRUE(sale->NewBill());
    Fill(sale, kCustomer, {{kWater, 1, 1.5}}, -1);
    sale->SaveBill();
    ASSERT_NE(sale->BillId, printed);
    {
        ModalAnswers answers({[](QWidget *w) {
            auto *history = qobject_cast<TfmPrintHistory *>(w);
            ASSERT_NE(history, nullptr) << DialogTest::Describe(w);
            // The two prints of the first bill are still in the log, so an empty grid shows that
            // the history is limited to the current bill.
            EXPECT_EQ(history->tvHistory->RecordCount(), 0);
            EXPECT_EQ(history->tvHistory->FooterText(history->tvHistory->Column(0)), QStringLiteral("总共打印0次"));
            DialogTest::Dismiss(w);
        }});
        sale->ShowPrintHistory();
    }
}
