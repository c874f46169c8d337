#pragma once
// The repair control dialog of the management tab, in one of three modes:
// 0 dispatch ("派工": repair man, emergency, completion limit and warning
// days from the dispatch date), 1 stop or restart ("维修终止/重启"), 2
// customer visit ("客户回访", with the task's visit history). OK sends one
// RepairControls record for every listed task ("~12~;~15~"); a failure
// keeps the dialog open with "发生错误：" and the server's text.

#include "fuDialogActionForm.h"

#include "DADataTable.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class RepairControls;
class TcxDateEdit;
class TcxGrid;
class TcxGridDBTableView;
class TqzGridColumnController;
class TybBaseInfoEdit;

class TfmRepairControl : public TqzDialogActionForm
{
    Q_OBJECT
public:
    // The caption names the task(s); the ids are the tasks' take-in line
    // ids as decimal texts.
    TfmRepairControl(const QString &caption, const QStringList &taskIds, int mode, QWidget *parent = nullptr);
    ~TfmRepairControl() override;

    int Mode() const { return m_mode; }
    // The record OK sends, from the dialog's fields.
    std::unique_ptr<RepairControls> BuildControls() const;
    // The task ids each between tildes, joined by semicolons.
    static QString IdList(const QStringList &taskIds);

    QLabel *lbGoodsName;
    QTabWidget *pcControl;
    // 派工
    QWidget *tsDispatch;
    QCheckBox *ckByBill;
    TybBaseInfoEdit *edRepairMan;
    QCheckBox *ckKeepEmergency;
    QComboBox *edEmergency;
    QCheckBox *ckCompleteLimit;
    QDoubleSpinBox *edLimitDays;
    QDoubleSpinBox *edPreDays;
    TcxDateEdit *edRepairStartDate;
    // The read-only explanation of the three settings.
    QLabel *mmDispatchNote;
    // 维修终止/重启
    QWidget *tsStop;
    QComboBox *edStoped;
    QPlainTextEdit *edStopWhy;
    // 客户回访
    QWidget *tsFeedBack;
    QTabWidget *pcFeedBack;
    QWidget *tsThisFeedBack;
    QWidget *tsFeedBackHistory;
    QLabel *lbPartnerName;
    QLabel *lbLinkMan;
    QLabel *lbLinkTel;
    QLabel *lbLinkAddr;
    TcxCustomEdit *edFBLinkMan;
    TcxCustomEdit *edFBLinkTel;
    TcxCustomEdit *edFBLinkAddr;
    TcxCustomEdit *edFBLinkEmail;
    TcxDateEdit *edFBDate;
    TybBaseInfoEdit *edFBOperator;
    QComboBox *edFBType;
    QComboBox *edSatisfaction;
    QPlainTextEdit *edFeedBack;
    TcxGrid *gdFeedBack;
    TcxGridDBTableView *cvFeedBack;
    TDADataTable cdsFeedBack;
    QAction *actDeleteFeedBack;
    QAction *actGridCustomize;

    // The customer of the task and the contact defaults of the visit.
    void SetCustomer(const QString &partner, const QString &linkMan, const QString &linkTel, const QString &linkAddr);

    void InitForm() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadControlInfo();
    void loadFeedBackHistory();
    void deleteFeedBack();
    void updateControls();
    void ok();
    // Shows the tip, focuses the control and answers false.
    static bool refuse(const QString &tip, QWidget *control);

    QStringList m_taskIds;
    int m_mode;
    std::unique_ptr<TqzGridColumnController> m_columns;
};
