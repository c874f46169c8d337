// qzSequence.so as the client loads it after login: one controller however
// often the library is loaded, its three actions under their fixed ids,
// the module counted as loaded so that bill forms show their serial-number
// buttons; and the fast input of serial numbers on a sale with its pick list.

#include "SequenceClient.h"

#include "fuBillAction.h"
#include "fuSequenceFastInput.h"
#include "fuSequenceList.h"

#include "Actions/qzBillSequenceSupport.h"
#include "HYModuleExports.h"
#include "qzActions.h"

#include "cxGrid.h"
#include "dxBar.h"

#include <QtCore/QLibrary>
#include <QtWidgets/QLineEdit>


namespace {

using namespace SequenceTest;

class SequenceModule : public SequenceClient
{
protected:
    // A sale in the main store on the bill form.
    TqzBillActionForm *OpenSale()
    {
        handler = Open<TqzBillActionHandler>(QStringLiteral("销售出库单"));
        if (!handler)
            return nullptr;
        handler->BillDataObject->SetBillValueBatch({{QStringLiteral("Partner_Id"), kCustomer},
                                                    {QStringLiteral("DestStorehouse_Id"), kMainStore}});
        // Made by the bill module from the same form base.
        return static_cast<TqzBillActionForm *>(handler->GetActionForm());
    }
    // The goods and serial numbers of the bill's lines, one text per line.
    QStringList Lines() const
    {
        QStringList lines;
        TDADataTable *detail = handler->GetDetailDataSet();
        TDADataTable *serials = handler->BillDataObject->GetSequenceDetailDataSet();
        serials->SetFiltered(false);
        const int code = serials->Fields().IndexOf(QStringLiteral("SequenceCode"));
        const int line = serials->Fields().IndexOf(QStringLiteral("BillDetailId"));
        for (int i = 0; i < detail->RecordCount(); ++i) {
            const QList<QVariant> &row = detail->RowValues(i);
            const QVariant goods = row.value(detail->Fields().IndexOf(QStringLiteral("Goods_Id")));
            if (goods.isNull())
                continue;
            QStringList codes;
            for (int s = 0; s < serials->RecordCount(); ++s)
                if (serials->RowValues(s).value(line) == row.value(detail->Fields().IndexOf(QStringLiteral("Id_"))))
                    codes << serials->RowValues(s).value(code).toString();
            lines << QStringLiteral("%1:%2").arg(goods.toLongLong()).arg(codes.join(u','));
        }
        return lines;
    }
    // Closes the changed sale without saving it.
    void CloseUnsaved()
    {
        ModalAnswers answers({ModalAnswers::Button(1)});
        ActionController()->CloseAll();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("单据内容已经改变，是否保存？")});
    }
    int StockQueries() const { return int(requests->Requests(u"ExecuteQueryBySP").size()); }

    TqzBillActionHandler *handler = nullptr;
};

TEST_F(SequenceModule, LoadsOnceWithItsThreeActionsAndTurnsTheBillFormsSerialButtonsOn)
{
    StartClient();
    EXPECT_TRUE(ModuleManager()->SequenceLoaded());
    struct Action
    {
        const char *name;
        qint64 id;
        qint64 hex;
        TqzActionType group;
    };
    for (const Action &a : {Action{"序列号调整单", 486050445195984892LL, 0x06BECC4E00D3BFFCLL, atStockBill},
                            Action{"序列号跟踪查询", 6784316803038560252LL, 0x5E26BC3000D3BFFCLL, atStockReport},
                            Action{"序列号库存查询", 8194234955791749240LL, 0x71B7C547020E5078LL, atStockReport}}) {
        EXPECT_EQ(a.id, a.hex);
        const TqzActionDescriptor *descriptor = ActionRepository()->GetActionProperties(QString::fromUtf8(a.name));
        ASSERT_NE(descriptor, nullptr) << a.name;
        EXPECT_EQ(descriptor->Id, a.id) << a.name;
        EXPECT_EQ(descriptor->ActionType, a.group) << a.name;
    }
    const TqzActionDescriptor *change = ActionRepository()->GetActionProperties(QStringLiteral("序列号调整单"));
    EXPECT_EQ(change->BillTypeCode, QStringLiteral("SequenceChange"));
    EXPECT_TRUE(change->HasGoodsDetail);

    // The same library loaded again answers the same controller.
    QLibrary again(folder->filePath(QStringLiteral("qzSequence.so")));
    ASSERT_TRUE(again.load()) << again.errorString().toStdString();
    auto controller = reinterpret_cast<HYGetModuleControllerProc>(again.resolve("HYGetModuleController"));
    auto crossPlatform = reinterpret_cast<HYGetCrossPlatformModuleProc>(again.resolve("HYGetCrossPlatformModule"));
    ASSERT_TRUE(controller && crossPlatform);
    QObject *first = controller();
    EXPECT_EQ(controller(), first);
    EXPECT_EQ(crossPlatform(), first);
    EXPECT_EQ(qobject_cast<THYModuleController *>(first)->ModuleName(), QStringLiteral("qzSequence.Library"));

    TqzBillActionForm *sale = OpenSale();
    ASSERT_NE(sale, nullptr);
    EXPECT_NE(sale->BarItemOf(sale->actSequenceView), nullptr);
    EXPECT_NE(sale->BarItemOf(sale->actSequenceFastInput), nullptr);
    CloseUnsaved();
    // Not unloaded here: the QLibrary objects of one file share one handle,
    // and unloading it would unmap the library while the module manager
    // still runs it (and holds names and classes that live in it).
}

TEST_F(SequenceModule, FastInputAddsTheGoodsOfTheNumberAndKeepsTheTextSelected)
{
    StartClient();
    TqzBillActionForm *sale = OpenSale();
    ASSERT_NE(sale, nullptr);
    // Freed before the sale, whose child it is.
    auto owned = std::make_unique<TfmSequenceFastInput>(sale);
    TfmSequenceFastInput &dialog = *owned;
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.show();
    dialog.edSequenceCode->setText(QStringLiteral("SN009X"));
    dialog.actOk->trigger();
    EXPECT_EQ(Lines(), QStringList{QStringLiteral("%1:SN009X").arg(kPhone)});
    EXPECT_EQ(dialog.StoreHouseId, kMainStore);
    EXPECT_EQ(dialog.edSequenceCode->selectedText(), QStringLiteral("SN009X"));
    EXPECT_TRUE(handler->SequenceProcessor()->Enabled);
    EXPECT_EQ(handler->PresetBatchItem, nullptr);

    // The next scan replaces the text and adds a second line.
    QTest::keyClicks(dialog.edSequenceCode, QStringLiteral("SN010X"));
    EXPECT_EQ(dialog.edSequenceCode->text(), QStringLiteral("SN010X"));
    QTest::keyClick(dialog.edSequenceCode, Qt::Key_Return);
    EXPECT_EQ(Lines(), (QStringList{QStringLiteral("%1:SN009X").arg(kPhone), QStringLiteral("%1:SN010X").arg(kPhone)}));
    Shot(&dialog, "fuSequenceFastInput");
    dialog.close();
    owned.reset();
    CloseUnsaved();
}

TEST_F(SequenceModule, ANumberOfTwoGoodsOpensThePickListWhoseOkTakesTheFocusedEntry)
{
    for (qint64 goods : {kPhone, kTablet})
        Exec(QStringLiteral("INSERT INTO SEQUENCESTOCK (ID_, STOREHOUSEID, GOODSID, SEQUENCECODE, REMARK) VALUES "
                            "(%1, %2, %3, 'SN500X', 'twice')")
                 .arg(97000 + goods)
                 .arg(kMainStore)
                 .arg(goods));
    StartClient();
    TqzBillActionForm *sale = OpenSale();
    ASSERT_NE(sale, nullptr);
    // Freed before the sale, whose child it is.
    auto owned = std::make_unique<TfmSequenceFastInput>(sale);
    TfmSequenceFastInput &dialog = *owned;
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    QStringList shown;
    QString title;
    {
        ModalAnswers answers({[&](QWidget *w) {
            auto *list = qobject_cast<TfmSequenceList *>(w);
            ASSERT_NE(list, nullptr);
            title = list->windowTitle();
            const int name = list->cdsMain.Fields().IndexOf(QStringLiteral("GoodsName"));
            for (int i = 0; i < list->cdsMain.RecordCount(); ++i)
                shown << list->cdsMain.RowValues(i).value(name).toString();
            EXPECT_EQ(list->cvSequenceList->FooterText(list->cvSequenceList->GetColumnByFieldName(
                          QStringLiteral("GoodsName"))),
                      QStringLiteral("总共2个序列号"));
            list->cvSequenceList->SetFocusedRowIndex(1);
            Shot(list, "fuSequenceList");
            list->actOk->trigger();
        }});
        dialog.edSequenceCode->setText(QStringLiteral("SN500X"));
        dialog.InputSequence();
    }
    EXPECT_EQ(title, QStringLiteral("序列号选择"));
    // By goods code: the tablet (PB001), then the phone (SM001), focused.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("平板电脑"), QStringLiteral("智能手机")}));
    EXPECT_EQ(Lines(), QStringList{QStringLiteral("%1:SN500X").arg(kPhone)});

    // A number nowhere: an empty list, whose OK cancels.
    bool empty = false;
    {
        ModalAnswers answers({[&](QWidget *w) {
            auto *list = qobject_cast<TfmSequenceList *>(w);
            ASSERT_NE(list, nullptr);
            empty = list->cdsMain.IsEmpty();
            list->actOk->trigger();
        }});
        dialog.edSequenceCode->setText(QStringLiteral("NOSUCH"));
        dialog.InputSequence();
    }
    EXPECT_TRUE(empty);
    EXPECT_EQ(Lines(), QStringList{QStringLiteral("%1:SN500X").arg(kPhone)});
    owned.reset();
    CloseUnsaved();
}

TEST_F(SequenceModule, OddNumbersFindNothingAndNoStoreHouseAsksForOneWithoutAQuery)
{
    StartClient();
    TqzBillActionForm *sale = OpenSale();
    ASSERT_NE(sale, nullptr);
    // Freed before the sale, whose child it is.
    auto owned = std::make_unique<TfmSequenceFastInput>(sale);
    TfmSequenceFastInput &dialog = *owned;
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    for (const QString &odd : {QStringLiteral("SN009X' OR '1'='1"), QString(200, u'S'), QString(300, u'S')}) {
        ModalAnswers answers({[](QWidget *w) {
            auto *list = qobject_cast<TfmSequenceList *>(w);
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(list->cdsMain.IsEmpty());
            list->actOk->trigger();
        }});
        dialog.edSequenceCode->setText(odd);
        dialog.InputSequence();
        EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(u'|').toStdString();
    }
    EXPECT_TRUE(Lines().isEmpty());
    // Bound, not written into a statement.
    const QByteArray sent = requests->Requests(u"ExecuteQueryBySP").last();
    EXPECT_TRUE(sent.contains("P_GETSEQLIST_BYCODE"));

    handler->BillDataObject->SetBillValueBatch({{QStringLiteral("DestStorehouse_Id"), QVariant()}});
    const int queries = StockQueries();
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        dialog.edSequenceCode->setText(QStringLiteral("SN009X"));
        dialog.InputSequence();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("在快速录入序列号前请先选择仓库!")});
    }
    EXPECT_EQ(StockQueries(), queries);
    owned.reset();
    CloseUnsaved();
}

} // namespace
