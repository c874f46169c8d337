#pragma once
// The error every ADO stand-in operation raises: the provider's (driver's)
// own text.

#include <QtCore/QString>

#include <stdexcept>

class EADOError : public std::runtime_error
{
public:
    explicit EADOError(const QString &Text) : std::runtime_error(Text.toStdString()) {}
};
