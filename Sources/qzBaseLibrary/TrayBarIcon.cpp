/*
 * Puts an icon in the notification area through QSystemTrayIcon and turns its activations, balloon
 * clicks and balloon time-out into one stream of TrayMessage values. HandleIconMessage takes them
 * all, keeps the click and balloon state, and calls virtual handlers that emit the mouse signals.
 * Setters for the icon, hint and tip store their value and call ModifyIcon, which pushes the whole
 * display to the tray; the cycle timer ends there too. With MinimizeToTray set, an
 * application-wide event filter hides the main form once it is minimised. Set the properties
 * first, then call Loaded: nothing appears in the tray before that or ShowIcon.
 */
#include "TrayBarIcon.h"

#include "qzMainForm_p.h"

#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QWindowStateChangeEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

namespace {

QSystemTrayIcon::MessageIcon messageIconOf(IconType icon)
{
    switch (icon) {
    case ICON_INFO:
        return QSystemTrayIcon::Information;
    case ICON_WARNING:
        return QSystemTrayIcon::Warning;
    case ICON_ERROR:
        return QSystemTrayIcon::Critical;
    // ICON_NONE lands here, as would any value outside the enumeration.
    default:
        return QSystemTrayIcon::NoIcon;
    }
}

} // namespace

// The notification area reports a click only once the button is up, so one
// click gives the events of a press and a release, in that order. It tells
// nothing of the mouse moving over the icon, nor when a balloon shows, hides
// or times out: a balloon counts as shown when it is handed over and as
// timed out after its time-out.
TybTrayIcon::TybTrayIcon(QObject *owner)
    : QObject(owner)
    , m_tray(new QSystemTrayIcon(this))
    , m_cycleTimer(new QTimer(this))
    , m_balloonTimer(new QTimer(this))
{
    // One time-out per balloon; ModifyIcon starts the timer again for the next one.
    m_balloonTimer->setSingleShot(true);
    connect(m_cycleTimer, &QTimer::timeout, this, &TybTrayIcon::cycleTick);
    connect(m_balloonTimer, &QTimer::timeout, this, [this] { HandleIconMessage(tmBalloonTimeout); });
    connect(m_tray, &QSystemTrayIcon::messageClicked, this, [this] { HandleIconMessage(tmBalloonClick); });
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            HandleIconMessage(tmLeftDown);
            HandleIconMessage(tmLeftUp);
            break;
        case QSystemTrayIcon::DoubleClick:
            HandleIconMessage(tmLeftDblClick);
            break;
        case QSystemTrayIcon::Context:
            HandleIconMessage(tmRightDown);
            HandleIconMessage(tmRightUp);
            break;
        case QSystemTrayIcon::MiddleClick:
            HandleIconMessage(tmMiddleDown);
            HandleIconMessage(tmMiddleUp);
            break;
        // An activation with an unknown reason is dropped without a message.
        default:
            break;
        }
    });
    // Minimising the main form is seen by watching the application's events.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

TybTrayIcon::~TybTrayIcon()
{
    // instance() is null once the application object is destroyed, so an icon that outlives it
    // skips this step.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_tray->hide();
}

void TybTrayIcon::SetCycleIcons(bool cycle)
{
    m_cycleIcons = cycle;
    // Switching cycling on begins again at the first icon; switching it off leaves the index and
    // the icon last shown as they are.
    if (cycle)
        m_iconIndex = 0;
    restartCycleTimer();
}

void TybTrayIcon::SetCycleInterval(int milliseconds)
{
    m_cycleInterval = milliseconds;
    restartCycleTimer();
}

// An interval of 0 disables the timer, as it did the platform's (a Qt timer
// of 0 would fire on every pass of the event loop).
void TybTrayIcon::restartCycleTimer()
{
    // setInterval also takes effect on a running timer, so start() below is needed only for a
    // stopped one.
    m_cycleTimer->setInterval(m_cycleInterval);
    if (m_cycleIcons && m_cycleInterval > 0) {
        if (!m_cycleTimer->isActive())
            m_cycleTimer->start();
    } else {
        m_cycleTimer->stop();
    }
}

void TybTrayIcon::SetHint(const QString &hint)
{
    m_hint = hint;
    ModifyIcon();
}

void TybTrayIcon::SetShowHint(bool show)
{
    m_showHint = show;
    ModifyIcon();
}

void TybTrayIcon::SetIcon(const QIcon &icon)
{
    m_icon = icon;
    ModifyIcon();
}

void TybTrayIcon::SetIconVisible(bool visible)
{
    visible ? ShowIcon() : HideIcon();
}

void TybTrayIcon::SetTipBleb(bool balloons)
{
    m_tipBleb = balloons;
    ModifyIcon();
}

void TybTrayIcon::SetTipTitle(const QString &title)
{
    m_tipTitle = title;
    ModifyIcon();
}

void TybTrayIcon::SetTipIcon(IconType icon)
{
    m_tipIcon = icon;
    ModifyIcon();
}

void TybTrayIcon::SetTipTimeOut(int milliseconds)
{
    m_tipTimeOut = milliseconds;
    ModifyIcon();
}

void TybTrayIcon::Loaded()
{
    // IconVisible starts out true while the tray icon itself is still hidden; this brings the two
    // into line.
    SetIconVisible(m_iconVisible);
    if (m_startMinimized)
        HideMainForm();
    ModifyIcon();
}

void TybTrayIcon::ShowIcon()
{
    m_iconVisible = true;
    // Must come before ModifyIcon, which shows no balloon while the tray icon is invisible.
    m_tray->show();
    ModifyIcon();
}

void TybTrayIcon::HideIcon()
{
    m_iconVisible = false;
    m_balloonTimer->stop();
    m_tray->hide();
}

// The hover hint, or with balloons on the balloon: both carry the hint only
// when ShowHint is set. An icon in the tray shows a balloon with text; before
// ShowIcon (or Loaded) puts it there, there is none to show it.
void TybTrayIcon::ModifyIcon()
{
    m_tray->setIcon(m_icon);
    const bool hint = m_showHint && !m_hint.isEmpty();
    if (!m_tipBleb) {
        m_tray->setToolTip(hint ? m_hint : QString());
        return;
    }
    // With balloons on, the hover text is cleared so that the hint appears in the balloon alone.
    m_tray->setToolTip(QString());
    if (!m_tray->isVisible() || !hint)
        return;
    // Each call that gets this far hands the balloon over again and restarts its time-out, so
    // changing the title of a visible balloon tip shows it anew. OnBlebTipShow is emitted only if
    // no balloon counts as shown. With the default of 10000 the time-out message follows 10
    // seconds after the last call.
    m_tray->showMessage(m_tipTitle, m_hint, messageIconOf(m_tipIcon), m_tipTimeOut);
    HandleIconMessage(tmBalloonShow);
    m_balloonTimer->start(m_tipTimeOut);
}

void TybTrayIcon::ShowBlebTipInfo()
{
    if (m_tipBleb && !m_balloonShown)
        ModifyIcon();
}

// The main form's children show with it.
void TybTrayIcon::ShowMainForm()
{
    if (QWidget *form = qzInternal::MainForm()) {
        form->showNormal();
        form->raise();
        form->activateWindow();
    }
}

void TybTrayIcon::HideMainForm()
{
    if (QWidget *form = qzInternal::MainForm())
        form->hide();
}

void TybTrayIcon::PopupAtCursor()
{
    // The menu is held by a QPointer, which turns null when the menu is deleted elsewhere.
    if (!m_popupMenu)
        return;
    if (QWidget *form = qzInternal::MainForm())
        form->activateWindow();
    // popup() returns at once, unlike exec(), so the release message that follows the press is
    // handled while the menu is still open.
    m_popupMenu->popup(QCursor::pos());
}

void TybTrayIcon::HandleIconMessage(TrayMessage message)
{
    // While disabled, every message is dropped before it can emit a signal or change the click and
    // balloon flags.
    if (!m_enabled)
        return;
    // Asks the system for the keys held now; the tray's activation signal carries neither
    // modifiers nor a position.
    const Qt::KeyboardModifiers shift = QGuiApplication::queryKeyboardModifiers();
    const QPoint at = QCursor::pos();
    switch (message) {
    case tmMouseMove:
        ShowBlebTipInfo();
        MouseMove(shift, at.x(), at.y());
        break;
    case tmLeftDown:
        MouseDown(Qt::LeftButton, shift, at.x(), at.y());
        // Set by the press and cleared by the release, so one press gives at most one Click. A
        // plain left click runs MouseDown, the popup if LeftPopup is set, Click, then MouseUp.
        m_clickPending = true;
        if (m_leftPopup)
            PopupAtCursor();
        break;
    case tmLeftUp:
        if (m_clickPending) {
            m_clickPending = false;
            Click();
        }
        MouseUp(Qt::LeftButton, shift, at.x(), at.y());
        break;
    case tmLeftDblClick:
        DblClick();
        // The menu's default action runs on a double click only if the left button does not
        // already open the menu.
        if (!m_leftPopup && m_popupMenu && m_popupMenu->defaultAction())
            m_popupMenu->defaultAction()->trigger();
        break;
    case tmRightDown:
        MouseDown(Qt::RightButton, shift, at.x(), at.y());
        PopupAtCursor();
        break;
    case tmRightUp:
        MouseUp(Qt::RightButton, shift, at.x(), at.y());
        break;
    case tmMiddleDown:
        MouseDown(Qt::MiddleButton, shift, at.x(), at.y());
        break;
    case tmMiddleUp:
        MouseUp(Qt::MiddleButton, shift, at.x(), at.y());
        break;
    case tmBalloonShow:
        // The flag pairs the signals: a balloon handed over again while one counts as shown emits
        // no second OnBlebTipShow.
        if (m_tipBleb && !m_balloonShown) {
            m_balloonShown = true;
            Q_EMIT OnBlebTipShow(this);
        }
        break;
    case tmBalloonHide:
    case tmBalloonTimeout:
        if (m_tipBleb && m_balloonShown) {
            m_balloonShown = false;
            Q_EMIT OnBlebTipHide(this);
        }
        break;
    case tmBalloonClick:
        // A click ends the balloon, so the pending time-out is cancelled and OnBlebTipHide does
        // not follow OnBlebTipClick.
        m_balloonTimer->stop();
        if (m_tipBleb && m_balloonShown) {
            m_balloonShown = false;
            Q_EMIT OnBlebTipClick(this);
        }
        break;
    }
}

// This and the handlers below are virtual: an override runs before the signal and must call the
// base method for it to be emitted.
void TybTrayIcon::Click()
{
    Q_EMIT OnClick(this);
}

void TybTrayIcon::DblClick()
{
    Q_EMIT OnDblClick(this);
}

void TybTrayIcon::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    Q_EMIT OnMouseDown(this, button, shift, x, y);
}

void TybTrayIcon::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    Q_EMIT OnMouseUp(this, button, shift, x, y);
}

void TybTrayIcon::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    Q_EMIT OnMouseMove(this, shift, x, y);
}

void TybTrayIcon::CycleIcon()
{
    Q_EMIT OnCycle(this, m_iconIndex);
}

void TybTrayIcon::DoMinimizeToTray()
{
    // Nothing in this class calls ShowMainForm by itself, so bringing the form back is left to a
    // signal handler or menu action; ShowIcon makes sure there is an icon to click.
    HideMainForm();
    ShowIcon();
}

void TybTrayIcon::cycleTick()
{
    if (m_iconList.isEmpty())
        return;
    // The list may have been replaced by a shorter one since the last tick: with index 2 and only
    // two icons left, cycling resumes at 0.
    if (m_iconIndex >= m_iconList.size())
        m_iconIndex = 0;
    m_icon = m_iconList.at(m_iconIndex);
    // The icon is already stored but not yet in the tray, so a directly connected OnCycle handler
    // that calls SetIcon replaces it for this tick.
    CycleIcon();
    ModifyIcon();
    // Wraps at the end: with three icons the index runs 0, 1, 2, and (2 + 1) % 3 gives 0 again.
    m_iconIndex = (m_iconIndex + 1) % m_iconList.size();
}

bool TybTrayIcon::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the events of all objects in the application's thread, so the cheap type
    // test comes first.
    if (event->type() == QEvent::WindowStateChange && m_minimizeToTray) {
        auto *form = qobject_cast<QWidget *>(watched);
        // The event is also sent on restoring or maximising, and by then the window has its new
        // state, so isMinimized() picks out the right case.
        if (form && form == qzInternal::MainForm() && form->isMinimized())
            DoMinimizeToTray();
    }
    // The event is passed on, so the form still handles its own state change.
    return QObject::eventFilter(watched, event);
}
