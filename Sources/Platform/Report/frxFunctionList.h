#pragma once
// Functions every report knows beyond the engine's own, by category, as the
// designer's function list shows them; a module adds its functions when it
// loads and removes them when it unloads.

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <vector>

struct TfrxFunction
{
    QString Category;
    QString Declaration; // "function MoneyToChinese(AMoney: Extended): String"
    QString Description;
    std::function<QVariant(const QVariantList &args)> Call;
    // The name from the declaration.
    QString Name() const;
};

// Adds the function, or replaces the one of the same name.
void frxAddFunction(const TfrxFunction &function);
void frxRemoveFunctions(const QString &category);
std::vector<TfrxFunction> frxFunctionList();
// The function of the name (letter case ignored); false when there is none.
bool frxFindFunction(const QString &name, TfrxFunction &function);
