#pragma once
// The warranty states (0 保内, 1 保外) and urgencies (0 一般, 1 缓慢,
// 2 紧急) of repair tasks as the repair forms show them: the items of an
// image combo, and the text of a warranty state.

#include <QtCore/QString>
#include <QtCore/QVariant>

class TcxImageComboBoxProperties;

void FillWarrantTypes(TcxImageComboBoxProperties *properties);
void FillPriorities(TcxImageComboBoxProperties *properties);
// "保内" for 0, "保外" for any other value (Null included).
QString WarrantTypeText(const QVariant &warrantType);
