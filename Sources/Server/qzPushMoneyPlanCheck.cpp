#include "qzPushMoneyPlanCheck.h"

#include "qzExceptions.h"

#include "DADataset.h"

namespace {

// What the check answers, by its flag: 1 the ranges of a plan leave gaps or
// overlap; 2 and 3 a goods's plans, 4 and 5 an employee's.
QString problemText(int flag, const QString &objectName)
{
    switch (flag) {
    case 1: return QStringLiteral("上下限区间不连续或出现交叉");
    case 2: return QStringLiteral("商品“%1”已使用了此方案，提成类别不能改为职员方式!").arg(objectName);
    case 3: return QStringLiteral("商品所选的提成方案的起止日期有重叠!");
    case 4: return QStringLiteral("职员“%1”已使用了此方案，提成类别不能改为商品方式!").arg(objectName);
    case 5: return QStringLiteral("职员所选的提成方案的起止日期有重叠!");
    default: return QString();
    }
}

} // namespace

void CheckPushMoneyPlans(TDADataset &validation)
{
    validation.Open();
    if (validation.Eof())
        return;
    const QString problem = problemText(validation.FieldByName(QStringLiteral("FLAG")).AsInteger(),
                                        validation.FieldByName(QStringLiteral("OBJECTNAME")).AsString());
    if (!problem.isEmpty())
        throw EqzError(problem);
}
