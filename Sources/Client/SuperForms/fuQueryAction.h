#pragma once
// The form of every query action of the plug-in modules: a condition panel
// with a date range ("日期选择" and its fast dates, "起始日期", "结束日期")
// over a read-only result grid ("gdQuery"). The query handler
// (TqzQueryActionHandler) runs the query; the form binds its conditions
// (BindParams), checks the dates, marks itself busy while the query runs,
// opens the bill of a result row, gives the printer its header fields
// (from "Config/qzQueryHeaderFooter.xml") and offers the locate dialog.
//
// A descendant puts its own conditions into cxGroupBox1 (AddCondition),
// sets the logical name of cdsQuery to its dataset, adds its columns to
// cvQuery and builds its tool bar in InitToolBar.

#include "fuActionForm.h"

#include "Printers/qzQueryPrinter.h"
#include "qzFormIntf.h"

#include "DADataTable.h"
#include "frxDBSet.h"

#include <QtCore/QDate>


class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class TcxDateEdit;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;
class TqzQueryActionHandler;
class TqzQueryParamObject;

class TfmQueryAction : public TqzActionForm, public IqzQueryForm, public IqzQueryHeaderFooter
{
    Q_OBJECT
    Q_INTERFACES(IqzQueryForm IqzQueryHeaderFooter)
public:
    Q_INVOKABLE explicit TfmQueryAction(QWidget *parent = nullptr);
    ~TfmQueryAction() override;

    // The begin and end of a fast date ("今天" ... "全部") for the day
    // given; false for a text that is no fast date. Weeks start on Monday.
    static bool FastDateRange(const QString &item, const QDate &today, QDate &begin, QDate &end);

    // Condition panel.
    QWidget *Panel1;
    QGroupBox *gbQueryConditions;
    QLabel *lbCaption;
    QWidget *cxGroupBox1;
    QWidget *plDateInput;
    QComboBox *edFastDate;
    TcxDateEdit *edBeginDate;
    TcxDateEdit *edEndDate;
    // Result.
    TcxGrid *gdQuery;
    TcxGridDBTableView *cvQuery;
    TcxGridDBColumn *cvMutiUnitDescript;
    TcxGridDBColumn *cvMutiUnitQty;
    TcxGridDBColumn *cvExpProperty1;
    TcxGridDBColumn *cvExpProperty2;
    TcxGridDBColumn *cvExpProperty3;
    TcxGridDBColumn *cvExpProperty4;
    TDADataTable cdsQuery;
    TDADataTable mdsHeader;
    TDADataTable mdsFooter;
    TfrxDBDataset fdsHeader;
    TfrxDBDataset fdsFooter;
    TfrxDBDataset frdsQuery;
    // Actions.
    QAction *actQuery;
    QAction *actPrintPreview;
    QAction *actPrint;
    QAction *actExport;
    QAction *actPrintStyles;
    QAction *actLocate;
    QAction *actSequence;

    TqzQueryActionHandler *QueryHandler() const;
    TqzQueryParamObject *ParamObject() const { return m_paramObject; }

    // IqzBaseForm / IqzActionForm: the action form's.
    TqzActionHandler *GetActionObject() override { return TqzActionForm::GetActionObject(); }
    void SetActionObject(TqzActionHandler *actionObject) override;
    void InitForm() override;
    TdxLayoutItem *FindLayoutItem(QWidget *control) override { return TqzActionForm::FindLayoutItem(control); }
    TdxBarManager *GetBarManager() override { return TqzActionForm::GetBarManager(); }
    void SetBarManager(TdxBarManager *barManager) override { TqzActionForm::SetBarManager(barManager); }
    QWidget *GetImplObject() override { return this; }
    QWidget *GetFormControl(const QString &name) override { return TqzActionForm::GetFormControl(name); }
    QObject *GetFormComponent(const QString &name) override { return TqzActionForm::GetFormComponent(name); }
    void CreateToolBar() override { TqzActionForm::CreateToolBar(); }
    void InitToolBar() override {}
    void SetControlProperties() override {}
    bool CanExit() override { return true; }
    QAction *FindAction(const QString &name) override { return TqzActionForm::FindAction(name); }
    void SetControlFocus(const QString &name) override { TqzActionForm::SetControlFocus(name); }
    TcxGrid *GetExportGrid() override;
    TcxLookAndFeelKind GetUIStyle() override { return TqzActionForm::GetUIStyle(); }

    // IqzQueryForm
    void BindParams() override {}
    void InitReport(TfrxReport *report) override { Q_UNUSED(report) }
    TcxGridDBTableView *GetQueryView() override { return cvQuery; }
    void StartQuery() override;
    void EndQuery() override;
    bool GetIsQuerying() override { return m_querying; }

    // IqzQueryHeaderFooter: the header fields the configuration file names
    // for the action's class.
    void InitHeaderFooter(TqzQueryPagerFields *headerFields, TqzQueryPagerFields *footerFields) override;

    // The fast date: the item's range in the date edits.
    void ApplyFastDate();
    // The bill of the focused row (ShowBill, or the form's "actShowDetail").
    void OpenRowBill();
    virtual void ShowBill();
    virtual void InitQueryForm() {}
    // The first of "BillId", "Bill_Id", "ABillId", "Id_", "Y_ID" the
    // result has, replaced by a non-null "SPECIAL_ID" or "ASPECIAL_ID";
    // 0 when the result has none of the five.
    qint64 RowBillId(int row);
    void AdjustForSmallScreen() override;
    void UpdateActions() override;

    // A captioned condition control in cxGroupBox1, in a grid of two
    // caption/control pairs per row.
    void AddCondition(const QString &caption, QWidget *control);

protected:
    void FormCreate() override;

private:
    void runQuery();
    void runExit();
    void fillPeriods();
    // The text of a header field's control.
    QVariant controlValue(const QString &controlName, const QString &valueProperty);

    TqzQueryParamObject *m_paramObject = nullptr;
    // The accounting periods offered in edFastDate, after its separator.
    struct Period
    {
        QString name;
        QDate begin;
        QDate end;
    };
    QList<Period> m_periods;
    QGridLayout *m_conditions = nullptr;
    int m_conditionCount = 0;
    bool m_querying = false;
    bool m_filling = false;
    bool m_formInitialised = false;
};
