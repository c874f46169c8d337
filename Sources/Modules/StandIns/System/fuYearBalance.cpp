/*
 * Shows four check boxes and, once the user has confirmed, asks the system service for the year's
 * closing with those four answers. Execute blocks until the dialog ends and returns true only if
 * it was accepted, which yearBalance() does after the call has come back without an exception. A
 * declined question or a reported failure leaves the dialog open with its boxes as they were.
 */
#include "fuYearBalance.h"

#include "qzClientUtils.h"
#include "qzFramework.h"

#include "qzLibrary_Intf.h"

#include "qzExceptions.h"

#include "TROBinMessage.h"

#include <QtCore/QScopeGuard>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

TfmYearBalance::TfmYearBalance(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmYearBalance"));
    setWindowTitle(QStringLiteral("年结存"));
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(QStringLiteral("年结存将结转各科目的余额，并清除本年的单据（下列选中的保留）。\n"
                                           "年结存前系统会自动备份账套；年结存时不能有其它客户端登录本账套。"),
                            this);
    note->setObjectName(QStringLiteral("lbNote"));
    note->setWordWrap(true);
    layout->addWidget(note);
    // Each box starts checked, so a user who changes nothing keeps all four kinds. The boxes stand
    // in the order of the calls below.
    const auto check = [this, layout](const char *name, const QString &caption) {
        auto *box = new QCheckBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(true);
        layout->addWidget(box);
        return box;
    };
    ckRemainDraft = check("ckRemainDraft", QStringLiteral("保留草稿单据"));
    ckRemainOrderBill = check("ckRemainOrderBill", QStringLiteral("保留未完成的订单"));
    ckRemainPromotionRules = check("ckRemainPromotionRules", QStringLiteral("保留促销规则"));
    ckRemainPriceBill = check("ckRemainPriceBill", QStringLiteral("保留报价单"));
    layout->addStretch();
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("年结存[&Y]"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    auto *cancel = new QPushButton(QStringLiteral("取消[&C]"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, [this] { yearBalance(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 260);
}

void TfmYearBalance::yearBalance()
{
    if (!TqzClientUtils::AskWithCancel(QStringLiteral("年结存后本年的单据将被清除，不能恢复，是否继续？")))
        return;
    try {
        TqzClientUtils::BeginWait();
        // The guard lives inside the try block, so the wait state has ended before a handler runs
        // and before a tip waits for the user.
        const auto restore = qScopeGuard([] { TqzClientUtils::EndWait(); });
        // The four flags are plain bools told apart by position alone: drafts, orders, promotion
        // rules, price bills. A swapped pair would still compile and clear the wrong data.
        CoqzSystemService::Create(std::make_shared<TROBinMessage>(), Framework()->GetChannel())
            ->YearBalance(ckRemainDraft->isChecked(), ckRemainOrderBill->isChecked(),
                          ckRemainPromotionRules->isChecked(), ckRemainPriceBill->isChecked());
    } catch (const EqzAbort &) {
        // An abort is passed on without a tip. Its handler must stay ahead of the general one, so
        // that it is not reported as a failed closing.
        throw;
    } catch (const std::exception &failure) {
        TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(failure.what())));
        return;
    }
    TqzClientUtils::ShowTip(QStringLiteral("年结存成功！"));
    accept();
}

bool TfmYearBalance::Execute(QWidget *parent)
{
    TfmYearBalance dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
