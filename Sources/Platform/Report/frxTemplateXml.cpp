/*
 * Turns report templates into XML and back. frxReadTemplate parses the bytes, checks root and
 * version, then walks down through pages, bands and objects, filling the report it is given;
 * frxWriteTemplate builds the same tree from a report. Both sides share the name tables, and an
 * attribute left out in writing relies on the reader's default for it. Values are read through
 * Reader, and whatever it or the tree walk cannot accept ends in refuse, which throws EfrxError.
 * The report is filled as reading goes, so after an exception it holds what was read up to then.
 */
#include "frxTemplateXml.h"

#include "XmlText.h"
#include "frxClass.h"

#include <QtXml/QDomDocument>

#include <cmath>

// The format written here. A file of a later format is refused rather than
// read in part, which would drop what this engine does not know on saving.
static const QString formatVersion = QStringLiteral("1");

namespace {

QString formatNumber(double value)
{
    return QString::number(value, 'g', 15);
}

// These two spellings, capitals included, are what Reader::flag accepts.
QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The counterpart of Reader::numbers: 12 and 40.5 give "12,40.5", and an empty list gives an empty
// text, which reads back as an empty list.
QString numbersText(const QList<double> &values)
{
    QStringList texts;
    for (double value : values)
        texts << formatNumber(value);
    return texts.join(u',');
}

// A name's place is its bit number: Left is 1, Top 2, Right 4 and Bottom 8. The order has to
// follow the TfrxFrameSide bits.
const char *const frameNames[] = {"Left", "Top", "Right", "Bottom"};

// The counterpart of Reader::frame: 5 (1 + 4) gives "Left,Right" and 0 gives an empty text. Bits
// above the fourth are not written.
QString frameText(int frame)
{
    QStringList sides;
    for (int i = 0; i < 4; ++i) {
        if (frame & (1 << i))
            sides << QLatin1String(frameNames[i]);
    }
    return sides.join(u',');
}

// The tables from here on are indexed by enum value when writing, and the index found is cast back
// to the enum when reading. Their order must follow the enums; a name moved or inserted in one
// place alone would change the meaning of stored templates without a compile error.
const char *const hAlignNames[] = {"Left", "Right", "Center", "Block"};
const char *const vAlignNames[] = {"Top", "Bottom", "Center"};
const char *const stretchNames[] = {"None", "ActualHeight", "MaxHeight"};
const char *const formatKindNames[] = {"Text", "Numeric", "DateTime"};
const char *const duplexNames[] = {"None", "Vertical", "Horizontal"};

// Being noreturn, it lets a function that returns a value end in a refusal with no return after
// it, as Reader::flag and Reader::choice do by way of bad().
[[noreturn]] void refuse(const QString &reason)
{
    throw EfrxError(QStringLiteral("不是有效的报表模板：%1").arg(reason));
}

// Attribute readers that refuse what they cannot read.
class Reader
{
public:
    explicit Reader(const QDomElement &e) : m_e(e) {}

    // The fallback stands in for an absent attribute only. One that is present but empty gives an
    // empty text.
    QString text(const char *name, const QString &fallback = QString()) const
    {
        const QString key = QLatin1String(name);
        return m_e.hasAttribute(key) ? m_e.attribute(key) : fallback;
    }
    // An absent attribute gives the fallback, but an empty one is refused, as it is not a number.
    double number(const char *name, double fallback) const
    {
        const QString key = QLatin1String(name);
        if (!m_e.hasAttribute(key))
            return fallback;
        bool ok = false;
        const double value = m_e.attribute(key).toDouble(&ok);
        if (!ok || !std::isfinite(value) || std::fabs(value) > 1e7)
            bad(name);
        return value;
    }
    // An empty value counts as absent. Other spellings, such as "true" or "1", are refused.
    bool flag(const char *name, bool fallback) const
    {
        const QString value = text(name);
        if (value.isEmpty())
            return fallback;
        if (value == u"True")
            return true;
        if (value == u"False")
            return false;
        bad(name);
    }
    // Gives the index of the name in the table, for the caller to cast to its enum: "Center" in
    // hAlignNames gives 2. An empty value counts as absent, and the comparison is case-sensitive.
    template <size_t N> int choice(const char *name, const char *const (&names)[N], int fallback) const
    {
        const QString value = text(name);
        if (value.isEmpty())
            return fallback;
        for (size_t i = 0; i < N; ++i) {
            if (value == QLatin1String(names[i]))
                return int(i);
        }
        bad(name);
    }
    // Numbers separated by ',' ("12,40.5"); empty: none.
    QList<double> numbers(const char *name) const
    {
        QList<double> values;
        const QString value = text(name);
        if (value.isEmpty())
            return values;
        // An empty item is not a number, so "12,,40" and a trailing comma are refused.
        for (const QString &item : value.split(u',')) {
            bool ok = false;
            const double number = item.toDouble(&ok);
            if (!ok || !std::isfinite(number) || std::fabs(number) > 1e7)
                bad(name);
            values << number;
        }
        return values;
    }
    // The counterpart of frameText: "Left,Right" gives 1 | 4 = 5. The sides may come in any order,
    // and a repeated one changes nothing. An absent or empty attribute means no frame.
    int frame(const char *name) const
    {
        int bits = 0;
        const QString value = text(name);
        if (value.isEmpty())
            return 0;
        for (const QString &side : value.split(u',')) {
            int i = 0;
            while (i < 4 && side != QLatin1String(frameNames[i]))
                ++i;
            // The search ran through all four names without a match. A blank after the comma is
            // enough for that, as names are not trimmed.
            if (i == 4)
                bad(name);
            bits |= 1 << i;
        }
        return bits;
    }

    // Public because the read functions also call it for rules of their own, such as a paper size
    // that must be positive. The message names the element, the attribute and its value.
    [[noreturn]] void bad(const char *name) const
    {
        refuse(QStringLiteral("%1 的属性 %2 的值“%3”无效")
                   .arg(m_e.tagName(), QLatin1String(name), m_e.attribute(QLatin1String(name))));
    }

private:
    // A QDomElement is a handle to the node, so holding it by value copies no part of the tree.
    QDomElement m_e;
};

// Calls f for the child elements in document order. Blank text, comments and CDATA sections are
// passed over; other text is refused, since the report has no place for it and saving would lose
// it.
template <class F> void forChildren(const QDomElement &parent, F &&f)
{
    for (QDomNode n = parent.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement())
            f(n.toElement());
        else if (n.isText() && !n.toText().data().trimmed().isEmpty() && !n.isCDATASection())
            refuse(QStringLiteral("%1 中有多余的文本").arg(parent.tagName()));
    }
}

// For places where a single kind of element may stand. An unknown one is refused instead of
// skipped, so that saving the template does not drop it.
void expectTag(const QDomElement &e, const char *tag)
{
    if (e.tagName() != QLatin1String(tag))
        refuse(QStringLiteral("未知的元素 %1").arg(e.tagName()));
}

// Name and box, which every object has.
void readView(TfrxView &view, const Reader &r)
{
    view.Name = r.text("Name");
    view.Left = r.number("Left", 0);
    view.Top = r.number("Top", 0);
    view.Width = r.number("Width", 0);
    view.Height = r.number("Height", 0);
    // Reading through number() and cutting to int turns "2.7" into 2. An absent index reads as 0,
    // the value writeView leaves out.
    view.GroupIndex = int(r.number("GroupIndex", 0));
}

// Writes what readView reads. The caller adds the attributes of the particular kind of object to
// the same element.
void writeView(QDomElement &e, const TfrxView &view)
{
    e.setAttribute(QStringLiteral("Name"), view.Name);
    e.setAttribute(QStringLiteral("Left"), formatNumber(view.Left));
    e.setAttribute(QStringLiteral("Top"), formatNumber(view.Top));
    e.setAttribute(QStringLiteral("Width"), formatNumber(view.Width));
    e.setAttribute(QStringLiteral("Height"), formatNumber(view.Height));
    // Written only when set, so that templates without groups keep their
    // bytes.
    if (view.GroupIndex != 0)
        e.setAttribute(QStringLiteral("GroupIndex"), view.GroupIndex);
}

// Here and in the readers below, the object is filled while the unique_ptr owns it and goes to the
// band last. A refused attribute then frees it, and the band gets no half-read object.
void readLine(TfrxBand &band, const QDomElement &e)
{
    const Reader r(e);
    auto line = std::make_unique<TfrxLineView>();
    readView(*line, r);
    line->LineWidth = r.number("LineWidth", 1);
    band.Add(std::move(line));
}

void readPicture(TfrxBand &band, const QDomElement &e)
{
    const Reader r(e);
    auto picture = std::make_unique<TfrxPictureView>();
    readView(*picture, r);
    picture->DataSetName = r.text("DataSet");
    picture->DataField = r.text("DataField");
    picture->Stretched = r.flag("Stretched", true);
    picture->KeepAspectRatio = r.flag("KeepAspectRatio", true);
    picture->Center = r.flag("Center", true);
    // Decoding is strict: a stray character refuses the template instead of yielding a damaged
    // picture. A character outside Latin-1 becomes '?', which is not Base64 either. An absent
    // attribute decodes to no bytes, which is a picture object without a picture.
    const auto decoded = QByteArray::fromBase64Encoding(r.text("Picture").toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        r.bad("Picture");
    picture->Picture = *decoded;
    band.Add(std::move(picture));
}

void readMemo(TfrxBand &band, const QDomElement &e)
{
    const Reader r(e);
    auto memo = std::make_unique<TfrxMemoView>();
    readView(*memo, r);
    memo->DataSetName = r.text("DataSet");
    memo->DataField = r.text("DataField");
    memo->Text = r.text("Text");
    memo->Style = r.text("Style");
    // Fallback 0 is the first name of the table, here "Text"; for the choices below it is "Left",
    // "Top" and "None".
    memo->FormatKind = TfrxFormatKind(r.choice("FormatKind", formatKindNames, 0));
    memo->Format = r.text("Format");
    memo->HAlign = TfrxHAlign(r.choice("HAlign", hAlignNames, 0));
    memo->VAlign = TfrxVAlign(r.choice("VAlign", vAlignNames, 0));
    memo->Frame = r.frame("Frame");
    memo->FrameWidth = r.number("FrameWidth", 1);
    // An absent font name leaves the one a new memo starts with.
    memo->FontName = r.text("FontName", memo->FontName);
    memo->FontSize = r.number("FontSize", 9);
    const QString style = r.text("FontStyle");
    // Bold is the one style kept, so "Italic" or "Bold,Italic" is refused rather than lost on the
    // next save.
    if (!style.isEmpty() && style != u"Bold")
        r.bad("FontStyle");
    memo->Bold = style == u"Bold";
    memo->FontCharset = int(r.number("FontCharset", 1));
    memo->WordWrap = r.flag("WordWrap", true);
    memo->StretchMode = TfrxStretchMode(r.choice("StretchMode", stretchNames, 0));
    band.Add(std::move(memo));
}

void readBarCode(TfrxBand &band, const QDomElement &e)
{
    const Reader r(e);
    auto code = std::make_unique<TfrxBarCodeView>();
    readView(*code, r);
    // An absent symbology leaves the one a new bar code starts with.
    code->Symbology = r.text("Symbology", code->Symbology);
    code->Expression = r.text("Expression");
    code->ShowText = r.flag("ShowText", true);
    band.Add(std::move(code));
}

void readBand(TfrxReportPage &page, const QDomElement &e)
{
    const Reader r(e);
    TfrxBandType type;
    // The type comes first because the band is created from it. There is no default: an absent
    // type is an empty name, which has to pass the same lookup.
    if (!frxBandTypeFromName(r.text("Type"), type))
        r.bad("Type");
    auto band = frxCreateBand(type);
    band->Name = r.text("Name");
    band->Top = r.number("Top", 0);
    band->Height = r.number("Height", 0);
    band->Visible = r.flag("Visible", true);
    band->DataSetName = r.text("DataSet");
    band->Condition = r.text("Condition");
    band->OnBeforePrint = r.text("OnBeforePrint");
    band->OnAfterPrint = r.text("OnAfterPrint");
    band->OnAfterCalcHeight = r.text("OnAfterCalcHeight");
    band->FillBlankRows = r.flag("FillBlankRows", false);
    band->BlankReserve = r.number("BlankReserve", 0);
    // At least one column, whatever the file says: 0 and -3 become 1, and 2.9 becomes 2. The
    // writer leaves the attribute out for a single column, which reads back as 1 here.
    band->Columns = std::max(1, int(r.number("Columns", 1)));
    band->ColumnWidth = r.number("ColumnWidth", 0);
    // The page owns the band from here on, and the objects below are added through the pointer it
    // returns.
    TfrxBand *added = page.Add(std::move(band));
    // The objects are added in document order, the order in which the writer later goes through
    // them.
    forChildren(e, [&](const QDomElement &child) {
        if (child.tagName() == u"BarCode")
            readBarCode(*added, child);
        else if (child.tagName() == u"Line")
            readLine(*added, child);
        else if (child.tagName() == u"Picture")
            readPicture(*added, child);
        else {
            // Memo is the last kind known, so any other tag ends here in a refusal. A new kind of
            // object needs a branch above and one in frxWriteTemplate.
            expectTag(child, "Memo");
            readMemo(*added, child);
        }
    });
}

void readPage(TfrxReport &report, const QDomElement &e)
{
    const Reader r(e);
    auto page = std::make_unique<TfrxReportPage>();
    page->Name = r.text("Name");
    page->PaperSize = int(r.number("PaperSize", 9));
    page->PaperWidth = r.number("PaperWidth", 210);
    page->PaperHeight = r.number("PaperHeight", 297);
    // Unlike the choices read by choice(), an empty orientation is refused: the fallback covers an
    // absent attribute only.
    const QString orientation = r.text("Orientation", QStringLiteral("Portrait"));
    if (orientation != u"Portrait" && orientation != u"Landscape")
        r.bad("Orientation");
    page->Landscape = orientation == u"Landscape";
    page->LeftMargin = r.number("LeftMargin", 10);
    page->TopMargin = r.number("TopMargin", 10);
    page->RightMargin = r.number("RightMargin", 10);
    page->BottomMargin = r.number("BottomMargin", 13);
    page->EndlessHeight = r.flag("EndlessHeight", false);
    page->Duplex = TfrxDuplexMode(r.choice("Duplex", duplexNames, 0));
    page->OnBeforePrint = r.text("OnBeforePrint");
    page->OnAfterPrint = r.text("OnAfterPrint");
    page->VGuides = r.numbers("VGuides");
    page->HGuides = r.numbers("HGuides");
    // Both sides must be above 0, since a page without an extent cannot be laid out or painted.
    if (page->PaperWidth <= 0 || page->PaperHeight <= 0)
        r.bad("PaperWidth");
    // The report takes the page before its bands are read, so a refusal inside a band leaves this
    // page in the report.
    TfrxReportPage *added = report.AddPage(std::move(page));
    forChildren(e, [&](const QDomElement &child) {
        expectTag(child, "Band");
        readBand(*added, child);
    });
}

// Indexed by TfrxModalResult, under the same rule of order as the tables above.
const char *const modalResultNames[] = {"None", "OK", "Cancel"};

// Reads a dialog page and, below it, its controls as one flat list. The page joins the report
// first; a control joins the page once all its attributes are read.
void readDialogPage(TfrxReport &report, const QDomElement &e)
{
    const Reader r(e);
    auto page = std::make_unique<TfrxDialogPage>();
    page->Name = r.text("Name");
    page->Caption = r.text("Caption");
    page->Width = r.number("Width", 300);
    page->Height = r.number("Height", 200);
    if (page->Width <= 0 || page->Height <= 0)
        r.bad("Width");
    TfrxDialogPage *added = report.AddDialogPage(std::move(page));
    forChildren(e, [&](const QDomElement &child) {
        expectTag(child, "Control");
        const Reader c(child);
        auto control = std::make_unique<TfrxDialogControl>();
        // The lookup writes the kind straight into the control and answers false for an unknown
        // name. An absent kind goes through the same lookup as an empty name.
        if (!frxDialogControlKindFromName(c.text("Kind"), control->Kind))
            c.bad("Kind");
        control->Name = c.text("Name");
        control->Left = c.number("Left", 0);
        control->Top = c.number("Top", 0);
        control->Width = c.number("Width", 0);
        control->Height = c.number("Height", 0);
        control->Caption = c.text("Caption");
        control->Text = c.text("Text");
        const QString items = c.text("Items");
        // One item per line. Splitting an empty text would give a list with one empty item, hence
        // the separate case.
        control->Items = items.isEmpty() ? QStringList() : items.split(u'\n');
        control->Checked = c.flag("Checked", false);
        control->ModalResult = TfrxModalResult(c.choice("ModalResult", modalResultNames, 0));
        added->Add(std::move(control));
    });
}

} // namespace

void frxReadTemplate(TfrxReport &report, const QByteArray &bytes)
{
    QDomDocument document;
    try {
        // A parse error is turned into the EfrxError of refuse(), so that callers meet malformed
        // XML and a wrong template as the same kind of failure.
        document = XmlText::XmlFromBytes(bytes);
    } catch (const XmlText::EXmlError &e) {
        refuse(QString::fromUtf8(e.what()));
    }
    const QDomElement root = document.documentElement();
    if (root.tagName() != u"Report")
        refuse(QStringLiteral("根元素是 %1").arg(root.tagName()));
    const Reader r(root);
    // An absent version reads as empty and is refused too. This stands before the first change to
    // the report, so a file of another format leaves it untouched.
    if (r.text("FormatVersion") != formatVersion)
        refuse(QStringLiteral("格式版本“%1”不受支持").arg(r.text("FormatVersion")));
    report.TwoPass = r.flag("TwoPass", false);
    report.Description = r.text("Description");
    // These three fallbacks must match the conditions in frxWriteTemplate, which leaves the
    // attributes out at 4, True and False. Changing one side alone would alter templates that do
    // not carry them.
    report.GridSize = r.number("GridSize", 4);
    report.SnapToGrid = r.flag("SnapToGrid", true);
    report.ShowGrid = r.flag("ShowGrid", false);
    if (report.GridSize < 1)
        r.bad("GridSize");
    // The sections may come in any order, and an absent one leaves its part of the report as it
    // was. Data sets, variables and styles are appended to what the report holds, so it should
    // come in empty.
    forChildren(root, [&](const QDomElement &e) {
        const QString tag = e.tagName();
        if (tag == u"DataSets") {
            forChildren(e, [&](const QDomElement &d) {
                expectTag(d, "DataSet");
                report.DataSetNames << d.attribute(QStringLiteral("Name"));
            });
        } else if (tag == u"Variables") {
            forChildren(e, [&](const QDomElement &v) {
                expectTag(v, "Variable");
                // The expression is stored as text; nothing is evaluated while reading.
                report.Variables.push_back({v.attribute(QStringLiteral("Name")), v.attribute(QStringLiteral("Expression"))});
            });
        } else if (tag == u"Styles") {
            forChildren(e, [&](const QDomElement &s) {
                expectTag(s, "Style");
                const Reader sr(s);
                TfrxStyle style;
                style.Name = sr.text("Name");
                style.FontName = sr.text("FontName");
                style.FontSize = sr.number("FontSize", 9);
                style.Bold = sr.flag("Bold", false);
                style.Frame = sr.frame("Frame");
                report.Styles.push_back(style);
            });
        } else if (tag == u"Script") {
            // The script's content is not walked by forChildren, which would refuse its text.
            // text() joins plain text and CDATA sections alike.
            report.ScriptLanguage = e.attribute(QStringLiteral("Language"));
            report.ScriptText = e.text();
        } else if (tag == u"Page") {
            readPage(report, e);
        } else if (tag == u"DialogPage") {
            readDialogPage(report, e);
        } else {
            // A tag unknown at the top level is refused as well, for the same reason as in
            // expectTag.
            refuse(QStringLiteral("未知的元素 %1").arg(tag));
        }
    });
}

// Builds the tree in a fixed order, so the order of elements depends on the report's lists alone.
// Most attributes are written even at their defaults; those left out are the ones whose absence
// the reader takes for the same value.
QByteArray frxWriteTemplate(const TfrxReport &report)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Report"));
    document.appendChild(root);
    root.setAttribute(QStringLiteral("FormatVersion"), formatVersion);
    root.setAttribute(QStringLiteral("TwoPass"), boolText(report.TwoPass));
    root.setAttribute(QStringLiteral("Description"), report.Description);
    // The designer's grid where it differs from the designer's own: a
    // template never designed keeps its bytes.
    if (report.GridSize != 4)
        root.setAttribute(QStringLiteral("GridSize"), formatNumber(report.GridSize));
    if (!report.SnapToGrid)
        root.setAttribute(QStringLiteral("SnapToGrid"), boolText(false));
    if (report.ShowGrid)
        root.setAttribute(QStringLiteral("ShowGrid"), boolText(true));
    // Appends the new element at once and returns a handle to it. Attributes and children set
    // through the handle afterwards still land in the tree, because QDomElement copies share one
    // node.
    auto child = [&document](QDomElement &parent, const char *tag) {
        QDomElement e = document.createElement(QLatin1String(tag));
        parent.appendChild(e);
        return e;
    };
    // The DataSets, Variables and Styles elements are written even when they have no entries,
    // which the reader takes as empty lists.
    QDomElement dataSets = child(root, "DataSets");
    for (const QString &name : report.DataSetNames)
        child(dataSets, "DataSet").setAttribute(QStringLiteral("Name"), name);
    QDomElement variables = child(root, "Variables");
    for (const TfrxVariable &v : report.Variables) {
        QDomElement e = child(variables, "Variable");
        e.setAttribute(QStringLiteral("Name"), v.Name);
        e.setAttribute(QStringLiteral("Expression"), v.Expression);
    }
    QDomElement styles = child(root, "Styles");
    for (const TfrxStyle &s : report.Styles) {
        QDomElement e = child(styles, "Style");
        e.setAttribute(QStringLiteral("Name"), s.Name);
        e.setAttribute(QStringLiteral("FontName"), s.FontName);
        e.setAttribute(QStringLiteral("FontSize"), formatNumber(s.FontSize));
        e.setAttribute(QStringLiteral("Bold"), boolText(s.Bold));
        e.setAttribute(QStringLiteral("Frame"), frameText(s.Frame));
    }
    QDomElement script = child(root, "Script");
    script.setAttribute(QStringLiteral("Language"), report.ScriptLanguage);
    // An empty script gets no text node and reads back as an empty text.
    if (!report.ScriptText.isEmpty())
        script.appendChild(document.createTextNode(report.ScriptText));
    for (const auto &page : report.Pages()) {
        QDomElement p = child(root, "Page");
        p.setAttribute(QStringLiteral("Name"), page->Name);
        p.setAttribute(QStringLiteral("PaperSize"), page->PaperSize);
        p.setAttribute(QStringLiteral("PaperWidth"), formatNumber(page->PaperWidth));
        p.setAttribute(QStringLiteral("PaperHeight"), formatNumber(page->PaperHeight));
        p.setAttribute(QStringLiteral("Orientation"), page->Landscape ? QStringLiteral("Landscape") : QStringLiteral("Portrait"));
        p.setAttribute(QStringLiteral("LeftMargin"), formatNumber(page->LeftMargin));
        p.setAttribute(QStringLiteral("TopMargin"), formatNumber(page->TopMargin));
        p.setAttribute(QStringLiteral("RightMargin"), formatNumber(page->RightMargin));
        p.setAttribute(QStringLiteral("BottomMargin"), formatNumber(page->BottomMargin));
        p.setAttribute(QStringLiteral("EndlessHeight"), boolText(page->EndlessHeight));
        // The enum value is the index into duplexNames; readPage finds the name and casts its
        // index back.
        p.setAttribute(QStringLiteral("Duplex"), QLatin1String(duplexNames[int(page->Duplex)]));
        p.setAttribute(QStringLiteral("OnBeforePrint"), page->OnBeforePrint);
        p.setAttribute(QStringLiteral("OnAfterPrint"), page->OnAfterPrint);
        // Left out when there are none, as an absent attribute reads back as an empty list.
        if (!page->VGuides.isEmpty())
            p.setAttribute(QStringLiteral("VGuides"), numbersText(page->VGuides));
        if (!page->HGuides.isEmpty())
            p.setAttribute(QStringLiteral("HGuides"), numbersText(page->HGuides));
        for (const auto &band : page->Bands()) {
            QDomElement b = child(p, "Band");
            // The name has to be one that frxBandTypeFromName accepts, or readBand would refuse
            // the template.
            b.setAttribute(QStringLiteral("Type"), frxBandTypeName(band->Type()));
            b.setAttribute(QStringLiteral("Name"), band->Name);
            b.setAttribute(QStringLiteral("Top"), formatNumber(band->Top));
            b.setAttribute(QStringLiteral("Height"), formatNumber(band->Height));
            b.setAttribute(QStringLiteral("Visible"), boolText(band->Visible));
            b.setAttribute(QStringLiteral("DataSet"), band->DataSetName);
            b.setAttribute(QStringLiteral("Condition"), band->Condition);
            b.setAttribute(QStringLiteral("OnBeforePrint"), band->OnBeforePrint);
            b.setAttribute(QStringLiteral("OnAfterPrint"), band->OnAfterPrint);
            b.setAttribute(QStringLiteral("OnAfterCalcHeight"), band->OnAfterCalcHeight);
            b.setAttribute(QStringLiteral("FillBlankRows"), boolText(band->FillBlankRows));
            b.setAttribute(QStringLiteral("BlankReserve"), formatNumber(band->BlankReserve));
            // Only where a band has them: templates without columns keep
            // their bytes.
            if (band->Columns > 1) {
                // The width goes with the column count: a band with a single column writes neither
                // and reads back with a ColumnWidth of 0.
                b.setAttribute(QStringLiteral("Columns"), QString::number(band->Columns));
                b.setAttribute(QStringLiteral("ColumnWidth"), formatNumber(band->ColumnWidth));
            }
            for (const auto &object : band->Objects()) {
                // The kind of an object is found by trying the casts in turn; a match writes its
                // element and goes on to the next object. The tag written must be one that
                // readBand knows.
                if (const auto *code = dynamic_cast<const TfrxBarCodeView *>(object.get())) {
                    QDomElement c = child(b, "BarCode");
                    writeView(c, *code);
                    c.setAttribute(QStringLiteral("Symbology"), code->Symbology);
                    c.setAttribute(QStringLiteral("Expression"), code->Expression);
                    c.setAttribute(QStringLiteral("ShowText"), boolText(code->ShowText));
                    continue;
                }
                if (const auto *line = dynamic_cast<const TfrxLineView *>(object.get())) {
                    QDomElement l = child(b, "Line");
                    writeView(l, *line);
                    l.setAttribute(QStringLiteral("LineWidth"), formatNumber(line->LineWidth));
                    continue;
                }
                if (const auto *picture = dynamic_cast<const TfrxPictureView *>(object.get())) {
                    QDomElement i = child(b, "Picture");
                    writeView(i, *picture);
                    i.setAttribute(QStringLiteral("DataSet"), picture->DataSetName);
                    i.setAttribute(QStringLiteral("DataField"), picture->DataField);
                    i.setAttribute(QStringLiteral("Stretched"), boolText(picture->Stretched));
                    i.setAttribute(QStringLiteral("KeepAspectRatio"), boolText(picture->KeepAspectRatio));
                    i.setAttribute(QStringLiteral("Center"), boolText(picture->Center));
                    // Base64 is plain ASCII, so the detour through Latin-1 here and in readPicture
                    // loses nothing.
                    i.setAttribute(QStringLiteral("Picture"), QString::fromLatin1(picture->Picture.toBase64()));
                    continue;
                }
                const auto *memo = dynamic_cast<const TfrxMemoView *>(object.get());
                // An object of none of these kinds is passed over without an error, so a new kind
                // appears in templates only once it has a branch of its own.
                if (!memo)
                    continue;
                QDomElement m = child(b, "Memo");
                writeView(m, *memo);
                m.setAttribute(QStringLiteral("DataSet"), memo->DataSetName);
                m.setAttribute(QStringLiteral("DataField"), memo->DataField);
                m.setAttribute(QStringLiteral("Text"), memo->Text);
                // An absent style reads back as the same empty text.
                if (!memo->Style.isEmpty())
                    m.setAttribute(QStringLiteral("Style"), memo->Style);
                m.setAttribute(QStringLiteral("FormatKind"), QLatin1String(formatKindNames[int(memo->FormatKind)]));
                m.setAttribute(QStringLiteral("Format"), memo->Format);
                m.setAttribute(QStringLiteral("HAlign"), QLatin1String(hAlignNames[int(memo->HAlign)]));
                m.setAttribute(QStringLiteral("VAlign"), QLatin1String(vAlignNames[int(memo->VAlign)]));
                m.setAttribute(QStringLiteral("Frame"), frameText(memo->Frame));
                m.setAttribute(QStringLiteral("FrameWidth"), formatNumber(memo->FrameWidth));
                m.setAttribute(QStringLiteral("FontName"), memo->FontName);
                m.setAttribute(QStringLiteral("FontSize"), formatNumber(memo->FontSize));
                // Not bold is written as an empty value, which readMemo accepts as no style.
                m.setAttribute(QStringLiteral("FontStyle"), memo->Bold ? QStringLiteral("Bold") : QString());
                m.setAttribute(QStringLiteral("FontCharset"), memo->FontCharset);
                m.setAttribute(QStringLiteral("WordWrap"), boolText(memo->WordWrap));
                m.setAttribute(QStringLiteral("StretchMode"), QLatin1String(stretchNames[int(memo->StretchMode)]));
            }
        }
    }
    // Dialog pages come after the report pages. The reader sends the two kinds to separate lists,
    // so only the order within a kind carries meaning.
    for (const auto &page : report.DialogPages()) {
        QDomElement d = child(root, "DialogPage");
        d.setAttribute(QStringLiteral("Name"), page->Name);
        d.setAttribute(QStringLiteral("Caption"), page->Caption);
        d.setAttribute(QStringLiteral("Width"), formatNumber(page->Width));
        d.setAttribute(QStringLiteral("Height"), formatNumber(page->Height));
        for (const auto &control : page->Controls()) {
            QDomElement c = child(d, "Control");
            c.setAttribute(QStringLiteral("Kind"), frxDialogControlKindName(control->Kind));
            c.setAttribute(QStringLiteral("Name"), control->Name);
            c.setAttribute(QStringLiteral("Left"), formatNumber(control->Left));
            c.setAttribute(QStringLiteral("Top"), formatNumber(control->Top));
            c.setAttribute(QStringLiteral("Width"), formatNumber(control->Width));
            c.setAttribute(QStringLiteral("Height"), formatNumber(control->Height));
            c.setAttribute(QStringLiteral("Caption"), control->Caption);
            c.setAttribute(QStringLiteral("Text"), control->Text);
            // The counterpart of the split in readDialogPage: "A" and "B" become two lines of one
            // attribute. The line break is the separator, so it cannot be part of an item.
            c.setAttribute(QStringLiteral("Items"), control->Items.join(u'\n'));
            c.setAttribute(QStringLiteral("Checked"), boolText(control->Checked));
            c.setAttribute(QStringLiteral("ModalResult"),
                           QLatin1String(modalResultNames[int(control->ModalResult)]));
        }
    }
    return XmlText::XmlToBytes(document, XmlText::EncodingUTF8);
}
