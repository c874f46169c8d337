// Preparation and output: pages and their numbers, stretching, endless
// pages, blank rows, aggregates, bad expressions, and the PDF a reader sees.

#include "ModalAnswers.h"
#include "ReportFixture.h"
#include "TestApplication.h"
#include "TestFolders.h"
#include "frxPainter.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <cmath>

using namespace ReportFixture;

namespace {

// Holds no state. It only groups the tests under one suite name, and each test builds its own
// goods table and report, so they can run in any order.
class frxEngine : public testing::Test
{
};

// The items of a page laid out by one object, in order.
std::vector<const TfrxPreparedItem *> ItemsOf(const TfrxPreparedPage &page, const QString &objectName)
{
    // The pointers lead into the page's own item list, so use them before the page is changed or
    // prepared again. An object that printed nothing gives an empty list, which is why most
    // callers check the size before taking the first.
    std::vector<const TfrxPreparedItem *> items;
    for (const TfrxPreparedItem &item : page.Items) {
        if (item.ObjectName == objectName)
            items.push_back(&item);
    }
    return items;
}

QString AmountMemo(const Report &report)
{
    // Takes the last object of the data band, so an object added behind the amount memo would
    // redirect each test that uses this. Prepared items carry the object's name, not a pointer to
    // it.
    return report.Data->Objects().back()->Name;
}

} // namespace

TEST_F(frxEngine, TwoPagesInPdfShowTheirNumbersInEmbeddedWenQuanYi)
{
    Goods goods(40);
    Report report(goods.DataSet);
    report.Doc.PrepareReport();
    ASSERT_EQ(report.Doc.PreparedPages().Count(), 2) << report.Doc.Warnings().join(u'\n').toStdString();
    EXPECT_TRUE(report.Doc.Warnings().isEmpty()) << report.Doc.Warnings().join(u'\n').toStdString();

    TestSupport::TempDir dir(QStringLiteral("report"));
    const QString pdf = dir.filePath(QStringLiteral("two.pdf"));
    frxExportToPdf(report.Doc.PreparedPages(), pdf);

    // A dash as the output file sends the text to standard output.
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) gave nothing";
    const QStringList pages = text.split(u'\f');
    // pdftotext ends each page with a form feed, so two pages split into two texts and an empty
    // tail. That is why at least two parts are asked for, not exactly two.
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("第1页 共2页"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].contains(QStringLiteral("第2页 共2页"))) << pages[1].toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("销售单")));
    // The space after the number keeps 商品10 to 商品19 from passing for 商品1.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("商品1 ")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("销售单"))) << "the title prints on the first page only";

    const QString fonts = RunTool(QStringLiteral("pdffonts"), {pdf});
    bool embedded = false;
    for (const QString &line : fonts.split(u'\n')) {
        // Columns are counted from the end because the type itself has a space in it. "X CID
        // TrueType Identity-H yes yes yes 12 0" gives nine words, and word 9 - 5 = 4 is the emb
        // column; behind it come sub, uni and the two numbers of the object ID.
        if (line.contains(QStringLiteral("WenQuanYi")) && line.contains(QStringLiteral("CID TrueType")))
            embedded = line.simplified().split(u' ').mid(line.simplified().split(u' ').size() - 5, 1).value(0) == u"yes";
    }
    EXPECT_TRUE(embedded) << fonts.toStdString();
}

// The Chinese font is found by its English name whatever language the
// desktop names its fonts in: under zh_CN fontconfig lists it as
// 文泉驿微米黑, and no warning says it is missing. The check runs once a
// process, so a process of this program run under zh_CN makes it.
TEST(frxFonts, TheChineseFontIsFoundUnderAChineseDesktop)
{
    // The child process takes this branch: it asks for the font, so that a warning would reach its
    // output, and leaves the judging to the parent. Without the early return each child would
    // start another one.
    if (qEnvironmentVariableIsSet("QZ_FONT_CHECK_CHILD")) {
        frxFont(QString(), 9, false);
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("zh_CN"));
    env.insert(QStringLiteral("QZ_FONT_CHECK_CHILD"), QStringLiteral("1"));
    // Switches the report's warnings on explicitly, so that silence in the child means there was
    // no warning and not that it was filtered out.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qz.report.warning=true"));
    env.remove(QStringLiteral("QZ_TEST_FILE"));
    child.setProcessEnvironment(env);
    // The filter repeats this test's suite and name as text; rename the test and the filter must
    // follow.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=frxFonts.TheChineseFontIsFoundUnderAChineseDesktop")});
    // Waits up to a minute. The result is also false when the child could not be started at all.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardError() + child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // An exit code of 0 alone proves little, as a run whose filter matches no test can end that
    // way too. This line shows that the one test really ran.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("is not installed"))) << output.toStdString();
}

TEST_F(frxEngine, TheTitleHeadsTheFirstPageAboveThePageHeader)
{
    Goods goods(40);
    Report report(goods.DataSet);
    auto *pageHeader = AddBand<TfrxPageHeader>(report.Doc, report.Page, "PageHeader", 60, 20);
    // Names are collected before preparing, since the laid-out items are looked up by object name
    // afterwards.
    const QString range = AddMemo(report.Doc, pageHeader, 0, 300, QStringLiteral("日期范围"))->Name;
    const QString title = report.Page->FindBand(TfrxBandType::ReportTitle)->Objects()[0]->Name;
    const QString columns = report.Page->FindBand(TfrxBandType::Header)->Objects()[0]->Name;
    report.Doc.PrepareReport();
    const TfrxPreparedPages &pages = report.Doc.PreparedPages();
    ASSERT_EQ(pages.Count(), 2);

    // Prepared positions are measured from the paper's edge, so the first band starts at the 10 mm
    // top margin. The title takes 60 units and the page header 20, which puts the column headings
    // at 80 below the margin.
    const double top = 10 * frxUnitsPerMM;
    const auto titles = ItemsOf(pages.Pages[0], title);
    const auto headers = ItemsOf(pages.Pages[0], range);
    const auto headings = ItemsOf(pages.Pages[0], columns);
    ASSERT_EQ(titles.size(), 1u);
    ASSERT_EQ(headers.size(), 1u);
    ASSERT_EQ(headings.size(), 1u);
    EXPECT_NEAR(titles[0]->Rect.top(), top, 1e-6);
    EXPECT_NEAR(headers[0]->Rect.top(), top + 60, 1e-6) << "the page header follows the title";
    EXPECT_NEAR(headings[0]->Rect.top(), top + 80, 1e-6);
    // Later pages start with the page header.
    EXPECT_TRUE(ItemsOf(pages.Pages[1], title).empty());
    const auto second = ItemsOf(pages.Pages[1], range);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NEAR(second[0]->Rect.top(), top, 1e-6);
}

// A dialog page asks before the pages are laid out: its OK button goes on
// and the texts read what was entered; any other way out prepares nothing.
TEST_F(frxEngine, ADialogPageAsksFirstAndItsAnswersPrint)
{
    Goods goods(2);
    Report report(goods.DataSet);
    TfrxDialogPage *dialog = AddDialogPage(report.Doc);
    // Controls without a result of their own keep None; only the two buttons carry one, and it
    // decides whether preparation goes on.
    const auto add = [dialog](TfrxDialogControlKind kind, const char *name, TfrxModalResult result = TfrxModalResult::None) {
        TfrxDialogControl *control = AddControl(dialog, kind, name);
        control->ModalResult = result;
        return control;
    };
    add(TfrxDialogControlKind::Edit, "Edit1")->Text = QStringLiteral("设计时");
    add(TfrxDialogControlKind::CheckBox, "CheckBox1");
    add(TfrxDialogControlKind::Button, "Button1", TfrxModalResult::OK);
    add(TfrxDialogControlKind::Button, "Button2", TfrxModalResult::Cancel);
    auto *title = report.Page->FindBand(TfrxBandType::ReportTitle);
    // The text reads the controls by name and property, so the names given above must match those
    // in the brackets.
    AddMemo(report.Doc, title, 0, 300, QStringLiteral("客户：[Edit1.Text] 含税：[CheckBox1.Checked]"));

    // Builds a handler that fills in the window and presses the named button. It captures by value
    // because it runs after this call has returned; the captured text pointers stay valid as they
    // point to string literals.
    const auto answer = [](const char *text, bool checked, const char *button) {
        return [=](QWidget *w) {
            ASSERT_EQ(w->windowTitle(), QStringLiteral("打印条件"));
            // The window's widgets carry the names of the report's controls as object names, which
            // is how they are found here.
            auto *edit = w->findChild<QLineEdit *>(QStringLiteral("Edit1"));
            ASSERT_TRUE(edit);
            edit->setText(QString::fromUtf8(text));
            w->findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(checked);
            w->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        };
    };
    {
        // The braces end one set of answers before the next is made.
        ModalAnswers answers({answer("东方便利店", true, "Button1")});
        EXPECT_TRUE(report.Doc.PrepareReport());
    }
    EXPECT_TRUE(report.Doc.PreparedPages().Texts().contains(QStringLiteral("客户：东方便利店 含税：True")))
        << report.Doc.PreparedPages().Texts().join(u'|').toStdString();
    // The windows went with the preparation: the next one starts as designed.
    {
        ModalAnswers answers({[](QWidget *w) {
            EXPECT_EQ(w->findChild<QLineEdit *>(QStringLiteral("Edit1"))->text(), QStringLiteral("设计时"));
            w->findChild<QPushButton *>(QStringLiteral("Button2"))->click();
        }});
        EXPECT_FALSE(report.Doc.PrepareReport());
    }
    // Count is 0 although the run before it succeeded: a cancelled preparation does not leave the
    // earlier pages standing.
    EXPECT_EQ(report.Doc.PreparedPages().Count(), 0);
    // Kept, they show what was entered last; closing the window stops too.
    report.Doc.DestroyForms = false;
    {
        ModalAnswers answers({answer("西城", false, "Button1")});
        EXPECT_TRUE(report.Doc.PrepareReport());
    }
    {
        ModalAnswers answers({[](QWidget *w) {
            // 西城 was entered in the run before, so the same values outlive a preparation once
            // DestroyForms is off.
            EXPECT_EQ(w->findChild<QLineEdit *>(QStringLiteral("Edit1"))->text(), QStringLiteral("西城"));
            w->close();
        }});
        EXPECT_FALSE(report.Doc.PrepareReport());
    }
    EXPECT_EQ(report.Doc.PreparedPages().Count(), 0);
    // Counts the UTF-8 bytes of the designed text in the saved report. It is still there once,
    // although the kept window now shows 西城.
    EXPECT_EQ(report.Doc.SaveToBytes().count("设计时"), 1) << "what was entered is not the design";
}

TEST_F(frxEngine, APageCountInATextCountsThePagesWithoutTheTwoPassOption)
{
    Goods goods(3);
    Report report(goods.DataSet);
    report.Doc.TwoPass = false;
    report.Doc.PrepareReport();
    EXPECT_TRUE(report.Doc.PreparedPages().Texts().contains(QStringLiteral("第1页 共1页")))
        << report.Doc.PreparedPages().Texts().join(u'|').toStdString();
}

TEST_F(frxEngine, RowsBreakPagesBelowTheReservedFooterAndTheSummaryAddsUp)
{
    Goods goods(45);
    Report report(goods.DataSet);
    report.Doc.PrepareReport();
    const TfrxPreparedPages &pages = report.Doc.PreparedPages();
    ASSERT_GE(pages.Count(), 2);

    // The page footer stands on the 13 mm bottom margin and is 25.9 units high, so rows must end
    // above its top edge. The 1e-6 in the checks allows for rounding in the added heights.
    const double bottom = (297 - 13) * frxUnitsPerMM;
    const double footerTop = bottom - 25.9;
    double handSum = 0;
    int rows = 0;
    for (const TfrxPreparedPage &page : pages.Pages) {
        for (const TfrxPreparedItem *item : ItemsOf(page, AmountMemo(report))) {
            EXPECT_LE(item->Rect.bottom(), footerTop + 1e-6);
            // Adds the raw values behind the printed texts, which gives a total that does not
            // depend on the report's own SUM.
            handSum += item->Value.toDouble();
            ++rows;
        }
        const auto footer = ItemsOf(page, report.PageFooter->Objects()[0]->Name);
        ASSERT_EQ(footer.size(), 1u);
        EXPECT_NEAR(footer[0]->Rect.bottom(), bottom, 1e-6);
    }
    EXPECT_EQ(rows, 45);
    const auto summary = ItemsOf(pages.Pages.back(), report.Summary->Objects()[0]->Name);
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_DOUBLE_EQ(summary[0]->Value.toDouble(), handSum);
    // Row n costs 1.25 * n, so 45 rows make 1.25 * 1035 = 1293.75. Quarters are exact in binary,
    // so the sums can be compared this closely.
    EXPECT_DOUBLE_EQ(handSum, 1.25 * 45 * 46 / 2);
}

TEST_F(frxEngine, GroupsBreakOnTheirConditionAndSumTheirOwnRows)
{
    Goods goods(10); // classes 类0 (4 rows), 类1 (4), 类2 (2)
    Report report(goods.DataSet);
    auto *group = AddBand<TfrxGroupHeader>(report.Doc, report.Page, "GroupHeader", 110, 20);
    // A group breaks where this value changes from one row to the next; the goods of a class lie
    // next to each other in the table.
    group->Condition = QStringLiteral("<单据明细.\"类别\">");
    AddMemo(report.Doc, group, 50, 300, QStringLiteral("[单据明细.\"类别\"]"));
    auto *footer = AddBand<TfrxGroupFooter>(report.Doc, report.Page, "GroupFooter", 150, 20);
    AddMemo(report.Doc, footer, 200, 150, QStringLiteral("小计[SUM(<单据明细.\"金额\">)] 共[COUNT(MasterData1)]行"));
    report.Doc.PrepareReport();
    ASSERT_TRUE(report.Doc.Warnings().isEmpty()) << report.Doc.Warnings().join(u'\n').toStdString();

    const QStringList texts = report.Doc.PreparedPages().Texts();
    const qsizetype first = texts.indexOf(QStringLiteral("类0"));
    ASSERT_GE(first, 0);
    // The group's heading is at first, its 4 rows of 2 texts fill the next 8 places, the subtotal
    // comes at first + 9 and the next heading behind it. Another memo in the data band would shift
    // these numbers. The subtotal is 1.25 * (1 + 2 + 3 + 4) = 12.5.
    EXPECT_EQ(texts.mid(first + 9, 2), (QStringList{QStringLiteral("小计12.5 共4行"), QStringLiteral("类1")}));
    // Rows 5 to 8 give 1.25 * 26 = 32.5 and rows 9 and 10 give 1.25 * 19 = 23.75, so both the sum
    // and the count start afresh with each group.
    EXPECT_TRUE(texts.contains(QStringLiteral("小计32.5 共4行")));
    EXPECT_TRUE(texts.contains(QStringLiteral("小计23.75 共2行")));
}

TEST_F(frxEngine, AStretchedMemoGrowsItsBand)
{
    Goods goods(2);
    goods.Table.First();
    goods.Table.Edit();
    // Twelve characters six times over, 72 in all, are far too many for one line of the memo. Only
    // the first row is changed, so the second shows the normal height.
    goods.Table.FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("一个很长很长的商品名称，").repeated(6));
    goods.Table.Post();
    Report report(goods.DataSet);
    // The casts are unchecked: they rely on the first and the last object of the data band both
    // being memos.
    auto *name = static_cast<TfrxMemoView *>(report.Data->Objects().front().get());
    name->StretchMode = TfrxStretchMode::ActualHeight;
    auto *amount = static_cast<TfrxMemoView *>(report.Data->Objects().back().get());
    amount->StretchMode = TfrxStretchMode::MaxHeight;
    report.Doc.PrepareReport();

    const TfrxPreparedPage &page = report.Doc.PreparedPages().Pages.at(0);
    const auto names = ItemsOf(page, name->Name);
    const auto amounts = ItemsOf(page, amount->Name);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_GT(names[0]->Rect.height(), 3 * 25.9);
    EXPECT_EQ(amounts[0]->Rect.height(), names[0]->Rect.height()) << "a MaxHeight memo follows its band";
    EXPECT_NEAR(names[1]->Rect.top(), names[0]->Rect.bottom(), 1e-6) << "the next row starts below the grown one";
    // Growth belongs to the one row; the next goes back to the designed height.
    EXPECT_EQ(names[1]->Rect.height(), 25.9);
}

TEST_F(frxEngine, AnEndlessPageHoldsEveryRow)
{
    Goods goods(200);
    Report report(goods.DataSet);
    report.Page->EndlessHeight = true;
    report.Data->FillBlankRows = true; // never on an endless page
    report.Data->BlankReserve = 60;
    report.Doc.PrepareReport();
    const TfrxPreparedPages &pages = report.Doc.PreparedPages();
    ASSERT_EQ(pages.Count(), 1);
    // Blank rows would be laid out under the same object name, so exactly 200 items also shows
    // that the filling was left out.
    EXPECT_EQ(ItemsOf(pages.Pages[0], AmountMemo(report)).size(), 200u);
    // PaperHeight is in millimetres while band heights are in report units, hence the division.
    EXPECT_GT(pages.Pages[0].PaperHeight, 200 * 25.9 / frxUnitsPerMM);
    EXPECT_TRUE(pages.Texts().contains(QStringLiteral("第1页 共1页")));
}

TEST_F(frxEngine, BlankRowsFillTheLastPageAboveTheReserve)
{
    Goods goods(50); // 35 rows on the first page
    Report report(goods.DataSet);
    auto *footer = AddBand<TfrxFooter>(report.Doc, report.Page, "Footer", 160, 30);
    AddMemo(report.Doc, footer, 200, 150, QStringLiteral("合计[SUM(<单据明细.\"金额\">)]"));
    report.Data->FillBlankRows = true;
    report.Data->BlankReserve = 25.9 + 30 + 25.9; // the band, the footer and the summary
    report.Doc.PrepareReport();
    const TfrxPreparedPages &pages = report.Doc.PreparedPages();
    ASSERT_EQ(pages.Count(), 2);

    const TfrxPreparedPage &last = pages.Pages.back();
    const auto cells = ItemsOf(last, AmountMemo(report));
    int blanks = 0;
    for (const TfrxPreparedItem *cell : cells) {
        // A blank row prints the same objects as a real one, only without text, so an empty amount
        // marks it.
        if (cell->Text.isEmpty()) {
            ++blanks;
            EXPECT_EQ(cell->Frame, int(fsAll)) << "a blank row keeps its frames";
        }
    }
    EXPECT_GT(blanks, 0);
    // The summary still fits below the footer, and one more blank row
    // would not have.
    const auto summary = ItemsOf(last, report.Summary->Objects()[0]->Name);
    ASSERT_EQ(summary.size(), 1u);
    // The 274 mm between the margins, less the page footer, plus the 10 mm top margin to get back
    // to positions on the paper. This is the top edge of the page footer.
    const double limit = (297 - 13 - 10) * frxUnitsPerMM - 25.9 + 10 * frxUnitsPerMM;
    EXPECT_LE(summary[0]->Rect.bottom(), limit + 1e-6);
    // The reserve already includes the height of one more row. If the last row's bottom plus the
    // reserve passes the limit, another blank row would have pushed the summary off the page.
    EXPECT_GT(cells.back()->Rect.bottom() + report.Data->BlankReserve, limit);
    // 1.25 * 50 * 51 / 2 = 1593.75: the blank rows add nothing to the sum.
    EXPECT_TRUE(pages.Texts().contains(QStringLiteral("合计1593.75")));

    // The first page has no blank rows.
    for (const TfrxPreparedItem *cell : ItemsOf(pages.Pages.front(), AmountMemo(report)))
        EXPECT_FALSE(cell->Text.isEmpty());
}

TEST_F(frxEngine, BadExpressionsPrintAsWrittenWithAWarning)
{
    Goods goods(1);
    Report report(goods.DataSet);
    struct Case
    {
        QString text;
        QString warning;
    };
    // One case for each kind of failure: an unknown field, an expression that breaks off, an
    // unknown function, a division by zero and a bracket left open. The warning needs only to
    // contain the words given.
    const Case cases[] = {
        {QStringLiteral("[单据明细.\"没有\"]"), QStringLiteral("找不到字段 没有")},
        {QStringLiteral("[1 +]"), QStringLiteral("意外结束")},
        {QStringLiteral("[Nothing(1)]"), QStringLiteral("未知的函数 Nothing")},
        {QStringLiteral("[1 / 0]"), QStringLiteral("除数为零")},
        {QStringLiteral("[未关闭"), QStringLiteral("缺少“]”")},
    };
    // The memos lie on top of each other, which does no harm here as only their texts are read.
    for (const Case &c : cases)
        AddMemo(report.Doc, report.Summary, 0, 100, c.text);
    AddMemo(report.Doc, report.Summary, 0, 100, QStringLiteral("[FormatFloat('#,##0.00', 1234.5)] [MoneyToChinese(12)]"));
    // Checks precedence, real division and a double minus: 18 - 2.5 + 1 = 16.5. Adding a number to
    // a string joins them, which gives a1.
    AddMemo(report.Doc, report.Summary, 0, 100, QStringLiteral("[(2 + 4) * 3 - 10 / 4 - -1]|['a' + 1]"));
    report.Doc.OnUserFunction = [](const QString &name, const QVariantList &args, QVariant &result) {
        // Returning false says the name is not known here, so Nothing(1) still ends in the warning
        // about an unknown function.
        if (name != u"MoneyToChinese")
            return false;
        result = QStringLiteral("壹拾贰元整#%1").arg(args.value(0).toDouble());
        return true;
    };
    report.Doc.PrepareReport();

    const QStringList texts = report.Doc.PreparedPages().Texts();
    const QString warnings = report.Doc.Warnings().join(u'\n');
    for (const Case &c : cases) {
        EXPECT_TRUE(texts.contains(c.text)) << c.text.toStdString();
        EXPECT_TRUE(warnings.contains(c.warning)) << c.warning.toStdString() << "\n" << warnings.toStdString();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("1,234.50 壹拾贰元整#12")));
    EXPECT_TRUE(texts.contains(QStringLiteral("16.5|a1")));
    // One warning for each bad text, and none from the two memos with good expressions.
    EXPECT_EQ(report.Doc.Warnings().size(), 5);
}

TEST_F(frxEngine, AliasesAndFieldNamesBothReachTheField)
{
    Goods goods(1);
    EXPECT_EQ(goods.DataSet.FieldNames(), (QStringList{QStringLiteral("编号"), QStringLiteral("商品名称"),
                                                       QStringLiteral("类别"), QStringLiteral("金额")}));
    EXPECT_EQ(goods.DataSet.FieldIndex(QStringLiteral("金额")), 3);
    // The field's own name is found in any case of letters, even while an alias hides it from
    // FieldNames.
    EXPECT_EQ(goods.DataSet.FieldIndex(QStringLiteral("amount_")), 3);
    EXPECT_EQ(goods.DataSet.FieldIndex(QStringLiteral("价格")), -1);
    goods.DataSet.FieldAliases.clear();
    EXPECT_EQ(goods.DataSet.FieldNames().value(3), QStringLiteral("AMOUNT_"));

    // An end count of 0 lets no row through. The report still yields a page, only without data
    // rows.
    goods.DataSet.RangeEndCount = 0;
    Report report(goods.DataSet);
    report.Doc.PrepareReport();
    EXPECT_TRUE(ItemsOf(report.Doc.PreparedPages().Pages.at(0), AmountMemo(report)).empty());
}

TEST_F(frxEngine, LinesAndPicturesPrintWhereTheyArePlaced)
{
    // A 4x2 red image, fitted into an 80x80 box: 80 wide, 40 high, centred.
    QImage red(4, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");

    // The table, the dataset and the goods are declared before the report, so they are destroyed
    // after it; the report is given only a pointer to the dataset.
    TDADataTable photos(QStringLiteral("Photos"));
    photos.SetFieldDefs({{QStringLiteral("PHOTO"), TDADataType::Blob}});
    photos.Open();
    photos.AddLoadedRow({png});
    TfrxDBDataset photoSet(QStringLiteral("照片"), &photos);

    Goods goods(1);
    Report report(goods.DataSet);
    report.Doc.DataSets().Add(&photoSet);
    // Makes room for the 80 high pictures and for the line at 90 below them.
    report.Summary->Height = 100;
    auto line = std::make_unique<TfrxLineView>();
    line->Name = QStringLiteral("Line1");
    line->Top = 90;
    line->Width = 300;
    line->LineWidth = 2;
    report.Summary->Add(std::move(line));
    // Hands the picture over to the summary band and returns what Add gives back, so that each
    // caller can set its source afterwards.
    auto addPicture = [&](const QString &name, double left) {
        auto picture = std::make_unique<TfrxPictureView>();
        picture->Name = name;
        picture->Left = left;
        picture->Width = 80;
        picture->Height = 80;
        return report.Summary->Add(std::move(picture));
    };
    addPicture(QStringLiteral("Picture1"), 400)->Picture = png;
    // This picture has no bytes of its own; it gets them from the PHOTO field of the dataset named
    // here.
    TfrxPictureView *bound = addPicture(QStringLiteral("Picture2"), 500);
    bound->DataSetName = photoSet.UserName;
    bound->DataField = QStringLiteral("PHOTO");
    addPicture(QStringLiteral("Picture3"), 600)->Picture = "no image at all";
    report.Doc.PrepareReport();

    const TfrxPreparedPage &page = report.Doc.PreparedPages().Pages.front();
    ASSERT_EQ(ItemsOf(page, QStringLiteral("Line1")).size(), 1u);
    const TfrxPreparedItem &lineItem = *ItemsOf(page, QStringLiteral("Line1")).front();
    EXPECT_TRUE(lineItem.IsLine);
    // At 96 dpi one report unit is one pixel, so the positions of the items serve directly as
    // pixel positions below.
    const QImage image = frxPageImage(page, 96);
    const QPointF lineMid = lineItem.Rect.center();
    EXPECT_EQ(image.pixelColor(lineMid.toPoint()), QColor(Qt::black));
    // The line is 2 wide, so 6 pixels below its middle the paper must be white again.
    EXPECT_EQ(image.pixelColor(lineMid.toPoint() + QPoint(0, 6)), QColor(Qt::white));
    for (const QString &name : {QStringLiteral("Picture1"), QStringLiteral("Picture2")}) {
        SCOPED_TRACE(name.toStdString());
        const TfrxPreparedItem &item = *ItemsOf(page, name).front();
        EXPECT_EQ(item.PictureRect().size(), QSizeF(80, 40));
        const QPoint centre = item.Rect.center().toPoint();
        EXPECT_EQ(image.pixelColor(centre), QColor(Qt::red));
        // The fitted image reaches 20 up from the centre and the box 40, so 30 up is inside the
        // box but outside the image.
        EXPECT_EQ(image.pixelColor(centre - QPoint(0, 30)), QColor(Qt::white)) << "above the fitted image";
    }
    // Bytes that cannot be decoded still leave an item on the page, with a null picture, and the
    // failure is reported once under the object's name.
    EXPECT_TRUE(ItemsOf(page, QStringLiteral("Picture3")).front()->Picture.isNull());
    EXPECT_EQ(report.Doc.Warnings(), QStringList{QStringLiteral("Picture3：图片无法读取")});
}
