// Labels of the label printer: printed to PDF, the PDF rendered at 300 dpi
// by pdftoppm, cut into its 5 x 10 labels and each scanned with libzbar;
// and the label-style dialog.
#include "BarCodeScan.h"
#include "BillPrintFixture.h"
#include "PrintTestAction.h"

#include "Printers/qzBarCodePrinter.h"
#include "fuBarCodePrintStyle.h"
#include "fuStyleName.h"
#include "qzXml.h"

#include "qzExceptions.h"

#include "cxGrid.h"
#include "frxClass.h"

#include <QtCore/QDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace BillPrintTest;

namespace {

// The bill and goods-list tests assert that this style is current before they count labels, and
// countBy edits this very row of Styles.
constexpr qint64 kDefaultLabels = 3911; // the template's: 单据数量, 5 x 10 on A4

// The codes of each label of the PDF, in print order (pages, then rows,
// then columns); an empty text where a label shows none.
QStringList ScannedLabels(const QString &pdf, const QString &folder)
{
    // pdftoppm writes one PNG per page under the prefix "page" and pads the page numbers, so
    // sorting by name gives page order. Images of an earlier call in the same folder would be
    // listed too, so call this once per test folder.
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), pdf,
                                              folder + QStringLiteral("/page")});
    render.waitForFinished(60000);
    QStringList codes;
    const QStringList pages = QDir(folder).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    // Millimetres to pixels at the 300 dpi asked for above; the two must change together. The
    // result is cut to whole pixels: 40 mm is 472.4, so 472, and 28 mm is 330.7, so 330.
    const auto px = [](double mm) { return int(mm * 300 / 25.4); };
    // With QZ_SHOT_DIR set, a look at the first page.
    if (const QString shots = qEnvironmentVariable("QZ_SHOT_DIR"); !shots.isEmpty() && !pages.isEmpty())
        QImage(folder + u'/' + pages.first()).scaledToWidth(1000).save(shots + QStringLiteral("/labels.png"));
    for (const QString &file : pages) {
        const QImage page(folder + u'/' + file);
        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 5; ++column) {
                // The grid starts 5 mm from the left and 8.5 mm from the top. The second label of
                // the second row starts at 45 mm and 36.5 mm, pixel 531, 431. Five columns end at
                // 205 mm and ten rows at 288.5 mm, inside an A4 page.
                const QRect cell(px(5 + column * 40), px(8.5 + row * 28), px(40), px(28));
                // Trimming 20 pixels, about 1.7 mm, from each side keeps the bars of neighbouring
                // labels out of the scan.
                const auto found = TestSupport::ScanCodes(page, cell.adjusted(20, 20, -20, -20));
                // A label without a readable code still takes its place in the list, so the
                // positions of the later ones stay right.
                codes << (found.empty() ? QString() : found.front().Type + u':' + found.front().Data);
            }
    }
    // A page always yields 50 entries, so eight labels leave 42 empty ones at the end. Only those
    // at the end go: an empty entry between two codes stays and fails the comparison.
    while (!codes.isEmpty() && codes.last().isEmpty())
        codes.removeLast();
    return codes;
}

// Labels of goods without a bill: the goods list of the test.
class TGoodsLabels : public TqzBarCodePrinter
{
public:
    using TqzBarCodePrinter::TqzBarCodePrinter;
    // Goods ids joined by semicolons; set it before Print.
    QString Goods;
    QString GetGoodsIdText() override { return Goods; }
};

} // namespace

// The bill's quantities decide the number of labels, which is checked in the label table, in the
// scanned image and in the PDF text.
TEST_F(BillPrintFixture, LabelsOfABillScanAsTheirGoods)
{
    StartClient();
    // Each line is goods, quantity and price; the quantities 2, 1 and 5 make the eight labels
    // expected below.
    TqzBillActionHandler *sale = Sale({{kCola, 2, 3.0}, {kWater, 1, 1.5}, {kPen, 5, 2.0}});
    ASSERT_NE(sale, nullptr);
    TqzBarCodePrinter *labels = sale->GetBarCodePrinter();
    ASSERT_EQ(labels->GetCurrentStyleId(), kDefaultLabels);
    // Kind 1 takes the count from the bill's quantity, kind 0 from the style's own Qty.
    EXPECT_EQ(labels->QtyKind, 1);
    const QString pdf = PrintTo(labels, QStringLiteral("labels.pdf"));
    labels->Print();
    EXPECT_EQ(labels->LabelTable->RecordCount(), 8);
    const QString ean = QStringLiteral("EAN-13:");
    // The labels follow the bill's lines, each repeated by its quantity: five fill the first row
    // of the sheet and three the second.
    EXPECT_EQ(ScannedLabels(pdf, folder->path()),
              (QStringList{ean + "6901234560015", ean + "6901234560015", ean + "6901234560039", ean + "6901234560091",
                           ean + "6901234560091", ean + "6901234560091", ean + "6901234560091",
                           ean + "6901234560091"}));
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("中性笔"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("零售价："))) << text.toStdString();
    // The log counts print runs, not labels: eight labels give one row.
    EXPECT_EQ(PrintLogCount(sale->BillId), 1);
}

// Two serial numbers are stored for a line of quantity 2, and the labels must come out as one per
// number rather than as two alike.
TEST_F(BillPrintFixture, ASerialManagedLineGivesALabelPerSerialNumber)
{
    StartClient();
    TqzBillActionHandler *sale = Sale({{kPhone, 2, 1999}});
    ASSERT_NE(sale, nullptr);
    // The serial rows refer to the line by its id, which exists only once the sale is saved. The
    // bill has a single line, so the bill's id is enough to find it.
    const qint64 line =
        ServerTest::Value(database, QStringLiteral("SELECT ID_ FROM BILLDETAIL WHERE BILL_ID = %1").arg(sale->BillId))
            .toLongLong();
    for (const auto &[id, number] : {std::pair{58001, "SN-A001"}, std::pair{58002, "SN-A002"}})
        ServerTest::ExecSQL(database, QStringLiteral("INSERT INTO SEQUENCEDETAIL (ID_, GOODSID, BILLID, BILLDETAILID, "
                                                     "SEQUENCECODE) VALUES (%1, %2, %3, %4, '%5')")
                                          .arg(id)
                                          .arg(kPhone)
                                          .arg(sale->BillId)
                                          .arg(line)
                                          .arg(QLatin1String(number)));
    TqzBarCodePrinter *labels = sale->GetBarCodePrinter();
    const QString pdf = PrintTo(labels, QStringLiteral("labels.pdf"));
    labels->Print();
    // Two rows, not four: the serial numbers are not multiplied by the quantity of 2.
    EXPECT_EQ(TestSupport::ColumnTexts(*labels->LabelTable, QStringLiteral("SEQUENCECODE")),
              (QStringList{QStringLiteral("SN-A001"), QStringLiteral("SN-A002")}));
    const QStringList texts = labels->Report->PreparedPages().Texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("SN-A001")) && texts.contains(QStringLiteral("SN-A002")))
        << texts.join(u'|').toStdString();
    // Both labels carry the bar code of the phone itself; the serial number appears only as text.
    EXPECT_EQ(ScannedLabels(pdf, folder->path()),
              (QStringList{QStringLiteral("EAN-13:6901234560114"), QStringLiteral("EAN-13:6901234560114")}));
}

// Without a bill the goods ids come from the override and the count from the style, so the count
// kind is switched between the two prints.
TEST_F(BillPrintFixture, LabelsOfAGoodsListAndWhatLabelsRefuse)
{
    StartClient();
    // The pen's bar code is Chinese, which no symbology takes.
    ServerTest::ExecSQL(database, QStringLiteral("UPDATE GOODS SET BARCODE = '笔芯条码' WHERE ID_ = %1").arg(kPen));
    // Declared before the printer, so it is destroyed after the printer that was built on it.
    auto action = TPrintTestAction::Make();
    auto labels = NewPrinter<TGoodsLabels>(action.get());
    ASSERT_EQ(labels->GetCurrentStyleId(), kDefaultLabels);
    // The template's default style set to a fixed count of 3, as its
    // dialog saves it.
    const auto countBy = [&](int kind, int qty) {
        TDADataTable *styles = labels->Styles;
        // Edit works on the current row, so the cursor has to stand on the default style first.
        ASSERT_TRUE(styles->Locate(QStringLiteral("ID_"), {kDefaultLabels}));
        styles->Edit();
        styles->FieldByName(QStringLiteral("QTYKIND")).SetValue(kind);
        styles->FieldByName(QStringLiteral("QTY")).SetValue(qty);
        styles->Post();
        // Saving and loading again makes the checks below read what was stored, not what was just
        // typed into the table.
        labels->SaveStyle();
        labels->LoadStyles();
        ASSERT_EQ(labels->QtyKind, kind);
        ASSERT_EQ(labels->Qty, qty);
    };
    // Three labels for each of two goods give six, whatever any quantity says.
    countBy(0, 3);
    labels->Goods = QStringLiteral("%1;%2").arg(kCola).arg(kPen);
    const QString pdf = PrintTo(labels.get(), QStringLiteral("labels.pdf"));
    labels->Print();
    EXPECT_EQ(TestSupport::ColumnTexts(*labels->LabelTable, QStringLiteral("NAME_")),
              (QStringList{QStringLiteral("可乐"), QStringLiteral("可乐"), QStringLiteral("可乐"), QStringLiteral("中性笔"),
                           QStringLiteral("中性笔"), QStringLiteral("中性笔")}));
    const QStringList texts = labels->Report->PreparedPages().Texts();
    // The refused code is still printed as text, once on each of the pen's three labels, and the
    // report keeps a warning instead of failing.
    EXPECT_EQ(texts.count(QStringLiteral("笔芯条码")), 3) << texts.join(u'|').toStdString();
    EXPECT_FALSE(labels->Report->Warnings().isEmpty());
    // Only the cola labels, the first three, are compared with a scanned code.
    EXPECT_EQ(ScannedLabels(pdf, folder->path()).mid(0, 3),
              (QStringList(3, QStringLiteral("EAN-13:6901234560015"))));
    // Counted over the whole table, as these labels have no bill to filter by.
    EXPECT_EQ(ServerTest::Value(database, QStringLiteral("SELECT COUNT(*) FROM PRINTLOG")).toInt(), 1);

    // The bill's quantity without a bill: the tip, nothing printed.
    countBy(1, 1);
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        EXPECT_THROW(labels->Print(), EqzAbort);
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("当前打印样式中“打印次数获取”为“单据数量”，但没有相关单据，请重新设置打印样式！")});
    }
    EXPECT_EQ(ServerTest::Value(database, QStringLiteral("SELECT COUNT(*) FROM PRINTLOG")).toInt(), 1);
}

// The two guards are met in turn: no lines first, then lines that are not saved. Both show a tip,
// raise EqzAbort and leave the print log empty.
TEST_F(BillPrintFixture, LabelsOfABillThatIsNotSaved)
{
    StartClient();
    TqzBillActionHandler *sale = Run(QStringLiteral("Sale"));
    ASSERT_NE(sale, nullptr);
    TqzBarCodePrinter *labels = sale->GetBarCodePrinter();
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        EXPECT_THROW(labels->Print(), EqzAbort);
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("没有明细数据，不能进行打印操作！")});
    }
    // Fills the bill without saving it, so the first guard passes and the second one answers.
    Fill(sale, kCustomer, {{kCola, 1, 3.0}}, -1);
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        EXPECT_THROW(labels->Print(), EqzAbort);
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("请先保存单据！")});
    }
    EXPECT_EQ(ServerTest::Value(database, QStringLiteral("SELECT COUNT(*) FROM PRINTLOG")).toInt(), 0);
    sale->SaveBill();
}

// The dialog is driven from inside its own modal loop, then the stored rows and the local defaults
// are read back.
TEST_F(BillPrintFixture, TheLabelStyleDialog)
{
    StartClient();
    TqzBillActionHandler *sale = Sale({{kCola, 1, 3.0}});
    ASSERT_NE(sale, nullptr);
    // The bill's own local default first.
    TqzBillPrinter *bills = sale->GetBillPrinter();
    // The second name sets the local default, as the next line confirms; an empty one, used at the
    // end, removes it.
    bills->SetAsDefault(QStringLiteral("标准样式"), QStringLiteral("标准样式(财务)"));
    ASSERT_EQ(bills->LocalStyleId, kSaleFinancial);

    TqzBarCodePrinter *labels = sale->GetBarCodePrinter();
    // Set inside the dialog's handler and read after it closes; a value still 0 means that the add
    // was not reached.
    qint64 added = 0;
    // Builds a handler that types a name and accepts the prompt. The name is captured by value
    // because the handler runs after this call has returned.
    const auto named = [](const QString &name) {
        return [name](QWidget *w) {
            auto *prompt = qobject_cast<TfmStyleName *>(w);
            ASSERT_NE(prompt, nullptr);
            prompt->edtName->setText(name);
            prompt->btnOk->click();
        };
    };
    ModalAnswers answers({[&](QWidget *w) {
                              auto *dialog = qobject_cast<TfmBarCodePrintStyle *>(w);
                              ASSERT_NE(dialog, nullptr);
                              EXPECT_EQ(dialog->windowTitle(), QStringLiteral("条码标签打印样式"));
                              EXPECT_FALSE(dialog->clEndless->Visible());
                              EXPECT_FALSE(dialog->clBlankLine->Visible());
                              TDADataTable *styles = labels->Styles;
                              // Adding asks for a name in a second modal window, answered by the
                              // second handler while this one is still running. The new row is
                              // then the current one, so its id can be read.
                              dialog->actAdd->trigger();
                              added = styles->FieldByName(QStringLiteral("ID_")).AsLargeInt();
                              // A fixed count of none posts as one label, no operator.
                              styles->Edit();
                              styles->FieldByName(QStringLiteral("PLUSRULE")).SetValue(QStringLiteral("*"));
                              styles->FieldByName(QStringLiteral("QTY")).SetValue(0);
                              styles->Post();
                              labels->SaveStyle();
                              EXPECT_FALSE(dialog->clPlusRule->Focusing);
                              // The bill's quantity lets the operator be chosen.
                              styles->Edit();
                              styles->FieldByName(QStringLiteral("QTYKIND")).SetValue(1);
                              styles->Post();
                              EXPECT_TRUE(dialog->clPlusRule->Focusing);
                              // Back to the fixed count, so that the row saved here is the one
                              // checked after the dialog closes.
                              styles->Edit();
                              styles->FieldByName(QStringLiteral("QTYKIND")).SetValue(0);
                              styles->Post();
                              labels->SaveStyle();
                              dialog->actCopy->trigger();
                              // Puts the cursor back on the added style after the copy.
                              ASSERT_TRUE(styles->Locate(QStringLiteral("ID_"), {added}));
                              dialog->SetLocalDefault(added, true);
                              PrintingShot(dialog, QStringLiteral("fmBarCodePrintStyle"));
                              dialog->btnOk->click();
                          },
                          named(QStringLiteral("小标签"))});
    ASSERT_TRUE(labels->SelectStyle());
    ASSERT_GT(added, 0);
    // Reads the database directly, so the checks do not depend on the Styles table in memory.
    const auto row = [&](const QString &column, qint64 id) {
        return ServerTest::Value(database, QStringLiteral("SELECT %1 FROM PRINTBARCODESTYLES WHERE ID_ = %2").arg(column).arg(id));
    };
    EXPECT_EQ(row(QStringLiteral("QTYKIND"), added).toInt(), 0);
    EXPECT_EQ(row(QStringLiteral("PLUSRULE"), added).toString(), QStringLiteral("无"));
    EXPECT_EQ(row(QStringLiteral("QTY"), added).toInt(), 1);
    EXPECT_EQ(row(QStringLiteral("BARCODETYPEID"), added).toInt(), 0);
    // The copy asks for no name; it takes the original's with a suffix.
    EXPECT_EQ(ServerTest::Value(database, QStringLiteral("SELECT COUNT(*) FROM PRINTBARCODESTYLES WHERE NAME_ = '小标签(复制)'"))
                  .toInt(),
              1);
    EXPECT_EQ(labels->LocalStyleId, added);

    // Each printer keeps its own local default under the action.
    TqzBarCodePrinter again(sale);
    again.Initialize();
    EXPECT_EQ(again.LocalStyleId, added);
    bills->LoadStyles();
    EXPECT_EQ(bills->LocalStyleId, kSaleFinancial);
    // Dropping the bill's default leaves the labels' one.
    bills->SetAsDefault(QStringLiteral("标准样式"), QString());
    again.LoadStyles();
    EXPECT_EQ(again.LocalStyleId, added);
}
