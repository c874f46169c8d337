// The exports of one two-page report, read back: HTML through QTextDocument,
// RTF and Excel-XML through small readers of their own below (what a word
// processor or spreadsheet takes from them: texts, page breaks, typed cells).

#include "ReportFixture.h"
#include "frxExport.h"

#include <gtest/gtest.h>

#include <QtGui/QTextDocument>
#include <QtXml/QDomDocument>

#include <map>

using namespace ReportFixture;

namespace {

// The text of an RTF document, pages separated by form feeds: groups of
// destinations (font table, "\*") skipped, \uN? as the character N,
// \par and \line as line ends, \page as a page break.
QString RtfText(const QByteArray &rtf)
{
    QString out;
    // One flag for each open group, with a bottom entry for text outside all groups. The last flag
    // tells whether the text now being read is dropped.
    std::vector<bool> skipping{false};
    for (qsizetype i = 0; i < rtf.size();) {
        const char c = rtf[i];
        if (c == '{') {
            // A nested group starts with its parent's flag, so the groups inside a font table stay
            // silent too. The matching brace pops the flag and brings back the outer state.
            skipping.push_back(skipping.back());
            ++i;
        } else if (c == '}') {
            skipping.pop_back();
            ++i;
        } else if (c == '\\') {
            ++i;
            // A backslash before a character that is no letter stands for that character, so \{
            // adds a brace to the text and does not open a group.
            if (i < rtf.size() && !QChar::isLetter(rtf[i]) && rtf[i] != '*') {
                if (!skipping.back())
                    out += QChar(rtf[i]);
                ++i;
                continue;
            }
            if (rtf[i] == '*') {
                // This silences the current group alone, since its flag goes when the group
                // closes.
                skipping.back() = true;
                ++i;
                continue;
            }
            qsizetype start = i;
            while (i < rtf.size() && QChar::isLetter(rtf[i]))
                ++i;
            const QByteArray word = rtf.mid(start, i - start);
            start = i;
            if (i < rtf.size() && (rtf[i] == '-' || QChar::isDigit(rtf[i])))
                ++i;
            while (i < rtf.size() && QChar::isDigit(rtf[i]))
                ++i;
            const int param = rtf.mid(start, i - start).toInt();
            // One space after a control word ends the word and is not text. A second space would
            // be kept.
            if (i < rtf.size() && rtf[i] == ' ')
                ++i;
            if (word == "fonttbl")
                skipping.back() = true;
            // The check comes after the word, its number and its space have been passed over, so
            // the index moves on inside skipped groups as well.
            if (skipping.back())
                continue;
            if (word == "u") {
                out += QChar(ushort(qint16(param)));
                // The question mark is the substitute for readers without Unicode. Left in, it
                // would follow each such character in the text.
                if (i < rtf.size() && rtf[i] == '?')
                    ++i;
            } else if (word == "par" || word == "line") {
                out += u'\n';
            } else if (word == "page") {
                out += u'\f';
            }
        } else {
            // Line ends in the RTF source only wrap the file and are no part of the text.
            if (!skipping.back() && c != '\n' && c != '\r')
                out += QChar(c);
            ++i;
        }
    }
    return out;
}

// Type and Text are kept as written in the XML, so a test can tell a number 1.25 from a text
// "1.25". MergeAcross counts the further columns covered, 0 for a plain cell.
struct Cell
{
    QString Type;
    QString Text;
    int MergeAcross = 0;
};

// The cells of the first sheet of a SpreadsheetML workbook by row and
// column, both from 1.
std::map<int, std::map<int, Cell>> ExcelXmlCells(const QByteArray &xml)
{
    QDomDocument document;
    EXPECT_TRUE(document.setContent(xml));
    std::map<int, std::map<int, Cell>> cells;
    const QDomElement table = document.documentElement().firstChildElement(QStringLiteral("Worksheet")).firstChildElement(QStringLiteral("Table"));
    int row = 0;
    for (QDomElement r = table.firstChildElement(QStringLiteral("Row")); !r.isNull(); r = r.nextSiblingElement(QStringLiteral("Row"))) {
        // A row without ss:Index follows the one before it: after a row with index 5 comes 6.
        row = r.hasAttribute(QStringLiteral("ss:Index")) ? r.attribute(QStringLiteral("ss:Index")).toInt() : row + 1;
        int column = 0;
        for (QDomElement c = r.firstChildElement(QStringLiteral("Cell")); !c.isNull(); c = c.nextSiblingElement(QStringLiteral("Cell"))) {
            column = c.hasAttribute(QStringLiteral("ss:Index")) ? c.attribute(QStringLiteral("ss:Index")).toInt() : column + 1;
            const QDomElement data = c.firstChildElement(QStringLiteral("Data"));
            cells[row][column] = {data.attribute(QStringLiteral("ss:Type")), data.text(),
                                  c.attribute(QStringLiteral("ss:MergeAcross")).toInt()};
            // The covered columns have no Cell elements of their own. A cell in column 2 with
            // MergeAcross 3 reaches column 5, so the next one without an index lands in 6.
            column += c.attribute(QStringLiteral("ss:MergeAcross")).toInt();
        }
    }
    return cells;
}

class frxExport : public testing::Test
{
protected:
    // The report is built on the data set of goods, so goods has to be declared, and thereby
    // constructed, first.
    frxExport() : goods(40), report(goods.DataSet)
    {
        goods.Table.First();
        goods.Table.Edit();
        // The name holds characters with a meaning in the formats under test: angle brackets and &
        // in HTML and XML, braces and the backslash in RTF.
        goods.Table.FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("可乐 <330ml> & {罐}\\"));
        goods.Table.Post();
        // The pages are prepared after the edit is posted, so that they show the new name.
        report.Doc.PrepareReport();
    }
    Goods goods;
    Report report;
};

} // namespace

TEST_F(frxExport, HtmlShowsTheTextsInOrder)
{
    QTextDocument document;
    document.setHtml(QString::fromUtf8(frxExportToHtml(report.Doc.PreparedPages())));
    const QString text = document.toPlainText();
    const QStringList expected = {QStringLiteral("销售单"), QStringLiteral("商品名称"), QStringLiteral("可乐 <330ml> & {罐}\\"),
                                  QStringLiteral("1.25"), QStringLiteral("第1页 共2页"), QStringLiteral("商品40"),
                                  QStringLiteral("第2页 共2页")};
    qsizetype at = 0;
    for (const QString &t : expected) {
        // Each search starts where the last text was found, which makes this a test of order. A
        // miss gives -1 and fails the check below, while the position stays for the texts that
        // follow.
        const qsizetype found = text.indexOf(t, at);
        EXPECT_GE(found, at) << t.toStdString();
        at = std::max(at, found);
    }
}

TEST_F(frxExport, RtfCarriesChineseAndBreaksPages)
{
    const QByteArray rtf = frxExportToRtf(report.Doc.PreparedPages());
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg936"));
    EXPECT_TRUE(rtf.contains("\\fcharset134"));
    for (const char c : rtf)
        ASSERT_LT(uchar(c), 0x80) << "RTF is 7-bit text";
    const QStringList pages = RtfText(rtf).split(u'\f');
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("销售单\n")));
    // The line ends on both sides pin the whole line, so a stray character or a lost escape next
    // to the name would fail.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("\n可乐 <330ml> & {罐}\\\n")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("\n第1页 共2页\n")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("\n第2页 共2页\n")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("销售单")));
}

TEST_F(frxExport, ExcelXmlGivesCellsWithNumbersTyped)
{
    const auto cells = ExcelXmlCells(frxExportToExcelXml(report.Doc.PreparedPages()));
    // The header row, then the rows below it, name and amount side by side.
    int headerRow = 0, nameColumn = 0;
    // The maps run by row and then by column, so the first match is the topmost one and a later
    // repeat of the header does not replace it. Rows count from 1, which leaves 0 to mean not
    // found.
    for (const auto &[row, columns] : cells) {
        for (const auto &[column, cell] : columns) {
            if (cell.Text == u"商品名称" && !headerRow) {
                headerRow = row;
                nameColumn = column;
            }
        }
    }
    ASSERT_GT(headerRow, 0);
    const Cell &name = cells.at(headerRow + 1).at(nameColumn);
    EXPECT_EQ(name.Type, u"String");
    EXPECT_EQ(name.Text, QStringLiteral("可乐 <330ml> & {罐}\\"));
    const Cell &amount = cells.at(headerRow + 1).at(nameColumn + 1);
    EXPECT_EQ(amount.Type, u"Number");
    EXPECT_EQ(amount.Text, u"1.25");
    // Amounts grow by 1.25 a row: 1.25 in the first, 2 × 1.25 = 2.5 in the second.
    EXPECT_EQ(cells.at(headerRow + 2).at(nameColumn + 1).Text, u"2.5");

    // The texts are gathered in reading order, so a smaller index further down means higher on the
    // sheet, or further left in the same row.
    QStringList strings;
    int titleMerge = 0;
    for (const auto &[row, columns] : cells) {
        for (const auto &[column, cell] : columns) {
            strings << cell.Text;
            if (cell.Text == u"销售单")
                titleMerge = cell.MergeAcross;
        }
    }
    EXPECT_GT(titleMerge, 0) << "the title spans the columns below it";
    EXPECT_EQ(strings.count(QStringLiteral("第1页 共2页")), 1);
    EXPECT_EQ(strings.count(QStringLiteral("第2页 共2页")), 1);
    // A missing text would have index -1. The count above has already shown that the page number
    // is there, and a missing 商品40 would fail this comparison.
    EXPECT_LT(strings.indexOf(QStringLiteral("第1页 共2页")), strings.indexOf(QStringLiteral("商品40")))
        << "the second page is below the first";
}
