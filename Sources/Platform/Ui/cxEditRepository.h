#pragma once
// Named editor settings that grids and forms share: spin items with their
// display and edit formats and their range.

#include <QtCore/QObject>

class TcxEditRepositorySpinItem : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    QString DisplayFormat;
    QString EditFormat;
    double MinValue = 0;
    double MaxValue = 0; // with MinValue 0 too: no range
    // The value as the display format writes it (plain when it has none).
    QString DisplayText(double value) const;
    // The value kept inside the range, when there is one.
    double Clamp(double value) const;
};

class TcxEditRepository : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    TcxEditRepositorySpinItem *CreateSpinItem(const QString &name);
    // The spin item of that name (letter case ignored), or nullptr.
    TcxEditRepositorySpinItem *SpinItemByName(const QString &name) const;
};
