/*
 * Looks up named styles at the client host and copies a spin style's display format to grid
 * columns and edits. The setters check that the target is of the spin kind before they look up the
 * style, so a wrong target is reported first and left unchanged. GetEditStyle raises rather than
 * return null, which lets them use its answer directly.
 */
#include "qzEditStyleController.h"

#include "qzFramework.h"
#include "qzSpinEdit.h"

#include "qzExceptions.h"

#include "cxEditRepository.h"
#include "cxGrid.h"

IqzClientHost *TqzEditStyleController::GetAppHost() const
{
    return Framework()->GetAppHost();
}

TcxEditRepositorySpinItem *TqzEditStyleController::GetEditStyle(const QString &styleName) const
{
    QObject *item = GetAppHost()->GetEditStyle(styleName);
    if (!item)
        throw EqzError(QStringLiteral("找不到编辑样式\"%1\"").arg(styleName));
    auto *spin = qobject_cast<TcxEditRepositorySpinItem *>(item);
    if (!spin)
        throw EqzError(QStringLiteral("\"%1\"是非Spin型Style").arg(item->objectName()));
    return spin;
}

TcxEditRepositorySpinItem *TqzEditStyleController::GetMoneyEditStyle(const QString &styleName) const
{
    // The host's answer is passed on as it is, without the checks GetEditStyle makes.
    return GetAppHost()->GetMoneyEditStyle(styleName);
}

TcxStyle *TqzEditStyleController::GetColorStyle(const QString &styleName) const
{
    return GetAppHost()->GetColorStyle(styleName);
}

// The framework's own spin properties keep their handlers and take the
// style's settings; a column without properties gets spin properties of
// the style.
void TqzEditStyleController::SetColumnEditingStyle(TcxGridDBColumn *column, const QString &styleName) const
{
    if (!column)
        return;
    TcxCustomEditProperties *properties = column->Properties();
    if (properties && !qobject_cast<TcxSpinEditProperties *>(properties))
        throw EqzError(QStringLiteral("列\"%1\"不是Spin型Properties").arg(column->objectName()));
    const TcxEditRepositorySpinItem *style = GetEditStyle(styleName);
    // Only these properties are changed in place. Plain spin properties are replaced by new ones
    // below, which take nothing but the display format from the style.
    if (auto *own = qobject_cast<TqzSpinEditProperties *>(properties)) {
        own->DisplayFormat = style->DisplayFormat;
        return;
    }
    auto *spin = new TcxSpinEditProperties();
    spin->DisplayFormat = style->DisplayFormat;
    column->SetProperties(spin);
}

void TqzEditStyleController::SetControlEditingStyle(TcxCustomEdit *edit, const QString &styleName) const
{
    if (!edit)
        return;
    auto *properties = qobject_cast<TcxSpinEditProperties *>(edit->Properties());
    if (!properties)
        throw EqzError(QStringLiteral("控件\"%1\"不是Spin型控件").arg(edit->objectName()));
    properties->DisplayFormat = GetEditStyle(styleName)->DisplayFormat;
}

void TqzEditStyleController::SetStyleDisplayFormat(const QString &styleName, const QString &displayFormat) const
{
    // Unlike GetEditStyle this raises nothing: an unknown name or an item of another kind is
    // skipped.
    if (auto *spin = qobject_cast<TcxEditRepositorySpinItem *>(GetAppHost()->GetEditStyle(styleName)))
        spin->DisplayFormat = displayFormat;
}
