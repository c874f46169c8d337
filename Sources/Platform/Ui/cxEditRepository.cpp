/*
 * Creates named spin items owned by their repository, finds them again among its children, and
 * formats or limits numbers by an item's settings.
 */
#include "cxEditRepository.h"

#include "cxFormatFloat.h"
#include "cxLookAndFeels.h"

QString TcxEditRepositorySpinItem::DisplayText(double value) const
{
    // Fifteen digits hide binary rounding: 0.1 + 0.2 gives 0.3.
    return DisplayFormat.isEmpty() ? QString::number(value, 'g', 15) : cxFormatFloat(DisplayFormat, value);
}

double TcxEditRepositorySpinItem::Clamp(double value) const
{
    // With a range of 0 to 10, 12 becomes 10.
    if (MinValue == 0 && MaxValue == 0)
        return value;
    return qBound(MinValue, value, MaxValue);
}

TcxEditRepositorySpinItem *TcxEditRepository::CreateSpinItem(const QString &name)
{
    auto *item = new TcxEditRepositorySpinItem(this);
    item->setObjectName(name);
    return item;
}

TcxEditRepositorySpinItem *TcxEditRepository::SpinItemByName(const QString &name) const
{
    return cxChildByName<TcxEditRepositorySpinItem>(this, name);
}
