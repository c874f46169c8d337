#pragma once
// The interfaces of the server's business services: the service helper
// through which a service reaches its connection, session and datasets, and
// two marker interfaces without operations.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUuid>

#include <memory>

class TDAAbstractDataset;
class TDAConnectionManager;
class TDADataset;
class TIBCConnection;
class TqzSessionObject;

class IqzServiceHelper
{
public:
    // {DE1324B1-691E-4172-8592-7F69DD972B25}
    static QUuid IID();
    virtual ~IqzServiceHelper();

    // The service's connection: the call's connection to the session's profile.
    virtual TIBCConnection &GetConnection() = 0;
    // The caller's session object; nullptr while the service serves no
    // call.
    virtual TqzSessionObject *GetSessionObject() = 0;
    // The connection manager of the service's schema; nullptr without a schema.
    virtual TDAConnectionManager *GetConnectionManager() = 0;
    // The schema dataset of that name, not opened: on the service's
    // connection, or on the one given.
    virtual std::unique_ptr<TDADataset> NewDataSet(const QString &datasetName) = 0;
    virtual std::unique_ptr<TDADataset> NewDataset(TIBCConnection &connection, const QString &datasetName) = 0;
    // A dataset of a statement written by the server, named for the stream.
    virtual std::unique_ptr<TDADataset> NewSQLDataset(const QString &sql, const QString &datasetName) = 0;
    virtual std::unique_ptr<TDADataset> NewSQLDataSet(TIBCConnection &connection, const QString &sql,
                                                      const QString &datasetName) = 0;
    // A new connection of a definition of the connection manager, connected.
    virtual std::unique_ptr<TIBCConnection> NewConnection(const QString &connectionName) = 0;
    // Runs a statement written by the server on the service's connection.
    virtual void ExecSQL(const QString &sql) = 0;
    // Every dataset in order, each with its fields and all its rows, into
    // the stream with the service's data streamer.
    virtual void WriteDataSets(const QList<TDAAbstractDataset *> &datasets, QByteArray &stream) = 0;
};

class IqzMasterService
{
public:
    // {BCB989BD-0C32-42DD-99BD-86D7AFC763DB}
    static QUuid IID();
    virtual ~IqzMasterService();
};

class IqzChildService
{
public:
    // {18B6C919-5C0C-4DF5-AFA9-2023587E51D1}
    static QUuid IID();
    virtual ~IqzChildService();
};
