// The default layouts of styles without template: the bill, query,
// base-information and bar-code creators on reports with datasets of known
// fields.
#include "PrintTestAction.h"
#include "SystemModuleHost.h"
#include "TROBinMessage.h"

#include "BaseInfoObjects/qzBaseInfoPrinter.h"
#include "Printers/qzBarCodePrinter.h"
#include "Printers/qzPrinter.h"
#include "Printers/qzQueryPrinter.h"

#include "qzExceptions.h"

#include "DADataTable.h"
#include "frxClass.h"
#include "frxDBSet.h"

#include <gtest/gtest.h>

namespace {

// A printer for the creators alone: it keeps no styles.
class LayoutPrinter : public TqzPrinter
{
public:
    // Hands over what CreateTemplateReport needs: the report to fill and the creator to fill it
    // with. The report still belongs to the caller and must outlive the printer.
    LayoutPrinter(TqzFormAction *handler, TfrxReport *report, TqzTemplateCreatorClass creator) : TqzPrinter(handler)
    {
        Report = report;
        TemplateCreatorClass = std::move(creator);
    }
    // Both hooks are emptied because the tests put their own datasets into the report, and the
    // printer must not add others.
    void InitDataSets() override {}
    void InitReportDataSets() override {}
};

// A report dataset showing n fields as 字段0=别名0 …
std::unique_ptr<TfrxDBDataset> dataSetOf(const QString &name, int n)
{
    auto dataSet = std::make_unique<TfrxDBDataset>(name);
    // Each %1 is replaced by the same k, so k = 2 gives F2=别名2. The layouts show and bind the
    // alias, not the field name.
    for (int k = 0; k < n; ++k)
        dataSet->FieldAliases << QStringLiteral("F%1=别名%1").arg(k);
    return dataSet;
}

// A page whose printable width is 700 engine units.
void page700(TfrxReport &report)
{
    auto page = std::make_unique<TfrxReportPage>();
    page->Name = QStringLiteral("Page1");
    page->LeftMargin = page->RightMargin = 10;
    // Paper width is in millimetres: 20 for the two margins of 10, plus 700 units converted.
    // Taking the margins off again leaves 700 units, on which the positions below are based.
    page->PaperWidth = 20 + 700 / frxUnitsPerMM;
    report.AddPage(std::move(page));
}

QList<const TfrxMemoView *> memosOf(const TfrxBand *band)
{
    QList<const TfrxMemoView *> memos;
    // An object that is no memo becomes a null entry instead of being skipped, so positions match
    // those in the band.
    for (const auto &object : band->Objects())
        memos << dynamic_cast<const TfrxMemoView *>(object.get());
    return memos;
}

class TemplateCreator : public ::testing::Test
{
protected:
    // The actions' repository needs a framework with its host.
    static void SetUpTestSuite()
    {
        folder = FrameworkTest::NewProgramFolder();
        host = FrameworkTest::NewSystemModuleHost();
        // The message format is set before InitFramework receives the host.
        host->SetMessage(std::make_shared<TROBinMessage>());
        TqzFramework::InitFramework(host);
    }
    static void TearDownTestSuite() { FrameworkTest::FreeClientProgram(host, folder); }
    // Plain pointers shared by the whole suite, released together in TearDownTestSuite.
    static inline TestSupport::TempDir *folder = nullptr;
    static inline TqzClientModuleManager *host = nullptr;

    // Made anew for each test, after SetUpTestSuite, so the framework the action needs is already
    // there.
    std::unique_ptr<TPrintTestAction> action = TPrintTestAction::Make();
    TfrxReport report;
};

TEST_F(TemplateCreator, BillLayoutPlacesHeaderPairsAndDetailColumns)
{
    page700(report);
    auto header = dataSetOf(QStringLiteral("单据主体"), 7);
    auto detail = dataSetOf(QStringLiteral("单据明细"), 4);
    // The report gets a plain pointer; the dataset stays owned by the local variable and must live
    // until the layout is built.
    report.DataSets().Add(header.get());
    report.DataSets().Add(detail.get());
    LayoutPrinter printer(action.get(), &report, TemplateCreatorClassOf<TqzBillTemplateCreator>());
    printer.CreateTemplateReport();

    const TfrxReportPage *page = report.Pages().front().get();
    const TfrxBand *title = page->FindBand(TfrxBandType::ReportTitle);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->Height, 60);
    const TfrxMemoView *titleText = memosOf(title).value(0);
    EXPECT_EQ(titleText->Text, TPrintTestAction::Name());
    EXPECT_EQ(titleText->FontSize, 20);
    EXPECT_TRUE(titleText->Bold);

    // Seven fields: three rows, three pairs a row.
    const TfrxBand *pageHeader = page->FindBand(TfrxBandType::PageHeader);
    EXPECT_DOUBLE_EQ(pageHeader->Height, 108);
    const auto pairs = memosOf(pageHeader);
    ASSERT_EQ(pairs.size(), 14);
    // 650 / 3 - 30 is about 186.67, the width of caption and value together. The caption takes a
    // third, 62.22, and the value two thirds, 124.44.
    const double x = (700.0 - 50) / 3 - 30;
    for (int k = 0; k < 7; ++k) {
        // Captions and values alternate, so field k has its caption at 2k and its value at 2k + 1.
        const TfrxMemoView *caption = pairs.at(2 * k);
        const TfrxMemoView *value = pairs.at(2 * k + 1);
        SCOPED_TRACE(k);
        EXPECT_EQ(caption->Text, QStringLiteral("别名%1").arg(k));
        EXPECT_EQ(caption->HAlign, TfrxHAlign::Right);
        // For k = 4, column 1 of row 1, Left is 186.67 + 10 + 50 = 246.67. That is exactly where
        // the value of the first pair ends: 50 + 62.22 + 10 + 124.44.
        EXPECT_DOUBLE_EQ(caption->Left, (k % 3) * x + 10 * (k % 3) + 50);
        // Whole-number division gives the row: k = 4 is in row 1, so Top is 25.9 + 10 = 35.9.
        EXPECT_DOUBLE_EQ(caption->Top, (k / 3) * 25.9 + 10);
        EXPECT_DOUBLE_EQ(caption->Width, x / 3);
        EXPECT_EQ(value->DataSetName, QStringLiteral("单据主体"));
        EXPECT_EQ(value->DataField, QStringLiteral("别名%1").arg(k));
        EXPECT_EQ(value->Frame, int(fsBottom));
        EXPECT_DOUBLE_EQ(value->Left, caption->Left + caption->Width + 10);
        EXPECT_DOUBLE_EQ(value->Width, 2 * x / 3);
    }

    // Four columns on 700: 150 wide from 50.
    const TfrxBand *master = page->FindBand(TfrxBandType::MasterData);
    const TfrxBand *columnHeader = page->FindBand(TfrxBandType::Header);
    ASSERT_TRUE(master && columnHeader);
    EXPECT_EQ(master->DataSetName, QStringLiteral("单据明细"));
    const auto cells = memosOf(master);
    const auto captions = memosOf(columnHeader);
    ASSERT_EQ(cells.size(), 4);
    ASSERT_EQ(captions.size(), 4);
    // The last column ends at 500 + 150 = 650, which leaves 50 free on the right as on the left.
    const double lefts[] = {50, 200, 350, 500};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_DOUBLE_EQ(cells.at(k)->Left, lefts[k]);
        EXPECT_DOUBLE_EQ(cells.at(k)->Width, 150);
        EXPECT_EQ(cells.at(k)->DataField, QStringLiteral("别名%1").arg(k));
        EXPECT_EQ(cells.at(k)->Frame, int(fsAll));
        EXPECT_EQ(cells.at(k)->StretchMode, TfrxStretchMode::ActualHeight);
        EXPECT_EQ(captions.at(k)->Text, QStringLiteral("别名%1").arg(k));
        EXPECT_DOUBLE_EQ(captions.at(k)->Left, lefts[k]);
        EXPECT_EQ(captions.at(k)->HAlign, TfrxHAlign::Center);
    }
    EXPECT_EQ(memosOf(page->FindBand(TfrxBandType::PageFooter)).value(0)->Text,
              QStringLiteral("第[Page]页 共[TotalPages]页"));
    const TfrxBand *summary = page->FindBand(TfrxBandType::ReportSummary);
    ASSERT_TRUE(summary);
    // The summary band is created but left empty.
    EXPECT_TRUE(summary->Objects().empty());

    // Every object has a name of its own (the footer's text stays unnamed),
    // and the layout survives a save and a load.
    QStringList names;
    for (TfrxComponent *component : report.AllComponents())
        if (!component->Name.isEmpty())
            names << component->Name;
    // A set drops repeats, so the sizes agree only when no name occurs twice.
    EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size());
    TfrxReport again;
    again.LoadFromBytes(report.SaveToBytes());
    // Comparing the saved bytes catches a property that is lost or changed in loading without
    // listing the properties here.
    EXPECT_EQ(again.SaveToBytes(), report.SaveToBytes());
}

TEST_F(TemplateCreator, ReportWithoutPagesGetsOneWithBottomMargin13)
{
    auto detail = dataSetOf(QStringLiteral("商品信息打印"), 2);
    report.DataSets().Add(detail.get());
    // page700 is not called here, so the report has no page and the creator has to add one.
    LayoutPrinter printer(action.get(), &report, TemplateCreatorClassOf<TqzBaseInfoTemplateCreator>());
    printer.CreateTemplateReport();
    ASSERT_EQ(report.Pages().size(), 1u);
    // The same 13 to which ProcessReportMargin raises smaller margins, so a page made here passes
    // that step unchanged.
    EXPECT_EQ(report.Pages().front()->BottomMargin, 13);
    // A list has no header dataset: an empty page header 10 high.
    const TfrxBand *pageHeader = report.Pages().front()->FindBand(TfrxBandType::PageHeader);
    EXPECT_EQ(pageHeader->Height, 10);
    EXPECT_TRUE(pageHeader->Objects().empty());
    EXPECT_EQ(memosOf(report.Pages().front()->FindBand(TfrxBandType::MasterData)).size(), 2);
}

TEST_F(TemplateCreator, MissingDatasetsAreNamed)
{
    const struct
    {
        TqzTemplateCreatorClass creator;
        QStringList dataSets;
        QString error;
    } cases[] = {
        {TemplateCreatorClassOf<TqzBillTemplateCreator>(), {}, QStringLiteral("找不到单据主体数据集！")},
        {TemplateCreatorClassOf<TqzBillTemplateCreator>(), {QStringLiteral("单据主体")}, QStringLiteral("找不到单据明细数据集！")},
        {TemplateCreatorClassOf<TqzQueryTemplateCreator>(), {}, QStringLiteral("找不到表头数据集！")},
        {TemplateCreatorClassOf<TqzQueryTemplateCreator>(), {QStringLiteral("表头")},
         QStringLiteral("找不到查询数据集！商品信息打印")},
        {TemplateCreatorClassOf<TqzBaseInfoTemplateCreator>(), {}, QStringLiteral("找不到基本信息打印数据集！")},
        {TemplateCreatorClassOf<TqzBarCodeTemplateCreator>(), {}, QStringLiteral("找不到基本信息打印数据集！")},
    };
    // A case that supplies the first dataset gets past the first lookup and fails at the second,
    // which fixes the order: header before detail. The others fail at once.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        // Hides the fixture's report on purpose of a clean start: each case begins without the
        // datasets and pages of the one before.
        TfrxReport report;
        std::vector<std::unique_ptr<TfrxDBDataset>> sets;
        for (const QString &name : c.dataSets) {
            // The vector owns the datasets while the report holds plain pointers. Growing the
            // vector moves only the owners, so those pointers stay valid.
            sets.push_back(dataSetOf(name, 3));
            report.DataSets().Add(sets.back().get());
        }
        LayoutPrinter printer(action.get(), &report, c.creator);
        try {
            printer.CreateTemplateReport();
            ADD_FAILURE() << "no error";
        } catch (const EqzError &e) {
            // The whole message is compared, since it tells the user which dataset is missing.
            EXPECT_EQ(e.message(), c.error);
        }
    }
}

TEST_F(TemplateCreator, LabelLayoutIsOneEmptyDataBand)
{
    // Three fields are offered, so the empty band checked below is the creator's choice and not a
    // lack of fields.
    auto labels = dataSetOf(QStringLiteral("条码标签"), 3);
    report.DataSets().Add(labels.get());
    LayoutPrinter printer(action.get(), &report, TemplateCreatorClassOf<TqzBarCodeTemplateCreator>());
    printer.CreateTemplateReport();
    const auto &bands = report.Pages().front()->Bands();
    // Exactly one band: unlike the other layouts, a label gets no title, page header or footer.
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands.front()->Type(), TfrxBandType::MasterData);
    EXPECT_EQ(bands.front()->DataSetName, QStringLiteral("条码标签"));
    EXPECT_TRUE(bands.front()->Objects().empty());
}

} // namespace
