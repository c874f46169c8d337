/*
 * Turns prepared report pages into HTML, RTF or Excel XML bytes, and writes finished bytes to
 * disk. The HTML and RTF writers walk the pages item by item and put each one at its own
 * coordinates, so the output keeps the printed look. The Excel writer first has frxLayOutSheet
 * merge all pages into one grid of rows and columns, then prints that grid as cells. The exporters
 * only read the pages and share no state, so they can be called in any order; saving is a separate
 * step that throws EfrxError on failure.
 */
#include "frxExport.h"

#include "DATypes.h"
#include "frxClass.h"

#include <QtCore/QBuffer>
#include <QtCore/QSaveFile>
#include <QtGui/QImage>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

QString htmlEscaped(const QString &text)
{
    QString out = text.toHtmlEscaped();
    // Line breaks are replaced after escaping; done first, the angle brackets of the tag would be
    // escaped too and show as text.
    out.replace(u'\n', QStringLiteral("<br>"));
    return out;
}

QString cssNumber(double value)
{
    // Fixed notation with a decimal point in every locale and no exponent, so 12.345678 gives
    // 12.35.
    return QString::number(value, 'f', 2);
}

// Indexed by an item's HAlign, 0 to 3; the RTF writer's aligns table must keep the same order.
const char *const htmlAligns[] = {"left", "right", "center", "justify"};

// RTF text: ASCII as it is (with \ { } escaped), everything else as \uN?
// with N the signed 16-bit code unit.
QByteArray rtfText(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            // The trailing space ends the control word, so the next letter is not read as part of
            // it.
            out += "\\line ";
        } else if (u == '\r') {
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

int twips(double units)
{
    return qRound(units * 15); // 1440 to the inch, 96 units to the inch
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        // The decimal type is registered at run time, so it has no constant id to use as a case
        // label and is compared here. A type not named in this function counts as text.
        return value.metaType() == QMetaType::fromType<TIBCDecimal>();
    }
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    // The buffer writes straight into bytes, which therefore has to be declared before it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString xmlEscaped(const QString &text)
{
    QString out = text.toHtmlEscaped();
    // Replaced after escaping, or the ampersand of the character reference would itself be
    // escaped.
    out.replace(u'\n', QStringLiteral("&#10;"));
    return out;
}

} // namespace

QByteArray frxExportToHtml(const TfrxPreparedPages &pages)
{
    // CSS pixels are 96 to the inch, as the engine's units are.
    QString html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title></title>\n</head>\n<body>\n");
    for (const TfrxPreparedPage &page : pages.Pages) {
        // The paper size is stored upright, so landscape swaps the sides: 210 by 297 mm becomes
        // 297 wide and 210 high.
        const double w = (page.Landscape ? page.PaperHeight : page.PaperWidth) * frxUnitsPerMM;
        const double h = (page.Landscape ? page.PaperWidth : page.PaperHeight) * frxUnitsPerMM;
        // The relative position makes this box the origin for the absolutely placed items inside
        // it.
        html += QStringLiteral("<div style=\"position:relative;width:%1px;height:%2px;page-break-after:always\">\n")
                    .arg(cssNumber(w), cssNumber(h));
        for (const TfrxPreparedItem &item : page.Items) {
            if (item.IsLine) {
                // A line of any slope: a small SVG drawing over its box.
                const QRectF r = item.Rect.normalized();
                // The box comes from the normalized rectangle, the end points from the original
                // one, which keeps the slope. A line from (10,50) to (110,20) has its box at
                // (10,20) and runs from (0,30) to (100,0). The box is at least 1 wide and high,
                // because an SVG of zero size is not drawn and a level line has no height.
                html += QStringLiteral("<svg style=\"position:absolute;left:%1px;top:%2px;overflow:visible\" width=\"%3\" "
                                       "height=\"%4\"><line x1=\"%5\" y1=\"%6\" x2=\"%7\" y2=\"%8\" stroke=\"black\" "
                                       "stroke-width=\"%9\"/></svg>\n")
                            .arg(cssNumber(r.left()), cssNumber(r.top()), cssNumber(std::max(1.0, r.width())),
                                 cssNumber(std::max(1.0, r.height())), cssNumber(item.Rect.left() - r.left()),
                                 cssNumber(item.Rect.top() - r.top()), cssNumber(item.Rect.right() - r.left()),
                                 cssNumber(item.Rect.bottom() - r.top()), cssNumber(std::max(0.5, item.FrameWidth)));
                continue;
            }
            if (!item.Picture.isNull()) {
                // Limits the picture to the item's rectangle.
                const QRectF at = item.PictureRect().intersected(item.Rect);
                html += QStringLiteral("<img style=\"position:absolute;left:%1px;top:%2px;width:%3px;height:%4px\" "
                                       "src=\"data:image/png;base64,%5\" alt=\"\">\n")
                            .arg(cssNumber(at.left()), cssNumber(at.top()), cssNumber(at.width()), cssNumber(at.height()),
                                 QString::fromLatin1(pngBytes(item.Picture).toBase64()));
            }
            // An item without a picture always gets a box, even when empty. One with a picture
            // gets it only for text or a frame, and as the box follows the image it is drawn over
            // it.
            if (item.Picture.isNull() || !item.Text.isEmpty() || item.Frame) {
                QString style = QStringLiteral("position:absolute;left:%1px;top:%2px;width:%3px;height:%4px;overflow:hidden;"
                                               "font-family:'%5';font-size:%6pt;text-align:%7")
                                    .arg(cssNumber(item.Rect.left()), cssNumber(item.Rect.top()),
                                         cssNumber(item.Rect.width()), cssNumber(item.Rect.height()),
                                         item.FontName.toHtmlEscaped(), cssNumber(item.FontSize),
                                         QLatin1String(htmlAligns[std::clamp(item.HAlign, 0, 3)]));
                if (item.Bold)
                    style += QStringLiteral(";font-weight:bold");
                // Frame is a set of side bits, so each side is tested by itself; very thin frames
                // are drawn at 0.5 pixel.
                const QString border = QStringLiteral("%1px solid black").arg(cssNumber(std::max(0.5, item.FrameWidth)));
                if (item.Frame & fsLeft)
                    style += QStringLiteral(";border-left:") + border;
                if (item.Frame & fsTop)
                    style += QStringLiteral(";border-top:") + border;
                if (item.Frame & fsRight)
                    style += QStringLiteral(";border-right:") + border;
                if (item.Frame & fsBottom)
                    style += QStringLiteral(";border-bottom:") + border;
                // Both arguments go in by one call, so a %1 or %2 inside the item's text is not
                // taken for a placeholder.
                html += QStringLiteral("<div style=\"%1\">%2</div>\n").arg(style, htmlEscaped(item.Text));
            }
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}

QByteArray frxExportToRtf(const TfrxPreparedPages &pages)
{
    // Fonts by name, numbered in the order met; all Chinese (charset 134).
    QStringList fonts;
    // The font table must stand before any text, so a first walk over all items gathers the names.
    // A name's position in the list is its \f number.
    for (const TfrxPreparedPage &page : pages.Pages) {
        for (const TfrxPreparedItem &item : page.Items) {
            if (!fonts.contains(item.FontName))
                fonts << item.FontName;
        }
    }
    // Without items the table would be empty, yet \deff0 in the header refers to font 0.
    if (fonts.isEmpty())
        fonts << QStringLiteral("宋体");
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0\n{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i)
        rtf += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset134 " + rtfText(fonts[i]) + ";}";
    rtf += "}\n";
    if (!pages.Pages.empty()) {
        // The paper size is written once for the document, from the first page. Margins are zero
        // because every frame is placed from the paper's edge.
        const TfrxPreparedPage &first = pages.Pages.front();
        const double w = first.Landscape ? first.PaperHeight : first.PaperWidth;
        const double h = first.Landscape ? first.PaperWidth : first.PaperHeight;
        rtf += "\\paperw" + QByteArray::number(twips(w * frxUnitsPerMM)) + "\\paperh"
               + QByteArray::number(twips(h * frxUnitsPerMM)) + "\\margl0\\margr0\\margt0\\margb0"
               + (first.Landscape ? "\\landscape" : "") + "\n";
    }
    for (size_t p = 0; p < pages.Pages.size(); ++p) {
        // The break goes before each page but the first, so no blank page follows the last one.
        if (p > 0)
            rtf += "\\pard\\plain\\page\\par\n";
        for (const TfrxPreparedItem &item : pages.Pages[p].Items) {
            if (item.IsLine) {
                // Horizontal and vertical lines as the border of an empty
                // frame; RTF frames draw no slanted line, so those are left
                // out.
                const QRectF r = item.Rect.normalized();
                const QByteArray border = "\\brdrs\\brdrw" + QByteArray::number(std::max(1, twips(item.FrameWidth)));
                // Only a line more than half a unit in both directions counts as slanted.
                if (r.height() > 0.5 && r.width() > 0.5)
                    continue;
                // A level line becomes the top border of the frame and an upright one the left
                // border. The minus after \absh makes the height exact, and the one-point font
                // keeps the empty paragraph from needing more room.
                rtf += "\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(twips(r.left())) + "\\posy"
                       + QByteArray::number(twips(r.top())) + "\\absw" + QByteArray::number(std::max(1, twips(r.width())))
                       + "\\absh-" + QByteArray::number(std::max(1, twips(r.height())))
                       + (r.height() <= 0.5 ? "\\brdrt" : "\\brdrl") + border + "\\fs2 \\par\n";
                continue;
            }
            if (!item.Picture.isNull()) {
                const QRectF at = item.PictureRect().intersected(item.Rect);
                // \picw and \pich give the size in pixels, the goal values the printed size in
                // twips; the PNG data follows as hex digits.
                rtf += "\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(twips(at.left())) + "\\posy"
                       + QByteArray::number(twips(at.top())) + "\\absw" + QByteArray::number(twips(at.width())) + "\\absh-"
                       + QByteArray::number(twips(at.height())) + "{\\pict\\pngblip\\picw"
                       + QByteArray::number(item.Picture.width()) + "\\pich" + QByteArray::number(item.Picture.height())
                       + "\\picwgoal" + QByteArray::number(twips(at.width())) + "\\pichgoal"
                       + QByteArray::number(twips(at.height())) + "\n" + pngBytes(item.Picture).toHex() + "}\\par\n";
                // A picture that also has text goes on to a second frame, placed at the item's own
                // rectangle.
                if (item.Text.isEmpty())
                    continue;
            }
            rtf += "\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(twips(item.Rect.left())) + "\\posy"
                   + QByteArray::number(twips(item.Rect.top())) + "\\absw" + QByteArray::number(twips(item.Rect.width()))
                   + "\\absh-" + QByteArray::number(twips(item.Rect.height()));
            const QByteArray border = "\\brdrs\\brdrw" + QByteArray::number(std::max(1, twips(item.FrameWidth)));
            if (item.Frame & fsLeft)
                rtf += "\\brdrl" + border;
            if (item.Frame & fsTop)
                rtf += "\\brdrt" + border;
            if (item.Frame & fsRight)
                rtf += "\\brdrr" + border;
            if (item.Frame & fsBottom)
                rtf += "\\brdrb" + border;
            static const char *const aligns[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
            rtf += aligns[std::clamp(item.HAlign, 0, 3)];
            // Font sizes are in half points, so 10.5 becomes \fs21. The first walk has listed
            // every item's font, so the index is found.
            rtf += "\\f" + QByteArray::number(std::max<qsizetype>(0, fonts.indexOf(item.FontName))) + "\\fs"
                   + QByteArray::number(qRound(item.FontSize * 2));
            if (item.Bold)
                rtf += "\\b";
            // The space ends the last control word; without it, text starting with a digit would
            // change the font size.
            rtf += ' ' + rtfText(item.Text) + "\\par\n";
        }
    }
    rtf += "}\n";
    return rtf;
}

// Each distinct left or right edge becomes a column boundary and each top or bottom edge a row
// boundary. An item then covers the grid cells between its own edges, merged into one when there
// are several.
TfrxSheetLayout frxLayOutSheet(const TfrxPreparedPages &pages)
{
    // Page after page, one below the other; edges closer than half a unit
    // are one edge.
    auto snap = [](double v) { return std::round(v * 2) / 2; };
    struct Placed
    {
        // Points into the caller's pages, which must outlive this call's work; the returned layout
        // holds copies only.
        const TfrxPreparedItem *Item;
        double Left, Top, Right, Bottom;
    };
    std::vector<Placed> placed;
    std::set<double> xs;
    std::set<double> ys;
    double offset = 0;
    for (const TfrxPreparedPage &page : pages.Pages) {
        for (const TfrxPreparedItem &item : page.Items) {
            // Cells hold values: lines and pictures make none.
            if (item.IsLine || !item.Picture.isNull())
                continue;
            // The page offset is added before rounding, since a page's height need not be a
            // multiple of half a unit. Rounded values that match are exactly equal: 10.3 and 10.6
            // both become 10.5 and share one edge.
            const Placed p{&item, snap(item.Rect.left()), snap(item.Rect.top() + offset), snap(item.Rect.right()),
                           snap(item.Rect.bottom() + offset)};
            // An item with no width or height after rounding would cover no cell.
            if (p.Right <= p.Left || p.Bottom <= p.Top)
                continue;
            placed.push_back(p);
            xs.insert(p.Left);
            xs.insert(p.Right);
            ys.insert(p.Top);
            ys.insert(p.Bottom);
        }
        // The full paper height is added, so the empty space at a page's end stays as space in the
        // sheet.
        offset += (page.Landscape ? page.PaperWidth : page.PaperHeight) * frxUnitsPerMM;
    }
    const std::vector<double> colEdges(xs.begin(), xs.end());
    const std::vector<double> rowEdges(ys.begin(), ys.end());
    auto indexOf = [](const std::vector<double> &edges, double v) {
        // Every value looked up was put in the edge sets before, so the search lands on that very
        // edge.
        return int(std::lower_bound(edges.begin(), edges.end(), v) - edges.begin());
    };
    // Cells by row and column; a cell whose corner another one covers
    // already is dropped.
    std::map<int, std::map<int, const Placed *>> cells;
    std::set<std::pair<int, int>> taken;
    for (const Placed &p : placed) {
        const int r0 = indexOf(rowEdges, p.Top), r1 = indexOf(rowEdges, p.Bottom);
        const int c0 = indexOf(colEdges, p.Left), c1 = indexOf(colEdges, p.Right);
        // Items are taken in page order, so the earlier one keeps the place.
        if (taken.count({r0, c0}))
            continue;
        for (int r = r0; r < r1; ++r) {
            for (int c = c0; c < c1; ++c)
                taken.insert({r, c});
        }
        // The pointer stays valid because placed no longer grows. The nested maps yield cells
        // sorted by row, then column, which the Excel writer relies on.
        cells[r0][c0] = &p;
    }

    TfrxSheetLayout layout;
    // Adding to c, not subtracting from the size, keeps an empty edge list from wrapping around; n
    // edges make n - 1 columns.
    for (size_t c = 0; c + 1 < colEdges.size(); ++c)
        layout.ColumnWidths << colEdges[c + 1] - colEdges[c];
    for (size_t r = 0; r + 1 < rowEdges.size(); ++r)
        layout.RowHeights << rowEdges[r + 1] - rowEdges[r];
    for (const auto &[r, row] : cells) {
        for (const auto &[c, p] : row) {
            TfrxSheetCell cell;
            cell.Row = r;
            cell.Column = c;
            // Counts the extra columns beyond the first. With edges 0, 50, 100 and 200, an item
            // from 0 to 100 has indexes 0 and 2, so Across is 1.
            cell.Across = indexOf(colEdges, p->Right) - c - 1;
            cell.Down = indexOf(rowEdges, p->Bottom) - r - 1;
            cell.Bold = p->Item->Bold;
            // An empty text leaves the value null even if the item holds a number. Otherwise
            // numbers go in as numbers, not as their formatted text, so the sheet can calculate
            // with them.
            if (!p->Item->Text.isEmpty())
                cell.Value = isNumber(p->Item->Value) ? QVariant(TDAValue::ToFloat(p->Item->Value))
                                                      : QVariant(p->Item->Text);
            layout.Cells << cell;
        }
    }
    return layout;
}

QByteArray frxExportToExcelXml(const TfrxPreparedPages &pages)
{
    const TfrxSheetLayout layout = frxLayOutSheet(pages);
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<?mso-application progid=\"Excel.Sheet\"?>\n"
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
        " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
        " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\n"
        " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
        "<Styles>\n<Style ss:ID=\"Default\" ss:Name=\"Normal\"><Alignment ss:Vertical=\"Center\" ss:WrapText=\"1\"/>"
        "<Font ss:FontName=\"宋体\" x:CharSet=\"134\" ss:Size=\"9\"/></Style>\n"
        "<Style ss:ID=\"b\"><Font ss:FontName=\"宋体\" x:CharSet=\"134\" ss:Size=\"9\" ss:Bold=\"1\"/></Style>\n"
        "</Styles>\n<Worksheet ss:Name=\"Sheet1\">\n");
    // An empty report still declares a table of one column and one row.
    const int columns = std::max(1, int(layout.ColumnWidths.size()));
    const int rows = std::max(1, int(layout.RowHeights.size()));
    xml += QStringLiteral("<Table ss:ExpandedColumnCount=\"%1\" ss:ExpandedRowCount=\"%2\" x:FullColumns=\"1\" x:FullRows=\"1\">\n")
               .arg(columns)
               .arg(rows);
    // Points are three quarters of an engine unit.
    for (int c = 0; c < layout.ColumnWidths.size(); ++c)
        xml += QStringLiteral("<Column ss:Index=\"%1\" ss:Width=\"%2\"/>\n").arg(c + 1).arg(cssNumber(layout.ColumnWidths[c] * 0.75));
    // One cursor runs through all cells across the rows. It works because the layout's cells are
    // sorted by row; a cell out of order would stop it for good.
    qsizetype next = 0;
    for (int r = 0; r < layout.RowHeights.size(); ++r) {
        // Excel counts rows and columns from 1, the layout from 0. A row 20 units high is written
        // as 15 points.
        xml += QStringLiteral("<Row ss:Index=\"%1\" ss:Height=\"%2\">").arg(r + 1).arg(cssNumber(layout.RowHeights[r] * 0.75));
        for (; next < layout.Cells.size() && layout.Cells[next].Row == r; ++next) {
            const TfrxSheetCell &cell = layout.Cells[next];
            // The explicit index lets empty grid places, and those covered by a merged cell, be
            // left out.
            xml += QStringLiteral("<Cell ss:Index=\"%1\"").arg(cell.Column + 1);
            if (cell.Across > 0)
                xml += QStringLiteral(" ss:MergeAcross=\"%1\"").arg(cell.Across);
            if (cell.Down > 0)
                xml += QStringLiteral(" ss:MergeDown=\"%1\"").arg(cell.Down);
            if (cell.Bold)
                xml += QStringLiteral(" ss:StyleID=\"b\"");
            xml += u'>';
            // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3.
            // A null value writes no data, but the cell keeps its merge and style.
            if (cell.Value.typeId() == QMetaType::Double)
                xml += QStringLiteral("<Data ss:Type=\"Number\">%1</Data>").arg(QString::number(cell.Value.toDouble(), 'g', 15));
            else if (!cell.Value.isNull())
                xml += QStringLiteral("<Data ss:Type=\"String\">%1</Data>").arg(xmlEscaped(cell.Value.toString()));
            xml += QStringLiteral("</Cell>");
        }
        xml += QStringLiteral("</Row>\n");
    }
    xml += QStringLiteral("</Table>\n</Worksheet>\n</Workbook>\n");
    return xml.toUtf8();
}

void frxWriteExportFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so after a
    // failure an existing file keeps its old content.
    QSaveFile file(path);
    // The order matters: commit runs only after a successful open and a complete write, and a
    // failed step ends in the exception with the file's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EfrxError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
}
