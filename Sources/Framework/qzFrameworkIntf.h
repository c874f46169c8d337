#pragma once
// The framework service of the outside system module: the calls of the
// server's general service that the framework makes through it.

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>

class ServerVersionInfo;

class IqzFrameworkService
{
public:
    virtual ~IqzFrameworkService() = default;
    virtual qint64 GetId() = 0;
    // Reserves the next step ids and answers the last of them.
    virtual qint64 GetStepId(int step) = 0;
    virtual QString GetUserInfosAsXML(const QString &profileName) = 0;
    virtual QStringList GetConnections() = 0;
    virtual QDateTime GetServerTime() = 0;
    virtual QString GetMenuData(const QString &productCode, const QString &version) = 0;
    virtual void SaveMenuData(const QString &productCode, const QString &version, const QString &menuData) = 0;
    // The rows of a select as a data stream (a variant holding its bytes).
    virtual QVariant GetDataSet(const QVariant &sql) = 0;
    virtual std::unique_ptr<ServerVersionInfo> GetServerVersionInfo(const QString &profileName) = 0;
};
Q_DECLARE_INTERFACE(IqzFrameworkService, "{EA9663B7-598C-457E-B8D9-182A0050BECA}")
