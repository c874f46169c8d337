/*
 * Defines the caption tables, which are indexed by enumeration ordinal, and registers both
 * enumerations for use in sets at start-up.
 */
#include "qzConsts.h"

// The order must follow TqzPermitType: ptDo is 0 and reads "使用", ptAttachment is 12 and reads
// "上传附件".
const QString TqzPermitTypeCaption[13] = {
    QStringLiteral("使用"), QStringLiteral("新建"), QStringLiteral("修改"), QStringLiteral("作废"),
    QStringLiteral("打印"), QStringLiteral("打印预览"), QStringLiteral("审核"), QStringLiteral("红冲"),
    QStringLiteral("查看成本"), QStringLiteral("导出"), QStringLiteral("查看凭证"),
    QStringLiteral("生成电子表格"), QStringLiteral("上传附件"),
};

// The order must follow TqzActionType, from atSystem at 0 to atFood at 19.
const QString PERMIT_GROUP[20] = {
    QStringLiteral("系统功能"), QStringLiteral("期初建账"), QStringLiteral("基本信息"),
    QStringLiteral("采购单据"), QStringLiteral("采购报表"), QStringLiteral("销售单据"),
    QStringLiteral("销售报表"), QStringLiteral("库存单据"), QStringLiteral("库存报表"),
    QStringLiteral("财务单据"), QStringLiteral("财务报表"), QStringLiteral("零售管理"),
    QStringLiteral("零售报表"), QStringLiteral("代销业务"), QStringLiteral("代销报表"),
    QStringLiteral("其它报表"), QStringLiteral("价格管理"), QStringLiteral("提成管理"),
    QStringLiteral("维修业务"), QStringLiteral("食品监管"),
};

namespace {
const bool kConstSetsRegistered = TqzSetInfo::registerSet<TqzPermitType>() && TqzSetInfo::registerSet<TqzActionType>();
}
