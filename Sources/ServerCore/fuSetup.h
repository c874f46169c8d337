#pragma once
// The server settings dialog "服务器参数设置": the TCP port and the log flag
// (taken over by the server object's Setup after OK) on the page
// "网络设置", and the automatic backup on the page "备份设置": whether, when
// (every day, week or month, at a time of day), which profiles and where
// to. Its OK stores and saves the backup settings in the server object; a
// backup folder chosen with "..." goes into the server object at once.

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
    // On the first page, "天", the day box hidden; the profiles listed and
    // the backup settings loaded.
    explicit TfmSetup(QWidget *parent = nullptr);

    // The port edit as a number; 7333 when it holds none.
    int GetHTTPPort() const;
    void SetHTTPPort(int port);

    // Every profile but "Nolvo", in the list's order.
    void FillProfileList();
    void LoadBackupConfig();
    // False, after telling the user and showing the path, when the backup
    // folder does not exist; otherwise stores the settings and saves them.
    bool SaveBackupConfig();
    void FillDays();  // "1日" .. "31日"
    void FillWeeks(); // "星期一" .. "星期日"
    // The folder browser "选择备份文件存放位置".
    void BrowseBackupPath();

    // An empty port (equal to the hidden second port) is refused with
    // "TCP和HTTP监听端口不能设为一样的值！".
    void accept() override;

    QTabWidget *PageControl() const { return m_pages; }
    QLineEdit *edHTTPPort() const { return m_httpPort; }
    QLineEdit *edTCPPort() const { return m_tcpPort; }
    QCheckBox *cbxLog() const { return m_log; }
    QCheckBox *cbxAutoBackup() const { return m_autoBackup; }
    QWidget *pnlTime() const { return m_timePanel; }
    QComboBox *cbTimeType() const { return m_timeType; }
    QComboBox *cbDay() const { return m_day; }
    QTimeEdit *dtTime() const { return m_time; }
    QListWidget *clbProfileList() const { return m_profiles; }
    QLineEdit *edBackupPath() const { return m_backupPath; }
    QLabel *lbLastBackupTime() const { return m_lastBackupTime; }

private:
    void timeTypeChanged(int index);
    void enableBackup(bool on);

    QTabWidget *m_pages;
    QLineEdit *m_httpPort, *m_tcpPort, *m_backupPath;
    QCheckBox *m_log, *m_autoBackup;
    QWidget *m_timePanel;
    QComboBox *m_timeType, *m_day;
    QTimeEdit *m_time;
    QListWidget *m_profiles;
    QLabel *m_lastBackupTime;
};
