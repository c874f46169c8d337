#pragma once
// A client logged in over 127.0.0.1 with a user's password, with the
// proxies of every service of the server, for the suites that try what a
// user may do through each of them.

#include "LoginSupport.h"
#include "ServerEnvironment.h"

#include "qzServerCoreLib_Intf.h"

#include <map>
#include <memory>

struct ServiceClient
{
    // With databaseFile (the profile's), the session holds the fixed ids
    // the tests give their rows (ServerTest::IssueFixedIds).
    ServiceClient(const QString &profile, qint64 user, const QString &password, const QString &databaseFile = {})
    {
        LogInAs(channel, user, password, profile);
        if (!databaseFile.isEmpty())
            ServerTest::IssueFixedIds(channel->ClientID(), databaseFile);
        const auto message = [] { return std::make_shared<TROBinMessage>(); };
        base = CoqzBaseInfoService::Create(message(), channel);
        system = CoqzSystemService::Create(message(), channel);
        bills = CoqzBillService::Create(message(), channel);
        retail = CoqzRetailService::Create(message(), channel);
        goods = CoqzGoodsService::Create(message(), channel);
        finance = CoqzFinanceService::Create(message(), channel);
        promotions = CoqzPromotionService::Create(message(), channel);
        general = CoqzService::Create(message(), channel);
        messages = CoqzMessageService::Create(message(), channel);
        lookups = CoqzLookupService::Create(message(), channel);
        queries = CoqzQueryService::Create(message(), channel);
    }
    // The data-access side of the business service of that name; nullptr
    // for another name.
    std::shared_ptr<IDataAbstractService> Service(const QString &name) const
    {
        const std::map<QString, std::shared_ptr<IDataAbstractService>> services = {
            {QStringLiteral("qzBaseInfoService"), base},     {QStringLiteral("qzSystemService"), system},
            {QStringLiteral("qzBillService"), bills},        {QStringLiteral("qzRetailService"), retail},
            {QStringLiteral("qzGoodsService"), goods},       {QStringLiteral("qzFinanceService"), finance},
            {QStringLiteral("qzPromotionService"), promotions}, {QStringLiteral("qzService"), general},
            {QStringLiteral("qzLookupService"), lookups},    {QStringLiteral("qzQueryService"), queries},
            {QStringLiteral("qzMessageService"), messages}};
        const auto found = services.find(name);
        return found == services.end() ? nullptr : found->second;
    }

    std::shared_ptr<TROSuperTcpChannel> channel = ServerTest::NewChannel();
    std::shared_ptr<IqzBaseInfoService> base;
    std::shared_ptr<IqzSystemService> system;
    std::shared_ptr<IqzBillService> bills;
    std::shared_ptr<IqzRetailService> retail;
    std::shared_ptr<IqzGoodsService> goods;
    std::shared_ptr<IqzFinanceService> finance;
    std::shared_ptr<IqzPromotionService> promotions;
    std::shared_ptr<IqzService> general;
    std::shared_ptr<IqzMessageService> messages;
    std::shared_ptr<IqzLookupService> lookups;
    std::shared_ptr<IqzQueryService> queries;
};
