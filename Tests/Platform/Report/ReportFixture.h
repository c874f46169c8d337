/*
 * Builds a complete report in code, so tests can prepare, print or design one without a template
 * file. Goods fills a table and offers it through a dataset with aliased fields; Report registers
 * that dataset by address and refers to it by its user name and aliases, so the Goods object must
 * be made first and outlive the Report. The Add functions give each new object to its parent and
 * return a plain pointer for further changes. RunTool stands apart: it runs an external program
 * and hands back what it printed.
 */
#pragma once
// A small report over an in-memory goods table: page header, data header,
// master data, page footer with the page numbers, and a summary.

#include "DADataTable.h"
#include "DATypes.h"
#include "frxClass.h"
#include "frxDBSet.h"

#include "ProcessProgress.h"

#include <QtCore/QProcess>

#include <memory>

namespace ReportFixture {

// The height is copied from the band at the time of the call, so the band needs its height first;
// changing it later leaves the text object as it was. Every text starts with a full frame, which
// the caller can clear through the returned pointer.
inline TfrxMemoView *AddMemo(TfrxReport &report, TfrxBand *band, double left, double width, const QString &text)
{
    auto memo = std::make_unique<TfrxMemoView>();
    memo->Name = report.UniqueName(QStringLiteral("Memo"));
    memo->Left = left;
    memo->Width = width;
    memo->Height = band->Height;
    memo->Text = text;
    memo->Frame = fsAll;
    return band->Add(std::move(memo));
}

// T decides the kind of band. The name is drawn from the report, not the page, so it stays unique
// across pages.
template <class T> T *AddBand(TfrxReport &report, TfrxReportPage *page, const char *prefix, double top, double height)
{
    auto band = std::make_unique<T>();
    band->Name = report.UniqueName(QLatin1String(prefix));
    band->Top = top;
    band->Height = height;
    return page->Add(std::move(band));
}

// The dialog page "DialogPage1" captioned "打印条件", 320 by 160.
inline TfrxDialogPage *AddDialogPage(TfrxReport &report)
{
    auto page = std::make_unique<TfrxDialogPage>();
    page->Name = QStringLiteral("DialogPage1");
    page->Caption = QStringLiteral("打印条件");
    page->Width = 320;
    page->Height = 160;
    return report.AddDialogPage(std::move(page));
}

// A control of a dialog page, 120 by 21, 8 from the left and a row of 24
// below the controls before it.
inline TfrxDialogControl *AddControl(TfrxDialogPage *dialog, TfrxDialogControlKind kind, const char *name)
{
    auto control = std::make_unique<TfrxDialogControl>();
    control->Kind = kind;
    control->Name = QString::fromLatin1(name);
    control->Left = 8;
    // The count is taken before the new control is added: the first lands at 8, the second at 32,
    // the third at 56.
    control->Top = 8 + 24 * int(dialog->Controls().size());
    control->Width = 120;
    control->Height = 21;
    return dialog->Add(std::move(control));
}

// Goods rows: code, name, class, amount.
struct Goods
{
    // Table stands before DataSet because DataSet takes its address; members are destroyed in
    // reverse order, so the dataset goes first.
    TDADataTable Table{QStringLiteral("Goods")};
    TfrxDBDataset DataSet{QStringLiteral("单据明细"), &Table};

    explicit Goods(int rows)
    {
        // Fields are defined before the table opens, and it opens before rows are loaded. With
        // rows at 0 it stays open and empty.
        Table.SetFieldDefs({{QStringLiteral("CODE_"), TDADataType::String, 20},
                            {QStringLiteral("NAME_"), TDADataType::String, 60},
                            {QStringLiteral("CLASS_"), TDADataType::String, 20},
                            {QStringLiteral("AMOUNT_"), TDADataType::Float}});
        Table.Open();
        // Row 0 is G001, 商品1, 类0, 1.25; row 4 is G005, 商品5, 类1, 6.25. Four rows in a row share a
        // class, and three rows add up to 7.5.
        for (int i = 0; i < rows; ++i)
            Table.AddLoadedRow({QStringLiteral("G%1").arg(i + 1, 3, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i + 1),
                                QStringLiteral("类%1").arg(i / 4), 1.25 * (i + 1)});
        // The report's field binding and expressions use the names on the right, so a change here
        // must be made there too.
        DataSet.FieldAliases = {QStringLiteral("CODE_=编号"), QStringLiteral("NAME_=商品名称"),
                                QStringLiteral("CLASS_=类别"), QStringLiteral("AMOUNT_=金额")};
    }
};

// Doc owns the page and the bands; the pointers hold only while those objects stay in it.
struct Report
{
    TfrxReport Doc;
    TfrxReportPage *Page = nullptr;
    TfrxBand *Data = nullptr;
    TfrxBand *Summary = nullptr;
    TfrxBand *PageFooter = nullptr;

    explicit Report(TfrxDBDataset &goods)
    {
        // The footer prints [TotalPages], which is known only once all pages are laid out, hence
        // two passes.
        Doc.TwoPass = true;
        Doc.DataSetNames = {goods.UserName};
        Doc.DataSets().Add(&goods);
        auto page = std::make_unique<TfrxReportPage>();
        page->Name = QStringLiteral("Page1");
        Page = Doc.AddPage(std::move(page));
        auto *title = AddBand<TfrxReportTitle>(Doc, Page, "ReportTitle", 0, 60);
        AddMemo(Doc, title, 0, 700, QStringLiteral("销售单"))->Bold = true;
        auto *header = AddBand<TfrxHeader>(Doc, Page, "Header", 80, 25.9);
        AddMemo(Doc, header, 50, 150, QStringLiteral("商品名称"));
        AddMemo(Doc, header, 200, 150, QStringLiteral("金额"));
        Data = AddBand<TfrxMasterData>(Doc, Page, "MasterData", 120, 25.9);
        Data->DataSetName = goods.UserName;
        // The two data texts get their values in different ways: this one through a dataset and
        // field with no text of its own, the amount through an expression in brackets.
        auto *name = AddMemo(Doc, Data, 50, 150, QString());
        name->DataSetName = goods.UserName;
        name->DataField = QStringLiteral("商品名称");
        AddMemo(Doc, Data, 200, 150, QStringLiteral("[单据明细.\"金额\"]"));
        PageFooter = AddBand<TfrxPageFooter>(Doc, Page, "PageFooter", 300, 25.9);
        AddMemo(Doc, PageFooter, 0, 700, QStringLiteral("第[Page]页 共[TotalPages]页"))->Frame = 0;
        Summary = AddBand<TfrxReportSummary>(Doc, Page, "ReportSummary", 200, 25.9);
        // The sum names its band, so the data band added above must have received the name
        // MasterData1.
        AddMemo(Doc, Summary, 200, 150, QStringLiteral("[SUM(<单据明细.\"金额\">, MasterData1)]"));
    }
};

// The output of a program given the arguments; empty when it did not run.
inline QString RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A failed wait and a nonzero exit code both give an empty string, the same as a program that
    // printed nothing.
    if (!TestSupport::WaitWhileWorking(process) || process.exitCode() != 0)
        return QString();
    // Standard output alone is returned, read as UTF-8; messages on standard error are left out.
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace ReportFixture
