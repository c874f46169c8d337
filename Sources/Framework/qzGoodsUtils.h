#pragma once
// Goods helpers of the framework. Choosing a goods price is the system
// module's (IqzGoodsUtils); the framework's own answers no price.

#include "ROTypes.h"

class TqzGoodsUtils
{
public:
    // 0: the framework offers no price choice of its own.
    static ROCurrency SelectGoodsPrice(qint64 goodsId);
};
