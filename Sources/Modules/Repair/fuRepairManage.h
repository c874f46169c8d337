#pragma once
// The repair management tab ("维修管理"): one row per repair task (a line
// of a take-in bill) with its customer, goods, warranty, fault, fees,
// repair man, deadline and state. From a row the user opens the task's
// take-in bill, builds or opens its repair bill (only once the take-in is
// posted) and hand-back bill (once repaired), and, for the ticked tasks,
// dispatches them ("派工"), stops or restarts them ("终止/重启") or records
// a customer visit ("回访") in TfmRepairControl.

#include "fuQueryAction.h"

class QLabel;
class TcxCustomEdit;
class TybBaseInfoEdit;

class TfmRepairManage : public TfmQueryAction
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmRepairManage(QWidget *parent = nullptr);

    TcxCustomEdit *edRepairInBillCode;
    TcxCustomEdit *edSequenceCode;
    TybBaseInfoEdit *edGoods;
    TybBaseInfoEdit *edPartner;

    QAction *actRepairIn;
    QAction *actDoRepair;
    QAction *actRepairOver;
    QAction *actModifyRepairMan;
    QAction *actBeginEnd;
    QAction *actFeedBack;

    // The caption of a condition control.
    QLabel *ConditionLabel(QWidget *control) const;

    // The "REPAIRINBILLDETAILID" of every ticked task, as decimal texts, in
    // the order of the result.
    QStringList SelectedTasks();
    // The goods name of the one task, or "选择了多个维修任务".
    QString TaskCaption(const QStringList &tasks);
    // A field of the focused row; invalid without one.
    QVariant CurrentValue(const QString &field);

    // The control dialog in its mode (0 dispatch, 1 stop or restart, 2
    // visit) for the ticked tasks; on OK the list is read again with the
    // focus back on the task that was current.
    void ControlTasks(int mode);
    // The take-in bill, or the repair (kind 1) or hand-back bill (kind 2)
    // the server builds for the focused task when it has none yet.
    void OpenTaskBill(int kind);

    void BindParams() override;
    QWidget *GetFirstFocusControl() override;
    // The base's first steps, then "本年" of the fast dates and the query.
    void InitForm() override;
    void InitToolBar() override;
    void UpdateActions() override;
};
