#pragma once
// The column dialog of a form with two grids ("列配置"): the upper grid's
// columns ("上表格") above the lower grid's ("下表格"), each with its own
// up and down buttons. Apply and OK save both layouts, upper first; exit
// closes without saving what was not applied.

#include "fuDialogActionForm.h"

class QPushButton;
class TqzGridColumnController;
class TqzGridCustomizeEditor;

class TfmDoubleGridCustomize : public TqzDialogActionForm
{
    Q_OBJECT
public:
    TfmDoubleGridCustomize(TqzGridColumnController *upper, TqzGridColumnController *lower, QWidget *parent = nullptr);
    ~TfmDoubleGridCustomize() override;

    TqzGridCustomizeEditor *UpperEditor() const { return m_upper; }
    TqzGridCustomizeEditor *LowerEditor() const { return m_lower; }
    QPushButton *btnUpperUp;
    QPushButton *btnUpperDown;
    QPushButton *btnLowerUp;
    QPushButton *btnLowerDown;
    QPushButton *btnApply;

    void Apply();
    void Ok();

private:
    TqzGridCustomizeEditor *m_upper;
    TqzGridCustomizeEditor *m_lower;
};
