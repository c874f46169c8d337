#pragma once
// A small object of the project's kind: published properties of every kind
// the storage and the form streams handle.

#include "qzConsts.h"
#include "qzTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QStringList>

class TqzTestBill : public QObject
{
    Q_OBJECT
    // Enumerations are named with their unit's namespace so that moc finds
    // their member names.
    Q_PROPERTY(qzTypes::TqzBillStatus Status MEMBER Status)
    Q_PROPERTY(TqzPermitTypeSet Permits MEMBER Permits)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(qint64 BillId MEMBER BillId)
    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(double Amount MEMBER Amount)
    Q_PROPERTY(bool Posted MEMBER Posted)
    Q_PROPERTY(QByteArray Attachment MEMBER Attachment)
    Q_PROPERTY(QStringList Lines MEMBER Lines)
    Q_PROPERTY(QDateTime Made MEMBER Made)
    Q_PROPERTY(QString Summary READ summary)

public:
    QString summary() const { return Caption + QString::number(Count); }

    TqzBillStatus Status = bsNormal;
    TqzPermitTypeSet Permits;
    QString Caption;
    qint64 BillId = 0;
    int Count = 0;
    double Amount = 0;
    bool Posted = false;
    QByteArray Attachment;
    QStringList Lines;
    QDateTime Made;
};

// A module-boundary interface identified by a GUID, and an object that
// implements it beside its QObject base.
class IqzTestPrinter
{
public:
    virtual ~IqzTestPrinter() = default;
    virtual QString Print() = 0;
};
Q_DECLARE_INTERFACE(IqzTestPrinter, "{6E1D2C3B-9A4F-4B8E-8C7D-1F2E3D4C5B6A}")

class TqzTestPrinter : public QObject, public IqzTestPrinter
{
    Q_OBJECT
    Q_INTERFACES(IqzTestPrinter)

public:
    QString Print() override { return QStringLiteral("printed"); }
};
