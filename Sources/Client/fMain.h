#pragma once
// The client's main window: every running action as a tab of its page
// control (the home page first), the menus and toolbar the menu controller
// builds from the server's menu data, the login in the status bar, the
// look-and-feel switch, log-off and the program's close. It handles the
// window messages the framework and the modules post to it (1127 connection
// state, 1131 query time, 1132 query started, 1133 rebuild the menus, 1137
// refresh the status bar).
//
// Its first tab is the home page: the navigator of six business areas, the
// function and query panels whose captions name the actions they open, and
// the tip panel with the figures the warning processors fill (qzWarnAction)
// and the chart of this month's business.

#include <QtWidgets/QMainWindow>

#include <memory>

class QAction;
class QCheckBox;
class QChart;
class QChartView;
class QLabel;
class QMenu;
class QToolButton;
class TcxRadioGroup;
class TDADataTable;
class TdxLayoutControl;
class TdxLayoutGroup;
class TdxLayoutItem;
class TdxLayoutLookAndFeel;
class TdxNavBar;
class TdxNavBarGroup;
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
    // The menus and toolbar from the server's menu data; then the home
    // page's pictures and query entries follow (UpdateHomePageItems).
    virtual void BuildMenus();
    // Shows the pictures and query entries of the home page whose actions
    // the loaded modules register and the user is shown (as the menus show
    // them), and hides the others, so that none of them leads nowhere.
    void UpdateHomePageItems();
    // Profile, user, login time and server from the login.
    virtual void RefreshStatusBar();
    // Bars, tabs and running actions in the look and feel (0 flat,
    // 1 standard, 2 ultra flat, 3 Office 2003).
    void ApplyUIStyle(int kind);
    // The tip panel from the client configuration: which setting items,
    // groups and check boxes show, what is checked and expanded, and the
    // chart's caption. Asks nothing of the server.
    void InitTipPanel();
    // Every item of the group and of its sub-groups opens the action its
    // caption names when its caption is clicked.
    void BindGroupItems(TdxLayoutGroup *group);
    // Spacing of the function and query panels from the window's width.
    void ArrangeFunctionPanel();

    // The panels' spacing for a window width W, a navigator width N and a
    // tip panel width T: the function items' offset s (5 up to 1024, 10 up
    // to 1280, 20 up to 1670, else 30), their horizontal items-area offset
    // w = (W - 456 - N - T - 6s) / 3 truncated and never below 0, the query
    // items' offset (5 from 1280 on, else 0) and their horizontal offset
    // 3w / 4 truncated.
    struct TPanelSpacing
    {
        int FunctionItemOffset;
        int FunctionAreaOffset;
        int QueryItemOffset;
        int QueryAreaOffset;
        bool operator==(const TPanelSpacing &) const = default;
    };
    static TPanelSpacing FunctionPanelSpacing(int windowWidth, int navigatorWidth, int tipWidth);

    // The navigator's group selects its function page and its query page
    // (base information and system select no query page).
    void SelectNavigatorGroup(int index);

    // Fills the chart from cdsChart (categories "BILLDATE", series
    // "SALEINCOME", "FEEOUTCOME" hidden, "SALEPROFIT").
    void RefreshChart();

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

    // The home page.
    TdxNavBar *nbNavigator;
    TdxLayoutControl *lcMain;
    TdxLayoutGroup *lcMainFuncGroup;
    TdxLayoutGroup *lcMainQueryGroup;
    TdxLayoutLookAndFeel *lfFunction;
    TdxLayoutLookAndFeel *lfQuery;
    TdxLayoutLookAndFeel *lfHottrack;
    TdxLayoutLookAndFeel *lfHotTrack2;
    TdxLayoutLookAndFeel *lfTipItem2;

    // The tip panel: its groups, settings and the items the processors
    // write.
    TdxLayoutControl *lcTip;
    QToolButton *Image1;
    TdxLayoutGroup *lcTipGroup;
    TdxLayoutGroup *lcTipConfigGroup;
    TdxLayoutGroup *lcTipGroup1;
    TdxLayoutGroup *lcTipOrderRow;
    TdxLayoutGroup *lcTipGroup2;
    TdxLayoutGroup *lcTipGroup17;
    TdxLayoutGroup *lcTipGroup7;
    TdxLayoutGroup *lcWarnGroup;
    TdxLayoutGroup *lcWarnConfigGroup;
    TdxLayoutGroup *lcTipGroup8;
    TdxLayoutGroup *lcTipGroup9;
    TdxLayoutGroup *lcTipGroup10;
    TdxLayoutGroup *lcTipGroup11;
    TdxLayoutGroup *lcTipGroup12;
    TdxLayoutGroup *lcTipGroup13;
    TdxLayoutGroup *lcYesterdayGroup;
    TdxLayoutGroup *lcChartGroup;
    QCheckBox *ckTipInOutBill;
    QCheckBox *ckTipAccount;
    QCheckBox *ckTipBirthDay;
    QCheckBox *ckWarnStock;
    QCheckBox *ckWarnPartnerAccount;
    QCheckBox *ckWarnRepireOverDate;
    QCheckBox *ckWarnOverLimit;
    QCheckBox *ckWarnCompanyAccount;
    QCheckBox *ckWarnGoodsOverDate;
    TdxLayoutItem *liTipAccount;
    TdxLayoutItem *liTipBirthDay;
    TdxLayoutItem *liWarnPartnerAccount;
    TdxLayoutItem *liWarnRepireOverDate;
    TdxLayoutItem *liWarnOverLimit;
    TdxLayoutItem *liWarnCompanyAccount;
    TdxLayoutItem *liWarnGoodsOverDate;
    TdxLayoutItem *lcTipPurchase;
    TdxLayoutItem *lcTipSale;
    TdxLayoutItem *lcTipPurchaseOrder;
    TdxLayoutItem *lcTipSaleOrder;
    TdxLayoutItem *lcTipPay;
    TdxLayoutItem *lcTipReceive;
    TdxLayoutItem *lcTipUnCompletedPurchase;
    TdxLayoutItem *lcTipUnCompletedSale;
    TdxLayoutItem *lcTipFee;
    TdxLayoutItem *lcTipInCome;
    TdxLayoutItem *lcTipVIPBirth;
    TdxLayoutItem *lcWarnStock;
    TdxLayoutItem *lcWarnOverLimitDay;
    TdxLayoutItem *lcWarnPartnerAccount;
    TdxLayoutItem *lcWarnCompanyAccount;
    TdxLayoutItem *lcWarnCompleteLimit;
    TdxLayoutItem *lcWarnGoodsToDate;
    TdxLayoutItem *lcWarnGoodsOverDate;
    TdxLayoutItem *lcYsdSale;
    TdxLayoutItem *lcYsdPurchase;
    // The chart and the rows it shows.
    std::unique_ptr<TDADataTable> cdsChart;
    QChartView *chChart;
    // The status bar's switch of the tip panel: 0 "开启", 1 "关闭".
    TcxRadioGroup *rbTipGroupVisible;

signals:
    // The window agreed to close (the user confirmed, every action
    // stopped, the settings saved).
    void Closed();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormShow();
    void createHomePage();
    void createTipPanel();
    void bindTipReactions();
    TdxBarItem *addButton(const char *name, const QString &caption, int tag, const QString &hint = QString());
    TdxBarItem *addMenuItem(const char *name, const QString &caption, void (TfmMain::*slot)());
    void closeEntries(bool keepActive);
    void refreshQueryTime();

    bool m_shown = false;
    int m_dragFrom = -1;
};
