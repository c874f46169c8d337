// Workbooks read back: our own files, files LibreOffice writes, and files
// that are broken on purpose.
#include "TXlsRange.h"
#include "XlsCompoundFile.h"
#include "XlsReader.h"
#include "cxXlsWorkbook.h"

#include "LibreOffice.h"
#include "ROSeedCorpus.h"
#include "TestFolders.h"
#include "TestText.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

namespace {

// The reader's tests keep the files they read as seeds for its fuzz target
// when QZ_XLS_CORPUS_DIR names a folder.
void SaveXlsSeed(const QByteArray &bytes)
{
    SaveSeedFile("QZ_XLS_CORPUS_DIR", bytes, QStringLiteral(".xls"));
}

// One workbook with texts, a large whole number, a fraction, a date, a date with time, a truth
// value, merged cells and protection. The round trip, the broken files and the mutated files all
// start from it.
TcxXlsWorkbook sampleBook()
{
    TcxXlsWorkbook book;
    TcxXlsSheet &info = book.AddSheet(QStringLiteral("FileInfo"));
    info.SetCell(0, 0, QStringLiteral("Key"));
    info.SetCell(1, 0, QStringLiteral("Nolvo{5C7E1F29}"));
    // Too large for 32 bits, but below 2^53, so a double still holds it exactly.
    info.SetCell(1, 1, qint64(1234567890123));
    TcxXlsSheet &lines = book.AddSheet(QStringLiteral("单据明细"));
    lines.SetCell(0, 0, QStringLiteral("商品名称"));
    lines.SetCell(0, 1, QStringLiteral("数量"));
    lines.SetCell(0, 2, QStringLiteral("日期"));
    lines.SetCell(0, 3, QStringLiteral("时间"));
    lines.SetCell(0, 4, QStringLiteral("赠品"));
    lines.SetCell(1, 0, QStringLiteral("铅笔 HB"));
    lines.SetCell(1, 1, -2.5);
    lines.SetCell(1, 2, QDate(2026, 12, 15));
    // The file format stores both dates as plain numbers. Only the cell's number format tells a
    // date from a date with a time, so the two side by side check that the right type comes back.
    lines.SetCell(1, 3, QDateTime(QDate(2026, 12, 15), QTime(9, 30, 15)));
    lines.SetCell(1, 4, true);
    // A lone cell away from the others, which stretches the used range to row 4 and column 7 and
    // leaves empty rows and columns between.
    lines.SetCell(4, 7, QStringLiteral("far"));
    // First row, first column, last row, last column, counted from 0: a block of two by two cells
    // without content.
    lines.MergeCells(2, 0, 3, 1);
    // Widths are worked out from the contents, so this comes after the cells are filled.
    TXlsRange::Used(lines).AutoFit();
    book.Protect(QStringLiteral("{5C7E1F29-6B3A-47D2-8E05-3A9F6C21B7E4}"));
    return book;
}

TEST(XlsReader, OurOwnFileReadsBackWhole)
{
    const TcxXlsWorkbook written = sampleBook();
    const QByteArray data = written.FileData();
    SaveXlsSeed(data);
    const TcxXlsWorkbook book = TcxXlsWorkbook::LoadFromData(data);
    ASSERT_EQ(book.SheetCount(), 2);
    EXPECT_EQ(book.Sheet(0).Name(), QStringLiteral("FileInfo"));
    EXPECT_EQ(book.Sheet(1).Name(), QStringLiteral("单据明细"));
    EXPECT_TRUE(book.IsProtected());
    // The workbook gives back a hash, not the password, so the test hashes the same text and
    // compares the two.
    EXPECT_EQ(book.PasswordHash(), TcxXlsWorkbook::HashPassword(QStringLiteral("{5C7E1F29-6B3A-47D2-8E05-3A9F6C21B7E4}")));
    EXPECT_EQ(book.Sheet(0).Cell(1, 0), QVariant(QStringLiteral("Nolvo{5C7E1F29}")));
    // Compared by value, since a whole number may come back as a floating-point one.
    EXPECT_EQ(book.Sheet(0).Cell(1, 1).toLongLong(), 1234567890123);
    const TcxXlsSheet &lines = book.Sheet(1);
    EXPECT_EQ(lines.Cell(1, 0), QVariant(QStringLiteral("铅笔 HB")));
    EXPECT_EQ(lines.Cell(1, 1).toDouble(), -2.5);
    EXPECT_EQ(lines.Cell(1, 2), QVariant(QDate(2026, 12, 15)));
    EXPECT_EQ(lines.Cell(1, 3), QVariant(QDateTime(QDate(2026, 12, 15), QTime(9, 30, 15))));
    EXPECT_EQ(lines.Cell(1, 4), QVariant(true));
    // A cell that was not written answers an invalid QVariant, which differs from an empty text or
    // a zero.
    EXPECT_FALSE(lines.Cell(1, 5).isValid());
    const TcxXlsSheet::Range used = lines.UsedRange();
    // The bounds count from 0 and include the last row and column. The tuples compare all four at
    // once.
    EXPECT_EQ(std::make_tuple(used.firstRow, used.firstColumn, used.lastRow, used.lastColumn), std::make_tuple(0, 0, 4, 7));
    ASSERT_EQ(lines.MergedCells().size(), 1u);
    // One cell inside the merged block is enough to count, even its last corner.
    EXPECT_TRUE(lines.HasMergedCellsIn({3, 1, 3, 1}));
    EXPECT_FALSE(lines.HasMergedCellsIn({0, 0, 1, 7}));
    // 商品名称 is four wide characters: eight places and two to spare.
    EXPECT_EQ(lines.ColumnWidth(0), 10 * 256);
    // Column 6 lies inside the used range but has no contents, so AutoFit leaves its width at 0,
    // meaning none was set.
    EXPECT_EQ(lines.ColumnWidth(6), 0);
}

// The verifier of the format's documentation for "abcdefghij".
TEST(XlsReader, PasswordHashIsTheFormats)
{
    EXPECT_EQ(TcxXlsWorkbook::HashPassword(QStringLiteral("abcdefghij")), 0xFEF1);
    // A workbook on which Protect was not called must read back as unprotected.
    TcxXlsWorkbook book;
    book.AddSheet(QStringLiteral("A"));
    EXPECT_FALSE(TcxXlsWorkbook::LoadFromData(book.FileData()).IsProtected());
}

TEST(XlsReader, RangesAddressCellsFromOne)
{
    TcxXlsSheet sheet(QStringLiteral("S"));
    // Addresses count from 1 and cells from 0, so B2 is the cell at row 1, column 1.
    TXlsRange::At(sheet, QStringLiteral("B2")).SetValue(QStringLiteral("x"));
    EXPECT_EQ(sheet.Cell(1, 1), QVariant(QStringLiteral("x")));
    const TXlsRange block = TXlsRange::At(sheet, QStringLiteral("a1:c3"));
    EXPECT_EQ(block.CellCount(), 9);
    // Moving keeps the size: three by three cells one down and one to the right of A1:C3 are
    // B2:D4.
    EXPECT_EQ(block.Offset(1, 1).Address(), QStringLiteral("B2:D4"));
    // IV is column 9 × 26 + 22 = 256, the last one the format has, and 65536 is its last row. One
    // step past either, IW1 or A65537, is refused below.
    EXPECT_EQ(TXlsRange::At(sheet, QStringLiteral("IV65536")).Address(), QStringLiteral("IV65536"));
    // Only B2 holds a value. The range does not start at A1, and addressing IV65536 above did not
    // stretch it.
    EXPECT_EQ(TXlsRange::Used(sheet).Address(), QStringLiteral("B2"));
    for (const char *bad : {"", "A0", "IW1", "A65537", "1A", "B2:A1"})
        EXPECT_THROW(TXlsRange::At(sheet, QString::fromLatin1(bad)), EcxXlsError) << bad;
}

// A compound document whose workbook stream is small enough for the small
// sectors: the stream in 64-byte pieces inside the root's stream, as other
// programs write small files.
QByteArray smallSectorFile(const QByteArray &stream)
{
    // The format is little-endian: the low byte goes first here, and the low half first in u32.
    auto u16 = [](QByteArray &b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&u16](QByteArray &b, quint32 v) { u16(b, quint16(v)); u16(b, quint16(v >> 16)); };
    // Rounds up to whole pieces: 130 bytes need (130 + 63) / 64 = 3, padded with zeros to 192.
    const quint32 miniCount = quint32((stream.size() + 63) / 64);
    QByteArray mini = stream;
    mini.append(qsizetype(miniCount) * 64 - stream.size(), '\0');
    // The pieces are then padded to whole 512-byte sectors, so those 192 bytes fill one. The
    // header, the two tables and the directory take 512 bytes each, so the sector numbers below
    // hold.
    const quint32 rootSectors = quint32((mini.size() + 511) / 512);
    mini.append(qsizetype(rootSectors) * 512 - mini.size(), '\0');
    // Sectors: 0 the allocation table, 1 the directory, 2 the small-sector
    // table, 3.. the root's stream.
    QByteArray file = QByteArray::fromHex("D0CF11E0A1B11AE1");
    file.append(16, '\0');
    // The 9 and the 6 are powers of two: sectors of 2^9 = 512 bytes and small sectors of 2^6 = 64.
    u16(file, 0x3E); u16(file, 3); u16(file, 0xFFFE); u16(file, 9); u16(file, 6);
    file.append(6, '\0');
    // The 4096 is the size below which a stream lies in small sectors. A caller has to pass a
    // shorter stream, or a reader would look for it among the ordinary sectors.
    u32(file, 0); u32(file, 1); u32(file, 1); u32(file, 0); u32(file, 4096);
    u32(file, 2); u32(file, 1); u32(file, 0xFFFFFFFE); u32(file, 0);
    u32(file, 0);
    // The header lists the allocation table's sectors in 109 places. The first was written just
    // above, and the rest are marked unused, which brings the header to exactly 512 bytes.
    for (int i = 1; i < 109; ++i)
        u32(file, 0xFFFFFFFF);
    QByteArray fat;
    // One entry per sector, in order: the table marks itself, then the directory and the
    // small-sector table each end after a single sector.
    u32(fat, 0xFFFFFFFD); u32(fat, 0xFFFFFFFE); u32(fat, 0xFFFFFFFE);
    // Links the sectors of the root's stream, which start at 3. With three of them, entries 3, 4
    // and 5 hold 4, 5 and the end mark.
    for (quint32 i = 0; i < rootSectors; ++i)
        u32(fat, i + 1 < rootSectors ? 4 + i : 0xFFFFFFFE);
    fat.append(512 - fat.size(), char(0xFF));
    QByteArray dir;
    // Appends one directory entry of 128 bytes; four of them fill the directory's sector. The
    // order of the calls gives the entries their numbers, by which the root names its child.
    auto entry = [&](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        for (QChar c : name) u16(e, c.unicode());
        e.append(64 - e.size(), '\0');
        // The length is in bytes and includes the closing zero: "Workbook" has 8 letters, so (8 +
        // 1) * 2 = 18.
        u16(e, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
        e.append(char(type)).append(char(1));
        u32(e, 0xFFFFFFFF); u32(e, 0xFFFFFFFF); u32(e, child);
        e.append(36, '\0');
        u32(e, start); u32(e, size); u32(e, 0);
        dir.append(e);
    };
    // The root's child is entry 1, the workbook, and its own stream, which holds the small
    // sectors, starts at sector 3.
    entry(QStringLiteral("Root Entry"), 5, 1, 3, quint32(miniCount * 64));
    // This start counts small sectors inside the root's stream, not sectors of the file. The size
    // is the true length, so the padding is not read as records.
    entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 0, quint32(stream.size()));
    // Two empty entries bring the directory to 4 × 128 = 512 bytes.
    entry({}, 0, 0xFFFFFFFF, 0, 0);
    entry({}, 0, 0xFFFFFFFF, 0, 0);
    QByteArray miniFat;
    // The small sectors follow one another from 0, each entry naming the next and the last holding
    // the end mark.
    for (quint32 i = 0; i < miniCount; ++i)
        u32(miniFat, i + 1 < miniCount ? i + 1 : 0xFFFFFFFE);
    miniFat.append(512 - miniFat.size(), char(0xFF));
    // The parts must stand in this order, because the sector numbers written above depend on it.
    return file + fat + dir + miniFat + mini;
}

TEST(XlsReader, AStreamInSmallSectorsReads)
{
    TcxXlsWorkbook book;
    book.AddSheet(QStringLiteral("小")).SetCell(0, 0, QStringLiteral("一个"));
    const QByteArray stream = book.WorkbookStream();
    // From 4096 bytes on, the stream would no longer belong in small sectors and the test would
    // not reach the code it is meant for.
    ASSERT_LT(stream.size(), 4096);
    const QByteArray data = smallSectorFile(stream);
    SaveXlsSeed(data);
    const TcxXlsWorkbook read = TcxXlsWorkbook::LoadFromData(data);
    ASSERT_EQ(read.SheetCount(), 1);
    EXPECT_EQ(read.Sheet(0).Cell(0, 0), QVariant(QStringLiteral("一个")));
}

// Converts one sample spreadsheet once for the whole suite, because starting LibreOffice is slow.
// The tests share the resulting file and the folder, and only read the file.
class XlsFromLibreOffice : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TestSupport::TempDir;
        // Without LibreOffice the file name stays empty and SetUp skips each test.
        if (TestSupport::LibreOfficeProgram().isEmpty())
            return;
        s_file = TestSupport::LibreOfficeConvert(TestSupport::SourceFile(QStringLiteral("Tests/Platform/Spreadsheet/data/reader.fods")),
                                                 QStringLiteral("xls:MS Excel 97"), s_dir->path());
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        if (TestSupport::LibreOfficeProgram().isEmpty())
            GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) is not installed";
        // LibreOffice is there, so an empty name now means that the conversion failed. That is a
        // failure and no reason to skip.
        ASSERT_FALSE(s_file.isEmpty());
    }
    static inline TestSupport::TempDir *s_dir = nullptr;
    static inline QString s_file;
};

// Shared strings, numbers in their compact forms, dates by their formats,
// formula results, truth values, an empty header cell and merged cells.
TEST_F(XlsFromLibreOffice, EveryKindOfCellReads)
{
    SaveXlsSeed(TestSupport::ReadFile(s_file));
    const TcxXlsWorkbook book = TcxXlsWorkbook::LoadFromFile(s_file);
    ASSERT_EQ(book.SheetCount(), 3);
    EXPECT_EQ(book.Sheet(0).Name(), QStringLiteral("空页"));
    // A sheet without cells has to answer an empty range, not one of a single cell.
    EXPECT_TRUE(book.Sheet(0).UsedRange().IsEmpty());
    const TcxXlsSheet &goods = book.Sheet(1);
    EXPECT_EQ(goods.Name(), QStringLiteral("商品"));
    EXPECT_EQ(goods.Cell(0, 0), QVariant(QStringLiteral("商品名称")));
    // The gap in the header row must stay a gap, without moving 单位 to the left.
    EXPECT_FALSE(goods.Cell(0, 1).isValid());
    EXPECT_EQ(goods.Cell(0, 2), QVariant(QStringLiteral("单位")));
    EXPECT_EQ(goods.Cell(1, 3).toDouble(), 10);
    EXPECT_EQ(goods.Cell(1, 4).toDouble(), 1.5);
    EXPECT_EQ(goods.Cell(1, 5), QVariant(QDate(2026, 12, 1)));
    EXPECT_EQ(goods.Cell(1, 6).toDouble(), 15);
    EXPECT_EQ(goods.Cell(1, 7), QVariant(false));
    EXPECT_EQ(goods.Cell(2, 0), QVariant(QStringLiteral("橡皮 Eraser")));
    EXPECT_EQ(goods.Cell(2, 1), QVariant(QStringLiteral("无表头")));
    EXPECT_EQ(goods.Cell(2, 3).toDouble(), -3);
    EXPECT_EQ(goods.Cell(2, 4).toDouble(), 0.25);
    EXPECT_EQ(goods.Cell(2, 5), QVariant(QDateTime(QDate(2026, 12, 2), QTime(8, 30))));
    EXPECT_EQ(goods.Cell(2, 7), QVariant(true));
    EXPECT_EQ(goods.Cell(3, 3).toDouble(), 123456789);
    EXPECT_EQ(goods.Cell(3, 5).toDouble(), 3);
    EXPECT_EQ(goods.Cell(3, 6).toDouble(), 4);
    const TcxXlsSheet::Range used = goods.UsedRange();
    EXPECT_EQ(used.RowCount(), 4);
    EXPECT_EQ(used.ColumnCount(), 8);
    EXPECT_FALSE(goods.HasMergedCellsIn(used));
    const TcxXlsSheet &merged = book.Sheet(2);
    EXPECT_EQ(merged.Cell(0, 0), QVariant(QStringLiteral("合并的表头")));
    EXPECT_TRUE(merged.HasMergedCellsIn(merged.UsedRange()));
    // The second cell of the merged header has no text of its own but still belongs to the merged
    // range. The row below does not.
    EXPECT_TRUE(merged.HasMergedCellsIn({0, 1, 0, 1}));
    EXPECT_FALSE(merged.HasMergedCellsIn({1, 0, 1, 2}));
}

// More shared strings than one record holds: the table goes on in
// CONTINUE records, texts split across them.
TEST_F(XlsFromLibreOffice, ALongStringTableReads)
{
    QString rows;
    // Each row adds two texts that occur nowhere else, so the table gets 6000 entries. Chinese and
    // plain Latin texts alternate, which mixes two-byte and one-byte characters along the record
    // borders.
    for (int i = 0; i < 3000; ++i)
        rows += QStringLiteral("<table:table-row><table:table-cell office:value-type=\"string\"><text:p>%1</text:p>"
                               "</table:table-cell><table:table-cell office:value-type=\"string\"><text:p>%2</text:p>"
                               "</table:table-cell></table:table-row>\n")
                    .arg(QStringLiteral("商品第%1号，规格ABC").arg(i), QStringLiteral("item-%1-xyz").arg(i));
    const QString fods = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" office:version=\"1.2\" "
        "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body><office:spreadsheet>"
        "<table:table table:name=\"长\">%1</table:table></office:spreadsheet></office:body></office:document>")
                             .arg(rows);
    const QString source = TestSupport::WriteFile(s_dir->filePath(QStringLiteral("long.fods")), fods.toUtf8());
    const QString xls = TestSupport::LibreOfficeConvert(source, QStringLiteral("xls:MS Excel 97"), s_dir->path());
    ASSERT_FALSE(xls.isEmpty());
    const TcxXlsWorkbook book = TcxXlsWorkbook::LoadFromFile(xls);
    const TcxXlsSheet &sheet = book.Sheet(0);
    ASSERT_EQ(sheet.UsedRange().RowCount(), 3000);
    // Stops at the first difference: one text read wrongly at a record border would upset those
    // after it, and thousands of messages would hide the place.
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(sheet.Cell(i, 0), QVariant(QStringLiteral("商品第%1号，规格ABC").arg(i))) << i;
        ASSERT_EQ(sheet.Cell(i, 1), QVariant(QStringLiteral("item-%1-xyz").arg(i))) << i;
    }
}

// A formula whose result is a text carries it in the STRING record after
// it (past a shared formula), split across a CONTINUE when long.
TEST(XlsReader, FormulaTextsComeFromTheRecordAfterThem)
{
    TcxXlsWorkbook book;
    book.AddSheet(QStringLiteral("S")).SetCell(0, 0, QStringLiteral("x"));
    QByteArray stream = book.WorkbookStream();
    // An EOF record is four bytes, a type and a length of 0. It is cut off so that the records
    // below fall inside the sheet, and it is written again at the end.
    stream.chop(4); // the sheet's EOF, the last record
    // Appends one record: type, body length, body, the numbers with their low byte first.
    auto record = [&stream](quint16 type, const QByteArray &body) {
        stream.append(char(type & 0xFF)).append(char(type >> 8));
        stream.append(char(body.size() & 0xFF)).append(char(body.size() >> 8));
        stream.append(body);
    };
    // A formula in row 1, column 2. The closing FFFF in the eight result bytes says that they hold
    // no number, and the 00 they begin with announces a text. Another formula follows instead of
    // that text, so the cell must stay empty and must not take the next formula's text.
    record(0x0006, QByteArray::fromHex("010002000000" "000000000000FFFF" "0000" "00000000" "0000"));
    record(0x0006, QByteArray::fromHex("010003000000" "000000000000FFFF" "0000" "00000000" "0000"));
    // Stands between the formula and its text, and the reader has to pass over it without
    // forgetting which cell is waiting.
    record(0x04BC, QByteArray(8, '\0'));
    // Announces four characters of one byte each but carries only three; the fourth is in the next
    // record.
    record(0x0207, QByteArray::fromHex("0400" "00" "414243"));                // "ABC" …
    // A continued text starts with a new flag for the width of its characters. Here it changes to
    // two bytes, and 2D 4E is U+4E2D with the low byte first.
    record(0x003C, QByteArray::fromHex("01" "2D4E"));                         // … then 中 in two bytes
    // The 01 at the start of the result means a truth value, and the 01 in its third byte is the
    // value.
    record(0x0006, QByteArray::fromHex("010004000000" "010001000000FFFF" "0000" "00000000" "0000")); // TRUE
    record(0x000A, {});
    const TcxXlsWorkbook read = TcxXlsWorkbook::LoadFromData(smallSectorFile(stream));
    const TcxXlsSheet &sheet = read.Sheet(0);
    EXPECT_FALSE(sheet.Cell(1, 2).isValid()); // a text result without its STRING record
    EXPECT_EQ(sheet.Cell(1, 3), QVariant(QStringLiteral("ABC中")));
    EXPECT_EQ(sheet.Cell(1, 4), QVariant(true));
}

// Reading a file either answers a workbook or raises EcxXlsError; anything
// else (another exception, a crash under the sanitizers, a hang) fails.
void expectReadOrRefused(const QByteArray &data, const char *what)
{
    try {
        (void)TcxXlsWorkbook::LoadFromData(data);
    } catch (const EcxXlsError &e) {
        // A refusal must also say why, so an empty message fails.
        EXPECT_FALSE(e.Message().isEmpty()) << what;
    } catch (const std::exception &e) {
        ADD_FAILURE() << what << ": " << e.what();
    }
}

TEST(XlsReader, BrokenFilesAreRefusedWithAReason)
{
    const QByteArray good = sampleBook().FileData();
    EXPECT_THROW(TcxXlsWorkbook::LoadFromData(QByteArrayLiteral("商品名称,数量\n铅笔,1\n")), EcxXlsError);
    EXPECT_THROW(TcxXlsWorkbook::LoadFromData({}), EcxXlsError);
    EXPECT_THROW(TcxXlsWorkbook::LoadFromFile(QStringLiteral("/nonexistent/x.xls")), EcxXlsError);

    // Overwrites four bytes in a copy, low byte first, so each case has one fault and the good
    // file stays as it was.
    auto patched = [&good](qsizetype at, quint32 value) {
        QByteArray bad = good;
        qToLittleEndian(value, bad.data() + at);
        return bad;
    };
    // Bytes 48 and 76 of the header name the first sector of the directory and of the allocation
    // table. They are read from the file, so the cases still hit the right places if the writer
    // lays out its sectors differently.
    const quint32 dirSector = qFromLittleEndian<quint32>(good.constData() + 48);
    const quint32 firstFat = qFromLittleEndian<quint32>(good.constData() + 76);
    // The header takes the first 512 bytes, so sector n starts at (n + 1) × 512: sector 0 at 512.
    const qsizetype fat = qsizetype(firstFat + 1) * 512;
    const qsizetype dir = qsizetype(dirSector + 1) * 512;
    // Table entries are 4 bytes and directory entries 128. So fat + 4 * dirSector is the
    // directory's own link, and dir + 128 + 120 is the size field of the second entry. Changing
    // that entry's first letter leaves no stream named Workbook.
    struct Case
    {
        const char *what;
        QByteArray data;
    } cases[] = {
        {"cut in the header", good.left(300)},
        {"cut in the stream", good.left(2048)},
        {"allocation table sector beyond the file", patched(76, 0x00FFFFFF)},
        {"too many allocation table sectors", patched(44, 0x7FFFFFFF)},
        {"stream sector pointing to itself", patched(fat, 0)},
        {"directory looping", patched(fat + 4 * dirSector, dirSector)},
        {"stream longer than the file", patched(dir + 128 + 120, 0x7FFFFFF0)},
        {"no workbook stream", [&] { QByteArray b = good; b[dir + 128] = 'X'; return b; }()},
    };
    for (const Case &c : cases) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_THROW(TcxXlsWorkbook::LoadFromData(c.data), EcxXlsError) << c.what;
        // A chain that loops has to be noticed. Following it until memory or patience runs out
        // would break this limit.
        EXPECT_LT(timer.elapsed(), 2000) << c.what;
    }

    // Records inside the stream: a shared-string index beyond the table,
    // an encrypted file, a sheet offset beyond the stream.
    TcxXlsWorkbook encrypted;
    encrypted.AddSheet(QStringLiteral("S")).SetCell(0, 0, 1);
    // The stream is changed before the container is built around it, so the container itself stays
    // valid and the refusal must come from reading the records.
    QByteArray stream = encrypted.WorkbookStream();
    const QByteArray filePass = QByteArray::fromHex("2F000600000000000000");
    stream.insert(20, filePass); // after BOF (4 + 16 bytes)
    EXPECT_THROW(TcxXlsWorkbook::LoadFromData(smallSectorFile(stream)), EcxXlsError);
    QByteArray cut = encrypted.WorkbookStream();
    cut.chop(4); // the sheet's EOF
    EXPECT_THROW(TcxXlsWorkbook::LoadFromData(smallSectorFile(cut)), EcxXlsError);
}

// Every cut and thousands of changed bytes of real files: each is read or
// refused, quickly.
TEST(XlsReader, MutatedFilesNeverCrashOrHang)
{
    // The two seeds cover both containers: the one our writer makes and the one with small
    // sectors.
    QList<QByteArray> seeds{sampleBook().FileData()};
    TcxXlsWorkbook small;
    small.AddSheet(QStringLiteral("小")).SetCell(0, 0, QStringLiteral("一个"));
    seeds << smallSectorFile(small.WorkbookStream());
    // The fixed seed repeats the same changes on each run, so a failing round can be found again.
    QRandomGenerator random(20261215);
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &seed : seeds) {
        // 61 has no common factor with 64 or 512, so the cuts fall at shifting places within the
        // sectors and not at their borders each time.
        for (qsizetype length = 0; length < seed.size(); length += 61)
            expectReadOrRefused(seed.left(length), "cut");
        for (int round = 0; round < 1500; ++round) {
            QByteArray bad = seed;
            const int changes = 1 + int(random.bounded(4));
            for (int i = 0; i < changes; ++i) {
                const qsizetype at = qsizetype(random.bounded(quint32(bad.size())));
                // Half of the changes take a random byte, a quarter 0xFF and a quarter 0x00. The
                // two extremes turn lengths, counts and sector numbers into very large or zero
                // values, where range checks matter most.
                bad[at] = char(random.bounded(2) ? random.bounded(256) : (random.bounded(2) ? 0xFF : 0x00));
            }
            // Keeps 15 of the 1500 changed files of each seed for the corpus.
            if (round % 100 == 0)
                SaveXlsSeed(bad);
            expectReadOrRefused(bad, "changed bytes");
        }
    }
    // Bounds the whole run. Files that each read a little too slowly add up to a failure here.
    EXPECT_LT(timer.elapsed(), 60000);
}

} // namespace
