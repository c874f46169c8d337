#pragma once
// Hands out the named edit and colour styles of the host (the system
// module's) and puts them on grid columns and edits.

#include "qzFrameworkHelp.h"

#include <QtCore/QString>

class IqzClientHost;
class TcxCustomEdit;
class TcxEditRepositorySpinItem;
class TcxGridDBColumn;
class TcxStyle;

class TqzEditStyleController : public TqzFrameworkHelp
{
public:
    using TqzFrameworkHelp::TqzFrameworkHelp;

    IqzClientHost *GetAppHost() const;

    // The host's spin item of that name. Raises "\"<name>\"是非Spin型Style"
    // when the item is of another kind, and "找不到编辑样式\"<name>\"" when the
    // host has none of that name.
    TcxEditRepositorySpinItem *GetEditStyle(const QString &styleName) const;
    TcxEditRepositorySpinItem *GetMoneyEditStyle(const QString &styleName) const;
    TcxStyle *GetColorStyle(const QString &styleName) const;

    // Nothing for a null column or edit. A column with properties of
    // another kind than spin raises "列\"<name>\"不是Spin型Properties"; an
    // edit that is no spin edit raises "控件\"<name>\"不是Spin型控件".
    void SetColumnEditingStyle(TcxGridDBColumn *column, const QString &styleName) const;
    void SetControlEditingStyle(TcxCustomEdit *edit, const QString &styleName) const;
    // Sets the display format of the named spin item.
    void SetStyleDisplayFormat(const QString &styleName, const QString &displayFormat) const;
    void SetEditStyle(const QString &, QObject *) const {}
};
