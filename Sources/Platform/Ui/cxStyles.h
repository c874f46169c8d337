#pragma once
// Named colour styles (background and text colour) that views take for
// their even, odd and selected rows.

#include <QtCore/QObject>
#include <QtGui/QColor>

class TcxStyle : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    QColor Color;
    QColor TextColor;
};

class TcxStyleRepository : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // A new style of that name, owned by the repository.
    TcxStyle *CreateStyle(const QString &name, const QColor &color = QColor());
    // The style of that name (letter case ignored), or nullptr.
    TcxStyle *StyleByName(const QString &name) const;
};
