#pragma once
// The profile dialogs of the server window: create or edit a profile
// (TfmCreateProfile), attach a database (TfmAttachProfile), enter the name
// of a new profile (TfmInputProfile) and choose where a backup goes
// (TfmInputBackupFile). Each is modal; the caller reads the edits after OK,
// which a dialog gives only when its checks pass. Cancel always closes.

#include <QtWidgets/QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

// The file filters, as "description|patterns|description|patterns".
inline const QString ProfileFileFilter = QStringLiteral("账套数据库文件(*.WDB)|*.WDB|所有文件(*.*)|*.*");
inline const QString BackupFileFilter = QStringLiteral("账套备份文件(*.WBK)|*.WBK|所有文件(*.*)|*.*");

// "创建账套" (the server window shows it as "编辑账套" to edit a profile).
// OK with the trimmed texts: a database file that does not exist is refused
// with "指定的账套文件不存在！", an empty name, file or user with
// "请输入账套名，数据库名和登录名！"; each shown as an error, the dialog
// staying open. A relative file is looked for under the home folder; a
// database on a Firebird server ("host:path") is not looked for here.
class TfmCreateProfile : public QDialog
{
    Q_OBJECT
public:
    explicit TfmCreateProfile(QWidget *parent = nullptr);

    QLineEdit *edProfileName() const { return m_name; }
    QLineEdit *edDBName() const { return m_file; }
    QLineEdit *edUserName() const { return m_user; }     // hidden, "SYSDBA"
    QLineEdit *edPassword() const { return m_password; } // hidden, masked
    QPushButton *btnBrowse() const { return m_browse; }
    QPushButton *btnTestConnection() const { return m_test; } // hidden, does nothing
    QPushButton *btnOK() const { return m_ok; }
    QPushButton *btnCancel() const { return m_cancel; }

    void accept() override;

private:
    QLineEdit *m_name, *m_file, *m_user, *m_password;
    QPushButton *m_browse, *m_test, *m_ok, *m_cancel;
};

// "附加账套": a database on this machine ("本地") or on a database server
// ("远程") under a new name; for a remote database the login edits show
// ("登录名：", "密码："), the server's own login. OK checks in this order, each failure told in
// a box titled "提示" that keeps the dialog open: a name ("请输入账套名！"),
// a file ("请输入数据库名！"), a server for a remote database
// ("远程服务器账套请输入服务器名称！"), a name no listed profile with an
// existing file has ("您输入的账套名已经存在，请重新输入！").
class TfmAttachProfile : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAttachProfile(QWidget *parent = nullptr);

    QLineEdit *edProfileName() const { return m_name; }
    QRadioButton *rbLocal() const { return m_local; }
    QRadioButton *rbRemote() const { return m_remote; }
    QLineEdit *edServer() const { return m_server; } // enabled for a remote database only
    QLineEdit *edDBName() const { return m_file; }
    QLineEdit *edUserName() const { return m_user; }     // "SYSDBA"; shown for a remote database
    QLineEdit *edPassword() const { return m_password; } // masked; shown for a remote database
    QPushButton *btnBrowse() const { return m_browse; }
    QPushButton *btnOK() const { return m_ok; }
    QPushButton *btnCancel() const { return m_cancel; }

    void accept() override;

private:
    void serverTypeChanged();

    QLineEdit *m_name, *m_server, *m_file, *m_user, *m_password;
    QWidget *m_userLabel = nullptr, *m_passwordLabel = nullptr;
    QRadioButton *m_local, *m_remote;
    QPushButton *m_browse, *m_ok, *m_cancel;
};

// "输入账套名称". OK: a name ("请输入正确账套名称！") that no listed profile
// with an existing file has ("您输入的账套名已经存在，请重新输入！"), told in
// a box titled "提示".
class TfmInputProfile : public QDialog
{
    Q_OBJECT
public:
    explicit TfmInputProfile(QWidget *parent = nullptr);

    QLineEdit *edProfileName() const { return m_name; }
    QPushButton *btnOK() const { return m_ok; }
    QPushButton *btnCancel() const { return m_cancel; }

    void accept() override;

private:
    QLineEdit *m_name;
    QPushButton *m_ok, *m_cancel;
};

// "备份文件位置": the file a backup goes into, or nothing for the default
// one. OK always closes with OK.
class TfmInputBackupFile : public QDialog
{
    Q_OBJECT
public:
    explicit TfmInputBackupFile(QWidget *parent = nullptr);

    QLineEdit *edFileName() const { return m_file; }
    QPushButton *btnBrowse() const { return m_browse; }
    QPushButton *btnOK() const { return m_ok; }
    QPushButton *btnCancel() const { return m_cancel; }

    // "浏览": the save dialog "保存" for backups, in the folder of the
    // current text when it exists, otherwise in the home folder's "Data";
    // a name chosen without an extension gets ".WBK".
    void Browse();

private:
    QLineEdit *m_file;
    QPushButton *m_browse, *m_ok, *m_cancel;
};

// The open dialog "打开" for profile databases, in the folder of the edit's
// file when that folder exists; the chosen file goes into the edit.
void BrowseProfileFile(QLineEdit *edit, QWidget *owner);
// A filter of the form above as the file dialogs take it.
QString FileDialogFilter(const QString &filter);
