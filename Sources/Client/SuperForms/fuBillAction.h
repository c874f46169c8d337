#pragma once
// The form of every bill action of the plug-in modules: a header of
// captioned items (the user may rename them; the layout is kept under the
// action's name in "Config/LayoutConfig"), the line grid, and the bill's
// tool bar. The bill itself (tables, configuration, recalculation, saving,
// posting) belongs to the bill action handler: the form owns the in-memory
// tables, binds them to the handler's data object, turns the handler's
// state into enabled actions, and applies the bill type's rules to its
// header and grid.
//
// The pieces live in three files: the structure (fuBillAction.cpp), the
// actions (fuBillAction_Actions.cpp) and the editing of header and lines
// (fuBillAction_Editing.cpp).

#include "fuActionForm.h"

#include "Actions/qzBillFormClasses.h"
#include "Actions/qzBillIntf.h"
#include "qzConsts.h"

#include "DADataSource.h"
#include "DADataTable.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class TcxComboBox;
class TcxCustomEdit;
class TcxDateEdit;
class TcxGridDBColumn;
class TcxGridLevel;
class TcxImageComboBoxProperties;
class TdxLayoutControl;
class TdxLayoutGroup;
class TdxLayoutItem;
class TqzBillActionHandler;
class TqzBillConfiguration;
class TqzBillDataSetAccessor;
class TqzDetailDataSetAccessor;
class TqzPaymentBox;
class TybDBBaseInfoEdit;

class TqzBillActionForm : public TqzActionForm, public IqzBillForm
{
    Q_OBJECT
    Q_INTERFACES(IqzBillForm)
public:
    Q_INVOKABLE explicit TqzBillActionForm(QWidget *parent = nullptr);
    ~TqzBillActionForm() override;

    // The text and colour of a status (bsNormal ... bsCanNotNew), and the
    // image of the action's tab (-1: none).
    struct StatusLook
    {
        QString text;
        QColor color;
        int image;
    };
    static StatusLook LookOfStatus(TqzBillStatus status);
    // "付款日期", "收款日期" or the design caption for a bill type code.
    static QString HopeDateCaption(const QString &billTypeCode);
    // The caption of the money paid now: "收款金额" where money comes in
    // (sale, exchange, purchase return), "付款金额" otherwise.
    static QString CurMoneyCaption(const QString &billTypeCode);
    // Line freights that add up exactly to the total: each line's share of
    // the base quantities (qty × goods rate), rounded to four decimals, the
    // last line taking what rounding left over. Empty when the base
    // quantities sum to 0.
    static QList<double> AllocateFreight(const QList<double> &baseQtys, double total);
    // Bill type ids that are never copied.
    static bool IsCopyForbidden(qint64 billTypeId);

    // The handler (nullptr before the form action gave it).
    TqzBillActionHandler *Handler() const;

    // Header.
    TdxLayoutControl *lcBill;
    TdxLayoutControl *AttachmentLayOut;
    QLabel *lbAuditStatus;
    QLabel *lbAccountInfo;
    TcxDateEdit *edHopeDate;
    TcxDateEdit *edBillDate;
    TcxCustomEdit *edBillCode;
    TcxCustomEdit *edCustomCode;
    TybDBBaseInfoEdit *edPartner;
    TybDBBaseInfoEdit *edStoreHouse;
    TybDBBaseInfoEdit *edBillMaker;
    TybDBBaseInfoEdit *edOperator;
    TcxCustomEdit *edTotalMoney;
    TcxCustomEdit *edCurMoney;
    TqzPaymentBox *edBillPayment;
    TcxCustomEdit *edDiscRate;
    TcxCustomEdit *edGiveUpMoney;
    TcxCustomEdit *edRemark;
    TcxCustomEdit *edRemark2;
    TybDBBaseInfoEdit *edOtherFeePartner;
    TcxCustomEdit *edTotalOtherFee;
    // The bill's mission, chosen from the local "Mission" list or typed.
    TcxComboBox *edMission;
    // Money the logistics company collects on delivery.
    TybDBBaseInfoEdit *edMaterialFlowCompany;
    TcxCustomEdit *edMaterialFlowMoney;
    QCheckBox *ckEnableMaterialFlow;

    // Tables.
    TDADataTable cdsBill{QStringLiteral("BILL")};
    TDADataTable cdsBillDetail{QStringLiteral("BILLDETAIL")};
    TDADataTable cdsBillPayment{QStringLiteral("BILLPAYMENT")};
    TDADataTable cdsBillExtra{QStringLiteral("BillExtra")};
    TDADataTable cdsSequenceDetail{QStringLiteral("SEQUENCEDETAIL")};
    TDADataTable cdsBillBatch{QStringLiteral("BILLDETAIL_BATCH")};
    TDADataSource dsBill{&cdsBill};
    TDADataSource dsBillDetail{&cdsBillDetail};
    TDADataSource dsBillPayment{&cdsBillPayment};
    TDADataSource dsSequenceDetail{&cdsSequenceDetail};

    // Lines.
    TcxGrid *BillDetailGrid;
    TcxGridDBTableView *cvBillDetail;
    // The grid's first level, showing cvBillDetail; bill forms add levels
    // of their own beside it.
    TcxGridLevel *lvBillDetail = nullptr;

    // Actions (Part of the bill's tool bar and menus).
    QAction *actNewBill, *actPrevBill, *actNextBill, *actSave, *actAudit, *actRedWord, *actDiscard, *actRefresh;
    QAction *actPrint, *actPreview, *actDesign, *actPrintHistory;
    QAction *actNewRecord, *actDeleteRecord, *actRefBill, *actRefPriceBill, *actCredenceView;
    QAction *actSequenceView, *actSequenceFastInput, *actExportBill, *actImportBill, *actShowAssignDetail;
    QAction *actRefreshCostPrice, *actGoToBill, *ActAutoAssignOtherFee, *actAttachment, *actCopy, *actHistoryPrice;

    // IqzBaseForm / IqzActionForm (the base form's answers).
    TqzActionHandler *GetActionObject() override { return TqzActionForm::GetActionObject(); }
    void SetActionObject(TqzActionHandler *actionObject) override;
    void InitForm() override;
    TdxLayoutItem *FindLayoutItem(QWidget *control) override;
    TdxBarManager *GetBarManager() override { return TqzActionForm::GetBarManager(); }
    void SetBarManager(TdxBarManager *barManager) override { TqzActionForm::SetBarManager(barManager); }
    QWidget *GetImplObject() override { return this; }
    QWidget *GetFormControl(const QString &name) override { return TqzActionForm::GetFormControl(name); }
    QObject *GetFormComponent(const QString &name) override { return TqzActionForm::GetFormComponent(name); }
    void CreateToolBar() override { TqzActionForm::CreateToolBar(); }
    void InitToolBar() override;
    void SetControlProperties() override {}
    bool CanExit() override { return true; }
    QAction *FindAction(const QString &name) override { return TqzActionForm::FindAction(name); }
    void SetControlFocus(const QString &name) override { TqzActionForm::SetControlFocus(name); }
    TcxGrid *GetExportGrid() override { return BillDetailGrid; }
    TcxLookAndFeelKind GetUIStyle() override { return TqzActionForm::GetUIStyle(); }

    // IqzBillForm
    TcxGrid *GetBillGrid() override { return BillDetailGrid; }
    TcxGridDBTableView *GetDetailView() override { return cvBillDetail; }
    TcxGridDBColumn *GetGridColumn(const QString &fieldName) override;
    TcxGridDBColumn *GetGridColumnByCaption(const QString &caption) override;
    TcxGridDBColumn *GetGridColumnByName(const QString &name) override;
    TcxGrid *GetActivedGrid() override;
    TcxGridDBTableView *GetActivedGridView() override;
    void BillStatusChanged() override;
    void UpdateDetailInfo() override;
    void ClearUnitsProperties() override;
    void BeforeFillBillData() override;
    void AfterFillBillData() override;
    void BeforeNewBill() override {}
    void AfterNewBill() override;
    void BeforeSave() override;
    void AfterSave() override;
    void InitExportHeaderControls(TqzBillDataExchange *dataExchange) override;
    void AddDetailGoods(const QString &goodsIdText, int count) override;
    bool IsFieldVisible(const QString &fieldName) override;
    TdxLayoutGroup *GetAttachmentGroup() override { return m_attachmentGroup; }
    TcxGridDBColumn *ColumnByField(const QString &fieldName) override { return GetGridColumn(fieldName); }
    TcxGridDBColumn *ColumnByCaption(const QString &caption) override { return GetGridColumnByCaption(caption); }
    TcxGridDBColumn *ColumnByName(const QString &name) override { return GetGridColumnByName(name); }

    // The form's own steps.
    TqzBillDataSetAccessor *GetBillAccessor();
    TqzDetailDataSetAccessor *GetDetailAccessor();
    TqzBillConfiguration *GetBillConfig();
    virtual void UnitChanged();
    // The stored layout when it fits the items; the layout file's path.
    virtual void LoadLayout();
    QString LayoutFileName() const;
    // Stores the header layout (captions the user gave, items shown).
    void SaveLayout();
    // Bills of other users are the user's to change only with the permit;
    // no logged-in user may change none.
    virtual bool CanModifyBill();
    virtual void DetailFieldChanged(TDADataTable &table, TDAField &field) {}
    virtual void AddNavigationButtons();
    virtual void AddBillButtons();
    virtual void AddPrintButtons();
    virtual void AddSequenceButtons();
    virtual void AddExchangeButtons();
    virtual void AddRefBillButtons();
    virtual void AddCustomButtons() {}
    virtual void InitDetailColumns();
    virtual void InitLookups();
    // Every action's enabled state from the bill's (the actions' updates).
    void UpdateActions() override;
    // The logistics company and amount take input while "物流代收" is
    // ticked; it is ticked for a bill that names either.
    void EnableMaterialFlow(bool enabled);
    bool HasMaterialFlow();
    // The mission list's items from the local "Mission" cache.
    void LoadMissions();
    // The due date from the partner's limit days, for receive and pay types.
    void SetHopeDateFromPartner();
    // The grid's pending edit posted (the line kept in browse state).
    void PostPendingEdit();
    // Whether the whole-bill discount rate may be applied (the user's
    // lowest rate); shows the tip and answers false otherwise.
    bool CheckDiscountRate(double rate);
    // Runs the step on every line (as the current one), controls off; the
    // current line stays.
    void ForEachLine(const std::function<void()> &step);

    // The item of each header control, by control.
    TdxLayoutItem *ItemOf(QWidget *control) const { return m_items.value(control); }
    TdxLayoutItem *LayoutItem(const QString &name) const;
    TdxLayoutGroup *LayoutGroup(const QString &name) const;

protected:
    void FormCreate() override;
    void InitDataEditControls() override;
    QWidget *GetFirstFocusControl() override;
    // Entering and leaving the grid; Backspace clears the due date.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeader();
    void buildGrid();
    void buildActions();
    TcxGridDBColumn *addColumn(const char *name, const QString &caption, const QString &field, bool visible);
    TdxLayoutItem *addItem(TdxLayoutGroup *group, const char *name, const QString &caption, QWidget *control);
    void bindHeader();
    // Editing (fuBillAction_Editing.cpp).
    void detailFieldChange(TDADataTable &table, TDAField &field);
    void billFieldChange(TDADataTable &table, TDAField &field);
    void roundField(TDAField &field, bool billTable);
    void goodsCodeButton(TcxCustomEdit *editor, bool byEnter);
    void editKeyDown(QObject *sender, int &key);
    void gridEnter();
    void gridExit();
    void customDrawCell(TcxGridDBColumn *column, int row, struct TcxCustomDrawCellInfo &info);
    void partnerChanged();
    void storeHouseChanged();
    void discRateEdited();
    void unitProperties(TcxGridDBColumn *column, int row, class TcxCustomEditProperties *&properties);
    // Batch code, area and store place cells: their lists, the typed values
    // joining them, the store-place button; the batch columns' state.
    void buildLineEditors();
    void batchListShowing(TcxCustomEdit *editor, bool area);
    void batchValueChosen(TcxCustomEdit *editor, bool area);
    void storePlaceListShowing(TcxCustomEdit *editor);
    void storePlaceButton(TcxCustomEdit *editor);
    bool batchColumnsEditable();
    void updateBatchColumns();
    // Whether a line is of goods kept with a shelf life.
    bool linesHaveShelfLife();
    void cellDblClick();
    // Actions (fuBillAction_Actions.cpp).
    void newRecord();
    void deleteRecord();
    void copyBill();
    void goToFeeBill();
    void autoAssignOtherFee();
    void save();
    void audit();
    bool isNewBill() const;
    bool modified() const;

    TdxLayoutGroup *m_attachmentGroup = nullptr;
    QHash<QWidget *, TdxLayoutItem *> m_items;
    QHash<QString, TcxImageComboBoxProperties *> m_unitProperties;
    TqzBillGoodsBatchLookupList m_batchLookups;
    TqzBillGoodsStorePlaceLookupList m_storePlaceLookups;
    QPointer<TqzBillActionHandler> m_handler;
    TcxGrid *m_activeGrid = nullptr;
    TcxGridDBTableView *m_activeView = nullptr;
    QVariant m_fastMax, m_fastMin, m_discMax, m_discMin;
    bool m_exiting = false;
    bool m_discRateArmed = false;
    bool m_fieldChanging = false;
    // The bill whose goods with a shelf life brought the batch columns up
    // (once a bill: the user may hide them again).
    qint64 m_shelfLifeShownFor = 0;
    bool m_inGrid = false;
};
