/*
 * Posting is one pass through Execute: the status is checked, the request in m_postInfo is filled,
 * the date is checked, the bill module is asked for obstacles, the last questions are put, and
 * then PostBill is called. A step that answers false ends the pass without a post. A refusal by
 * the server arrives as an exception, and its text decides between a credit question, which posts
 * again with the same request, and a plain tip.
 */
#include "qzBillPoster.h"

#include "qzBillAction.h"
#include "qzBillConfig.h"
#include "qzBillDataObject.h"
#include "qzBillGoodsList.h"

#include "qzClientClasses.h"
#include "qzClientUtils.h"
#include "qzLogin.h"
#include "qzROMapping.h"

#include "qzExceptions.h"

#include "DADataTable.h"

#include <QtCore/QLocale>
#include <QtGui/QAction>

TqzBillPoster::TqzBillPoster(TqzBillActionHandler *actionHandler)
    : TqzBillHelperObject(actionHandler), m_postInfo(std::make_unique<TqzBillPostInfo>())
{
}

// Defined here because the header only forward-declares TqzBillPostInfo, and unique_ptr needs the
// full type to delete it.
TqzBillPoster::~TqzBillPoster() = default;

TqzBillActionHandler *TqzBillPoster::handler() const
{
    // The cast holds because the constructor accepts nothing but a TqzBillActionHandler.
    return static_cast<TqzBillActionHandler *>(ActionHandler());
}

// A red-worded bill passes: the server refuses to post it again.
void TqzBillPoster::CheckBillStatus()
{
    switch (GetBillStatus()) {
    case bsAudited:
        ShowTip(QStringLiteral("该单据已经审核，不能再次审核！"));
        Abort();
    case bsDiscarded:
        ShowTip(QStringLiteral("该单据已经废弃，不能审核！"));
        Abort();
    default:
        break;
    }
}

void TqzBillPoster::PreparePostInfo()
{
    TDADataTable *bill = GetBillDataSet();
    m_postInfo->BillId = GetBillId();
    m_postInfo->UserId = LoginInfo()->UserId;
    m_postInfo->ShopId = bill->FieldByName(QStringLiteral("SRCSHOP_ID")).AsLargeInt();
    m_postInfo->NewBillNumberAfterPost = GetBillConfig()->GetNewBillCodeAfterPost();
    // The same request object is used for each post, so the flags are set anew; otherwise a yes to
    // an earlier credit question would carry over to the next post.
    m_postInfo->IsRedWord = false;
    m_postInfo->RedWordBillId = 0;
    m_postInfo->IgnorOverCredit = false;
    m_postInfo->BillTypeId = bill->FieldByName(QStringLiteral("BillType_ID")).AsLargeInt();
    m_postInfo->BillDate = RODateTime::fromDateTime(bill->FieldByName(QStringLiteral("BillDate")).AsDateTime());
}

void TqzBillPoster::Execute()
{
    CheckBillStatus();
    PreparePostInfo();
    const QDateTime begin = ClientConfig()->PeromidBeginDate;
    // An invalid begin date switches the check off. The comparison is strict: with a period from 1
    // March 00:00, a bill of that very moment passes and one of 28 February is refused.
    if (begin.isValid() && begin > m_postInfo->BillDate.toDateTime()) {
        ShowTip(QStringLiteral("制单日期不能小于本期开始日期'%1'，请修改制单日期!")
                    .arg(QLocale().toString(begin.date(), QLocale::ShortFormat)));
        Abort();
    }
    IqzBillSupport *support = handler()->BillSupport();
    const QString type = GetBillTypeCode();
    // This first call reloads the cost prices and has both tip flags off; TipNegativeStock calls
    // again with them on. It stands before the try, so an exception from it goes to the caller
    // unchanged.
    std::unique_ptr<TqzAuditedError> error =
        support->PreparePostBill(GetBillId(), false, type, ClientConfig()->CanNegtiveStock, false, false, true);
    try {
        if (error) {
            const std::unique_ptr<TqzAuditedError> answer = std::move(error);
            if (answer->ErrorText.compare(QStringLiteral("NegativeStock"), Qt::CaseInsensitive) == 0) {
                ShowNegativeStock(*answer);
                return;
            }
            if (answer->ErrorText == QStringLiteral("No CostPrice")) {
                if (!CostInput())
                    return;
            } else {
                throw EqzError(answer->ErrorText);
            }
        }
        if (!TipBelowCostPrice() || !TipNegativeStock())
            return;
        support->PostBill(*m_postInfo);
        handler()->SetBillStatus(bsAudited);
        handler()->AfterPostBill();
        afterPost();
    } catch (const EqzAbort &) {
        // A silent abort has to pass through here, or it would end as a failure tip.
        throw;
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        if (message.contains(QStringLiteral("OVERPAY")))
            ShowOverPay();
        else if (message.contains(QStringLiteral("OVERRECIEVE")))
            ShowOverReceive();
        else if (message.contains(QStringLiteral("OVERDELTA")))
            ShowOverDelta();
        else
            ShowTip(QStringLiteral("单据审核失败：") + GetErrorMessage(message));
    }
}

void TqzBillPoster::afterPost()
{
    if (ClientConfig()->NewBillAfterPost &&
        !GetBillConfig()->IsBillType(QStringList{QStringLiteral("DoRepair"), QStringLiteral("RepairOver")}))
        NewBill();
    else
        ReOpenBill();
}

bool TqzBillPoster::CostInput()
{
    return handler()->BillSupport()->BillCostInput(handler());
}

void TqzBillPoster::ShowNegativeStock(const TqzAuditedError &error)
{
    TDADataTable *lines = GetDetailDataSet();
    QString name;
    // Locate moves the table's current line, so the bound controls are held back meanwhile. The
    // guard's destructor releases them on every way out of the block, before the tip appears.
    lines->DisableControls();
    {
        struct Enable
        {
            TDADataTable *t;
            ~Enable() { t->EnableControls(); }
        } enable{lines};
        // The table stays on the line found, so the quantity focused at the end is that line's.
        // When no line or goods is found, name stays empty and the tip shows empty quotes.
        if (lines->Locate(QStringLiteral("ID_"), {error.Param1})) {
            const QString field =
                GetBillConfig()->IsBillType(QStringLiteral("RepairIn")) ? QStringLiteral("ReplaceGoodsId")
                                                                         : QStringLiteral("GOODS_ID");
            if (TqzGoodsInfo *goods = handler()->GoodsList ? handler()->GoodsList->FindGoods(
                                                                 lines->FieldByName(field).AsLargeInt())
                                                           : nullptr)
                name = goods->name;
        }
    }
    ShowTip(QStringLiteral("“%1”库存数量不够，请尝试用其它仓库出库！").arg(name));
    FocusField(QStringLiteral("qty"));
}

void TqzBillPoster::overCredit(const QString &question, bool reloadCostPrice)
{
    if (!AskWithExit(question))
        return;
    IqzBillSupport *support = handler()->BillSupport();
    support->PreparePostBill(GetBillId(), false, GetBillTypeCode(), true, false, false, reloadCostPrice);
    // The request is the one Execute filled, changed in this one flag, so PreparePostInfo must
    // have run for this bill before.
    m_postInfo->IgnorOverCredit = true;
    support->PostBill(*m_postInfo);
    afterPost();
}

void TqzBillPoster::ShowOverPay()
{
    overCredit(QStringLiteral("此往来单位将会超出应付信用额度，是否继续？"), true);
}

void TqzBillPoster::ShowOverReceive()
{
    overCredit(QStringLiteral("此往来单位将会超出应收信用额度，是否继续？"), false);
}

void TqzBillPoster::ShowOverDelta()
{
    overCredit(QStringLiteral("此往来单位将会超出应收应付核销后信用额度，是否继续？"), true);
}

bool TqzBillPoster::TipNegativeStock()
{
    if (!ClientConfig()->TipWhenNegativeStock)
        return true;
    IqzBillSupport *support = handler()->BillSupport();
    // The cost prices are not reloaded, as Execute's first call did that. Only the answer
    // TipNegativeStock leads to a question; another answer, or none, lets the post go on.
    const std::unique_ptr<TqzAuditedError> error = support->PreparePostBill(
        GetBillId(), false, GetBillTypeCode(), ClientConfig()->CanNegtiveStock, true, true, false);
    if (error && error->ErrorText == QStringLiteral("TipNegativeStock"))
        return support->HintForNegativeStock(GetBillId(), handler()->GoodsList, false);
    return true;
}

void TqzBillPoster::NewBill()
{
    IqzBillForm *form = GetFormIntf();
    // Triggering the action runs whatever the form connected to it, as a click would. Without a
    // form or such an action nothing happens.
    if (auto *action = form ? qobject_cast<QAction *>(form->GetFormComponent(QStringLiteral("actNewBill"))) : nullptr)
        action->trigger();
}

void TqzBillPoster::ReOpenBill()
{
    handler()->OpenBill(GetBillId(), true);
}
