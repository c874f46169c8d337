#pragma once
// The edit dialog of one repair fault ("维修故障编辑"): name, pinyin code,
// code, class, description, suggestion, repair type and estimated fee.

#include "fuBaseInfoEdit.h"

class TcxSpinEdit;
class TqzDBLookupComboBox;
class TqzDBMemo;

class TfmRepairFaultEdit : public TfmBaseInfoEdit
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmRepairFaultEdit(QWidget *parent = nullptr);
    ~TfmRepairFaultEdit() override;

    TcxCustomEdit *edFullName;
    TcxCustomEdit *edPYCode;
    TcxCustomEdit *edCode;
    TqzDBLookupComboBox *edRepairFaultClass;
    TqzDBMemo *edErrorDesc;
    TqzDBMemo *edSuggest;
    TqzDBLookupComboBox *cxDBImageComboBox1;
    TcxSpinEdit *edFee;

    // Name, pinyin code and class must be given.
    bool CheckInput() override;
    // The class look-up lists the fault classes; the fee is money.
    void BeforeShowRecord() override;

private:
    TDADataTable m_repairTypes;
    TDADataSource m_repairTypeSource{&m_repairTypes};
};
