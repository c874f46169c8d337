#pragma once
// The lookup service: the lists behind the clients' lookup boxes (whole
// base-information lists by their logical names, several in one stream,
// or what changed since a time), partners with their balances in the
// caller's shop, and the goods pickers of the profile's P_GOODSSELECTOR.
// It only reads. A business service: logged-in sessions only, on a
// connection of the caller's profile (pooled, 50 instances); its schema is
// "Schemas/qzLookupService.xml" of the program's resources.
//
// Every answer is a data stream with the datasets in order, each with its
// fields and all of its rows. For a user other than the administrator
// (id 0) the price and discount kinds are those the user is permitted.

#include "qzLibrary_qzLookupService_Intf.h"
#include "qzSuperService.h"

class TDADataset;

class TqzLookupService : public TqzSuperService, public IqzLookupService
{
public:
    TqzLookupService();

    // The schema every instance shares, loaded at the first use.
    static std::shared_ptr<const TDASchema> LookupSchema();

    // The goods selector by class (with its sub-classes), or by a search
    // text (bar codes first when asked), with the stock of a store house;
    // the "Base" forms list only base units.
    ROBinary GetGoodsByClassId(qint64 AClassId, qint64 AStoreHouseId, qint64 AAngencyPartnerId,
                               qint32 AAngencyType) override;
    ROBinary GetGoodsByName(const QString &AGoodsName, bool AIsBarCodeFirst, qint64 AStoreHouseId,
                            qint64 AAngencyPartnerId, qint32 AAngencyType) override;
    ROBinary GetBaseGoodsByName(const QString &AGoodsName, bool AIsBarCodeFirst, qint64 AStoreHouseId,
                                qint64 AAngencyPartnerId, qint32 AAngencyType) override;
    ROBinary GetBaseGoodsByClassId(qint64 AClassId, qint64 AStoreHouseId, qint64 AAngencyPartnerId,
                                   qint32 AAngencyType) override;
    // The datasets named, in that order, in one stream; partners and
    // logistics companies with the balances of the caller's shop. A name
    // that fails fails the call with the name as the whole message.
    // aTableNameArray is not looked at.
    ROBinary GetLookups(const StringArray *ADataSetNames, const StringArray *aTableNameArray) override;
    // The dataset's rows changed (MD_) at or after the time, all rows of a
    // dataset without MD_; its shop parameter is the caller's shop.
    ROBinary GetLookupIncremental(const QString &ALogicalName, RODateTime ALastUpdateTime) override;
    // The partners whose own row or whose balance in the session's shop
    // changed at or after the time (to the second), with that balance.
    ROBinary GetPartnerIncremental(RODateTime ALastUpdateTime) override;
    // One partner with its balance in the session's shop.
    ROBinary GetPartnerById(qint64 APartnerId) override;
    // One dataset, its parameters not set.
    ROBinary GetLookupByLogicalName(const QString &ALogicalName) override;

private:
    // The schema dataset of that name, limited to the user's price and
    // discount kinds where they apply.
    std::unique_ptr<TDADataset> NewLookupDataSet(const QString &logicalName);
    ROBinary GoodsSelector(qint64 classId, qint64 storeHouseId, bool barCodeFirst, bool onlyBaseGoods,
                           const QString &queryText, qint64 angencyPartnerId, qint32 angencyType);
};
