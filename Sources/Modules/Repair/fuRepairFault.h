#pragma once
// The list tab of the repair faults: the fault classes on the left, the
// faults of the chosen class (or of a search) in the grid. Fault rows
// dragged onto a class move to it.

#include "fuBaseInfo.h"

class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;

class TfmRepairFault : public TfmBaseInfoForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmRepairFault(QWidget *parent = nullptr);
    ~TfmRepairFault() override;

    TcxGrid *gdRepairFault;
    TcxGridDBTableView *cvRepairFault;
    TcxGridDBColumn *cvRepairFaultId;
    TcxGridDBColumn *cvRepairFaultFULLNAME;
    TcxGridDBColumn *cvRepairFaultCODE_;
    TcxGridDBColumn *cvRepairFaultPYCODE;
    TcxGridDBColumn *RepairFaultColumn1;
    TcxGridDBColumn *cvRepairFaultClassName;
    TcxGridDBColumn *cvRepairFaultColumn1;
    TcxGridDBColumn *cvRepairFaultColumn2;
    TcxGridDBColumn *cvRepairFaultColumn3;
    TcxGridDBColumn *cvRepairFaultFee;

    TcxGridDBTableView *GetBaseInfoGridView() override { return cvRepairFault; }
    TcxGrid *GetExportGrid() override { return gdRepairFault; }
    void InitForm() override;
    void InitListLookups() override;
    void aiRefreshExecute() override;
    // The faults of the class, read with GetBaseInfoByClassId.
    void ClassTreeClick() override;
    // Only fault rows of the grid are taken.
    void ClassTreeDragOver(QObject *source, QTreeWidgetItem *node, bool &accept) override;
};
