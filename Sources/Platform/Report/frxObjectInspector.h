#pragma once
// The properties the designer's object inspector shows and edits: for an
// object or a band, each property's name, its value as text and a setter
// that takes a text and answers false when it does not fit.

#include <QtCore/QString>

#include <functional>
#include <vector>

class TfrxComponent;

struct TfrxProperty
{
    QString Name;
    std::function<QString()> Get;
    std::function<bool(const QString &)> Set;
};

// The properties of the component (a band, a text, bar-code, line or
// picture object), in the order shown.
std::vector<TfrxProperty> frxPropertiesOf(TfrxComponent *component);
