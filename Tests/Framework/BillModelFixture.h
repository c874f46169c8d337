/*
 * Puts a bill handler and a stub form on two open, empty tables in memory, so that bill logic can
 * be run without a server or a main window. A test makes a BillScreen, which opens the tables,
 * builds the form from the line fields, gives the form to the handler and at last hands both
 * tables to the data object. From then on the handler's helpers work on those tables and reach the
 * form through GetActionForm. The form answers grid and column questions from one real grid view;
 * its other answers are fixed or null.
 */
#pragma once
// A bill screen as the bill model sees it: a bill handler with its
// configuration, data object, goods list and recalculation, a bill form
// whose line grid shows the line table's columns, and the bill and line
// tables with the columns the model reads.

#include "Actions/qzBillActionBase.h"
#include "Actions/qzBillConfig.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillGoodsList.h"
#include "Actions/qzBillIntf.h"
#include "Actions/qzBillRecalc.h"

#include "DADataTable.h"
#include "cxGrid.h"

#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace BillModelTest {

// The line grid of the form shows a column per line field.
class TBillTestForm : public QWidget, public IqzBillForm
{
    Q_OBJECT
    Q_INTERFACES(IqzBaseForm IqzActionForm IqzBillForm)
public:
    // The table must have its field definitions by now: the columns are made once, here, and a
    // field added later would get none.
    explicit TBillTestForm(TDADataTable *lines)
    {
        auto *layout = new QVBoxLayout(this);
        m_grid = new TcxGrid(this);
        // GetFormControl and GetFormComponent search by object name, so the grid can be found as
        // BillDetailGrid.
        m_grid->setObjectName(QStringLiteral("BillDetailGrid"));
        layout->addWidget(m_grid);
        m_view = m_grid->CreateView();
        m_view->SetDataTable(lines);
        // The field name is passed for both arguments, which is why a lookup by caption can use
        // the lookup by field.
        for (int i = 0; i < lines->FieldCount(); ++i)
            m_view->CreateColumn(lines->Field(i).Name(), lines->Field(i).Name());
    }

    // The field has to be one of the line table's: the column found is used without a null check.
    void ShowColumn(const QString &field, bool shown) { m_view->GetColumnByFieldName(field)->SetVisible(shown); }
    // Empty when no column has the focus.
    QString FocusedField() const
    {
        return m_view->FocusedColumn() ? m_view->FocusedColumn()->FieldName : QString();
    }
    // Counts the calls of ClearUnitsProperties, so a test can tell whether the model asked for it
    // and how often.
    int unitsCleared = 0;

    // IqzBaseForm, IqzActionForm
    TqzActionHandler *GetActionObject() override { return nullptr; }
    // The link runs one way: the handler knows the form, but the form drops the handler it is
    // given and GetActionObject stays null.
    void SetActionObject(TqzActionHandler *) override {}
    void InitForm() override {}
    TdxLayoutItem *FindLayoutItem(QWidget *) override { return nullptr; }
    TdxBarManager *GetBarManager() override { return nullptr; }
    void SetBarManager(TdxBarManager *) override {}
    QWidget *GetImplObject() override { return this; }
    // Searches the whole widget tree below the form; null for an unknown name.
    QWidget *GetFormControl(const QString &name) override { return findChild<QWidget *>(name); }
    QObject *GetFormComponent(const QString &name) override { return findChild<QObject *>(name); }
    void CreateToolBar() override {}
    void InitToolBar() override {}
    void SetControlProperties() override {}
    bool CanExit() override { return true; }
    QAction *FindAction(const QString &) override { return nullptr; }
    void SetControlFocus(const QString &) override {}
    TcxGrid *GetExportGrid() override { return m_grid; }
    TcxLookAndFeelKind GetUIStyle() override { return lfFlat; }

    // IqzBillForm
    TcxGrid *GetBillGrid() override { return m_grid; }
    TcxGridDBTableView *GetDetailView() override { return m_view; }
    TcxGridDBColumn *GetGridColumn(const QString &field) override { return m_view->GetColumnByFieldName(field); }
    TcxGridDBColumn *GetGridColumnByCaption(const QString &caption) override { return GetGridColumn(caption); }
    // Columns get no name of their own here, so this and ColumnByName find nothing.
    TcxGridDBColumn *GetGridColumnByName(const QString &) override { return nullptr; }
    TcxGrid *GetActivedGrid() override { return m_grid; }
    TcxGridDBTableView *GetActivedGridView() override { return m_view; }
    void BillStatusChanged() override {}
    void UpdateDetailInfo() override {}
    void ClearUnitsProperties() override { ++unitsCleared; }
    void BeforeFillBillData() override {}
    void AfterFillBillData() override {}
    void BeforeNewBill() override {}
    void AfterNewBill() override {}
    void BeforeSave() override {}
    void AfterSave() override {}
    void InitExportHeaderControls(TqzBillDataExchange *) override {}
    void AddDetailGoods(const QString &, int) override {}
    // A field without a column counts as not visible. Price is visible until ShowColumn hides it,
    // while Remark is a field of the bill table only and so answers false.
    bool IsFieldVisible(const QString &field) override
    {
        TcxGridDBColumn *column = GetGridColumn(field);
        return column && column->Visible();
    }
    TdxLayoutGroup *GetAttachmentGroup() override { return nullptr; }
    TcxGridDBColumn *ColumnByField(const QString &field) override { return GetGridColumn(field); }
    TcxGridDBColumn *ColumnByCaption(const QString &caption) override { return GetGridColumnByCaption(caption); }
    TcxGridDBColumn *ColumnByName(const QString &name) override { return GetGridColumnByName(name); }

private:
    // The grid is a child of the form and is freed with it by Qt.
    TcxGrid *m_grid;
    TcxGridDBTableView *m_view;
};

// The handler's helper objects, as a bill handler makes them.
class TBillTestHandler : public TqzBillActionBase
{
    Q_OBJECT
public:
    TBillTestHandler()
    {
        // The configuration is set before the helpers are made, because each of them receives this
        // handler and may look at it. The second pointer keeps the concrete type for the
        // destructor.
        BillConfig = m_config = new TqzBillConfiguration(this);
        BillDataObject = new TqzBillDataObject(this);
        // As a child of the handler the data object is freed by QObject's destructor, after the
        // body of the destructor below has run.
        BillDataObject->setParent(this);
        GoodsList = new TqzBillGoodsList(this);
        Recalc = new TqzBillRecalc(this);
    }
    ~TBillTestHandler() override
    {
        // Raised before anything is freed, so that code reached during the teardown can see that
        // the handler is going away.
        IsDestroying = true;
        delete m_config;
    }
    void OpenBill(qint64, bool) override {}
    QWidget *GetActionForm() override { return form; }

    // Not owned. Null until BillScreen sets it, and GetActionForm answers null until then.
    QWidget *form = nullptr;

private:
    TqzBillConfiguration *m_config;
};

// The store house fields are upper case here and mixed case in the line table (SRCSTOREHOUSE_ID,
// SrcStorehouse_Id), so code that matches the two tables by name has to ignore case.
inline QList<TDAFieldDef> BillFields()
{
    return {
        {QStringLiteral("id_"), TDADataType::LargeInt},
        {QStringLiteral("SRCSTOREHOUSE_ID"), TDADataType::LargeInt},
        {QStringLiteral("DESTSTOREHOUSE_ID"), TDADataType::LargeInt},
        {QStringLiteral("Partner_Id"), TDADataType::LargeInt},
        {QStringLiteral("BillDate"), TDADataType::DateTime},
        {QStringLiteral("TotalMoney"), TDADataType::Currency, 0, 4},
        {QStringLiteral("Remark"), TDADataType::String, 100},
        {QStringLiteral("Mission"), TDADataType::String, 40},
        {QStringLiteral("cd_"), TDADataType::DateTime},
        {QStringLiteral("md_"), TDADataType::DateTime},
    };
}

// The order matters for the form, which makes its columns in the order of this list.
inline QList<TDAFieldDef> LineFields()
{
    QList<TDAFieldDef> fields{
        {QStringLiteral("id_"), TDADataType::LargeInt},
        {QStringLiteral("Bill_Id"), TDADataType::LargeInt},
        {QStringLiteral("Goods_Id"), TDADataType::LargeInt},
        {QStringLiteral("SrcStorehouse_Id"), TDADataType::LargeInt},
        {QStringLiteral("DestStorehouse_Id"), TDADataType::LargeInt},
        {QStringLiteral("FactoryId"), TDADataType::LargeInt},
        {QStringLiteral("Qty"), TDADataType::Float},
        {QStringLiteral("Price"), TDADataType::Currency, 0, 4},
        {QStringLiteral("DiscRate"), TDADataType::Float},
        {QStringLiteral("DiscPrice"), TDADataType::Currency, 0, 4},
        {QStringLiteral("TaxRate"), TDADataType::Float},
        {QStringLiteral("TaxPrice"), TDADataType::Currency, 0, 4},
        {QStringLiteral("Tax"), TDADataType::Currency, 0, 4},
        {QStringLiteral("TotalMoney"), TDADataType::Currency, 0, 4},
        {QStringLiteral("HelpQty"), TDADataType::Float},
        {QStringLiteral("AREA"), TDADataType::String, 40},
        {QStringLiteral("BATCH_CODE"), TDADataType::String, 40},
        {QStringLiteral("cd_"), TDADataType::DateTime},
        {QStringLiteral("md_"), TDADataType::DateTime},
    };
    TDAFieldDef sum(QStringLiteral("DetailSum"), TDADataType::Currency, 0, 4);
    // Set before the definition is appended, since the list takes a copy. DetailSum becomes the
    // last of twenty fields, index 19, and is the only calculated one.
    sum.Calculated = true;
    fields << sum;
    return fields;
}

// A bill with its tables, form and handler; the tables are open and empty.
struct BillScreen
{
    // The order of steps counts: definitions before Open and before the form reads them, the form
    // before the data object gets its tables, and the events last, when both tables are known.
    // goodsBill only sets IsGoodsBill; the type code is Sale either way.
    BillScreen(bool goodsBill = true)
    {
        bill.SetFieldDefs(BillFields());
        lines.SetFieldDefs(LineFields());
        bill.Open();
        lines.Open();
        form = std::make_unique<TBillTestForm>(&lines);
        handler.form = form.get();
        handler.BillConfig->IsGoodsBill = goodsBill;
        handler.BillConfig->BillTypeCode = QStringLiteral("Sale");
        data().SetBillDataSet(&bill);
        data().SetDetailDataSet(&lines);
        data().InitDataTableEvents();
    }

    // These three dereference helpers that the handler's constructor makes, so they can already be
    // used in the constructor body above.
    TqzBillDataObject &data() { return *handler.BillDataObject; }
    TqzBillRecalc &recalc() { return *handler.Recalc; }
    TqzBillGoodsList &goods() { return *handler.GoodsList; }

    // Members are destroyed from the bottom up: the handler goes first, then the form, then the
    // tables both of them point to. Keep the tables declared first.
    TDADataTable bill{QStringLiteral("Bill")};
    TDADataTable lines{QStringLiteral("BillDetail")};
    std::unique_ptr<TBillTestForm> form;
    TBillTestHandler handler;
};

} // namespace BillModelTest
