#pragma once
// A minimal bill form over the handler's tables: the bill ("Bill"), its
// lines ("BillDetail") and extra data ("BillExtra"), which it hands to the
// handler's data object when it is given the handler; a line grid
// "BillDetailGrid" with designed columns for the goods, quantity, price and
// amount ("cvBillDetail<field>"), and one for each other field of the lines
// once the first bill is filled (among them the lines' calculated goods
// name "GOODSNAME"); the actions "actNewBill" (a new
// bill) and "actSave" (enabled while the bill has unsaved changes); and
// layout items for the header controls the checks name and for the bill's
// printed count ("lcBillPrintCount"); the line view is "cvBillDetail".
//
// On bill types with serial numbers the form hands over its serial-number
// table ("SequenceDetail") and its data source too.
//
// The bill's payments ("BillPayment") show in the payment box "edPayment"
// over the payment types of the client's lookups, with the amount edit
// "edCurMoney" (the bill's CURMONEY) as its fast edit; the attachments in
// the group "lgAttachment".
//
// What the form was told is counted in dynamic properties of the form
// ("qzStatusChanged", "qzDetailInfoUpdated", "qzAfterNewBill",
// "qzAfterSave"), for tests to read.

#include "Actions/qzBillIntf.h"

#include "DADataSource.h"
#include "DADataTable.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QAction;
class TqzBillActionBase;
class TqzPaymentBox;
class TcxCustomEdit;

class TfmTestBill : public QWidget, public IqzBillForm
{
    Q_OBJECT
    Q_INTERFACES(IqzBaseForm IqzActionForm IqzBillForm)
public:
    Q_INVOKABLE explicit TfmTestBill(QWidget *parent = nullptr);
    ~TfmTestBill() override;

    // actSave follows the bill's changes.
    Q_INVOKABLE void UpdateActions();

    // IqzBaseForm, IqzActionForm
    TqzActionHandler *GetActionObject() override;
    void SetActionObject(TqzActionHandler *action) override;
    void InitForm() override {}
    TdxLayoutItem *FindLayoutItem(QWidget *control) override;
    TdxBarManager *GetBarManager() override { return nullptr; }
    void SetBarManager(TdxBarManager *) override {}
    QWidget *GetImplObject() override { return this; }
    QWidget *GetFormControl(const QString &name) override;
    QObject *GetFormComponent(const QString &name) override;
    void CreateToolBar() override {}
    void InitToolBar() override {}
    void SetControlProperties() override {}
    bool CanExit() override { return true; }
    QAction *FindAction(const QString &name) override;
    void SetControlFocus(const QString &name) override;
    TcxGrid *GetExportGrid() override { return m_grid; }
    TcxLookAndFeelKind GetUIStyle() override { return lfFlat; }

    // IqzBillForm
    TcxGrid *GetBillGrid() override { return m_grid; }
    TcxGridDBTableView *GetDetailView() override { return m_view; }
    TcxGridDBColumn *GetGridColumn(const QString &fieldName) override;
    TcxGridDBColumn *GetGridColumnByCaption(const QString &caption) override;
    TcxGridDBColumn *GetGridColumnByName(const QString &name) override;
    TcxGrid *GetActivedGrid() override { return m_grid; }
    TcxGridDBTableView *GetActivedGridView() override { return m_view; }
    void BillStatusChanged() override;
    void UpdateDetailInfo() override;
    void ClearUnitsProperties() override {}
    void BeforeFillBillData() override {}
    void AfterFillBillData() override;
    void BeforeNewBill() override {}
    void AfterNewBill() override;
    void BeforeSave() override {}
    void AfterSave() override;
    // The header edits under their layout items' captions.
    void InitExportHeaderControls(TqzBillDataExchange *dataExchange) override;
    // The lines of the goods of an id text ("~101~;~102~"): the goods' data
    // in one call, then a line each through the handler.
    void AddDetailGoods(const QString &goodsIdText, int count) override;
    bool IsFieldVisible(const QString &fieldName) override;
    TdxLayoutGroup *GetAttachmentGroup() override { return m_attachments; }
    TcxGridDBColumn *ColumnByField(const QString &fieldName) override { return GetGridColumn(fieldName); }
    TcxGridDBColumn *ColumnByCaption(const QString &caption) override { return GetGridColumnByCaption(caption); }
    TcxGridDBColumn *ColumnByName(const QString &name) override { return GetGridColumnByName(name); }

private:
    void count(const char *name);

    TDADataTable m_bill{QStringLiteral("Bill")};
    TDADataTable m_lines{QStringLiteral("BillDetail")};
    TDADataTable m_extra{QStringLiteral("BillExtra")};
    TDADataTable m_payments{QStringLiteral("BillPayment")};
    // The serial numbers, handed over on bill types that have them.
    TDADataTable m_serials{QStringLiteral("SequenceDetail")};
    TDADataSource m_serialSource{&m_serials};
    TDADataSource m_billSource{&m_bill};
    TDADataSource m_paymentSource{&m_payments};
    TdxLayoutGroup *m_attachments;
    TqzPaymentBox *m_payment;
    TcxCustomEdit *m_curMoney;
    QList<QWidget *> m_headerEdits;
    QPointer<TqzBillActionBase> m_handler;
    TcxGrid *m_grid;
    TcxGridDBTableView *m_view;
    QAction *m_newBill;
    QAction *m_save;
};
