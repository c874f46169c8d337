#pragma once
// What the repair module's reports share: a query tab over one selectable
// procedure of the profile (run through the query service's
// "ExecuteQueryBySP"), without the date panel, with the report tool bar;
// the extended properties of the goods ("P6" … "P9") as columns; without
// the serial-number module the serial column (and, where the report has
// one, the serial condition) hidden.

#include "fuQueryAction.h"

#include "Actions/qzQueryActions.h"

#include "cxGrid.h"

class QLabel;
class TcxCustomEdit;
class TcxGridDBColumn;

class TfmRepairReport : public TfmQueryAction
{
    Q_OBJECT
public:
    TfmRepairReport(const QString &logicalName, QWidget *parent = nullptr);

    // The serial-number condition, on reports that have one.
    TcxCustomEdit *edSequenceCode = nullptr;

    void InitToolBar() override;
    // No serial numbers: the "序列号" column and condition hidden.
    virtual void HideSequence();

    struct Column
    {
        const char *field;
        const char *caption;
    };
    // The columns, in order, named "cv" + field.
    void AddColumns(std::initializer_list<Column> columns);
    TcxGridDBColumn *ColumnOf(const char *field) const { return cvQuery->GetColumnByFieldName(QLatin1String(field)); }
    // Shown as a day without its time.
    void DateOnly(std::initializer_list<const char *> fields);
    // The repair codes as their texts.
    void WarrantTexts(const char *field);
    void RepairTypeTexts(const char *field);
    void PriorityTexts(const char *field);
    // A row count "共计:0条明细" in the column's footer.
    void CountFooter(const char *field);
    // The serial-number condition ("序列号"), its text passed as entered.
    void AddSequenceCondition();
};

class TqzRepairReportAction : public TqzQueryActionHandler
{
    Q_OBJECT
public:
    using TqzQueryActionHandler::TqzQueryActionHandler;
    void OnInit() override;
    void BeforeCreateGridColumnController() override;

protected:
    TfmRepairReport *ReportForm();
    // The client's edit style on the form's column of the field.
    void StyleColumns(std::initializer_list<const char *> fields, const QString &style);
};
