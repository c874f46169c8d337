#pragma once
// "修改密码": a user gives himself a new password, typed twice. The server
// keeps it as a salted hash (qzBaseInfoService.ChangePassword, which lets a
// user change only his own password and the administrator anybody's); the
// remembered password of the client's settings follows. The
// administrator's user dialog sets other users' passwords with the same
// dialog (SetPasswordOf).

#include "fuDialogActionForm.h"

class QLineEdit;

class TfmChangePassword : public TqzDialogActionForm
{
    Q_OBJECT
public:
    // The password of the user with that id and name.
    TfmChangePassword(qint64 userId, const QString &userName, QWidget *parent = nullptr);

    QLineEdit *edNewPassword;
    QLineEdit *edConfirm;

    // The logged-in user's own password; true when it was changed.
    static bool Execute(QWidget *parent = nullptr);
    // Another user's password (the administrator's dialog).
    static bool SetPasswordOf(qint64 userId, const QString &userName, QWidget *parent = nullptr);

private:
    // Checks the two texts, stores the password and closes; a refusal is
    // told and keeps the dialog open.
    void changePassword();

    qint64 m_userId;
};
