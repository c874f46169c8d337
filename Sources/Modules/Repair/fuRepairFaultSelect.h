#pragma once
// The fault choice ("维修故障选择") that a repair bill opens to copy a known
// fault into its current line: the fault classes as a tree, the faults of
// the chosen class or of a search, and the fault editor at hand. OK copies
// the fault's description, suggestion and repair type, and its fee into
// "TotalMoney2", into the target line.
//
//     TfmRepairFaultSelect select;
//     select.SetTargetTable(&lines);
//     select.exec();

#include "fuDialogActionForm.h"

#include "DADataSource.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"

#include <memory>

class QLineEdit;
class QPushButton;
class TcxDBTreeList;
class TcxGrid;
class TcxGridDBTableView;
class TqzGridColumnController;

class TfmRepairFaultSelect : public TqzDialogActionForm
{
    Q_OBJECT
public:
    explicit TfmRepairFaultSelect(QWidget *parent = nullptr);
    ~TfmRepairFaultSelect() override;

    QLineEdit *edInput;
    QPushButton *btnQuery;
    QPushButton *btnEdit;
    QPushButton *btnGridCustomize;
    TcxDBTreeList *tlRepairFaultClass;
    TcxGrid *cgSelect;
    TcxGridDBTableView *cvRepairFault;
    QAction *actQuery;
    QAction *actGridCustomize;
    QAction *actEditBaseInfo;

    TDADataTable cdsClasses{QStringLiteral("RepairFaultCLASS")};
    TDADataSource dsClasses{&cdsClasses};
    TDARemoteDataAdapter ClassDataAdapter;
    TDADataTable cdsRepairFault{QStringLiteral("repairfault")};
    TDADataSource dsRepairFault{&cdsRepairFault};
    TDARemoteDataAdapter RepairFaultDataAdapter;

    // The bill line the choice is copied into (not owned).
    void SetTargetTable(TDADataTable *target) { m_target = target; }
    TDADataTable *TargetTable() const { return m_target; }

    // The faults of the class focused in the tree.
    void tlRepairFaultClassClick();
    // The faults holding the search text.
    void actQueryExecute();
    // Copies the chosen fault into the target line and closes with OK;
    // nothing without a chosen fault or with a read-only target.
    void actOkExecute();
    // The editor on the current fault (a new one on an empty list).
    void actEditBaseInfoExecute();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void runSafely(const std::function<void()> &step);
    void loadFaults(const std::function<void()> &fill);
    void focusFirstRow();

    TDADataTable *m_target = nullptr;
    std::unique_ptr<TqzGridColumnController> m_columns;
    bool m_shown = false;
};
