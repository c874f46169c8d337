/*
 * Asks for the first day of the books and opens them on the server from that day. The constructor
 * replaces the base form's OK handling with openBusiness, which asks, calls the service, then
 * reloads the profile's settings and updates the menus. The dialog is accepted at the end of that
 * path alone, and Execute passes this on as true.
 */
#include "fuOpenBusiness.h"

#include "qzClientClasses.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzMenuController.h"

#include "qzLibrary_Intf.h"

#include "TROBinMessage.h"

#include "dxLayoutControl.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QLabel>

TfmOpenBusiness::TfmOpenBusiness(QWidget *parent) : TqzDialogActionForm(nullptr, parent)
{
    setObjectName(QStringLiteral("fmOpenBusiness"));
    setWindowTitle(QStringLiteral("开账"));
    resize(420, 220);
    auto *note = new QLabel(QStringLiteral("开账后即可录入和审核单据，开账日期为第一个会计期间的开始日期。\n"
                                           "开账时不能有其它客户端登录本账套。"),
                            this);
    note->setObjectName(QStringLiteral("lbNote"));
    note->setWordWrap(true);
    lcMainBodyGroup->AddControl(note);
    edOpenDate = new QDateEdit(this);
    edOpenDate->setObjectName(QStringLiteral("edOpenDate"));
    edOpenDate->setCalendarPopup(true);
    edOpenDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    const QDate today = QDate::currentDate();
    edOpenDate->setDate(QDate(today.year(), today.month(), 1));
    lcMainBodyGroup->AddItem(QStringLiteral("liOpenDate"), QStringLiteral("开账日期"), edOpenDate);
    lcMainBodyGroup->AddStretch();
    actOk->setText(QStringLiteral("开 账[&Y]"));
    btnOk->setText(actOk->text());
    // Cuts what was connected from actOk to this form before, so that OK does not close the dialog
    // ahead of the server's answer. It must come before the connect below, which it would
    // otherwise undo as well.
    disconnect(actOk, &QAction::triggered, this, nullptr);
    connect(actOk, &QAction::triggered, this, [this] { openBusiness(); });
}

void TfmOpenBusiness::openBusiness()
{
    const QDate day = edOpenDate->date();
    if (!TqzClientUtils::AskWithCancel(
            QStringLiteral("确定要从%1开账吗？").arg(day.toString(QStringLiteral("yyyy年M月d日")))))
        return;
    try {
        TqzClientUtils::BeginWait();
        // The guard ends the wait state on an exception too, and does so before the catch block
        // shows its tip.
        const auto restore = qScopeGuard([] { TqzClientUtils::EndWait(); });
        const auto service = CoqzSystemService::Create(std::make_shared<TROBinMessage>(), Framework()->GetChannel());
        service->OpenBusiness(ClientConfig()->ShopId, RODateTime::fromDateTime(day.startOfDay()));
        // Reloaded after the server has opened the books, so the menus updated next go by the new
        // settings.
        ClientConfig()->LoadDBConfig();
        MenuController()->UpdateUIStatus(QString());
    } catch (const std::exception &e) {
        TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(e.what())));
        return;
    }
    TqzClientUtils::ShowTip(QStringLiteral("开账成功，现在可以录入单据了。"));
    done(QDialog::Accepted);
}

bool TfmOpenBusiness::Execute(QWidget *parent)
{
    TfmOpenBusiness dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
