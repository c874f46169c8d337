/*
 * Keeps a user's recent action names in memory, oldest to newest, and mirrors them on a toolbar
 * button and in an XML file. Construction builds the button and loads the file, each pushed name
 * reorders the list and may redraw the button, and destruction writes the list back. Names pushed
 * in between reach the file only through a save. Clicks pass the clicked item's caption to the
 * framework's ExecuteAction hook, so captions have to stay exact action names.
 */
#include "qzActionHistory.h"

#include "qzFrameworkHooks.h"

#include "qzHomeFolder.h"
#include "qzXml.h"

#include "dxBar.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSaveFile>

namespace {

Q_LOGGING_CATEGORY(lcHistory, "qz.client")

const QString kRoot = QStringLiteral("ActionHistory");
// An XML name cannot begin with a digit, so a user's list is an element
// "User" whose attribute "Id" holds the decimal id.
const QString kUser = QStringLiteral("User");
const QString kUserId = QStringLiteral("Id");

TdxBarManager *managerOf(TdxBar *bar)
{
    // A null bar, or one whose parent is no bar manager, gives nullptr; the history then loads and
    // saves without showing a button.
    return bar ? qobject_cast<TdxBarManager *>(bar->parent()) : nullptr;
}

} // namespace

QPointer<TqzActionHistory> ActionHistory;

TqzActionHistory::TqzActionHistory(TdxBar *bar, qint64 userId)
    : QObject(bar), m_fileName(HomeFilePath(QStringLiteral("Config/qzActionHistory.xml"))), m_userId(userId),
      m_bar(bar)
{
    if (TdxBarManager *manager = managerOf(bar)) {
        m_button = manager->AddItem(QStringLiteral("biActionHistory"), QStringLiteral("最近的操作"));
        m_button->SetImageIndex(245);
        m_button->SetHint(QStringLiteral("显示最近10次操作"));
        m_button->Tag = 1;
        m_button->DropDownButton = true;
        m_button->SetBeginGroup(true);
        m_button->setVisible(false);
        // The caption is read at click time, so the button runs whichever name is newest then.
        connect(m_button, &QAction::triggered, this, [this] { DoButtonClick(m_button); });
        bar->AddItem(m_button);
    }
    LoadFormXML();
    if (m_button)
        m_button->setVisible(true);
}

TqzActionHistory::~TqzActionHistory()
{
    // An exception leaving a destructor would end the program, so a failed save is only logged.
    try {
        SaveToXML();
    } catch (const std::exception &e) {
        qCWarning(lcHistory) << "the action history was not saved:" << e.what();
    }
    // The guarded pointers turn null when something else has already deleted an item, which makes
    // these deletes harmless. If the bar's own destruction is deleting this history, m_bar is null
    // by now and RemoveItem is skipped.
    for (const QPointer<TdxBarItem> &item : std::as_const(m_menuItems))
        delete item.data();
    if (m_bar && m_button)
        m_bar->RemoveItem(m_button);
    delete m_button.data();
}

void TqzActionHistory::PushActionName(const QString &name, bool refresh)
{
    // Dropping the earlier entry first keeps names unique and lets the newest spelling win. With
    // ten names, pushing a known one goes 10, 9, 10 and loses nothing; a new one makes 11, and the
    // oldest is removed.
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            m_names.removeAt(i);
            break;
        }
    }
    m_names.append(name);
    if (m_names.size() > MaxNames)
        m_names.removeFirst();
    if (refresh)
        RefreshUI();
}

void TqzActionHistory::RefreshUI()
{
    if (!m_button)
        return;
    // The button lets go of its sub-items before they are deleted, so it never holds dangling
    // ones.
    m_button->ClearSubItems();
    for (const QPointer<TdxBarItem> &item : std::as_const(m_menuItems))
        delete item.data();
    m_menuItems.clear();
    if (m_names.isEmpty())
        return;
    m_button->SetCaption(m_names.last());
    TdxBarManager *manager = m_button->BarManager();
    // The newest name is already the caption, so the menu starts one before it: A, B, C shows C
    // with B and A below. A single name starts at -1 and adds no items.
    for (qsizetype i = m_names.size() - 2; i >= 0; --i) {
        TdxBarItem *item = manager->AddItem(QString(), m_names.at(i));
        connect(item, &QAction::triggered, this, [this, item] { DoButtonClick(item); });
        m_menuItems << item;
        m_button->AddSubItem(item);
    }
}

// The file is read whole; what it cannot give (no file, not XML, no list
// of this user) leaves the list empty rather than stopping the login.
void TqzActionHistory::LoadFormXML()
{
    TdxBarManager *manager = m_button ? m_button->BarManager() : nullptr;
    if (manager)
        manager->BeginUpdate();
    if (m_button)
        m_button->setVisible(false);
    m_names.clear();
    readFile();
    if (const QDomElement user = userElement(false); !user.isNull()) {
        for (QDomElement e = user.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            // Loading goes through the same push, so duplicates and surplus lines in the file are
            // trimmed too: twelve different names leave the last ten. The button is refreshed once
            // afterwards rather than per name.
            if (const QString name = e.text(); !name.isEmpty())
                PushActionName(name, false);
        }
    }
    if (!m_names.isEmpty())
        RefreshUI();
    if (m_button)
        m_button->setVisible(true);
    if (manager)
        manager->EndUpdate();
}

// The file is read again first: another history (another user's, or the
// same user's in a second client) may have saved since this one loaded,
// and only this user's list is this one's to write.
void TqzActionHistory::SaveToXML()
{
    readFile();
    QDomElement user = userElement(true);
    // All old children go first, so a list shorter than the saved one leaves no stale lines
    // behind.
    while (!user.firstChild().isNull())
        user.removeChild(user.firstChild());
    // L0 is the oldest name; loading relies on this element order, not on the numbers.
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        QDomElement line = m_xml.createElement(QStringLiteral("L%1").arg(i));
        line.appendChild(m_xml.createTextNode(m_names.at(i)));
        user.appendChild(line);
    }
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    // QSaveFile replaces the target only on commit, so a failed write leaves the previous file in
    // place.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(qzXml::XmlToBytes(m_xml)) < 0 || !file.commit())
        qCWarning(lcHistory) << "cannot write" << m_fileName << file.errorString();
}

void TqzActionHistory::readFile()
{
    m_xml = QDomDocument();
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    try {
        m_xml = qzXml::XmlFromBytes(file.readAll());
    } catch (const std::exception &e) {
        qCWarning(lcHistory) << m_fileName << "is no history:" << e.what();
        m_xml = QDomDocument();
    }
}

void TqzActionHistory::DoButtonClick(TdxBarItem *sender)
{
    if (sender && FrameworkHooks().ExecuteAction)
        FrameworkHooks().ExecuteAction(sender->Caption());
}

QDomElement TqzActionHistory::userElement(bool create)
{
    QDomElement root = m_xml.documentElement();
    if (root.isNull()) {
        if (!create)
            return {};
        root = m_xml.createElement(kRoot);
        m_xml.appendChild(root);
    } else if (root.tagName().isEmpty()) {
        root.setTagName(kRoot);
    }
    const QString id = QString::number(m_userId);
    // Ids are compared as decimal text, so user 7 matches "7" but not "07".
    for (QDomElement e = root.firstChildElement(kUser); !e.isNull(); e = e.nextSiblingElement(kUser)) {
        if (e.attribute(kUserId) == id)
            return e;
    }
    if (!create)
        return {};
    QDomElement user = m_xml.createElement(kUser);
    user.setAttribute(kUserId, id);
    root.appendChild(user);
    return user;
}
