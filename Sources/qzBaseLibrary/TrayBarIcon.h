#pragma once
// TybTrayIcon: an icon in the desktop's notification area with a hover hint
// or a balloon tip, icons cycled from a list, a popup menu, minimising the
// main form to the tray, and the icon's mouse and balloon events. It rests on
// QSystemTrayIcon, which reports clicks, double clicks, the context request,
// middle clicks and balloon clicks; docs/platform.md lists the events that
// the notification areas of Linux desktops never report.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QIcon>
#include <QtWidgets/QMenu>

class QSystemTrayIcon;
class QTimer;

namespace TrayBarIcon {
Q_NAMESPACE

// The balloon's icon.
enum IconType { ICON_NONE, ICON_INFO, ICON_WARNING, ICON_ERROR };
Q_ENUM_NS(IconType)

} // namespace TrayBarIcon

using TrayBarIcon::IconType;
using enum TrayBarIcon::IconType;

class TybTrayIcon : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool DesignPreview READ DesignPreview WRITE SetDesignPreview)
    Q_PROPERTY(QList<QIcon> IconList READ IconList WRITE SetIconList)
    Q_PROPERTY(bool CycleIcons READ CycleIcons WRITE SetCycleIcons)
    Q_PROPERTY(int CycleInterval READ CycleInterval WRITE SetCycleInterval)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
    Q_PROPERTY(QIcon Icon READ Icon WRITE SetIcon)
    Q_PROPERTY(bool IconVisible READ IconVisible WRITE SetIconVisible)
    Q_PROPERTY(QMenu *PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_PROPERTY(bool LeftPopup READ LeftPopup WRITE SetLeftPopup)
    Q_PROPERTY(bool StartMinimized READ StartMinimized WRITE SetStartMinimized)
    Q_PROPERTY(bool MinimizeToTray READ MinimizeToTray WRITE SetMinimizeToTray)
    Q_PROPERTY(bool TipBleb READ TipBleb WRITE SetTipBleb)
    Q_PROPERTY(QString TipTitle READ TipTitle WRITE SetTipTitle)
    Q_PROPERTY(TrayBarIcon::IconType TipIcon READ TipIcon WRITE SetTipIcon)
    Q_PROPERTY(int TipTimeOut READ TipTimeOut WRITE SetTipTimeOut)
public:
    explicit TybTrayIcon(QObject *owner = nullptr);
    ~TybTrayIcon() override;

    bool DesignPreview() const { return m_designPreview; }
    void SetDesignPreview(bool preview) { m_designPreview = preview; } // there is no design time here
    QList<QIcon> IconList() const { return m_iconList; }
    void SetIconList(const QList<QIcon> &icons) { m_iconList = icons; }
    bool CycleIcons() const { return m_cycleIcons; }
    void SetCycleIcons(bool cycle);
    int CycleInterval() const { return m_cycleInterval; }
    void SetCycleInterval(int milliseconds);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    QString Hint() const { return m_hint; }
    void SetHint(const QString &hint);
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool show);
    QIcon Icon() const { return m_icon; }
    void SetIcon(const QIcon &icon);
    bool IconVisible() const { return m_iconVisible; }
    void SetIconVisible(bool visible);
    QMenu *PopupMenu() const { return m_popupMenu; } // nullptr once the menu is gone
    void SetPopupMenu(QMenu *menu) { m_popupMenu = menu; }
    bool LeftPopup() const { return m_leftPopup; }
    void SetLeftPopup(bool leftPopup) { m_leftPopup = leftPopup; }
    bool StartMinimized() const { return m_startMinimized; }
    void SetStartMinimized(bool startMinimized) { m_startMinimized = startMinimized; }
    bool MinimizeToTray() const { return m_minimizeToTray; }
    void SetMinimizeToTray(bool minimize) { m_minimizeToTray = minimize; }
    bool TipBleb() const { return m_tipBleb; }
    void SetTipBleb(bool balloons);
    QString TipTitle() const { return m_tipTitle; }
    void SetTipTitle(const QString &title);
    IconType TipIcon() const { return m_tipIcon; }
    void SetTipIcon(IconType icon);
    int TipTimeOut() const { return m_tipTimeOut; }
    void SetTipTimeOut(int milliseconds);

    // To be called once the properties are set: applies IconVisible and,
    // with StartMinimized, hides the main form.
    void Loaded();
    // Add, remove or update the icon; ShowIcon and HideIcon set IconVisible.
    void ShowIcon();
    void HideIcon();
    void ModifyIcon();
    void Refresh() { ModifyIcon(); }
    // Shows the balloon when balloons are on and none is showing.
    void ShowBlebTipInfo();
    void ShowMainForm();
    void HideMainForm();
    // Pops the menu up at the cursor.
    void PopupAtCursor();

Q_SIGNALS:
    void OnClick(QObject *sender);
    void OnDblClick(QObject *sender);
    void OnMouseDown(QObject *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseUp(QObject *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseMove(QObject *sender, Qt::KeyboardModifiers shift, int x, int y);
    void OnCycle(QObject *sender, int index);
    void OnBlebTipShow(QObject *sender);
    void OnBlebTipHide(QObject *sender);
    void OnBlebTipClick(QObject *sender);

protected:
    // The events of the icon, as the notification area reports them.
    enum TrayMessage {
        tmMouseMove, tmLeftDown, tmLeftUp, tmLeftDblClick, tmRightDown, tmRightUp, tmMiddleDown, tmMiddleUp,
        tmBalloonShow, tmBalloonHide, tmBalloonTimeout, tmBalloonClick
    };
    virtual void HandleIconMessage(TrayMessage message);

    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    virtual void CycleIcon();
    virtual void DoMinimizeToTray();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cycleTick();
    void restartCycleTimer();

    QSystemTrayIcon *m_tray;
    QTimer *m_cycleTimer;
    QTimer *m_balloonTimer;
    bool m_designPreview = false;
    QList<QIcon> m_iconList;
    bool m_cycleIcons = false;
    int m_cycleInterval = 0;
    bool m_enabled = true;
    QString m_hint;
    bool m_showHint = false;
    QIcon m_icon;
    bool m_iconVisible = true;
    QPointer<QMenu> m_popupMenu;
    bool m_leftPopup = false;
    bool m_startMinimized = false;
    bool m_minimizeToTray = false;
    bool m_tipBleb = false;
    QString m_tipTitle;
    IconType m_tipIcon = ICON_NONE;
    int m_tipTimeOut = 10000;
    int m_iconIndex = 0;
    bool m_clickPending = false;
    bool m_balloonShown = false;
};
