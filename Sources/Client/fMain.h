#pragma once
// The client's main window: every running action as a tab of its page
// control (the home page first), the menus and toolbar the menu controller
// builds from the server's menu data, the login in the status bar, the
// look-and-feel switch, log-off and the program's close. It handles the
// window messages the framework and the modules post to it (1127 connection
// state, 1131 query time, 1132 query started, 1133 rebuild the menus, 1137
// refresh the status bar).

#include <QtWidgets/QMainWindow>

class QAction;
class QLabel;
class QMenu;
class TcxPageControl;
class TcxTabSheet;
class TdxBar;
class TdxBarItem;
class TdxBarListItem;
class TdxBarManager;
class TdxBarSubItem;

class TfmMain : public QMainWindow
{
    Q_OBJECT
public:
    // The head of the caption and of the splash.
    static const QString ProductCaption;

    // Hands the bar manager and page control to the data module's host.
    explicit TfmMain(QWidget *parent = nullptr);
    ~TfmMain() override;

    // While set, closing asks the user first.
    bool AskOnExit = false;

    // The product caption and the program's version.
    virtual void RefreshCaption();
    // The menus and toolbar from the server's menu data.
    virtual void BuildMenus();
    // Profile, user, login time and server from the login.
    virtual void RefreshStatusBar();
    // Bars, tabs and running actions in the look and feel (0 flat,
    // 1 standard, 2 ultra flat, 3 Office 2003).
    void ApplyUIStyle(int kind);
    // The tip panel of the home page (nothing to bind yet).
    void InitTipPanel() {}

    // The entry of "界面风格" of a look-and-feel kind (-1 for none), and the
    // kind an entry stands for.
    static int StyleEntryOfKind(int kind);
    static int KindOfStyleEntry(int entry);
    // Choosing an entry: stored, saved and applied.
    void SelectStyleEntry(int entry);

    // The close commands' states from the window list: "关闭当前窗口" with
    // one entry or more, "关闭其它所有窗口" with more than one,
    // "关闭所有窗口" with one or more.
    void UpdateCloseActions();
    void actCloseThisExecute();
    void actCloseOtherExecute();
    void actCloseAllExecute();
    // Drag and drop of tabs: a tab dropped on another moves there, except
    // on the home page's tab, which stays first.
    bool pcMainDragOver(int index) const;
    void pcMainDragDrop(int index);
    void PriorWindow();
    void NextWindow();
    void ShowWizard();
    // "关闭当前窗口" of the window menu: nothing on the home page.
    void CloseCurrentWindow();
    void CloseAllWindows();
    // "注销用户".
    void LogOff();

    TdxBarManager *bmMain;
    TdxBar *barMainMenu;
    TdxBar *barToolBar;
    TdxBarSubItem *mnuSystem;
    TdxBarSubItem *dsbWindow;
    TdxBarListItem *biStyle;
    TdxBarListItem *biWindowList;
    TcxPageControl *pcMain;
    TcxTabSheet *cxTabSheet1;
    QLabel *dxbsServer;
    QLabel *bsProfileName;
    QLabel *bsNetStatus;
    QLabel *bsLoginUser;
    QLabel *bsLoginTime;
    QLabel *lblQueryTimeTicked;
    QMenu *PopupClose;
    QAction *actCloseThis;
    QAction *actCloseOther;
    QAction *actCloseAll;
    QAction *actQueryTicketTime;
    QAction *actWizard;
    QAction *actHomePage;

signals:
    // The window agreed to close (the user confirmed, every action
    // stopped, the settings saved).
    void Closed();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    TdxBarItem *addButton(const char *name, const QString &caption, int tag, const QString &hint = QString());
    TdxBarItem *addMenuItem(const char *name, const QString &caption, void (TfmMain::*slot)());
    void closeEntries(bool keepActive);
    void refreshQueryTime();

    bool m_shown = false;
    int m_dragFrom = -1;
};
