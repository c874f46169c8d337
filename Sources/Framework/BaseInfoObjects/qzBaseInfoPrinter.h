#pragma once
// Printing base-information lists (goods, partners, store houses ...) as
// the list action shows them: the rows of the class chosen or of the last
// search, read anew from the server's print table of the kind, filtered and
// sorted like the list's grid, printed under the captions of the server's
// alias table. The report, the print table and the adapters are the system
// module's; a kind names its print table in InitPrintProperties.
//
//     class TGoodsPrinter : public TqzBaseInfoPrinter {
//         using TqzBaseInfoPrinter::TqzBaseInfoPrinter;
//         void InitPrintProperties() override { PrintTableName = "PRINT_GOODS"; }
//     };
//     TqzBaseInfoPrinterClass TGoodsAction::GetPrinterClass() {
//         return BaseInfoPrinterClassOf<TGoodsPrinter>();
//     }
//
// Also the default layout of a list style (TqzBaseInfoTemplateCreator).

#include "Printers/qzPrinter.h"

#include <functional>
#include <memory>

class TqzBaseInfoAction;
class TqzBaseInfoPrinter;

// How an action makes its printer: constructed, its datasets taken, its
// styles loaded and its print properties set.
using TqzBaseInfoPrinterClass = std::function<std::unique_ptr<TqzBaseInfoPrinter>(TqzBaseInfoAction *)>;

template <class T, class... Args>
TqzBaseInfoPrinterClass BaseInfoPrinterClassOf(Args... args);

class TqzBaseInfoPrinter : public TqzPrinter
{
    Q_OBJECT
public:
    explicit TqzBaseInfoPrinter(TqzBaseInfoAction *handler);
    ~TqzBaseInfoPrinter() override;

    // The report's dataset over PrintTable, named like the action.
    TfrxDBDataset *PrintDataSet = nullptr;
    // The rows printed; also the dataset that is sorted like the grid.
    TDADataTable *PrintTable = nullptr;
    // The "FieldName", "Caption", "IsVisible" rows of the print table.
    TDADataTable *AliasTable = nullptr;
    // The print table asked of the server; empty unless a kind sets it.
    QString PrintTableName;

    TqzBaseInfoAction *BaseInfoHandler() const { return m_handler; }

    // The grid's filter on PrintTable, or its filtering off.
    virtual void ProcessFilter();
    // Runs once the printer is made; a kind sets PrintTableName here.
    virtual void InitPrintProperties() {}

    // Loads the style (-1: the current one, "没有指定打印格式！" when there
    // is none), reads the rows, sorts them like the grid and sets the
    // captions.
    void PrepareReport(qint64 styleId) override;
    void InitDataSets() override;
    void InitReportDataSets() override;
    // The visible alias rows become the report dataset's "FIELD=别名" list.
    void ProcessAlias() override;
    // Reads the rows of the action's last class or search into PrintTable.
    void PrepareReportData() override;
    // The grid's sorted columns, the class fields as "ClassId".
    void ProcessSort() override;
    TDADataTable *GetSortDataSet() override { return PrintTable; }
    TcxGridDBTableView *GetSortView() override;
    bool BeforeDesign() override;
    void BeforePrint() override;
    void AfterPrint() override;

private:
    TqzBaseInfoAction *m_handler;
};

// The printer class T, made with the action and the arguments given here.
template <class T, class... Args>
TqzBaseInfoPrinterClass BaseInfoPrinterClassOf(Args... args)
{
    return [args...](TqzBaseInfoAction *action) -> std::unique_ptr<TqzBaseInfoPrinter> {
        auto printer = std::make_unique<T>(action, args...);
        printer->Initialize();
        printer->InitPrintProperties();
        return printer;
    };
}

class TqzBaseInfoTemplateCreator : public TqzTemplateCreator
{
public:
    using TqzTemplateCreator::TqzTemplateCreator;
    // The report dataset named like the action; "找不到基本信息打印数据集！"
    // when there is none.
    TfrxDBDataset *GetDetailDataSet() override;
};
