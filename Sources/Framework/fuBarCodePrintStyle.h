#pragma once
// The label-style manager ("条码标签打印样式"): the style manager over the
// label styles, without its continuous-paper and blank-row columns, with
// each style's bar-code type, how its label count is taken (a fixed count,
// or the bill's quantity with an operator) and the count. A fixed count
// needs no operator and at least one label.

#include "fuPrintStyle.h"

class TDADataTable;
class TcxSpinEditProperties;
class TqzBarCodePrinter;

class TfmBarCodePrintStyle : public TfmPrintStyle
{
    Q_OBJECT
public:
    explicit TfmBarCodePrintStyle(QWidget *parent = nullptr);
    ~TfmBarCodePrintStyle() override;

    // Binds the grid and, while the window lives, the column rule (after
    // every move of the styles) and the posting rule (before every post)
    // to the printer's styles.
    void SetPrinterObject(TqzBarCodePrinter *printer);

    // "运算符" takes the focus and "打印次数" may be 0 only when the count
    // comes from the bill.
    void ApplyColumnRule();

    void CopyStyle() override;
    void DesignStyle() override;
    void PreviewStyle() override;

    TcxGridDBColumn *clBarCodeType;
    TcxGridDBColumn *clQtyKind;
    TcxGridDBColumn *clPlusRule;
    TcxGridDBColumn *clQty;

private:
    void detach();
    // The printer's label settings from the focused style.
    void takeSettings();

    TqzBarCodePrinter *m_labels = nullptr;
    TDADataTable *m_styles = nullptr;
    TcxSpinEditProperties *m_qty = nullptr;
    int m_listener = -1;
};
