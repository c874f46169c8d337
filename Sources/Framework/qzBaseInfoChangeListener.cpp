#include "qzBaseInfoChangeListener.h"

#include "Selectors/qzSelectorInterfaces.h"
#include "qzFramework.h"

namespace {

const QString kPartnerList = QStringLiteral("Partner");

const TqzSelectorSetup *setupOf(TqzSelectType kind)
{
    IqzBaseInfoSelectController *controller = SelectController();
    return controller ? controller->FindSelectorSetup(kind) : nullptr;
}

void refreshLookup(const QString &logicalName)
{
    Framework()->GetLookupInterface()->RefreshLookupByTableName(logicalName);
}

} // namespace

// In this order: a partner by id; the goods, which only the goods selector
// remembers; then by the list's logical name, the selector's cache when a
// selector shows that list and the module's lookup list otherwise. The
// server sends DeletedId -1 for a changed list and the id of a deleted
// record.
void TqzBaseInfoChangeListener::Execute(TqzMessageObject *message)
{
    const auto *notice = qobject_cast<TqzBaseInfoMessageObject *>(message);
    if (!notice)
        return;
    if (notice->BaseInfoType() == bitPartner && notice->UpdateId() > 0) {
        RefreshPartner(notice->UpdateId());
        return;
    }
    const QString &name = notice->LogicalName();
    if (name.isEmpty())
        return;
    if (name.compare(QLatin1StringView("Goods"), Qt::CaseInsensitive) == 0) {
        if (const TqzSelectorSetup *goods = setupOf(stGoods))
            goods->Cache->ClearGoodsCache();
        return;
    }
    IqzBaseInfoSelectController *controller = SelectController();
    const TqzSelectorSetup *setup = controller ? controller->FindSelectorSetupByTableName(name) : nullptr;
    if (!setup)
        refreshLookup(name);
    else if (notice->DeletedId() < 0)
        setup->Cache->Refresh(true);
    else
        setup->Cache->RemoveItem(notice->DeletedId());
}

// Without a partner selector nothing else would read the partner again:
// the partner list is loaded anew instead, so the new name still shows.
void TqzBaseInfoChangeListener::RefreshPartner(qint64 partnerId)
{
    if (const TqzSelectorSetup *partners = setupOf(stPartner))
        partners->Cache->RefreshById(partnerId);
    else
        refreshLookup(kPartnerList);
}
