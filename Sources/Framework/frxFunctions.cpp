/*
 * Puts two script functions into the report engine's function list under one category; a static
 * object at the end adds them when constructed and takes the whole category out when destroyed.
 */
#include "frxFunctions.h"

#include "frxFunctionList.h"
#include "qzUtils.h"

#include "DATypes.h"

// Must stay defined above the registration object: statics of one unit are constructed in order of
// definition and destroyed in reverse, and both its constructor and its destructor read this text.
static const QString qzFunctionsCategory = QStringLiteral("qzFunctions");

QString MoneyToChinese(double amount)
{
    return TqzUtils::MoneyToChinese(amount);
}

TfrxUserFunctions::TfrxUserFunctions()
{
    frxAddFunction({qzFunctionsCategory, QStringLiteral("function MoneyToChinese(AMoney: Extended): String"),
                    QStringLiteral("把一个浮点数转换成中文大写"),
                    [](const QVariantList &args) -> QVariant { return MoneyToChinese(TDAValue::ToFloat(args.value(0))); }});
    frxAddFunction({qzFunctionsCategory, QStringLiteral("function StrToFloatDef(AStr: string): Extended"),
                    QStringLiteral("把一个字符串转换成浮点数，如果不成功，则返回0"), [](const QVariantList &args) -> QVariant {
                        // The system's number format writes a full stop.
                        bool ok = false;
                        const double value = TDAValue::ToString(args.value(0)).trimmed().toDouble(&ok);
                        return ok ? value : 0.0;
                    }});
}

TfrxUserFunctions::~TfrxUserFunctions()
{
    frxRemoveFunctions(qzFunctionsCategory);
}

// Every report of the client knows the functions while the framework is
// loaded.
static const TfrxUserFunctions qzFunctionsRegistration;
