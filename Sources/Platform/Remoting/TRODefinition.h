#pragma once
// A library definition read at run time: its services with their operations
// and parameters, and its enumerations, for calls by service and operation
// name (TRODynamicRequest). Names are found without regard to case.
//
//     auto definition = TRODefinition::Parse(qzLibrary::Definition());
//     const RODefOperation &op = definition->Operation(u"qzService", u"GetServerTime");

#include "TROComplexType.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QUuid>

#include <memory>
#include <vector>

enum class ROParamFlag { In, Out, InOut, Result };

struct RODefEnum;

struct RODefParam
{
    QString name; // as the definition spells it
    ROParamFlag flag = ROParamFlag::In;
    ROWireType type = ROWireType::Nil;
    QString typeName; // the structure's, array's or enumeration's own spelling
    const RODefEnum *enumType = nullptr;
};

struct RODefOperation
{
    QString service; // the service that declares it
    QString name;
    std::vector<RODefParam> params; // "Result" first when there is one

    const RODefParam *Result() const;
};

struct RODefService
{
    QString name;
    QString ancestor; // empty for a first-level service
    QUuid interfaceID;
    std::vector<RODefOperation> operations; // its own, in definition order
    // Its own and its ancestors' operations by name in lower case.
    QHash<QString, const RODefOperation *> operationsByName;
};

struct RODefEnum
{
    QString name;
    QByteArray nameText; // for the reader's messages
    std::vector<QByteArray> members;
    std::vector<const char *> memberNames; // into members, for the reader
    ROEnumInfo info{};
};

class TRODefinition
{
public:
    // Reads a definition document; raises EROException for one that is not
    // well formed or names an unknown type or ancestor.
    explicit TRODefinition(const QByteArray &document);
    ~TRODefinition();
    TRODefinition(const TRODefinition &) = delete;
    TRODefinition &operator=(const TRODefinition &) = delete;

    // The same document read once per process: a later call with the same
    // bytes answers the first reading.
    static std::shared_ptr<const TRODefinition> Parse(const QByteArray &document);

    QString LibraryName() const { return fLibrary; }
    const RODefService *FindService(QStringView name) const;
    // The operation of the service or of its ancestors; nullptr when none.
    const RODefOperation *FindOperation(QStringView service, QStringView operation) const;
    // The same, raising "服务器上没有服务 X" or "服务 X 没有操作 Y".
    const RODefOperation &Operation(QStringView service, QStringView operation) const;
    const RODefEnum *FindEnum(QStringView name) const;

private:
    QString fLibrary;
    std::vector<std::unique_ptr<RODefService>> fServices;
    std::vector<std::unique_ptr<RODefEnum>> fEnums;
    QHash<QString, const RODefService *> fServiceByName; // lower case
    QHash<QString, const RODefEnum *> fEnumByName;
};
