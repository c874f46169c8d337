/*
 * Keeps the column layout of a grid (width, caption, visibility, position, alignment) in the
 * client's XML configuration and applies it to the view. On construction the controller finds its
 * view, creates the storage and fills its property list, either from the stored layout or, when
 * that does not fit the grid, from the columns as they stand. User changes go the other way: a
 * resize or move updates the list, and SaveConfig writes the whole list to the file and reloads
 * the configuration in memory, which the next load reads. A property's original caption is its key
 * in the file, while its display text finds it again from a live column.
 */
#include "qzGridColumnController.h"

#include "../fuGridCustomize.h"
#include "qzBillIntf.h"
#include "qzClientClasses.h"
#include "qzExceptions.h"
#include "qzFormAction.h"
#include "qzXml.h"

#include "cxGrid.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtXml/QDomDocument>

#include <algorithm>

namespace {

// These names are the stored format: LoadConfig reads what SaveConfig wrote under them, so
// renaming one makes layouts already saved on clients unreadable.
const QString kGridColumnConfig = QStringLiteral("GridColumnConfig");
const QString kWidth = QStringLiteral("Width");
const QString kDisplayText = QStringLiteral("DisplayText");
const QString kVisible = QStringLiteral("Visible");
const QString kPosition = QStringLiteral("Position");
const QString kAlignment = QStringLiteral("Alignment");

// The parent is passed by value, yet the document changes: QDom elements are handles to shared
// nodes.
QDomElement childOrNew(QDomDocument &document, QDomElement parent, const QString &name)
{
    QDomElement child = qzXml::ChildElementNoCase(parent, name);
    if (child.isNull())
        child = parent.appendChild(document.createElement(name)).toElement();
    return child;
}

void writeText(QDomDocument &document, QDomElement parent, const QString &name, const QString &text)
{
    QDomElement e = childOrNew(document, parent, name);
    // The old content goes first, otherwise the new text would be appended to it and a width of 60
    // followed by 80 would read back as 6080.
    while (!e.firstChild().isNull())
        e.removeChild(e.firstChild());
    e.appendChild(document.createTextNode(text));
}

// The whole number of a child element; absent or not a number: the
// fallback, and found tells which.
int readInt(const QDomElement &parent, const QString &name, int fallback, bool *found = nullptr)
{
    const QDomElement e = qzXml::ChildElementNoCase(parent, name);
    bool ok = false;
    const int value = e.isNull() ? 0 : e.text().trimmed().toInt(&ok);
    if (found)
        *found = ok;
    return ok ? value : fallback;
}

// Codes other than 1 and 2 mean left, which also covers the 0 that LoadConfig uses when no
// alignment is stored.
TcxAlignmentHorz alignmentOf(int code)
{
    switch (code) {
    case 1: return TcxAlignmentHorz::Center;
    case 2: return TcxAlignmentHorz::Right;
    default: return TcxAlignmentHorz::Left;
    }
}

} // namespace

// ---- TqzColumnProperty ----------------------------------------------------

TqzColumnProperty::TqzColumnProperty(TcxGridDBColumn *column) : Column(column)
{
    // Taken before SetDisplayText can change the column's caption, because this original caption
    // names the column in the file.
    if (column)
        KeyCaption = column->Caption();
}

void TqzColumnProperty::SetWidth(int width)
{
    Width = width;
    if (Column)
        Column->SetWidth(width);
}

void TqzColumnProperty::SetVisible(bool visible)
{
    Visible = visible;
    if (Column)
        Column->SetVisible(visible);
}

void TqzColumnProperty::SetDisplayText(const QString &text)
{
    DisplayText = text;
    if (Column)
        Column->SetCaption(text);
}

// Records the position and moves the column at once. LoadConfig writes the Position field directly
// instead, so that columns do not shift while the list is still being built.
void TqzColumnProperty::SetPosition(int position)
{
    Position = position;
    if (Column)
        Column->SetIndex(position);
}

// The column's edit properties take the alignment when it has some, else
// the column's (bound field's) own.
void TqzColumnProperty::SetAlignMent(int alignment)
{
    Alignment = alignment;
    if (Column)
        Column->SetAlignment(alignmentOf(alignment));
}

// ---- configurators ------------------------------------------------------------

TGridColumnConfigurator::TGridColumnConfigurator(TcxGridDBTableView *view, const QString &subName)
    : m_view(view), m_subName(subName)
{
    // Refused here because the caption lookup below uses the view unchecked.
    if (!view)
        throw EqzError(QStringLiteral("Assertion failed: a grid column configurator needs a grid view"));
}

// Hidden columns are passed over, and of two captions that differ only in case the first column
// wins.
TcxGridDBColumn *TGridColumnConfigurator::visibleColumn(const QString &caption) const
{
    for (int i = 0; i < m_view->ColumnCount(); ++i) {
        TcxGridDBColumn *column = m_view->Column(i);
        if (column->Visible() && column->Caption().compare(caption, Qt::CaseInsensitive) == 0)
            return column;
    }
    return nullptr;
}

// A space cannot stand in an XML element name, so "Unit Price" is stored as "Unit~~Price";
// CaptionOf turns it back for the search in the view.
QString TXMLConfigurator::ElementName(const QString &caption)
{
    return QString(caption).replace(u' ', QLatin1String("~~"));
}

QString TXMLConfigurator::CaptionOf(const QString &elementName)
{
    return QString(elementName).replace(QLatin1String("~~"), QLatin1String(" "));
}

// Reads the configuration in memory, not the file, which is why SaveConfig has to reload it after
// writing. A sub name adds one more level, so that several grids of one object keep separate
// layouts.
QDomElement TXMLConfigurator::columnsElement(const QString &objectName) const
{
    const QDomElement root = ClientConfig()->XmlDocument.documentElement();
    QDomElement holder = qzXml::ChildElementNoCase(qzXml::ChildElementNoCase(root, kGridColumnConfig), ElementName(objectName));
    if (!holder.isNull() && !SubName().isEmpty())
        holder = qzXml::ChildElementNoCase(holder, ElementName(SubName()));
    return holder;
}

// True when the stored layout does not fit the grid. The count passed in is that of the visible
// columns, and every stored element must name one of them: with 5 visible columns and 4 stored
// ones, or 5 stored of which one was renamed, the answer is true and the controller starts again
// from the grid's own columns.
bool TXMLConfigurator::IsNeverConfiged(const QString &objectName, int count)
{
    const QDomElement holder = columnsElement(objectName);
    int children = 0;
    for (QDomElement e = holder.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        ++children;
    if (holder.isNull() || children != count)
        return true;
    for (QDomElement e = holder.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (!visibleColumn(CaptionOf(e.tagName())))
            return true;
    }
    return false;
}

// A stored value that is no number takes the default (a width of 60, the
// running position); a stored column the view no longer shows is skipped.
// Columns are matched to the elements before any caption changes, so
// custom captions that swap two columns' names find each its own.
void TXMLConfigurator::LoadConfig(const QString &objectName, TqzColumnPropertyList &list)
{
    QList<QPair<QDomElement, TcxGridDBColumn *>> matched;
    const QDomElement holder = columnsElement(objectName);
    for (QDomElement e = holder.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        TcxGridDBColumn *column = visibleColumn(CaptionOf(e.tagName()));
        // A column is matched once. A second element for it, differing only in case, would build
        // its property after the first had changed the caption, and so pick up the wrong key.
        const bool taken = std::any_of(matched.cbegin(), matched.cend(), [&](const auto &m) { return m.second == column; });
        if (column && !taken)
            matched.append({e, column});
    }
    int running = 0;
    for (const auto &[e, column] : matched) {
        // The column still has its original caption here, so the property gets the right key
        // before SetDisplayText replaces the caption.
        auto *property = new TqzColumnProperty(column);
        property->SetWidth(readInt(e, kWidth, 60));
        const QDomElement text = qzXml::ChildElementNoCase(e, kDisplayText);
        property->SetDisplayText(text.isNull() ? property->KeyCaption : text.text());
        const QDomElement visible = qzXml::ChildElementNoCase(e, kVisible);
        // Only the text "False" hides a column; a missing element or any other text shows it.
        property->SetVisible(visible.isNull()
                             || visible.text().trimmed().compare(QLatin1String("False"), Qt::CaseInsensitive) != 0);
        property->SetAlignMent(readInt(e, kAlignment, 0));
        bool found = false;
        const int position = readInt(e, kPosition, -1, &found);
        // A stored -1 counts as no position. The running number advances only for such columns:
        // stored as none, 5, none, three columns get 0, 5 and 1. LoadProperties moves the columns
        // afterwards.
        property->Position = found && position != -1 ? position : running++;
        list << property;
    }
}

// Works on a fresh copy of the file, so the other sections stay as they are on disk, and replaces
// just the element of this object and sub name. A file that cannot be opened leaves the document
// empty, and a new root is made.
void TXMLConfigurator::SaveConfig(const QString &objectName, const TqzColumnPropertyList &list)
{
    const QString fileName = TqzClientConfig::GetConfigFileName();
    QDomDocument document;
    if (QFile file(fileName); file.open(QIODevice::ReadOnly)) {
        try {
            document = qzXml::XmlFromBytes(file.readAll());
        } catch (const std::exception &) {
            // Not XML: written anew, as the client configuration does.
            document = QDomDocument();
        }
    }
    if (document.documentElement().isNull())
        document.appendChild(document.createElement(QStringLiteral("qzClient")));
    QDomElement holder = childOrNew(document, document.documentElement(), kGridColumnConfig);
    holder = childOrNew(document, holder, ElementName(objectName));
    if (!SubName().isEmpty())
        holder = childOrNew(document, holder, ElementName(SubName()));
    // Columns no longer in the list must not stay behind: IsNeverConfiged compares the number of
    // stored elements with the grid and would reject the layout.
    while (!holder.firstChild().isNull())
        holder.removeChild(holder.firstChild());
    for (const TqzColumnProperty *property : list) {
        // Stored under the original caption, not the display text, because the next load searches
        // the view before any custom caption is applied.
        QDomElement e = childOrNew(document, holder, ElementName(property->KeyCaption));
        writeText(document, e, kWidth, QString::number(property->Width));
        writeText(document, e, kDisplayText, property->DisplayText);
        writeText(document, e, kVisible, property->Visible ? QStringLiteral("True") : QStringLiteral("False"));
        writeText(document, e, kPosition, QString::number(property->Position));
        writeText(document, e, kAlignment, QString::number(property->Alignment));
    }

    // A new file replaces the old one whole; it keeps the old one's
    // permissions (a remembered password makes it the owner's alone).
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EqzError(QStringLiteral("不能保存文件：") + fileName);
    if (QFile::exists(fileName))
        file.setPermissions(QFile::permissions(fileName));
    file.write(qzXml::XmlToBytes(document, qzXml::EncodingGB2312));
    // QSaveFile remembers a failed write and then refuses to commit, so this one check also covers
    // the write above; the old file stays in place.
    if (!file.commit())
        throw EqzError(QStringLiteral("不能保存文件：") + fileName);
    // Brings the configuration in memory level with the file, since columnsElement reads only from
    // there.
    ClientConfig()->LoadXMLConfig(true);
}

TqzGridConfigStorage::TqzGridConfigStorage(TcxGridDBTableView *view, const QString &subName)
    : m_configurator(std::make_unique<TXMLConfigurator>(view, subName))
{
}

// ---- TqzGridColumnController ----------------------------------------------

TqzGridColumnController::TqzGridColumnController(TqzFormAction *action, TqzFormType formType)
    : QObject(action), m_owner(action)
{
    // The form type decides which interface is asked for the grid. Without an action, or with a
    // form that lacks that interface, the view stays null and the storage created below raises.
    QWidget *form = action ? action->GetActionForm() : nullptr;
    if (formType == ftBill) {
        if (auto *bill = qobject_cast<IqzBillForm *>(form))
            m_view = bill->GetDetailView();
    } else if (formType == ftQuery) {
        if (auto *query = qobject_cast<IqzQueryForm *>(form))
            m_view = query->GetQueryView();
    }
    m_storage = std::make_unique<TqzGridConfigStorage>(m_view, QString());
    LoadProperties();
}

TqzGridColumnController::TqzGridColumnController(QObject *owner, TcxGridDBTableView *view, const QString &subName)
    : QObject(owner), m_owner(owner), m_view(view)
{
    m_storage = std::make_unique<TqzGridConfigStorage>(view, subName);
    LoadProperties();
    // Connected after the loading, so that nothing the loading does to the columns can come back
    // through these handlers and save a half-built list.
    connect(view, &TcxGridDBTableView::ColumnSizeChanged, this,
            [this](TcxGridDBColumn *column) { OnChangeSize(m_view, column); });
    connect(view, &TcxGridDBTableView::ColumnPosChanged, this, [this](TcxGridDBColumn *column) { OnPosChanged(column); });
}

TqzGridColumnController::~TqzGridColumnController()
{
    clearProperties();
}

// The controller owns the property objects; the columns they point to belong to the view and are
// left alone.
void TqzGridColumnController::clearProperties()
{
    qDeleteAll(m_properties);
    m_properties.clear();
}

void TqzGridColumnController::Execute()
{
    TfmGridCustomize dialog(this);
    dialog.exec();
}

// This name is the key of the layout in the configuration: the action's name, else the owner's
// object name. A layout saved under one name is not found under another.
QString TqzGridColumnController::GetObjectName() const
{
    if (auto *action = qobject_cast<TqzActionHandler *>(m_owner.data()))
        return action->GetActionName();
    return m_owner ? m_owner->objectName() : QString();
}

void TqzGridColumnController::LoadProperties()
{
    LoadProperties(m_view);
}

void TqzGridColumnController::LoadProperties(TcxGridDBTableView *view)
{
    if (!view)
        return;
    view->BeginUpdate();
    // Ends the update on every way out, including the raise for duplicate captions; without it the
    // view would stay locked.
    struct EndUpdate
    {
        TcxGridDBTableView *view;
        ~EndUpdate() { view->EndUpdate(); }
    } end{view};
    clearProperties();
    const QString name = GetObjectName();
    // Counted before any stored visibility is applied, so columns the user has hidden still count
    // as long as the form itself shows them.
    int visible = 0;
    for (int i = 0; i < view->ColumnCount(); ++i)
        visible += view->Column(i)->Visible() ? 1 : 0;
    m_neverConfigured = m_storage->IsNeverConfiged(name, visible);
    if (!m_neverConfigured) {
        LoadConfig(name, m_properties);
        SetGridColumnOrder();
        return;
    }
    for (int i = 0; i < view->ColumnCount(); ++i) {
        TcxGridDBColumn *column = view->Column(i);
        if (!column->Visible())
            continue;
        // Columns are found again by caption, so two equal ones could not be told apart. The list
        // is emptied before raising, leaving no partial set behind.
        if (GetPropertyByCaption(column->Caption())) {
            clearProperties();
            throw EqzError(QStringLiteral("%1 网格中有相同标题的列!").arg(column->Caption()));
        }
        auto *property = new TqzColumnProperty(column);
        // The fields are set directly, not through the setters, because the values come from the
        // column itself.
        property->DisplayText = column->Caption();
        property->Width = column->Width();
        property->Visible = true;
        // A column with Tag 1 starts out hidden. It still gets a property, so it is saved with the
        // others and can be shown later.
        property->DefaultVisible = column->Tag != 1;
        property->Position = column->Index();
        m_properties << property;
    }
    RefreshDefaultVisible();
}

// Searches by the original caption, with case; GetPropertyByCaption below uses the current one,
// which a live column shows.
TqzColumnProperty *TqzGridColumnController::GetProperty(const QString &keyCaption) const
{
    for (TqzColumnProperty *property : m_properties) {
        if (property->KeyCaption == keyCaption)
            return property;
    }
    return nullptr;
}

TqzColumnProperty *TqzGridColumnController::GetPropertyByCaption(const QString &displayText) const
{
    for (TqzColumnProperty *property : m_properties) {
        if (property->DisplayText == displayText)
            return property;
    }
    return nullptr;
}

TqzColumnProperty *TqzGridColumnController::GetPropertyByPosition(int position) const
{
    for (TqzColumnProperty *property : m_properties) {
        if (property->Position == position)
            return property;
    }
    return nullptr;
}

void TqzGridColumnController::LoadConfig(const QString &objectName, TqzColumnPropertyList &list)
{
    m_storage->LoadConfig(objectName, list);
}

void TqzGridColumnController::SaveConfig()
{
    m_storage->SaveConfig(GetObjectName(), m_properties);
}

void TqzGridColumnController::RefreshAlignment()
{
    for (TqzColumnProperty *property : m_properties)
        property->SetAlignMent(property->Alignment);
}

// Does nothing once a stored layout is in use, so the user's choice of columns is not overwritten
// by the defaults.
void TqzGridColumnController::RefreshDefaultVisible()
{
    if (!m_neverConfigured)
        return;
    for (TqzColumnProperty *property : m_properties)
        property->SetVisible(property->DefaultVisible);
}

// Takes the order from the view: when the last of A, B, C is dragged to the front, C gets 0, A 1
// and B 2. Columns without a property are skipped but still use up their index.
void TqzGridColumnController::ReloadPropertyOrder()
{
    if (!m_view)
        return;
    for (int i = 0; i < m_view->ColumnCount(); ++i) {
        if (TqzColumnProperty *property = GetPropertyByCaption(m_view->Column(i)->Caption()))
            property->Position = i;
    }
}

// Goes from left to right, so a column already placed is not pushed away by the next. With A at 2,
// B at 0 and C at 1, the order A B C becomes B A C, then B C A.
void TqzGridColumnController::SetGridColumnOrder()
{
    for (int i = 0; i < m_properties.size(); ++i) {
        if (TqzColumnProperty *property = GetPropertyByPosition(i); property && property->Column)
            property->Column->SetIndex(i);
    }
}

// Sorts the list alone and moves no column; properties with equal positions keep their order.
void TqzGridColumnController::SortByPosition()
{
    std::stable_sort(m_properties.begin(), m_properties.end(),
                     [](const TqzColumnProperty *a, const TqzColumnProperty *b) { return a->Position < b->Position; });
}

void TqzGridColumnController::OnChangeSize(TcxGridDBTableView *, TcxGridDBColumn *column)
{
    // Finding the property by caption works because SetDisplayText changes the column's caption
    // and the property's text together.
    TqzColumnProperty *property = column ? GetPropertyByCaption(column->Caption()) : nullptr;
    if (!property)
        return;
    property->Width = column->Width();
    SaveConfig();
}

void TqzGridColumnController::OnPosChanged(TcxGridDBColumn *column)
{
    // A column without a property is ignored, but a null column goes on: the whole order is read
    // again and saved.
    if (column && !GetPropertyByCaption(column->Caption()))
        return;
    ReloadPropertyOrder();
    SaveConfig();
}
