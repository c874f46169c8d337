#pragma once
// The figures of the home page's tip panel. Each warning processor knows
// whether it takes part in a refresh, which item of the main window it
// writes, which server operation gives its figure and which action opens
// the details behind it; the controller owns them, refreshes them in one go
// and binds each item's click to its processor.
//
//     WarnController()->SetMainForm(window);
//     WarnController()->BindLayoutItems();
//     WarnController()->RefreshAll();   // raises the first failure

#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>

#include <memory>
#include <vector>

class TdxLayoutItem;
class TfmMain;

class TqzWarnProcessor
{
public:
    virtual ~TqzWarnProcessor() = default;

    // Whether the processor takes part in a refresh.
    virtual bool GetEnabled() = 0;
    // The item it writes and whose click opens the detail, or nullptr.
    virtual TdxLayoutItem *GetLayoutItem() = 0;
    // Opens the detail action with its one parameter.
    virtual void ShowDetail() = 0;
    // Asks the server and writes the answer.
    virtual void RefreshWarning() = 0;

    // The last figure received (not every processor writes it).
    qint32 WarnCount = 0;
    // Kept for the detail: the stock warning's store-house id; empty until
    // written.
    QVariant WarnData;
    QPointer<TfmMain> MainForm;

protected:
    // The figure into WarnCount and the item's caption (a negative figure
    // as 0); with `image`, image 2 below 1 and image 21 from 1 on.
    void WriteCount(qint32 count, bool image);
    // Runs the action with one input parameter; nothing when no module
    // offers the action.
    static void OpenDetail(const QString &action, const QString &param, const QVariant &value);
};

// The class of a processor: makes one with its plain constructor.
using TqzWarnProcessorClass = std::unique_ptr<TqzWarnProcessor> (*)();
template <class T>
TqzWarnProcessorClass WarnProcessorClass()
{
    return [] { return std::unique_ptr<TqzWarnProcessor>(new T); };
}

class TqzWarnController
{
public:
    // The processors of this process: the four account and stock warnings,
    // the VIP birthday reminder with the retail module loaded now, the
    // repair time-limit warning with the repair module loaded now, the two
    // expiry warnings, the twelve bill counts and the chart.
    TqzWarnController();
    ~TqzWarnController();

    void SetMainForm(TfmMain *form);
    // Each processor's item opens its detail when its caption is clicked.
    void BindLayoutItems();
    // Refreshes the enabled processors in order; a call while one runs
    // returns at once. The first failure ends the refresh (the later
    // processors keep their figures) and is raised after the wait cursor
    // and the busy flag are restored.
    void RefreshAll();
    // The chart alone, as the home page shows again (the day's sales made
    // meanwhile); nothing while a refresh runs or before a main window is
    // bound. A failure is logged and the chart keeps what it showed.
    void RefreshChart();
    void AddProcessors(std::initializer_list<TqzWarnProcessorClass> classes);

    const std::vector<std::unique_ptr<TqzWarnProcessor>> &Processors() const { return fProcessors; }
    bool Busy() const { return fBusy; }

    // Frees the single controller (the program's end).
    static void DestroyInstance();

private:
    std::vector<std::unique_ptr<TqzWarnProcessor>> fProcessors;
    QPointer<TfmMain> fMainForm;
    QList<QMetaObject::Connection> fBindings;
    bool fBusy = false;
};

// The single controller, made on the first call.
TqzWarnController *WarnController();

// --- the processors ------------------------------------------------------------------------------

class TqzStockWarnProcessor : public TqzWarnProcessor
{
public:
    bool GetEnabled() override;
    TdxLayoutItem *GetLayoutItem() override;
    void ShowDetail() override;
    void RefreshWarning() override;
};

class TqzParnterAccountWarnProcessor : public TqzWarnProcessor
{
public:
    bool GetEnabled() override;
    TdxLayoutItem *GetLayoutItem() override;
    void ShowDetail() override;
    void RefreshWarning() override;
};

class TqzOverLimitDayWarnProcessor : public TqzWarnProcessor
{
public:
    bool GetEnabled() override;
    TdxLayoutItem *GetLayoutItem() override;
    void ShowDetail() override;
    void RefreshWarning() override;
};

class TqzCompanyAccountWarnProcessor : public TqzWarnProcessor
{
public:
    bool GetEnabled() override;
    TdxLayoutItem *GetLayoutItem() override;
    void ShowDetail() override;
    void RefreshWarning() override;
};

class TqzVIPBirthPromptProcessor : public TqzWarnProcessor
{
public:
    bool GetEnabled() override;
    TdxLayoutItem *GetLayoutItem() override;
    void ShowDetail() override;
    void RefreshWarning() override;
};

class TqzCompleteLimitWarnProcessor : public TqzWarnProcessor
{
public:
    bool GetEnabled() override;
    TdxLayoutItem *GetLayoutItem() override;
    void ShowDetail() override;
    void RefreshWarning() override;
};

// The goods of the expiry report in the state of its type: 0 "报警"
// (near expiry), 1 "过期".
class TqzGoodsDateWarnProcessor : public TqzWarnProcessor
{
public:
    bool GetEnabled() override;
    TdxLayoutItem *GetLayoutItem() override;
    void ShowDetail() override;
    void RefreshWarning() override;

protected:
    explicit TqzGoodsDateWarnProcessor(int warnType) : fWarnType(warnType) {}

private:
    int fWarnType;
};

class TqzGoodsToDateWarnProcessor : public TqzGoodsDateWarnProcessor
{
public:
    TqzGoodsToDateWarnProcessor() : TqzGoodsDateWarnProcessor(0) {}
};

class TqzGoodsOverDateWarnProcessor : public TqzGoodsDateWarnProcessor
{
public:
    TqzGoodsOverDateWarnProcessor() : TqzGoodsDateWarnProcessor(1) {}
};

// A count of bills of one reminder kind (GetTipBillCount), its detail the
// action named with the kind as "p1".
class TqzBillCountProcessor : public TqzWarnProcessor
{
public:
    // Which groups of the panel it follows.
    enum TGate { gTip, gUnsettled, gYesterday };

    bool GetEnabled() override;
    TdxLayoutItem *GetLayoutItem() override;
    void ShowDetail() override;
    void RefreshWarning() override;

protected:
    TqzBillCountProcessor(int tipType, const char *action, TdxLayoutItem *TfmMain::*item, TGate gate)
        : fTipType(tipType), fAction(action), fItem(item), fGate(gate)
    {
    }

private:
    int fTipType;
    const char *fAction;
    TdxLayoutItem *TfmMain::*fItem;
    TGate fGate;
};

#define QZ_BILL_COUNT_PROCESSOR(Class)                                                \
    class Class : public TqzBillCountProcessor                                                                     \
    {                                                                                                              \
    public:                                                                                                        \
        Class();                                                                                                   \
    };
QZ_BILL_COUNT_PROCESSOR(TqzPurchaseBillCountProcessor)
QZ_BILL_COUNT_PROCESSOR(TqzSaleBillCountProcessor)
QZ_BILL_COUNT_PROCESSOR(TqzPurchaseOrderBillCountProcessor)
QZ_BILL_COUNT_PROCESSOR(TqzSaleOrderBillCountProcessor)
QZ_BILL_COUNT_PROCESSOR(TqzPayBillCountProcessor)
QZ_BILL_COUNT_PROCESSOR(TqzReceiveBillCountProcessor)
QZ_BILL_COUNT_PROCESSOR(TqzUnCompletedPurchaseBillCountProcessor)
QZ_BILL_COUNT_PROCESSOR(TqzUnCompletedSaleBillCountProcessor)
QZ_BILL_COUNT_PROCESSOR(TqzFeeBillCountProcessor)
QZ_BILL_COUNT_PROCESSOR(TqzInComeBillCountProcessor)
QZ_BILL_COUNT_PROCESSOR(TqzYsdSaleBillCountProcessor)
QZ_BILL_COUNT_PROCESSOR(TqzysdPurchaseBillCountProcessor)
#undef QZ_BILL_COUNT_PROCESSOR

// The chart of this month's business, through the framework service.
class TqzChartProcessor : public TqzWarnProcessor
{
public:
    bool GetEnabled() override;
    TdxLayoutItem *GetLayoutItem() override { return nullptr; }
    void ShowDetail() override {}
    void RefreshWarning() override;

    // The statement for a shop, a session id and a day (today): the
    // business per day from the first of that month up to the next day.
    static QString ChartSQL(qint64 shopId, qint64 sessionId, const QDate &today);
};
