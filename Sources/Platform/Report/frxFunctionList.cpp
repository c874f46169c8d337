/*
 * Keeps one process-wide list of report functions that modules add to, remove from by category,
 * and look up by name. The name is not stored but cut from the declaration at each comparison.
 * Every access holds the registry's lock, and callers receive copies, so a function is called
 * outside the lock.
 */
#include "frxFunctionList.h"

#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>

#include <cstring>

#include <algorithm>

namespace {

struct Registry
{
    QMutex Lock;
    std::vector<TfrxFunction> Functions;
};

// Made on first use: modules register from their static initialisers.
Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

QString TfrxFunction::Name() const
{
    QString text = Declaration.trimmed();
    for (const char *keyword : {"function ", "procedure "}) {
        if (text.startsWith(QLatin1String(keyword), Qt::CaseInsensitive))
            text = text.mid(qsizetype(strlen(keyword))).trimmed();
    }
    // The name ends at a blank, bracket, colon or semicolon: "function Now: TDateTime" gives Now.
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\\s(:;]")));
    return end < 0 ? text : text.left(end);
}

void frxAddFunction(const TfrxFunction &function)
{
    Registry &r = registry();
    QMutexLocker locker(&r.Lock);
    const QString name = function.Name();
    // A replaced function moves to the end of the list.
    std::erase_if(r.Functions, [&](const TfrxFunction &f) { return f.Name().compare(name, Qt::CaseInsensitive) == 0; });
    r.Functions.push_back(function);
}

void frxRemoveFunctions(const QString &category)
{
    Registry &r = registry();
    QMutexLocker locker(&r.Lock);
    // Copies handed out earlier still hold Call, so they must not outlive the module's code.
    std::erase_if(r.Functions, [&](const TfrxFunction &f) { return f.Category == category; });
}

std::vector<TfrxFunction> frxFunctionList()
{
    Registry &r = registry();
    QMutexLocker locker(&r.Lock);
    return r.Functions;
}

bool frxFindFunction(const QString &name, TfrxFunction &function)
{
    Registry &r = registry();
    QMutexLocker locker(&r.Lock);
    for (const TfrxFunction &f : r.Functions) {
        if (f.Name().compare(name, Qt::CaseInsensitive) == 0) {
            function = f;
            return true;
        }
    }
    return false;
}
