#pragma once
// Object-to-XML storage: an object as an element named after its class with
// one child element per published property, and back. Messages, the online
// point-of-sale list and the base-information lists are written by it, so
// its rules are part of those formats.
//
// Published properties are the object's Q_PROPERTYs below QObject that can be
// read and written and are stored (STORED false leaves one out), visited
// ancestors' first, each class's own in declaration order. objectName is the
// component name: the attribute "Name", not a property.
//
// How each kind is written, and when:
//   integer (int, uint, short, ...), QColor: when it differs from the declared
//     default (always when none is declared); decimal, a colour by its
//     identifier ("clRed", "clNone") or its 0x00BBGGRR number
//   character (QChar, char): as integer; the character
//   enumeration (Q_ENUM, bool): as integer; the member name ("bsAudited", "True")
//   set (TqzSet<E>, Q_FLAG): as integer; "[ptDo,ptNew]"
//   floating number (double, float; QDateTime and QDate as the system's
//     date-time number): when not 0; the shortest decimal that reads back
//     to the same number
//   Int64 (qint64, quint64): when not 0; decimal
//   text (QString): when not empty
//   QObject reference: when set. An object owned by the written object and
//     without a name is written inside the element ("(TClass)" and its own
//     properties; nothing left inside removes the element again); any other
//     object is referred to by name relative to the root ("Owner", "Name",
//     "Owner.Name")
//   QVariant: when valid; attribute "VarType" (the variant type as 4 hex
//     digits) and the value as text; a list raises "Illegal variant type"
// Other property types are neither written nor read.
//
// A declared default is a class info of the class or an ancestor:
//   Q_CLASSINFO("Default.Count", "5")
//   Q_CLASSINFO("Default.Status", "bsAudited")
// A property whose element is missing when read is reset: to its declared
// default (0, the first member, the empty set when none is declared), numbers
// to 0, texts to empty, a named reference to none; an owned object stays.
// Elements that name no property are ignored. Bad values raise "Invalid
// property value", "'x' is not a valid integer value" or "Cannot convert value
// to float"; the object is then partly read.
//
// Components: the components a QObject owns are its direct children that
// have a name (Qt's own "qt_" helpers excepted). They are written into a child
// element "Components", one element per component named after its class with
// the attribute "Name", and read back into the child of that name or into a
// new object of the registered class.

#include <QtCore/QString>
#include <QtXml/QDomElement>

class QIODevice;
struct QMetaObject;
class QObject;
class QWidget;

void ObjectSaveToXmlNode(const QObject *object, QDomElement node, const QObject *root = nullptr);
// A document of its own, declared and written as UTF-8.
void ObjectSaveToXmlStream(const QObject *object, QIODevice &stream, const QObject *root = nullptr);
QString ObjectSaveToXmlString(const QObject *object, const QObject *root = nullptr);
// Raises "不能创建文件：<name>" when the file cannot be written.
void ObjectSaveToXmlFile(const QObject *object, const QString &fileName, const QObject *root = nullptr);

void ObjectLoadFromXmlNode(QObject *object, const QDomElement &node, QObject *root = nullptr);
// Parse (see qzXml) and read the object from the root element.
void ObjectLoadFromXmlStream(QObject *object, QIODevice &stream, QObject *root = nullptr);
void ObjectLoadFromXmlString(QObject *object, const QString &text, QObject *root = nullptr);
// Raises "不能打开文件：<name>" when the file cannot be read.
void ObjectLoadFromXmlFile(QObject *object, const QString &fileName, QObject *root = nullptr);

// The object operations for a component: its root is itself unless given.
void ComponentSaveToXmlNode(const QObject *component, QDomElement node, const QObject *root = nullptr);
void ComponentSaveToXmlStream(const QObject *component, QIODevice &stream, const QObject *root = nullptr);
QString ComponentSaveToXmlString(const QObject *component, const QObject *root = nullptr);
void ComponentSaveToXmlFile(const QObject *component, const QString &fileName, const QObject *root = nullptr);

void FormSaveToXmlStream(const QWidget *form, QIODevice &stream);
QString FormSaveToXmlString(const QWidget *form);
void FormSaveToXmlFile(const QWidget *form, const QString &fileName);

// A new component of the registered class the element names, owned by the
// owner, named by the name or else by the element's attribute "Name", and read
// from the element with itself as root; nullptr for a null element. Raises
// "Unregistered classtype encountered" for a class that is not registered.
QObject *ComponentCreateFromXmlNode(const QDomElement &node, QObject *owner, const QString &name = QString());
QObject *ComponentCreateFromXmlStream(QIODevice &stream, QObject *owner, const QString &name = QString());
QObject *ComponentCreateFromXmlString(const QString &text, QObject *owner, const QString &name = QString());
QObject *ComponentCreateFromXmlFile(const QString &fileName, QObject *owner, const QString &name = QString());
// As above; raises "Unregistered classtype encountered" also when the class is
// no QWidget.
QWidget *FormCreateFromXmlStream(QIODevice &stream, QObject *owner, const QString &name = QString());
QWidget *FormCreateFromXmlString(const QString &text, QObject *owner, const QString &name = QString());
QWidget *FormCreateFromXmlFile(const QString &fileName, QObject *owner, const QString &name = QString());

// The classes that can be created by name. A registered class has a
// Q_INVOKABLE constructor taking its owner (QObject * or, for a widget,
// QWidget *) or none. Registering a class twice changes nothing.
void RegisterClass(const QMetaObject &cls);
// The registered class of that name; nullptr when there is none.
const QMetaObject *GetClass(const QString &className);
// A new object of the class, owned by the owner (its parent); nullptr when the
// class has no constructor of the forms above.
QObject *CreateObjectOfClass(const QMetaObject &cls, QObject *owner);
