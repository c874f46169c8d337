#pragma once
// The dialog "系统登录": the users of the current profile, the password, the
// remembered password and the way to the profile selection. A login that
// succeeds loads the remaining modules and the base information before the
// dialog closes with OK.

#include <QtWidgets/QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class TqzLoginObject;

class TfmLogin : public QDialog
{
    Q_OBJECT
public:
    // Becomes the framework's login window (it receives the load steps).
    explicit TfmLogin(QWidget *parent = nullptr);
    ~TfmLogin() override;

    // Takes the login object once: the remembered password, the profile's
    // users and the status line follow from its login parameters.
    void SetLoginObject(TqzLoginObject *login);
    // The users that may log in, the last one chosen.
    void FillLoginInfo();
    // Server and profile in the status line, or the warning that the
    // profile cannot be logged into (and no users).
    void UpdateStatus();
    // Tells what is missing (a profile, a user) and aborts silently.
    void CheckLoginInfo();
    // Adds the user unless unique is asked and the id is listed already.
    void AddUserInfoToList(qint64 userId, const QString &userName, bool unique);

    // Logs in with the chosen user and the typed password. A refusal is
    // told ("登录失败！" and the server's reason) and keeps the dialog open;
    // success closes it with OK.
    void btnLoginClick();
    // Opens the profile selection and lists the chosen profile's users.
    void cxLabel1Click();
    // One step of the load progress.
    void DoProgress();

    QLabel *imgLogin;
    QLabel *lbSeriesName;
    QComboBox *cbUserList;
    QLineEdit *edPassword;
    QCheckBox *ckStorePassWord;
    QLabel *cxLabel1;
    QPushButton *btnLogin;
    QLabel *cxLabel4;
    QStatusBar *StatusBar;
    QLabel *StatusText;
    QWidget *StatusContainer;
    QProgressBar *pbLogin;
    QLabel *imgClose1;
    QLabel *imgClose2;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void login();

    TqzLoginObject *m_login = nullptr;
};
