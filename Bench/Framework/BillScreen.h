#pragma once
// The ground of the bill-screen benchmarks: the server program's data
// module on 127.0.0.1 with a copy of the demo profile that the benchmark
// grows, and the administrator's client with the built qzSystem.so,
// qzBillActions.so and the test bill module qzTestBills.so, one bill
// screen open in a shown main window.

#include "ClientScreen.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillRecalc.h"
#include "qzClientDBUtils.h"

#include "DADataTable.h"

#include <functional>

struct BillScreen : ClientScreen
{
    TqzBillActionHandler *handler = nullptr;

    // prepare gets the profile's database file before the server starts;
    // action names the bill screen opened (its handler in handler). With
    // catalogue, every module of the client's catalogue is in the program
    // folder and loaded after the login, as the client program does, before
    // the screen opens.
    BillScreen(const QString &profile, const QString &action, const std::function<void(const QString &database)> &prepare,
               bool catalogue = false)
        : ClientScreen(profile, {QStringLiteral("qzBillActions.so"), QStringLiteral("qzTestBills.so")}, prepare)
    {
        if (catalogue)
            LoadCatalogue();
        if (!ActionController()->ExecuteAction(action))
            qFatal("the %s screen did not open", qPrintable(action));
        handler = qobject_cast<TqzBillActionHandler *>(ActionRepository()->GetActionHandler(action));
        if (!handler)
            qFatal("no %s handler", qPrintable(action));
    }
    // The changes of the bill on screen dropped, as after a save.
    void DropChanges()
    {
        for (TDADataTable *table : handler->GetBillDataSetsNotNil())
            if (table->State() == TDADatasetState::Edit || table->State() == TDADatasetState::Insert)
                table->Post();
        TqzClientDBUtils::ClearDeltas(handler->GetBillDataSetsNotNil());
        handler->NewBillPending = false;
    }
    // Lines of an incoming bill on screen, goods firstGoods + i on line i,
    // written as the bill form writes them.
    void AddPurchaseLines(int count, qint64 firstGoods)
    {
        TqzBillDataObject *data = handler->BillDataObject;
        TDADataTable *lines = handler->GetDetailDataSet();
        for (int i = 0; i < count; ++i) {
            lines->Append();
            data->SetDetailValueBatch({{QStringLiteral("id_"), Framework()->GetId()},
                                       {QStringLiteral("Goods_Id"), firstGoods + i},
                                       {QStringLiteral("BaseGoodsId"), firstGoods + i},
                                       {QStringLiteral("GoodsRate"), 1},
                                       {QStringLiteral("INOUT"), 1},
                                       {QStringLiteral("Qty"), 1 + i % 7},
                                       {QStringLiteral("Price"), 0.5 + i % 13}});
            handler->Recalc->CalcTotalMoney(*lines);
            lines->Post();
        }
    }
};
