#pragma once
// The server settings dialog "服务器参数设置". The page "网络设置" holds the
// TCP port of the remoting server and the log flag, which the server
// object's Setup takes over after OK; the page "备份设置" holds the
// automatic backup: on or off, every day, week or month at a time of day,
// which profiles, and into which folder. OK stores the backup settings in
// the server object and saves them; a folder chosen with "..." goes into
// the server object at once.

#include <QtWidgets/QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class QWidget;

class TfmSetup : public QDialog
{
    Q_OBJECT
public:
    // On the first page, "天" chosen and the day box hidden; the profiles
    // listed and the backup settings loaded from the server object.
    explicit TfmSetup(QWidget *parent = nullptr);

    // The port edit as a number; 7333 when it holds none.
    int GetHTTPPort() const;
    void SetHTTPPort(int port);

    // Every profile of the profile list but "Nolvo", in the list's order.
    void FillProfileList();
    // The backup settings of the server object into the controls. The day
    // box stays hidden until the time type is changed.
    void LoadBackupConfig();
    // Stores the backup settings in the server object and saves them.
    // Answers false, after telling the user and showing the path edit, when
    // the backup folder does not exist.
    bool SaveBackupConfig();
    void FillDays();  // "1日" .. "31日"
    void FillWeeks(); // "星期一" .. "星期日"
    // "...": the folder browser "选择备份文件存放位置" in the current backup
    // folder (made when missing); the chosen folder goes into the edit and
    // into the server object's BackupPath.
    void BrowseBackupPath();

    // Refuses an empty port, and the HTTP port of the server's settings,
    // with "TCP和HTTP监听端口不能设为一样的值！"; otherwise closes with OK
    // once SaveBackupConfig succeeded.
    void accept() override;

    QTabWidget *PageControl() const { return m_pages; }
    QLineEdit *edHTTPPort() const { return m_httpPort; }
    QLineEdit *edTCPPort() const { return m_tcpPort; } // hidden, never filled
    QCheckBox *cbxLog() const { return m_log; }
    QCheckBox *cbxAutoBackup() const { return m_autoBackup; }
    QWidget *pnlTime() const { return m_timePanel; }
    QComboBox *cbTimeType() const { return m_timeType; }
    QComboBox *cbDay() const { return m_day; }
    QTimeEdit *dtTime() const { return m_time; }
    QListWidget *clbProfileList() const { return m_profiles; }
    QLineEdit *edBackupPath() const { return m_backupPath; }
    QPushButton *btnBrowse() const { return m_browse; }
    QLabel *lbLastBackupTime() const { return m_lastBackupTime; }
    QPushButton *btnOK() const { return m_ok; }
    QPushButton *btnCancel() const { return m_cancel; }

private:
    void timeTypeChanged(int index);
    void enableBackup(bool on);
    // Fills the day box for the time type and selects the index, or the
    // first item when the index is outside it.
    void fillDayBox(int timeType, int index);

    QTabWidget *m_pages;
    QLineEdit *m_httpPort, *m_tcpPort, *m_backupPath;
    QCheckBox *m_log, *m_autoBackup;
    QWidget *m_timePanel;
    QComboBox *m_timeType, *m_day;
    QTimeEdit *m_time;
    QListWidget *m_profiles;
    QPushButton *m_browse, *m_ok, *m_cancel;
    QLabel *m_lastBackupTime;
};
