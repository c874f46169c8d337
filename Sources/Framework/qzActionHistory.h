#pragma once
// The last ten actions a user ran, newest on a drop-down button of a
// toolbar, kept per user in "Config/qzActionHistory.xml" under the home
// folder so that they survive restarts. Clicking the button or one of its
// items runs that action again.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtXml/QDomDocument>

class TdxBar;
class TdxBarItem;

class TqzActionHistory : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxNames = 10;

    // Puts the button on the bar (which owns the history) and loads the
    // user's list.
    TqzActionHistory(TdxBar *bar, qint64 userId);
    // Saves the user's list.
    ~TqzActionHistory() override;

    QString FileName() const { return m_fileName; }
    qint64 UserId() const { return m_userId; }
    // Oldest first, newest last.
    const QStringList &Names() const { return m_names; }
    TdxBarItem *Button() const { return m_button; }

    // Remembers a run: the name moves to the end (letter case ignored),
    // and the oldest goes beyond ten. With refresh the button shows it.
    void PushActionName(const QString &name, bool refresh);
    // The button shows the newest name; its drop-down the older ones,
    // newest first, when there are any.
    void RefreshUI();
    // The user's list from the file; a missing file, one that is not XML,
    // or one without the user is an empty list.
    void LoadFormXML();
    // The user's list into the file as it is now; the other users' lists
    // stay.
    void SaveToXML();
    // Runs the action named by the item's caption.
    void DoButtonClick(TdxBarItem *sender);

private:
    void readFile();
    QDomElement userElement(bool create);

    QString m_fileName;
    QDomDocument m_xml;
    qint64 m_userId;
    QPointer<TdxBar> m_bar;
    QStringList m_names;
    QPointer<TdxBarItem> m_button;
    QList<QPointer<TdxBarItem>> m_menuItems;
};

// The current user's history, or nullptr.
extern QPointer<TqzActionHistory> ActionHistory;
