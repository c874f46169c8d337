#pragma once
// The server window of the windowed server program: it activates the TCP
// server, shows the listening port and the public address, manages the
// profiles (new, edit, delete, attach, back up, restore, upgrade, refresh)
// through the server framework's profile manager, lists the connected
// users, and lives in the notification area (tray) most of the time.
//
// Other threads reach it only through window messages posted to the server
// object's ServerWindowHandle (qzServerObject.h), handled on the main
// thread: WM_SERVER_LOG and WM_SQL_MONITOR carry a text (PostServerLog,
// PostSQLMonitor), WM_REFRESH_CONNECTIONS, WM_REFRESH_PROFILES,
// WM_SHOW_SERVER and WM_PUBLIC_IP none.
//
// The title bar's close button sends the window to the tray; the exit
// command ends the program, after asking when users are connected.

#include <QtCore/QMutex>
#include <QtWidgets/QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class QWidget;
class TIBCSQLMonitor;
class TServerDataModule;
class TqzServerScheduler;
class TybTrayIcon;

class TServerForm : public QMainWindow
{
    Q_OBJECT
public:
    // "Brimna--专业版服务器".
    static const QString Title;

    // Creation: stores the window in ServerWindowHandle, sets the titles,
    // hides the SQL and log pages, fills the connection page, makes the
    // backup scheduler, activates the TCP server (raising when it cannot
    // listen), shows the port and starts the public-address lookup. The
    // window starts in the tray.
    explicit TServerForm(TServerDataModule &dataModule, QWidget *parent = nullptr);
    ~TServerForm() override;

    // The profile grid: every profile but "Nolvo", with its name, database
    // file, server "本机", version and state: "正常" (the application's
    // version), "文件不存在", or "需要升级". With refreshVersions the
    // versions of that profile (every profile for an empty name) are read
    // again from the databases first.
    void RefreshProfileGrid(const QString &profileName, bool refreshVersions);
    // The connection page: engine and client versions, one row per session
    // object, the session manager's session count.
    void RefreshConnections();
    // The name in the first column of the selected row; empty, after telling
    // the user, when the grid holds no profile.
    QString GetSelectedProfile();
    // What a double click on the tray icon does: shows the window and, while
    // the TCP server is active (or unconditionally from the tray menu), reads
    // the versions still unknown and refills the grid.
    void ShowServer(bool onlyWhenListening = true);

    // The actions, as the menus, tool bar and tray menu run them.
    void NewProfile();
    void EditProfile();
    void DeleteProfile();
    void AttachProfile();
    void UpgradeProfile();
    void BackupProfile();
    void RestoreProfile();
    void RefreshProfiles();
    void Setup();
    // The exit command: a real close (see closeEvent).
    void Exit();

    // The parts of the window.
    QTabWidget *PageControl() const { return m_pages; }
    QWidget *tsProfiles() const { return m_tsProfiles; }
    QWidget *tsConnections() const { return m_tsConnections; }
    QWidget *tsSQL() const { return m_tsSQL; }
    QWidget *tsLog() const { return m_tsLog; }
    QTableWidget *sgProfiles() const { return m_sgProfiles; }
    QTableWidget *sgConnections() const { return m_sgConnections; }
    QLabel *lbUserCount() const { return m_lbUserCount; }
    QLabel *lbEngineVersion() const { return m_lbEngineVersion; }
    QLabel *lbClientVersion() const { return m_lbClientVersion; }
    QLabel *lbSessionCount() const { return m_lbSessionCount; }
    QPlainTextEdit *mmSQL() const { return m_mmSQL; }
    QPlainTextEdit *mmLog() const { return m_mmLog; }
    QLabel *StatusPanel(int index) const { return index == 0 ? m_status0 : m_status1; }
    TybTrayIcon *TrayIcon() const { return m_trayIcon; }
    QMenu *TrayMenu() const { return m_trayMenu; }
    QAction *miSaveSQL() const { return m_miSaveSQL; }
    TIBCSQLMonitor *SQLMonitor() const { return m_sqlMonitor; }

    // How the window starts the public-address lookup (the server
    // utilities' thread); tests put a lookup of their own in its place.
    static void SetPublicAddressLookup(std::function<void()> lookup);

protected:
    bool event(QEvent *e) override;
    // The title bar's close command hides the window in the tray; the exit
    // command closes for real: with users connected only after the
    // question, then without further questions (Terminate), otherwise
    // normally.
    void closeEvent(QCloseEvent *e) override;
    // Ends the program with exit code 0: the event loop ends and the
    // server stops in order (running calls finish, sessions end, databases
    // close).
    virtual void Terminate();

private:
    void createActions();
    void createPages();
    void createMenus();
    void createTray();
    // Runs an action; its failure is shown in the error box.
    void run(const std::function<void()> &action);
    bool confirmNoSessions(const QString &profileName, const QString &refusal);
    void appendSQL(const QString &text);

    TServerDataModule &m_dataModule;
    QMutex m_connectionsLock;
    bool m_closing = false;

    QTabWidget *m_pages = nullptr;
    QWidget *m_tsProfiles = nullptr;
    QWidget *m_tsConnections = nullptr;
    QWidget *m_tsSQL = nullptr;
    QWidget *m_tsLog = nullptr;
    QTableWidget *m_sgProfiles = nullptr;
    QTableWidget *m_sgConnections = nullptr;
    QLabel *m_lbUserCount = nullptr;
    QLabel *m_lbEngineVersion = nullptr;
    QLabel *m_lbClientVersion = nullptr;
    QLabel *m_lbSessionCount = nullptr;
    QPlainTextEdit *m_mmSQL = nullptr;
    QPlainTextEdit *m_mmLog = nullptr;
    QLabel *m_status0 = nullptr;
    QLabel *m_status1 = nullptr;
    TybTrayIcon *m_trayIcon = nullptr;
    QMenu *m_trayMenu = nullptr;
    TIBCSQLMonitor *m_sqlMonitor = nullptr;

    QAction *m_acNew = nullptr;
    QAction *m_acEdit = nullptr;
    QAction *m_acDelete = nullptr;
    QAction *m_acAttach = nullptr;
    QAction *m_acUpgrade = nullptr;
    QAction *m_acBackup = nullptr;
    QAction *m_acRestore = nullptr;
    QAction *m_acSetup = nullptr;
    QAction *m_acExit = nullptr;
    QAction *m_acRefresh = nullptr;
    QAction *m_acAbout = nullptr;
    QAction *m_miSaveSQL = nullptr;

    std::unique_ptr<TqzServerScheduler> m_scheduler;
};

// Post a text to the server window: one line for the log page, or a traced
// statement for the SQL page. The window takes the text over; nothing
// happens when there is no window.
void PostServerLog(const QString &text);
void PostSQLMonitor(const QString &text);
