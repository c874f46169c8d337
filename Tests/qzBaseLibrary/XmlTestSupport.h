#pragma once
// For the tests of the XML units: objects of the project's kind for the
// object-to-XML storage (one property of every kind it stores, declared
// defaults, a read-only and an unstored property, an owned sub-object and a
// reference to another component), the golden files and error checks.

#include "qzConsts.h"
#include "qzExceptions.h"
#include "qzTypes.h"
#include "TestFolders.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <functional>

class TqzSampleFont : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("Default.Size", "9")
    Q_PROPERTY(int Size MEMBER Size)
    Q_PROPERTY(QString Name MEMBER Name)

public:
    Q_INVOKABLE explicit TqzSampleFont(QObject *parent = nullptr) : QObject(parent) {}

    int Size = 9;
    QString Name;
};

class TqzSample : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("Default.Level", "5")
    Q_CLASSINFO("Default.Kind", "bsAudited")
    Q_CLASSINFO("Default.Tint", "clWhite")
    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(int Level MEMBER Level)
    Q_PROPERTY(bool Active MEMBER Active)
    Q_PROPERTY(qzTypes::TqzBillStatus Status MEMBER Status)
    Q_PROPERTY(qzTypes::TqzBillStatus Kind MEMBER Kind)
    Q_PROPERTY(TqzPermitTypeSet Permits MEMBER Permits)
    Q_PROPERTY(double Amount MEMBER Amount)
    Q_PROPERTY(qint64 BillId MEMBER BillId)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(QChar Mark MEMBER Mark)
    Q_PROPERTY(QColor Tint MEMBER Tint)
    Q_PROPERTY(QDateTime Made MEMBER Made)
    Q_PROPERTY(QVariant Extra MEMBER Extra)
    Q_PROPERTY(TqzSampleFont *Font MEMBER Font)
    Q_PROPERTY(QObject *Partner MEMBER Partner)
    Q_PROPERTY(QString Summary READ summary)
    Q_PROPERTY(int Scratch MEMBER Scratch STORED false)

public:
    Q_INVOKABLE explicit TqzSample(QObject *parent = nullptr) : QObject(parent), Font(new TqzSampleFont(this)) {}

    QString summary() const { return Caption; }

    int Count = 0;
    int Level = 5;
    bool Active = false;
    TqzBillStatus Status = bsNormal;
    TqzBillStatus Kind = bsAudited;
    TqzPermitTypeSet Permits;
    double Amount = 0;
    qint64 BillId = 0;
    QString Caption;
    QChar Mark;
    QColor Tint = Qt::white;
    QDateTime Made;
    QVariant Extra;
    TqzSampleFont *Font;
    QObject *Partner = nullptr;
    int Scratch = 0;
};

// A small form whose parts are components.
class TqzSampleForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Title MEMBER Title)

public:
    Q_INVOKABLE explicit TqzSampleForm(QWidget *parent = nullptr) : QWidget(parent) {}

    QString Title;
};

// A golden file of data/xml, byte for byte.
inline QByteArray goldenFile(const char *name)
{
    QFile f(TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/data/xml/")) + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Expects the call to raise an EqzError with exactly that message.
inline void expectError(const std::function<void()> &call, const QString &message)
{
    try {
        call();
        ADD_FAILURE() << "no error, wanted " << message.toStdString();
    } catch (const EqzError &e) {
        EXPECT_EQ(e.message(), message);
    }
}
