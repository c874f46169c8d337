/*
 * Makes styles as children of the repository, which thereby owns them and finds them by searching
 * its children, without a separate list.
 */
#include "cxStyles.h"

#include "cxLookAndFeels.h"

TcxStyle *TcxStyleRepository::CreateStyle(const QString &name, const QColor &color)
{
    auto *style = new TcxStyle(this);
    style->setObjectName(name);
    style->Color = color;
    return style;
}

TcxStyle *TcxStyleRepository::StyleByName(const QString &name) const
{
    return cxChildByName<TcxStyle>(this, name);
}
