/*
 * Answers a default-constructed ROCurrency whatever goods id is passed.
 */
#include "qzGoodsUtils.h"

ROCurrency TqzGoodsUtils::SelectGoodsPrice(qint64)
{
    return ROCurrency();
}
