#pragma once
// The repair types (0 自修, 1 送修, 2 上门维修, 3 整机更换) as the repair
// forms show them: the items of an image combo.

class TcxImageComboBoxProperties;

void FillRepairTypes(TcxImageComboBoxProperties *properties);
