/*
 * Holds the ids of the service interfaces, each parsed from its text once, on the first call, and
 * the out-of-line destructors that give each class's virtual table one home.
 */
#include "qzServiceIntf.h"

QUuid IqzServiceHelper::IID()
{
    static const QUuid id = QUuid::fromString(QLatin1StringView("{DE1324B1-691E-4172-8592-7F69DD972B25}"));
    return id;
}

IqzServiceHelper::~IqzServiceHelper() = default;

QUuid IqzMasterService::IID()
{
    static const QUuid id = QUuid::fromString(QLatin1StringView("{BCB989BD-0C32-42DD-99BD-86D7AFC763DB}"));
    return id;
}

IqzMasterService::~IqzMasterService() = default;

QUuid IqzChildService::IID()
{
    static const QUuid id = QUuid::fromString(QLatin1StringView("{18B6C919-5C0C-4DF5-AFA9-2023587E51D1}"));
    return id;
}

IqzChildService::~IqzChildService() = default;
