/*
 * Implements the ownership, lookups and life cycle of the report model. Parents hold pages, bands,
 * objects and controls in unique_ptrs and hand out raw pointers, which stay good until the child
 * is removed or the report is cleared. Loading fills a temporary report and moves its pages over.
 * Preparing runs the dialog pages, then the engine, and keeps the result in m_prepared until the
 * next preparation or Clear. Dialog windows refer to their pages, so they are dropped before them.
 */
#include "frxClass.h"

#include "frxDBSet.h"
#include "frxDialogForm.h"
#include "frxEngine.h"
#include "frxTemplateXml.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>

#include <algorithm>

// what() gives the message as UTF-8, while Message() keeps the original QString, so no text is
// lost in conversion.
EfrxError::EfrxError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

TfrxComponent::~TfrxComponent() = default;

// Destroys the object as well, so the caller's pointer dangles afterwards. A pointer that is not
// on this band changes nothing.
void TfrxBand::Remove(TfrxView *object)
{
    std::erase_if(m_objects, [object](const auto &o) { return o.get() == object; });
}

namespace {
struct BandTypeName
{
    TfrxBandType type;
    const char *name;
};
// Both lookups below read this one table, so a name and its type always convert back to each
// other. A new band type needs a row here and a case in frxCreateBand.
constexpr BandTypeName bandTypeNames[] = {
    {TfrxBandType::ReportTitle, "ReportTitle"},   {TfrxBandType::PageHeader, "PageHeader"},
    {TfrxBandType::Header, "Header"},             {TfrxBandType::GroupHeader, "GroupHeader"},
    {TfrxBandType::MasterData, "MasterData"},     {TfrxBandType::DetailData, "DetailData"},
    {TfrxBandType::GroupFooter, "GroupFooter"},   {TfrxBandType::Footer, "Footer"},
    {TfrxBandType::ColumnFooter, "ColumnFooter"}, {TfrxBandType::PageFooter, "PageFooter"},
    {TfrxBandType::ReportSummary, "ReportSummary"},
};
} // namespace

std::unique_ptr<TfrxBand> frxCreateBand(TfrxBandType type)
{
    switch (type) {
    case TfrxBandType::ReportTitle: return std::make_unique<TfrxReportTitle>();
    case TfrxBandType::PageHeader: return std::make_unique<TfrxPageHeader>();
    case TfrxBandType::Header: return std::make_unique<TfrxHeader>();
    case TfrxBandType::GroupHeader: return std::make_unique<TfrxGroupHeader>();
    case TfrxBandType::MasterData: return std::make_unique<TfrxMasterData>();
    case TfrxBandType::DetailData: return std::make_unique<TfrxDetailData>();
    case TfrxBandType::GroupFooter: return std::make_unique<TfrxGroupFooter>();
    case TfrxBandType::Footer: return std::make_unique<TfrxFooter>();
    case TfrxBandType::ColumnFooter: return std::make_unique<TfrxColumnFooter>();
    case TfrxBandType::PageFooter: return std::make_unique<TfrxPageFooter>();
    case TfrxBandType::ReportSummary: return std::make_unique<TfrxReportSummary>();
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return nullptr;
}

QString frxBandTypeName(TfrxBandType type)
{
    for (const auto &entry : bandTypeNames) {
        if (entry.type == type)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

// The match is case-sensitive, unlike the lookups of styles, datasets and components. On failure
// type keeps the value the caller gave it.
bool frxBandTypeFromName(const QString &name, TfrxBandType &type)
{
    for (const auto &entry : bandTypeNames) {
        if (name == QLatin1String(entry.name)) {
            type = entry.type;
            return true;
        }
    }
    return false;
}

// The control must not be null, because its back pointer is set before the page takes ownership.
// The returned pointer survives growth of the vector, as only the unique_ptrs move.
TfrxDialogControl *TfrxDialogPage::Add(std::unique_ptr<TfrxDialogControl> control)
{
    control->Page = this;
    m_controls.push_back(std::move(control));
    return m_controls.back().get();
}

void TfrxDialogPage::Remove(TfrxDialogControl *control)
{
    std::erase_if(m_controls, [control](const auto &c) { return c.get() == control; });
}

namespace {
// Serves both directions of the conversion; a kind without a row would come out as an empty name.
constexpr std::pair<TfrxDialogControlKind, const char *> dialogControlKindNames[] = {
    {TfrxDialogControlKind::Label, "Label"},       {TfrxDialogControlKind::Edit, "Edit"},
    {TfrxDialogControlKind::Memo, "Memo"},         {TfrxDialogControlKind::Button, "Button"},
    {TfrxDialogControlKind::CheckBox, "CheckBox"}, {TfrxDialogControlKind::ComboBox, "ComboBox"},
    {TfrxDialogControlKind::DateEdit, "DateEdit"},
};
} // namespace

QString frxDialogControlKindName(TfrxDialogControlKind kind)
{
    for (const auto &[k, name] : dialogControlKindNames) {
        if (k == kind)
            return QString::fromLatin1(name);
    }
    return QString();
}

bool frxDialogControlKindFromName(const QString &name, TfrxDialogControlKind &kind)
{
    for (const auto &[k, spelling] : dialogControlKindNames) {
        if (name == QLatin1String(spelling)) {
            kind = k;
            return true;
        }
    }
    return false;
}

double TfrxReportPage::PrintableWidth() const
{
    // PaperWidth and PaperHeight describe the upright sheet, and Landscape swaps them here rather
    // than in the fields. The margins are not turned: A4 with side margins of 10 leaves 190 mm
    // upright and 277 mm in landscape.
    const double paper = Landscape ? PaperHeight : PaperWidth;
    return (paper - LeftMargin - RightMargin) * frxUnitsPerMM;
}

std::vector<TfrxBand *> TfrxReportPage::BandsByTop() const
{
    std::vector<TfrxBand *> bands;
    bands.reserve(m_bands.size());
    for (const auto &band : m_bands)
        bands.push_back(band.get());
    // Only the pointers are sorted; m_bands keeps the order of adding, which FindBand goes by.
    // Stability is what keeps bands with equal Top in that order.
    std::stable_sort(bands.begin(), bands.end(), [](const TfrxBand *a, const TfrxBand *b) { return a->Top < b->Top; });
    return bands;
}

double TfrxReportPage::PrintableHeight() const
{
    const double paper = Landscape ? PaperWidth : PaperHeight;
    return (paper - TopMargin - BottomMargin) * frxUnitsPerMM;
}

void TfrxReportPage::Remove(TfrxBand *band)
{
    std::erase_if(m_bands, [band](const auto &b) { return b.get() == band; });
}

TfrxBand *TfrxReportPage::FindBand(TfrxBandType type) const
{
    for (const auto &band : m_bands) {
        if (band->Type() == type)
            return band.get();
    }
    return nullptr;
}

// Null and repeated pointers are ignored, but two different datasets may share a UserName, and
// Find then returns the one added first. The list does not own its items, so a dataset has to be
// removed before it is destroyed.
void TfrxDataSetList::Add(TfrxDBDataset *dataSet)
{
    if (dataSet && std::find(m_items.begin(), m_items.end(), dataSet) == m_items.end())
        m_items.push_back(dataSet);
}

void TfrxDataSetList::Remove(TfrxDBDataset *dataSet)
{
    std::erase(m_items, dataSet);
}

TfrxDBDataset *TfrxDataSetList::Find(const QString &userName) const
{
    for (TfrxDBDataset *dataSet : m_items) {
        if (dataSet->UserName.compare(userName, Qt::CaseInsensitive) == 0)
            return dataSet;
    }
    return nullptr;
}

// Collects the texts in page order, then item order, leaving out empty ones, so an index in the
// list does not match an item's index.
QStringList TfrxPreparedPages::Texts() const
{
    QStringList texts;
    for (const TfrxPreparedPage &page : Pages) {
        for (const TfrxPreparedItem &item : page.Items) {
            if (!item.Text.isEmpty())
                texts << item.Text;
        }
    }
    return texts;
}

QRectF TfrxPreparedItem::PictureRect() const
{
    if (Picture.isNull())
        return QRectF();
    // An image's own size at its resolution, in engine units (96 dpi); one
    // without a resolution counts as 96 dpi.
    const double dpmX = Picture.dotsPerMeterX() > 0 ? Picture.dotsPerMeterX() : 96 / 0.0254;
    const double dpmY = Picture.dotsPerMeterY() > 0 ? Picture.dotsPerMeterY() : 96 / 0.0254;
    // Pixels divided by dots per metre give metres, which become units of 1/96 inch: 300 pixels at
    // 11811 dots per metre (300 dpi) come to about 96 units.
    QSizeF size(Picture.width() / dpmX * 96 / 0.0254, Picture.height() / dpmY * 96 / 0.0254);
    // A 200 x 100 image in a 50 x 50 box becomes 50 x 25 with the ratio kept, or 50 x 50 without
    // it. Unstretched, the size may exceed the box.
    if (Stretched)
        size = KeepAspectRatio ? size.scaled(Rect.size(), Qt::KeepAspectRatio) : Rect.size();
    QPointF at = Rect.topLeft();
    // The offset is half the space left over, 12.5 down for a 50 x 25 picture in a 50 x 50 box. It
    // turns negative for a larger picture, which then overhangs evenly on both sides.
    if (Center)
        at += QPointF((Rect.width() - size.width()) / 2, (Rect.height() - size.height()) / 2);
    return QRectF(at, size);
}

void TfrxMemoView::ApplyStyle(const TfrxStyle &style)
{
    Style = style.Name;
    // A style without a font name leaves the memo's own font name in place, but size, weight and
    // frame are overwritten regardless.
    if (!style.FontName.isEmpty())
        FontName = style.FontName;
    FontSize = style.FontSize;
    Bold = style.Bold;
    Frame = style.Frame;
}

// Defined here, where TfrxDialogForm is a complete type: the header only declares it, and
// destroying the unique_ptrs in m_dialogForms needs its definition.
TfrxReport::TfrxReport() = default;
TfrxReport::~TfrxReport() = default;

TfrxReportPage *TfrxReport::AddPage(std::unique_ptr<TfrxReportPage> page)
{
    page->Report = this;
    m_pages.push_back(std::move(page));
    return m_pages.back().get();
}

void TfrxReport::RemovePage(TfrxReportPage *page)
{
    std::erase_if(m_pages, [page](const auto &p) { return p.get() == page; });
}

const TfrxStyle *TfrxReport::FindStyle(const QString &name) const
{
    for (const TfrxStyle &style : Styles) {
        if (style.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &style;
    }
    return nullptr;
}

void TfrxReport::SetStyles(std::vector<TfrxStyle> styles)
{
    Styles = std::move(styles);
    for (TfrxComponent *component : AllComponents()) {
        auto *memo = dynamic_cast<TfrxMemoView *>(component);
        if (!memo || memo->Style.isEmpty())
            continue;
        // A memo whose style is not among the new ones keeps both its look and the style name, so
        // it is matched again if a later set brings that style back.
        if (const TfrxStyle *style = FindStyle(memo->Style))
            memo->ApplyStyle(*style);
    }
}

TfrxDialogPage *TfrxReport::AddDialogPage(std::unique_ptr<TfrxDialogPage> page)
{
    page->Report = this;
    m_dialogPages.push_back(std::move(page));
    return m_dialogPages.back().get();
}

void TfrxReport::RemoveDialogPage(TfrxDialogPage *page)
{
    // The windows go first because each refers to its page, and the comparison asks the window for
    // it.
    std::erase_if(m_dialogForms, [page](const auto &form) { return form->Page() == page; });
    std::erase_if(m_dialogPages, [page](const auto &p) { return p.get() == page; });
}

// Creates at most one window per page and returns the same one afterwards, which is how entries
// last between preparations when DestroyForms is false. The page must not be null, as a new window
// is built from a reference to it.
TfrxDialogForm *TfrxReport::DialogForm(TfrxDialogPage *page)
{
    for (const auto &form : m_dialogForms) {
        if (form->Page() == page)
            return form.get();
    }
    m_dialogForms.push_back(std::make_unique<TfrxDialogForm>(*page));
    return m_dialogForms.back().get();
}

void TfrxReport::DestroyDialogForms()
{
    m_dialogForms.clear();
}

// Resets what a template holds, to the same defaults as the header's initialisers, so the two must
// change together. FileName, the datasets, OnUserFunction and DestroyForms belong to the caller's
// setup and are left alone.
void TfrxReport::Clear()
{
    m_dialogForms.clear();
    m_dialogPages.clear();
    m_pages.clear();
    GridSize = 4;
    SnapToGrid = true;
    ShowGrid = false;
    TwoPass = false;
    Description.clear();
    ScriptLanguage = QStringLiteral("PascalScript");
    ScriptText.clear();
    DataSetNames.clear();
    Variables.clear();
    Styles.clear();
    m_prepared = TfrxPreparedPages();
}

std::vector<TfrxComponent *> TfrxReport::AllComponents() const
{
    std::vector<TfrxComponent *> all;
    for (const auto &page : m_pages) {
        all.push_back(page.get());
        for (const auto &band : page->Bands()) {
            all.push_back(band.get());
            for (const auto &object : band->Objects())
                all.push_back(object.get());
        }
    }
    for (const auto &page : m_dialogPages) {
        all.push_back(page.get());
        for (const auto &control : page->Controls())
            all.push_back(control.get());
    }
    return all;
}

// Returns the first match in the order of AllComponents, ignoring letter case, so report pages and
// their contents come before dialog pages.
TfrxComponent *TfrxReport::FindComponent(const QString &name) const
{
    for (TfrxComponent *component : AllComponents()) {
        if (component->Name.compare(name, Qt::CaseInsensitive) == 0)
            return component;
    }
    return nullptr;
}

QString TfrxReport::UniqueName(const QString &prefix) const
{
    // Ends because the components are finite. Gaps are filled: with Memo1 and memo3 present, the
    // prefix "Memo" gives Memo2.
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!FindComponent(name))
            return name;
    }
}

void TfrxReport::LoadFromBytes(const QByteArray &bytes)
{
    // Read into a report of its own first, so that a refused file leaves
    // this one as it was.
    TfrxReport loaded;
    frxReadTemplate(loaded, bytes);
    // Reached only once reading has succeeded, since frxReadTemplate throws on a bad template. A
    // new template field must be copied below as well as reset in Clear, or loading loses it.
    Clear();
    TwoPass = loaded.TwoPass;
    Description = loaded.Description;
    ScriptLanguage = loaded.ScriptLanguage;
    ScriptText = loaded.ScriptText;
    DataSetNames = loaded.DataSetNames;
    Variables = loaded.Variables;
    Styles = loaded.Styles;
    GridSize = loaded.GridSize;
    SnapToGrid = loaded.SnapToGrid;
    ShowGrid = loaded.ShowGrid;
    // AddPage also points each page's Report at this object; until then it refers to the
    // temporary, which is destroyed on return.
    for (auto &page : loaded.m_pages)
        AddPage(std::move(page));
    for (auto &page : loaded.m_dialogPages)
        AddDialogPage(std::move(page));
}

QByteArray TfrxReport::SaveToBytes() const
{
    return frxWriteTemplate(*this);
}

void TfrxReport::LoadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EfrxError(QStringLiteral("无法打开报表文件 %1：%2").arg(path, file.errorString()));
    LoadFromBytes(file.readAll());
    // Set last, so a failed load leaves the former name along with the former contents.
    FileName = path;
}

void TfrxReport::SaveToFile(const QString &path)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failure
    // on the way leaves the existing file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(SaveToBytes()) < 0 || !file.commit())
        throw EfrxError(QStringLiteral("无法保存报表文件 %1：%2").arg(path, file.errorString()));
    FileName = path;
}

bool TfrxReport::PrepareReport()
{
    // all_of stops at the first dialog that is refused, so the later ones are not shown.
    const bool asked = std::all_of(m_dialogPages.begin(), m_dialogPages.end(),
                                   [this](const auto &page) { return DialogForm(page.get())->Execute(); });
    // The windows must still exist while the engine runs, because report texts can read what was
    // entered. A refusal replaces any earlier result with an empty one.
    m_prepared = asked ? TfrxEngine(*this).Prepare() : TfrxPreparedPages();
    if (DestroyForms)
        DestroyDialogForms();
    return asked;
}
