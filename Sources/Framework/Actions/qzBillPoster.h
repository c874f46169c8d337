#pragma once
// Posts ("audits") the bill on screen: refuses bills that cannot be
// posted, runs the server's checks through the bill module, lets the user
// deal with negative stock and missing cost prices, posts, and answers a
// credit-limit refusal with a question that posts again past the limit.
// Then a new bill is started or the posted one reopened.
//
// The request's UserId is the logged-in user; the server checks it against
// the session.

#include "qzBillClasses.h"

#include <memory>

class TqzAuditedError;
class TqzBillActionHandler;
class TqzBillPostInfo;

class TqzBillPoster : public TqzBillHelperObject
{
    Q_OBJECT
public:
    explicit TqzBillPoster(TqzBillActionHandler *actionHandler);
    ~TqzBillPoster() override;

    // A posted or discarded bill: a tip and a silent abort.
    virtual void CheckBillStatus();
    // The bill module's cost entry; true when done.
    virtual bool CostInput();
    virtual void ShowNegativeStock(const TqzAuditedError &error);
    virtual void ShowOverPay();
    virtual void ShowOverReceive();
    // Last questions before posting; false stops without a message.
    virtual bool TipNegativeStock();
    virtual bool TipBelowCostPrice() { return true; }
    virtual void Execute();

    void PreparePostInfo();
    void ShowOverDelta();
    void ReOpenBill();
    // Runs the form's "actNewBill".
    void NewBill();
    const TqzBillPostInfo &PostInfo() const { return *m_postInfo; }

private:
    TqzBillActionHandler *handler() const;
    // The confirmation of a credit-limit refusal and the post past it.
    void overCredit(const QString &question, bool reloadCostPrice);
    void afterPost();

    std::unique_ptr<TqzBillPostInfo> m_postInfo;
};
