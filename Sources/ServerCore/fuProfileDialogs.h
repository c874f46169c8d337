#pragma once
// The profile dialogs of the server window: create or edit a profile
// (TfmCreateProfile), attach a database (TfmAttachProfile), enter a new
// profile's name (TfmInputProfile) and choose where a backup goes
// (TfmInputBackupFile). Each is modal; the caller reads the edits after OK,
// which the dialog gives only when its checks pass (Cancel always closes).

#include <QtWidgets/QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

// Profile databases and backups, in the file dialogs' filter form.
inline const QString ProfileFileFilter = QStringLiteral("账套数据库文件(*.WDB)|*.WDB|所有文件(*.*)|*.*");
inline const QString BackupFileFilter = QStringLiteral("账套备份文件(*.WBK)|*.WBK|所有文件(*.*)|*.*");

// "创建账套" (shown as "编辑账套" to edit one). OK: the database file must
// exist ("指定的账套文件不存在！"), and name, file and user must be given
// ("请输入账套名，数据库名和登录名！"); either failure is raised.
class TfmCreateProfile : public QDialog
{
    Q_OBJECT
public:
    explicit TfmCreateProfile(QWidget *parent = nullptr);

    QLineEdit *edProfileName() const { return m_name; }
    QLineEdit *edDBName() const { return m_file; }
    QLineEdit *edUserName() const { return m_user; } // hidden, "SYSDBA"
    QLineEdit *edPassword() const { return m_password; } // hidden

    void accept() override;

private:
    QLineEdit *m_name, *m_file, *m_user, *m_password;
};

// "附加账套": a local or remote database under a new name. OK checks, each
// failure told in a box that keeps the dialog open: a name ("请输入账套名！"),
// a file ("请输入数据库名！"), a server for a remote one
// ("远程服务器账套请输入服务器名称！"), a name not listed already
// ("您输入的账套名已经存在，请重新输入！"; a listed profile whose file is
// missing leaves its name free).
class TfmAttachProfile : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAttachProfile(QWidget *parent = nullptr);

    QLineEdit *edProfileName() const { return m_name; }
    QRadioButton *rbLocal() const { return m_local; }
    QRadioButton *rbRemote() const { return m_remote; }
    QLineEdit *edServer() const { return m_server; }
    QLineEdit *edDBName() const { return m_file; }
    QLineEdit *edUserName() const { return m_user; } // hidden, "SYSDBA"
    QLineEdit *edPassword() const { return m_password; } // hidden

    void accept() override;

private:
    QLineEdit *m_name, *m_server, *m_file, *m_user, *m_password;
    QRadioButton *m_local, *m_remote;
};

// "输入账套名称". OK: a name ("请输入正确账套名称！") that is not listed
// ("您输入的账套名已经存在，请重新输入！").
class TfmInputProfile : public QDialog
{
    Q_OBJECT
public:
    explicit TfmInputProfile(QWidget *parent = nullptr);

    QLineEdit *edProfileName() const { return m_name; }

    void accept() override;

private:
    QLineEdit *m_name;
};

// "备份文件位置": a backup file, or nothing for the default one.
class TfmInputBackupFile : public QDialog
{
    Q_OBJECT
public:
    explicit TfmInputBackupFile(QWidget *parent = nullptr);

    QLineEdit *edFileName() const { return m_file; }
    QPushButton *btnBrowse() const { return m_browse; }
    // The save dialog ("保存", backups), in the folder of the current text
    // when it exists, otherwise in the data folder; a name without an
    // extension gets ".WBK".
    void Browse();

private:
    QLineEdit *m_file;
    QPushButton *m_browse;
};

// The open dialog of a profile database ("打开"), in the folder of the
// current file text when that folder exists; the choice goes into the edit.
void BrowseProfileFile(QLineEdit *edit, QWidget *owner);
