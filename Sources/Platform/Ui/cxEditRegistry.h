#pragma once
// The kit's registry of edit properties classes: the editors a grid column
// may be given, each under a description "Name|Text". A unit registers its
// classes while it is loaded:
//
//     const TcxEditRegistration registration(TqzSpinEditProperties::staticMetaObject,
//                                            "qzSpinEdit|SpinEditor with DblClick on cxGrid");

#include <QtCore/QList>
#include <QtCore/QString>

struct QMetaObject;

struct TcxRegisteredEditProperties
{
    const QMetaObject *PropertiesClass;
    QString Description;
};

void cxRegisterEditProperties(const QMetaObject &propertiesClass, const QString &description);
void cxUnregisterEditProperties(const QMetaObject &propertiesClass);
// The classes registered, in the order they were.
QList<TcxRegisteredEditProperties> cxRegisteredEditProperties();
// The description of a class ("" when it is not registered).
QString cxEditPropertiesDescription(const QMetaObject &propertiesClass);

// Registers a class for as long as it lives.
class TcxEditRegistration
{
public:
    TcxEditRegistration(const QMetaObject &propertiesClass, const char *description);
    ~TcxEditRegistration();
    TcxEditRegistration(const TcxEditRegistration &) = delete;
    TcxEditRegistration &operator=(const TcxEditRegistration &) = delete;

private:
    const QMetaObject &m_class;
};
