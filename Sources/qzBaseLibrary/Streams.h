#pragma once
// Single values of fixed binary layout on a stream, in little-endian byte
// order with no tags or lengths; copies between streams; the project's own
// objects (QObject with Q_PROPERTYs) in form text or as a component resource;
// and the library's own resources.
//
// Layouts: bool 1 byte (0/1); byte 1; colour 4 (0x00BBGGRR); date-time 8
// (double); float 10 (80-bit extended); int and long int 4 (signed); point 8
// (x, y); rect 16 (left, top, right, bottom, right and bottom exclusive);
// size 8 (width, height); string: its GBK bytes, no length, no terminator.
// A read that finds fewer bytes raises "Stream read error"; a failed write
// raises "Stream write error".

#include "qzDateTime.h"

#include <QtCore/QString>

class QColor;
class QImage;
class QIODevice;
class QObject;
class QPoint;
class QRect;
class QSize;

bool BoolFromStream(QIODevice &stream);
void BoolToStream(QIODevice &stream, bool value);
quint8 ByteFromStream(QIODevice &stream);
void ByteToStream(QIODevice &stream, quint8 value);
// An RGB colour; other stored values (system colours, "none") read as an
// invalid QColor, and an invalid QColor is written as "none" (0x1FFFFFFF).
QColor ColorFromStream(QIODevice &stream);
void ColorToStream(QIODevice &stream, const QColor &value);
TDateTime DateTimeFromStream(QIODevice &stream);
void DateTimeToStram(QIODevice &stream, TDateTime value);
// The 80-bit extended layout, written and read on any machine; every double
// is stored exactly, and an extended value is read to the nearest double.
double FloatFromStream(QIODevice &stream);
void FloatToStream(QIODevice &stream, double value);
qint32 IntFromStream(QIODevice &stream);
void IntToStream(QIODevice &stream, qint32 value);
qint32 LongIntFromStream(QIODevice &stream);
void LongIntToStream(QIODevice &stream, qint32 value);
QPoint PointFromStream(QIODevice &stream);
void PointToStream(QIODevice &stream, const QPoint &value);
QRect RectFromStream(QIODevice &stream);
void RectToStream(QIODevice &stream, const QRect &value);
QSize SizeFromStream(QIODevice &stream);
void SizeToStream(QIODevice &stream, const QSize &value);
// Reads count bytes as GBK text; 0 or less gives an empty text.
QString StringFromStream(QIODevice &stream, int count);
void StringToStream(QIODevice &stream, const QString &value);

// Copies count bytes from the source's position to the destination; nothing
// for count <= 0.
void StreamFromStream(QIODevice &source, QIODevice &destination, qint64 count);
// The reverse of its name: puts the destination at 0, then copies count bytes
// from the destination into the source; nothing for count <= 0.
void StreamToStream(QIODevice &source, QIODevice &destination, qint64 count);

// Writes the object's stored, readable and writable Q_PROPERTYs (QObject's own
// objectName excepted) as a form text block named after its class:
//   object TqzFoo
//     Count = 5
//     Caption = 'abc'#20013
//     Kind = bsAudited
//     Permits = [ptDo, ptNew]
//   end
// Supported property types: bool, integers, floating numbers, QString,
// QByteArray, QStringList, QDate/QDateTime (as a date-time number),
// enumerations and sets; QObject pointers are skipped; any other type
// raises. Answers true.
bool ObjectToStream(QIODevice &stream, const QObject &object);
// Reads such a block from the stream's position and sets its properties on
// the object; raises on a syntax error or a property the object does not
// have or cannot take. Answers true.
bool ObjectFromStream(QIODevice &stream, QObject &object);
// Writes the object (its objectName as the component name) as a resource
// entry named after its class holding the binary form ("TPF0"); false on any
// failure.
bool ComponentToStream(QIODevice &stream, const QObject &component);
// Reads such a resource entry into the object; false on any failure.
bool ComponentFromStream(QIODevice &stream, QObject &component);

// The library's resources are Qt resources ":/qzBaseLibrary/<type>/<name>".
// Loads the bitmap resource of that name (type BITMAP): a bare device-
// independent bitmap as Windows keeps them, or any image file. Raises
// "Resource <name> not found" or "Bitmap image is not valid".
void BitmapFromResource(const QString &name, QImage &bitmap);
// The resource as GBK text, up to its first zero byte or its end; raises
// "Resource <name> not found".
QString StringFromResource(const QString &name, const QString &type);
