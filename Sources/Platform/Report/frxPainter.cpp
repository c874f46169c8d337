/*
 * Draws prepared report pages with QPainter and delivers them to a paged device, a PDF file or an
 * image. frxPaintPage does the drawing; frxPaintPages adds page layouts and page breaks around it,
 * frxExportToPdf runs that on a PDF writer, and frxPageImage paints one page on a white image.
 * Item positions in engine units are scaled by dpi / 96 on the way. Text fonts come from frxFont,
 * whose first call registers the font substitutions for the whole process.
 */
#include "frxPainter.h"

#include "frxClass.h"

#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtGui/QFontDatabase>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QRawFont>

#include <mutex>

Q_LOGGING_CATEGORY(lcReport, "qz.report")

static const QString chineseFamily = QStringLiteral("WenQuanYi Micro Hei");

// Whether the font the name finds is that family: its own names (the
// 'name' table's family names, in every language it carries), since the
// font database lists families in the desktop's language (文泉驿微米黑
// under zh_CN) and resolves no English name to them.
static bool isInstalledFamily(const QString &family)
{
    if (QFontDatabase::families().contains(family))
        return true;
    const QByteArray table = QRawFont::fromFont(QFont(family)).fontTable("name");
    // Reads a big-endian 16-bit number, as font tables store them, and gives 0 past the end. A
    // font without a 'name' table thus has a count of 0 and the loop below does not run.
    const auto u16 = [&table](qsizetype at) {
        return at + 2 <= table.size() ? int((uchar(table[at]) << 8) | uchar(table[at + 1])) : 0;
    };
    const int count = u16(2);
    const int strings = u16(4);
    for (int i = 0; i < count; ++i) {
        // The header takes 6 bytes and a record 12, so record 2 starts at 6 + 2 * 12 = 30.
        const qsizetype record = 6 + qsizetype(i) * 12;
        const int platform = u16(record);
        const int nameId = u16(record + 6);
        if (nameId != 1 && nameId != 16)
            continue;
        // A record's offset counts from the string area, not from the table's start. mid() cuts
        // what would run past the table's end.
        const QByteArray bytes = table.mid(strings + u16(record + 10), u16(record + 8));
        QString name;
        // Platforms 0 (Unicode) and 3 (Windows) hold UTF-16, high byte first; an odd last byte is
        // dropped. Latin-1 is enough for the others, as the family looked for is plain ASCII.
        if (platform == 0 || platform == 3) {
            for (qsizetype k = 0; k + 1 < bytes.size(); k += 2)
                name += QChar(char16_t((uchar(bytes[k]) << 8) | uchar(bytes[k + 1])));
        } else {
            name = QString::fromLatin1(bytes);
        }
        if (name.compare(family, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

static void installSubstitutions()
{
    // Templates name the fonts of Windows. Noto CJK, the other Chinese font
    // a Debian machine may have, maps some ideographs to radicals in PDF
    // text ("页" would extract as "⻚"), so these names are pinned to
    // WenQuanYi rather than left to fontconfig.
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char *name : {"宋体", "新宋体", "黑体", "楷体", "仿宋", "微软雅黑", "SimSun", "SimHei"})
            QFont::insertSubstitution(QString::fromUtf8(name), chineseFamily);
        // A missing font is logged and printing goes on with whatever font Qt finds.
        if (!isInstalledFamily(chineseFamily))
            qCWarning(lcReport) << "Font" << chineseFamily << "is not installed: Chinese text may print wrongly";
    });
}

QFont frxFont(const QString &family, double pointSize, bool bold)
{
    installSubstitutions();
    QFont font(family.isEmpty() ? chineseFamily : family);
    // QFont takes no size of 0 or less, so such a size becomes 9 points.
    font.setPointSizeF(pointSize > 0 ? pointSize : 9);
    font.setBold(bold);
    return font;
}

void frxPaintPage(QPainter &painter, const TfrxPreparedPage &page, double dpi)
{
    // At 300 dpi the scale is 3.125: an item 96 units from the left edge lands at pixel 300.
    const double scale = dpi / 96.0;
    painter.save();
    for (const TfrxPreparedItem &item : page.Items) {
        const QRectF r(item.Rect.left() * scale, item.Rect.top() * scale, item.Rect.width() * scale,
                       item.Rect.height() * scale);
        if (item.IsLine) {
            QPen pen(Qt::black);
            // Lines are at least half a unit wide, so that a width of 0 still shows: 0.5 * 3.125 =
            // 1.5625 pixels at 300 dpi.
            pen.setWidthF(std::max(0.5, item.FrameWidth) * scale);
            painter.setPen(pen);
            painter.drawLine(r.topLeft(), r.bottomRight());
            continue;
        }
        if (!item.Picture.isNull()) {
            const QRectF at = item.PictureRect();
            painter.save();
            // A picture larger than its object is cut at the object's box. The inner save and
            // restore keep this clip off the text, the frame and the items that follow.
            painter.setClipRect(r);
            painter.drawImage(QRectF(at.left() * scale, at.top() * scale, at.width() * scale, at.height() * scale),
                              item.Picture);
            painter.restore();
        }
        if (!item.Bars.empty()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            for (const QRectF &bar : item.Bars)
                painter.drawRect(QRectF(r.left() + bar.left() * scale, r.top() + bar.top() * scale, bar.width() * scale,
                                        bar.height() * scale));
            painter.setBrush(Qt::NoBrush);
        }
        // The text of a bar code prints only when ShowText is set; other items print theirs
        // whenever it is not empty.
        if (!item.Text.isEmpty() && (item.Bars.empty() || item.ShowText)) {
            int flags = item.WordWrap ? int(Qt::TextWordWrap) : 0;
            switch (TfrxHAlign(item.HAlign)) {
            case TfrxHAlign::Left: flags |= Qt::AlignLeft; break;
            case TfrxHAlign::Right: flags |= Qt::AlignRight; break;
            case TfrxHAlign::Center: flags |= Qt::AlignHCenter; break;
            case TfrxHAlign::Block: flags |= Qt::AlignJustify; break;
            }
            switch (TfrxVAlign(item.VAlign)) {
            case TfrxVAlign::Top: flags |= Qt::AlignTop; break;
            case TfrxVAlign::Bottom: flags |= Qt::AlignBottom; break;
            case TfrxVAlign::Center: flags |= Qt::AlignVCenter; break;
            }
            painter.setFont(frxFont(item.FontName, item.FontSize, item.Bold));
            painter.setPen(Qt::black);
            // The text keeps 2 units off the left and right edges and 1 off the top and bottom,
            // clear of the frame.
            painter.drawText(r.adjusted(2 * scale, 1 * scale, -2 * scale, -1 * scale), flags, item.Text);
        }
        // The frame comes last, over picture, bars and text, and side by side, since any
        // combination of sides may be set.
        if (item.Frame) {
            QPen pen(Qt::black);
            pen.setWidthF(std::max(0.5, item.FrameWidth) * scale);
            painter.setPen(pen);
            if (item.Frame & fsLeft)
                painter.drawLine(r.topLeft(), r.bottomLeft());
            if (item.Frame & fsTop)
                painter.drawLine(r.topLeft(), r.topRight());
            if (item.Frame & fsRight)
                painter.drawLine(r.topRight(), r.bottomRight());
            if (item.Frame & fsBottom)
                painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
    }
    painter.restore();
}

static QPageSize pageSizeOf(const TfrxPreparedPage &page)
{
    // ExactMatch keeps the size as given; a looser match could turn a nearly standard paper into
    // the standard one.
    return QPageSize(QSizeF(page.PaperWidth, page.PaperHeight), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

void frxPaintPages(QPagedPaintDevice &device, const TfrxPreparedPages &pages)
{
    if (pages.Pages.empty())
        return;
    auto layoutOf = [](const TfrxPreparedPage &page) {
        return QPageLayout(pageSizeOf(page), page.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    };
    // The first page's layout has to be in place before begin(), which starts that page.
    device.setPageLayout(layoutOf(pages.Pages.front()));
    QPainter painter;
    if (!painter.begin(&device))
        throw EfrxError(QStringLiteral("无法开始打印"));
    for (size_t i = 0; i < pages.Pages.size(); ++i) {
        // The first page is already open after begin(), so newPage() comes before the later ones,
        // and after the layout that the new page is to have.
        if (i > 0) {
            // A printer refuses a new layout while it prints: set only a
            // page that differs.
            if (const QPageLayout layout = layoutOf(pages.Pages[i]); !layout.isEquivalentTo(device.pageLayout()))
                device.setPageLayout(layout);
            device.newPage();
        }
        frxPaintPage(painter, pages.Pages[i], device.logicalDpiX());
    }
    painter.end();
}

void frxExportToPdf(const TfrxPreparedPages &pages, const QString &path)
{
    {
        // The inner scope ends the writer before the file's size is looked at below.
        QPdfWriter writer(path);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Quillmere"));
        frxPaintPages(writer, pages);
    }
    // Success is judged by the file itself: a missing or empty one is an error.
    if (!QFile::exists(path) || QFile(path).size() == 0)
        throw EfrxError(QStringLiteral("无法写入文件 %1").arg(path));
}

QImage frxPageImage(const TfrxPreparedPage &page, double dpi)
{
    // Landscape swaps the paper's sides. Portrait A4 at 96 dpi gives 210 / 25.4 * 96 = 793.7, so
    // 794 pixels, by 1123.
    const double w = (page.Landscape ? page.PaperHeight : page.PaperWidth) / 25.4 * dpi;
    const double h = (page.Landscape ? page.PaperWidth : page.PaperHeight) / 25.4 * dpi;
    QImage image(qRound(w), qRound(h), QImage::Format_RGB32);
    // Qt turns point sizes into pixels by the image's own resolution, so it must agree with dpi or
    // the text would not fit its boxes. 96 dpi is 3780 dots per metre.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    frxPaintPage(painter, page, dpi);
    return image;
}
