/*
 * Asks for a new password twice and has the base info service set it, for the logged-in user or
 * for another the caller names. OK runs changePassword(), which closes the dialog only on success;
 * a mismatch or a failed call shows a tip and leaves it open for another try.
 */
#include "fuChangePassword.h"

#include "qzClientClasses.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzLogin.h"

#include "qzLibrary_Intf.h"

#include "TROBinMessage.h"

#include "dxLayoutControl.h"

#include <QtGui/QAction>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

TfmChangePassword::TfmChangePassword(qint64 userId, const QString &userName, QWidget *parent)
    : TqzDialogActionForm(nullptr, parent), m_userId(userId)
{
    setObjectName(QStringLiteral("fmChangePassword"));
    setWindowTitle(QStringLiteral("修改密码"));
    resize(380, 200);
    auto *user = new QLabel(userName, this);
    user->setObjectName(QStringLiteral("lbUserName"));
    lcMainBodyGroup->AddItem(QStringLiteral("liUserName"), QStringLiteral("用户"), user);
    const auto passwordEdit = [this](const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(50);
        return edit;
    };
    edNewPassword = passwordEdit("edNewPassword");
    lcMainBodyGroup->AddItem(QStringLiteral("liNewPassword"), QStringLiteral("新密码"), edNewPassword);
    edConfirm = passwordEdit("edConfirm");
    lcMainBodyGroup->AddItem(QStringLiteral("liConfirm"), QStringLiteral("确认新密码"), edConfirm);
    lcMainBodyGroup->AddStretch();
    // Connections from actOk to this dialog are dropped first, so that it answers OK with
    // changePassword() alone.
    disconnect(actOk, &QAction::triggered, this, nullptr);
    connect(actOk, &QAction::triggered, this, [this] { changePassword(); });
}

void TfmChangePassword::changePassword()
{
    if (edNewPassword->text() != edConfirm->text()) {
        TqzClientUtils::ShowTip(QStringLiteral("两次输入的新密码不一致，请重新输入！"));
        edConfirm->selectAll();
        edConfirm->setFocus();
        return;
    }
    // The service goes first: if it raises, the login data below still holds the password that is
    // valid.
    try {
        const auto service = CoqzBaseInfoService::Create(std::make_shared<TROBinMessage>(), Framework()->GetChannel());
        service->ChangePassword(m_userId, edNewPassword->text());
    } catch (const std::exception &e) {
        TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(e.what())));
        return;
    }
    // A remembered password of this user is the new one from now on, and a
    // silent login after a lost connection uses it.
    TqzLoginContext *login = LoginObject()->GetLoginInfo();
    if (login->UserId == m_userId) {
        login->Password = edNewPassword->text();
        TqzClientConfig *config = ClientConfig();
        // The settings may remember another user or no password at all; they are written only when
        // they already store this user's.
        if (config->UserId == m_userId && config->StorePassword) {
            config->Password = edNewPassword->text();
            config->SaveXMLConfig();
        }
    }
    TqzClientUtils::ShowTip(QStringLiteral("密码修改成功！"));
    // Ends exec() with Accepted, which SetPasswordOf turns into true; leaving the dialog any other
    // way answers false.
    done(QDialog::Accepted);
}

bool TfmChangePassword::Execute(QWidget *parent)
{
    const TqzLoginContext *login = LoginObject()->GetLoginInfo();
    return SetPasswordOf(login->UserId, login->UserName, parent);
}

bool TfmChangePassword::SetPasswordOf(qint64 userId, const QString &userName, QWidget *parent)
{
    TfmChangePassword dialog(userId, userName, parent);
    return dialog.exec() == QDialog::Accepted;
}
