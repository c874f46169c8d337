// Exchange workbooks of a bill on the bill form of qzTestBills.so, over
// 127.0.0.1 to the server program on copies of the demo profile: a saved
// purchase written to a ".qzp" workbook, read back by our reader and by the
// two outside readers.

#include "BillFormFixture.h"

#include "Actions/qzBillActionExport.h"
#include "Actions/qzBillConfig.h"
#include "fuImportMapping.h"
#include "Selectors/qzSelectorInterfaces.h"

#include "LibreOffice.h"
#include "SpreadsheetText.h"
#include "TestText.h"

#include "qzExceptions.h"

#include "DADataTable.h"
#include "TXlsRange.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>

namespace {

using namespace BillFormTest;

class BillExchange : public BillFormFixture
{
protected:
    void SetUp() override
    {
        BillFormFixture::SetUp();
        dir = std::make_unique<TestSupport::TempDir>();
    }
    void TearDown() override
    {
        TqzBillDataExchange::SetExportFileDialog(nullptr);
        TqzBillDataExchange::SetImportFileDialog(nullptr);
        TqzBillImport::SetMappingDialog(nullptr);
        BillFormFixture::TearDown();
    }
    // Exports the bill into the file; answers the proposed name.
    QString Export(TqzBillActionHandler *h, const QString &file)
    {
        QString proposed;
        TqzBillDataExchange::SetExportFileDialog([&](const QString &name) {
            proposed = name;
            return file;
        });
        h->GetBillExport()->Execute();
        return proposed;
    }
    // Imports the file; the mapping dialog is set up, changed by the step
    // and confirmed, and the boxes it shows are answered.
    QStringList Import(TqzBillActionHandler *h, const QString &file,
                       std::function<void(TfmImportMapping &)> step = nullptr, int boxes = 0)
    {
        TqzBillDataExchange::SetImportFileDialog([file](const QString &) { return file; });
        int shown = 0;
        TqzBillImport::SetMappingDialog([&](TqzBillImport *import) {
            if (++shown > 1)
                return false; // shown again after an error: cancelled
            TfmImportMapping form;
            form.SetImportObject(import);
            form.InitForm();
            if (step)
                step(form);
            form.btnOkClick();
            return form.result() == QDialog::Accepted;
        });
        QList<ModalAnswers::Answer> answers;
        for (int i = 0; i < boxes; ++i)
            answers << ModalAnswers::Button(0);
        return Answered(answers, [&] { h->GetBillImport()->Execute(); });
    }
    // Closes the bills on screen without saving their changes.
    static void CloseUnsaved(int changedBills)
    {
        QList<ModalAnswers::Answer> no;
        for (int i = 0; i < changedBills; ++i)
            no << ModalAnswers::Button(1);
        ModalAnswers answers(no);
        ActionController()->CloseAll();
    }
    TqzBillActionHandler *RunSale()
    {
        EXPECT_TRUE(ActionController()->ExecuteAction(QStringLiteral("Sale")));
        return qobject_cast<TqzBillActionHandler *>(ActionRepository()->GetActionHandler(QStringLiteral("Sale")));
    }
    // The client as after its login: the lookup lists loaded (the goods
    // classes and bill types the dialog shows among them).
    void StartClient()
    {
        BillFormFixture::StartClient();
        Framework()->GetLookupInterface()->LoadLookups();
    }
    std::unique_ptr<TestSupport::TempDir> dir;
};

// The window as a picture in QZ_SHOT_DIR, when set.
void Shot(QWidget *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("QZ_SHOT_DIR");
    if (dir.isEmpty())
        return;
    window->show();
    QApplication::processEvents();
    window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    window->hide();
}

// Column of a caption in row 1 (0-based), -1 when absent.
int columnOf(const TcxXlsSheet &sheet, const QString &caption)
{
    for (int c = 0; c <= sheet.UsedRange().lastColumn; ++c)
        if (sheet.Cell(0, c).toString() == caption)
            return c;
    return -1;
}

TEST_F(BillExchange, APurchaseIsWrittenToAProtectedWorkbookThatOthersRead)
{
    StartClient();
    TqzBillActionHandler *h = RunPurchase();
    ASSERT_NE(h, nullptr);
    h->BillDataObject->SetBillValueBatch({{QStringLiteral("Remark"), QStringLiteral("导出的进货单")},
                                          {QStringLiteral("DiscRate"), 0.95}});
    SavePurchase(h, 12, 3.5);
    ASSERT_FALSE(h->Modified());
    const QString file = dir->filePath(QStringLiteral("进货"));
    EXPECT_EQ(Export(h, file), QStringLiteral("Purchase.qzp"));
    const QString written = file + QStringLiteral(".qzp");
    ASSERT_TRUE(QFile::exists(written));
    EXPECT_EQ(h->GetBillExport()->ExportedFile(), written);

    const TcxXlsWorkbook book = TcxXlsWorkbook::LoadFromFile(written);
    ASSERT_EQ(book.SheetCount(), 3);
    EXPECT_EQ(book.Sheet(0).Name(), QStringLiteral("FileInfo"));
    EXPECT_EQ(book.Sheet(1).Name(), QStringLiteral("单据表头"));
    EXPECT_EQ(book.Sheet(2).Name(), QStringLiteral("单据明细"));
    EXPECT_TRUE(book.IsProtected());
    EXPECT_EQ(book.PasswordHash(), TcxXlsWorkbook::HashPassword(QStringLiteral("{5C7E1F29-6B3A-47D2-8E05-3A9F6C21B7E4}")));

    const TcxXlsSheet &info = book.Sheet(0);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(info.Cell(0, c).toString(), QStringList({"Key", "BillID", "BillCode", "BillTypeCode"})[c]);
    EXPECT_EQ(info.Cell(1, 0).toString(), QStringLiteral("Nolvo{5C7E1F29-6B3A-47D2-8E05-3A9F6C21B7E4}"));
    EXPECT_EQ(info.Cell(1, 1).toLongLong(), h->BillId);
    EXPECT_EQ(info.Cell(1, 2).toString(), h->BillCode);
    EXPECT_FALSE(h->BillCode.isEmpty());
    EXPECT_EQ(info.Cell(1, 3).toString(), h->BillConfig->BillTypeCode);

    // The header: caption, field, value per control in the form's order;
    // the trailing colons are cut, a control without binding leaves its
    // column empty, one bound to no field has its caption alone.
    const TcxXlsSheet &header = book.Sheet(1);
    EXPECT_EQ(header.Cell(0, 0).toString(), QStringLiteral("单据编号"));
    EXPECT_EQ(header.Cell(0, 1).toString(), QStringLiteral("日期"));
    EXPECT_EQ(header.Cell(1, 2).toString(), QStringLiteral("Partner_Id"));
    EXPECT_EQ(header.Cell(2, 2).toLongLong(), kVendor);
    EXPECT_FALSE(header.Cell(0, 3).isValid()); // 说明
    const int remark = columnOf(header, QStringLiteral("备注"));
    ASSERT_GE(remark, 0);
    EXPECT_EQ(header.Cell(2, remark).toString(), QStringLiteral("导出的进货单"));
    const int disc = columnOf(header, QStringLiteral("整单折扣"));
    ASSERT_GE(disc, 0);
    EXPECT_DOUBLE_EQ(header.Cell(2, disc).toDouble(), 0.95);
    EXPECT_EQ(header.Cell(2, 1).typeId(), QMetaType::QDateTime);

    // The lines: caption and field, then one row per line with the goods'
    // attributes from the goods list.
    const TcxXlsSheet &lines = book.Sheet(2);
    EXPECT_EQ(lines.Cell(0, 0).toString(), QStringLiteral("商品Id"));
    EXPECT_EQ(lines.Cell(1, 0).toString(), QStringLiteral("Goods_Id"));
    EXPECT_EQ(lines.Cell(1, 1).toString(), QStringLiteral("BaseGoodsId"));
    EXPECT_EQ(lines.UsedRange().RowCount(), 3);
    EXPECT_EQ(lines.Cell(2, 0).toLongLong(), kCola);
    const int name = columnOf(lines, QStringLiteral("商品名称"));
    ASSERT_GE(name, 0);
    const QString colaName = Value(QStringLiteral("SELECT NAME_ FROM GOODS WHERE ID_ = %1").arg(kCola)).toString();
    EXPECT_EQ(lines.Cell(2, name).toString(), colaName);
    int qty = -1;
    for (int c = 0; c <= lines.UsedRange().lastColumn; ++c)
        if (lines.Cell(1, c).toString().compare(QStringLiteral("Qty"), Qt::CaseInsensitive) == 0)
            qty = c;
    ASSERT_GE(qty, 0);
    EXPECT_DOUBLE_EQ(lines.Cell(2, qty).toDouble(), 12);
    EXPECT_GT(lines.ColumnWidth(name), 0);

    // The outside readers see every sheet with the values.
    const QString all = TestSupport::SpreadsheetRows(written).join(u'\n');
    for (const QString &text : {QStringLiteral("Nolvo{5C7E1F29-6B3A-47D2-8E05-3A9F6C21B7E4}"), h->BillCode,
                                QStringLiteral("导出的进货单"), colaName, QString::number(kVendor)})
        EXPECT_TRUE(all.contains(text)) << text.toStdString() << "\n" << all.toStdString();
    if (TestSupport::LibreOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) is not installed";
    const auto sheets = TestSupport::LibreOfficeSheets(written, dir->filePath(QStringLiteral("csv")));
    ASSERT_EQ(sheets.size(), 3);
    EXPECT_EQ(sheets[1].first, QStringLiteral("单据表头"));
    EXPECT_TRUE(sheets[0].second.contains(h->BillCode)) << sheets[0].second.toStdString();
    EXPECT_TRUE(sheets[1].second.contains(QStringLiteral("导出的进货单"))) << sheets[1].second.toStdString();
    EXPECT_TRUE(sheets[2].second.contains(colaName)) << sheets[2].second.toStdString();
}

// A bill that fails its check is not written; a cancelled dialog writes
// nothing either.
TEST_F(BillExchange, NothingIsWrittenForABillThatFailsItsCheckOrACancel)
{
    StartClient();
    TqzBillActionHandler *h = RunPurchase();
    ASSERT_NE(h, nullptr);
    const QString file = dir->filePath(QStringLiteral("bad.qzp"));
    const QStringList texts = Answered({ModalAnswers::Button(0)}, [&] {
        try {
            Export(h, file);
        } catch (const EqzAbort &) {
        }
    });
    EXPECT_FALSE(texts.isEmpty());
    EXPECT_FALSE(QFile::exists(file));
    SavePurchase(h, 1, 2);
    Export(h, QString());
    EXPECT_TRUE(h->GetBillExport()->ExportedFile().isEmpty());
}

// Writing a saved bill changes nothing in it: no question to save it
// again when it is closed.
TEST_F(BillExchange, ExportingASavedBillLeavesItUnchanged)
{
    StartClient();
    TqzBillActionHandler *h = RunPurchase();
    ASSERT_NE(h, nullptr);
    SavePurchase(h, 12, 3.5);
    ASSERT_FALSE(h->Modified());
    const QStringList boxes = Answered({}, [&] { Export(h, dir->filePath(QStringLiteral("saved.qzp"))); });
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    EXPECT_FALSE(h->GetBillExport()->ExportedFile().isEmpty());
    EXPECT_FALSE(h->Modified());
    TDADataTable *lines = h->GetDetailDataSet();
    lines->First();
    EXPECT_DOUBLE_EQ(lines->FieldByName(QStringLiteral("TotalMoney")).AsFloat(), 42);
}

// The exchange workbook read into a new purchase: empty header fields and
// DiscRate are taken, date, code, maker and total are not; the lines are
// added and recalculated; saved and posted, the bill moves stock and the
// vendor's account as the exported one did. Into a sale the lines are
// replaced and the header stays.
TEST_F(BillExchange, AnExchangeWorkbookFillsANewPurchaseAndReplacesASalesLines)
{
    StartClient();
    TqzBillActionHandler *h = RunPurchase();
    ASSERT_NE(h, nullptr);
    h->BillDataObject->SetBillValueBatch({{QStringLiteral("Remark"), QStringLiteral("原单备注")},
                                          {QStringLiteral("DiscRate"), 0.9}});
    SavePurchase(h, 12, 3.5);
    const QString file = dir->filePath(QStringLiteral("p.qzp"));
    Export(h, file);
    const QString exportedCode = h->BillCode;
    const QDateTime exportedDate = h->GetBillDataSet()->FieldByName(QStringLiteral("BillDate")).AsDateTime();

    // The exported bill posted: what it moves in stock and in the vendor's
    // account is what the imported one must move.
    struct Moves
    {
        double qty, cost, payable;
    };
    const auto moves = [&] {
        const auto stock = StockOf(database, kCola, kMainStore);
        return Moves{stock.first, stock.second, PartnerAccount(database, kVendor, "PAY")};
    };
    const auto movedBy = [&](TqzBillActionHandler *handler) {
        const Moves before = moves();
        // The export's check of the bill may leave it changed: not saved again.
        if (handler->Modified())
            Answered({ModalAnswers::Button(1)}, [&] { handler->PostBill(); });
        else
            handler->PostBill();
        EXPECT_EQ(handler->BillStatus, bsAudited);
        const Moves after = moves();
        return Moves{after.qty - before.qty, after.cost - before.cost, after.payable - before.payable};
    };
    const Moves exported = movedBy(h);
    EXPECT_DOUBLE_EQ(exported.qty, 12);
    EXPECT_GT(exported.cost, 0);
    ASSERT_TRUE(h->NewBill());
    TDADataTable *bill = h->GetBillDataSet();
    bill->Edit();
    bill->FieldByName(QStringLiteral("DiscRate")).SetValue(1);
    bill->FieldByName(QStringLiteral("BillDate")).SetValue(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    bill->Post();
    const QString newCode = bill->FieldByName(QStringLiteral("Code_")).AsString();
    const QString purchaseName =
        Value(QStringLiteral("SELECT NAME_ FROM BILLTYPE WHERE UPPER(CODE_) = UPPER('%1')").arg(h->BillConfig->BillTypeCode)).toString();
    EXPECT_FALSE(purchaseName.isEmpty());
    const QStringList boxes = Import(h, file, [&](TfmImportMapping &form) {
        // Paired by field name at set-up; no goods options for this kind.
        EXPECT_FALSE(form.plOptions->isVisibleTo(&form));
        EXPECT_EQ(form.lbBillCode->text(), exportedCode);
        EXPECT_EQ(form.lbBillType->text(), purchaseName);
        EXPECT_EQ(form.lbBillType->textFormat(), Qt::PlainText);
        EXPECT_GT(form.RowCount(), 0);
        EXPECT_EQ(form.ValueAsString(0, TfmImportMapping::cvMappingDestField),
                  form.ValueAsString(0, TfmImportMapping::cvMappingSourceField));
        Shot(&form, QStringLiteral("fmImportMapping-qzp"));
    });
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(bill->FieldByName(QStringLiteral("Remark")).AsString(), QStringLiteral("原单备注"));
    EXPECT_DOUBLE_EQ(bill->FieldByName(QStringLiteral("DiscRate")).AsFloat(), 0.9);
    EXPECT_EQ(bill->FieldByName(QStringLiteral("Partner_Id")).AsLargeInt(), kVendor);
    EXPECT_EQ(bill->FieldByName(QStringLiteral("Code_")).AsString(), newCode);
    EXPECT_NE(newCode, exportedCode);
    EXPECT_EQ(bill->FieldByName(QStringLiteral("BillDate")).AsDateTime(), QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    EXPECT_NE(bill->FieldByName(QStringLiteral("BillDate")).AsDateTime(), exportedDate);
    TDADataTable *lines = h->GetDetailDataSet();
    ASSERT_EQ(lines->RecordCount(), 1);
    lines->First();
    EXPECT_EQ(lines->FieldByName(QStringLiteral("Goods_Id")).AsLargeInt(), kCola);
    EXPECT_DOUBLE_EQ(lines->FieldByName(QStringLiteral("Qty")).AsFloat(), 12);
    EXPECT_DOUBLE_EQ(lines->FieldByName(QStringLiteral("Price")).AsFloat(), 3.5);
    EXPECT_DOUBLE_EQ(lines->FieldByName(QStringLiteral("TotalMoney")).AsFloat(), 42);
    h->SaveBill();
    EXPECT_FALSE(h->Modified());
    EXPECT_EQ(Value(QStringLiteral("SELECT SUM(QTY) FROM BILLDETAIL WHERE BILL_ID = %1").arg(h->BillId)).toDouble(), 12);
    const Moves imported = movedBy(h);
    EXPECT_DOUBLE_EQ(imported.qty, exported.qty);
    EXPECT_NEAR(imported.cost, exported.cost, 1e-9);
    EXPECT_NEAR(imported.payable, exported.payable, 1e-9);

    // A sale with a line of its own: its lines are replaced, its header
    // keeps its own values.
    TqzBillActionHandler *sale = RunSale();
    ASSERT_NE(sale, nullptr);
    sale->BillDataObject->SetBillValueBatch({{QStringLiteral("Remark"), QStringLiteral("销售")}});
    sale->GetBillDataSet()->Post();
    sale->GetFormIntf()->AddDetailGoods(QStringLiteral("~%1~").arg(kCola), 1);
    sale->GetFormIntf()->AddDetailGoods(QStringLiteral("~%1~").arg(kCola), 1);
    ASSERT_EQ(sale->GetDetailDataSet()->RecordCount(), 2);
    EXPECT_TRUE(Import(sale, file).isEmpty());
    EXPECT_EQ(sale->GetBillDataSet()->FieldByName(QStringLiteral("Remark")).AsString(), QStringLiteral("销售"));
    TDADataTable *saleLines = sale->GetDetailDataSet();
    ASSERT_EQ(saleLines->RecordCount(), 1);
    saleLines->First();
    EXPECT_DOUBLE_EQ(saleLines->FieldByName(QStringLiteral("Qty")).AsFloat(), 12);
    CloseUnsaved(1);
}

// More rows than the server is sent at once: every row keeps its own new
// goods, created once, and its own quantity and price, in the sheet's order.
TEST_F(BillExchange, AnOrdinaryWorkbookOfManyRowsFillsEachLineFromItsRow)
{
    StartClient();
    TqzBillActionHandler *h = RunPurchase();
    ASSERT_NE(h, nullptr);
    constexpr int rows = 1203;
    TcxXlsWorkbook book;
    TcxXlsSheet &sheet = book.AddSheet(QStringLiteral("明细"));
    sheet.SetCell(0, 0, QStringLiteral("商品名称"));
    sheet.SetCell(0, 1, QStringLiteral("数量"));
    sheet.SetCell(0, 2, QStringLiteral("单价"));
    sheet.SetCell(0, 3, QStringLiteral("单位"));
    for (int k = 0; k < rows; ++k) {
        sheet.SetCell(k + 1, 0, QStringLiteral("成批导入 %1").arg(k));
        sheet.SetCell(k + 1, 1, 1 + k % 7);
        sheet.SetCell(k + 1, 2, 0.5 + k);
        sheet.SetCell(k + 1, 3, QStringLiteral("个"));
    }
    const QString file = dir->filePath(QStringLiteral("many.xls"));
    book.SaveToFile(file);
    const int goodsBefore = Value(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toInt();
    const QStringList boxes = Import(h, file, [](TfmImportMapping &form) {
        form.ChooseSheet(QStringLiteral("明细"));
        form.btnAutoMapClick();
    });
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toInt(), goodsBefore + rows);
    TDADataTable *lines = h->GetDetailDataSet();
    ASSERT_EQ(lines->RecordCount(), rows);
    // The goods were made in the rows' order, so their ids rise with the
    // lines; the names of the lines around each call's end say whose they are.
    std::vector<qint64> goods;
    for (lines->First(); !lines->Eof(); lines->Next()) {
        const int k = int(goods.size());
        goods.push_back(lines->FieldByName(QStringLiteral("Goods_Id")).AsLargeInt());
        ASSERT_TRUE(k == 0 || goods[size_t(k)] > goods[size_t(k) - 1]) << "line " << k;
        ASSERT_DOUBLE_EQ(lines->FieldByName(QStringLiteral("Qty")).AsFloat(), 1 + k % 7) << "line " << k;
        ASSERT_DOUBLE_EQ(lines->FieldByName(QStringLiteral("Price")).AsFloat(), 0.5 + k) << "line " << k;
    }
    for (const int k : {0, 499, 500, 501, 999, 1000, rows - 1})
        EXPECT_EQ(Value(QStringLiteral("SELECT NAME_ FROM GOODS WHERE ID_ = %1").arg(goods[size_t(k)])).toString(),
                  QStringLiteral("成批导入 %1").arg(k));
    CloseUnsaved(1);
}

class OrdinaryWorkbook : public BillExchange
{
protected:
    void SetUp() override
    {
        BillExchange::SetUp();
        if (TestSupport::LibreOfficeProgram().isEmpty())
            GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) is not installed";
        xls = TestSupport::LibreOfficeConvert(TestSupport::SourceFile(QStringLiteral("Tests/Framework/data/import-goods.fods")),
                                              QStringLiteral("xls:MS Excel 97"), dir->path());
        ASSERT_FALSE(xls.isEmpty());
    }
    QString xls;
};

// 商品名称, 单位, 数量, 单价 after an empty header cell: paired by caption,
// the unknown goods created once, its line with quantity and price.
TEST_F(OrdinaryWorkbook, UnknownGoodsAreCreatedOnceAndFillANewBill)
{
    StartClient();
    TqzBillActionHandler *h = RunPurchase();
    ASSERT_NE(h, nullptr);
    const int goodsBefore = Value(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toInt();
    const QStringList boxes = Import(h, xls, [](TfmImportMapping &form) {
        // Only the sheets with data are offered; none is chosen yet.
        EXPECT_EQ(form.cbSheets->count(), 3);
        EXPECT_EQ(form.cbSheets->itemText(0), QStringLiteral("进货明细"));
        form.ChooseSheet(QStringLiteral("进货明细"));
        ASSERT_EQ(form.RowCount(), 4);
        EXPECT_TRUE(form.cbxImportBaseInfo->isChecked());
        EXPECT_EQ(form.cbMatchType->currentText(), QStringLiteral("商品名称"));
        EXPECT_EQ(form.edCostMethod->currentText(), QStringLiteral("移动加权平均"));
        form.btnAutoMapClick();
        const QStringList expected{QStringLiteral("Name"), QStringLiteral("UnitName"), QStringLiteral("QTY"),
                                   QStringLiteral("PRICE")};
        const QList<int> columns{1, 3, 4, 5};
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(form.ValueAsString(row, TfmImportMapping::cvMappingDestField).toUpper(), expected[row].toUpper());
            EXPECT_TRUE(form.ValueAsBoolean(row, TfmImportMapping::cvMappingImportIt));
            EXPECT_EQ(form.ValueAsInteger(row, TfmImportMapping::cvMappingCell), columns[row]);
        }
        Shot(&form, QStringLiteral("fmImportMapping-xls"));
    });
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toInt(), goodsBefore + 1);
    const qint64 pen = Value(QStringLiteral("SELECT ID_ FROM GOODS WHERE NAME_ = '导入的新钢笔'")).toLongLong();
    EXPECT_EQ(Value(QStringLiteral("SELECT UNIT FROM GOODS WHERE ID_ = %1").arg(pen)).toString(), QStringLiteral("支"));
    TDADataTable *lines = h->GetDetailDataSet();
    ASSERT_EQ(lines->RecordCount(), 1);
    lines->First();
    EXPECT_EQ(lines->FieldByName(QStringLiteral("Goods_Id")).AsLargeInt(), pen);
    EXPECT_DOUBLE_EQ(lines->FieldByName(QStringLiteral("Qty")).AsFloat(), 7);
    EXPECT_DOUBLE_EQ(lines->FieldByName(QStringLiteral("Price")).AsFloat(), 2.35);
    EXPECT_DOUBLE_EQ(lines->FieldByName(QStringLiteral("TotalMoney")).AsFloat(), 16.45);
    CloseUnsaved(1);
}

// Each refusal of the dialog's checks, with its text.
TEST_F(OrdinaryWorkbook, TheMappingChecksRefuseWithTheirTexts)
{
    StartClient();
    TqzBillActionHandler *h = RunPurchase();
    ASSERT_NE(h, nullptr);
    const int goodsBefore = Value(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toInt();
    struct Case
    {
        const char *sheet;
        std::function<void(TfmImportMapping &)> change;
        const char *text;
    } cases[] = {
        {"合并", nullptr, "您选择的电子表格页面包含有合并单元格，这种表格不能导入，请先去掉合并单元格！"},
        {"重复", nullptr, "您已选择按<商品名称>匹配基本信息，但导入文件中该列有重复数据【pen】，不能导入!"},
        {"进货明细", [](TfmImportMapping &f) { f.SetImportIt(0, false); },
         "在勾选了“是否导入”的“单据中的字段名称”列中没有出现与【匹配字段】所指定的相符的字段！"},
        {"进货明细", [](TfmImportMapping &f) { f.ChooseDestination(3, QStringLiteral("商品Id")); },
         "目标字段不能指定为ID类型，请检查!"},
        {"进货明细",
         [](TfmImportMapping &f) {
             f.cbxImportBaseInfo->setChecked(false);
             for (int row = 0; row < f.RowCount(); ++row)
                 f.SetImportIt(row, false);
         },
         "没有指定要导入的字段，不能导入！"},
        {nullptr, nullptr, "请选择要导入的电子表格页面！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QStringList boxes = Import(h, xls, [&c](TfmImportMapping &form) {
            if (!c.sheet)
                return;
            form.ChooseSheet(QString::fromUtf8(c.sheet));
            form.btnAutoMapClick();
            if (c.change)
                c.change(form);
        }, 1);
        EXPECT_EQ(boxes, QStringList{QString::fromUtf8(c.text)});
    }
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toInt(), goodsBefore);
    EXPECT_EQ(h->GetDetailDataSet()->RecordCount(), 0);
}

} // namespace
