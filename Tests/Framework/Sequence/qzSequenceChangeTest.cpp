// The serial-number change bill of qzSequence.so against the server program
// over 127.0.0.1 on copies of the demo profile with the phones SN008X …
// SN011X in 主仓库: a number chosen from the stock list, renamed, saved and
// posted; the duplicate checks of old and new numbers; the refusals of a
// bill without store house, of a line without numbers and of goods without
// serial numbers; the empty stock list of a posted bill; the posting's
// refusals of a number not in stock or already there.

#include "SequenceClient.h"

#include "fuSequenceChange.h"

#include "Actions/qzBillGoodsList.h"
#include "Actions/qzBillSequenceSupport.h"
#include "Actions/qzBillValidator.h"
#include "fuSequenceCode.h"
#include "qzClientDBUtils.h"
#include "qzROMapping.h"

#include "qzExceptions.h"

#include "cxEdit.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"


namespace {

using namespace SequenceTest;

// Drives the change bill through its form, its bill handler and the handler's serial-number
// processor. OpenChange comes first in a test, since it sets the handler and form that the other
// helpers use; AddLine and ChooseOld then fill the detail table, and the test calls the checks,
// the save or the posting on the handler. Whatever opens a modal window runs while a ModalAnswers
// object is alive, which answers the window and keeps its text for comparison. The posting tests
// read the result back from the database with Stock.
class SequenceChange : public SequenceClient
{
protected:
    // The ASSERTs leave only this function, so after a failed open the test itself goes on.
    // Without withStore the bill has its operator but no store house, which the refusals test
    // needs.
    void OpenChange(bool withStore = true)
    {
        handler = Open<TqzBillActionHandler>(QStringLiteral("序列号调整单"));
        ASSERT_NE(handler, nullptr);
        // Made by the module from the same sources.
        form = static_cast<TfmSequenceChange *>(handler->GetActionForm());
        ASSERT_NE(form, nullptr);
        handler->BillDataObject->SetBillValueBatch({{QStringLiteral("Operator_Id"), 10101}});
        if (withStore)
            handler->BillDataObject->SetBillValueBatch({{QStringLiteral("DestStorehouse_Id"), kMainStore}});
    }
    // A line of the goods with its old and new numbers (left as given when
    // null).
    void AddLine(qint64 goods, const QVariant &oldCode, const QVariant &newCode)
    {
        TDADataTable *lines = handler->GetDetailDataSet();
        // A current line without goods is filled in place; only one that already has goods calls
        // for an append. The check reads the current row, so successive calls rely on the last
        // line added still being current.
        if (!lines->IsEmpty() && !lines->FieldByName(QStringLiteral("Goods_Id")).IsNull()) {
            form->PostPendingEdit();
            lines->Append();
        }
        // Without the stock list that adding serial goods opens.
        TqzBillSequenceProcessor *serials = handler->SequenceProcessor();
        serials->Enabled = false;
        // The goods id is handed over as text between tildes: 10752 becomes ~10752~.
        form->AddDetailGoods(QStringLiteral("~%1~").arg(goods), 1);
        serials->Enabled = true;
        // Works whether AddDetailGoods leaves the line in edit state or already posted; an edit
        // under way is not started again.
        if (!TqzClientDBUtils::DataSetInEdit(*lines))
            lines->Edit();
        if (!oldCode.isNull())
            lines->FieldByName(QStringLiteral("OldSequenceCode")).SetValue(oldCode);
        if (!newCode.isNull())
            lines->FieldByName(QStringLiteral("NewSequenceCode")).SetValue(newCode);
        lines->Post();
    }
    // The old number's ellipsis on the current line, the stock list
    // answered by the step.
    void ChooseOld(const std::function<void(TfmSequenceCode &)> &step)
    {
        auto *button = qobject_cast<TcxButtonEditProperties *>(
            form->GetGridColumnByName(QStringLiteral("cvBillDetaiOldSequence"))->Properties());
        ASSERT_NE(button, nullptr);
        // Set up before the click, because the handler returns only once the modal list is closed;
        // the step therefore has to close the dialog itself, as with actOk.
        ModalAnswers answers({[step](QWidget *w) {
            auto *dialog = qobject_cast<TfmSequenceCode *>(w);
            ASSERT_NE(dialog, nullptr) << DialogTest::Describe(w);
            step(*dialog);
        }});
        button->OnButtonClick(nullptr, 0);
    }
    QStringList Tips(const std::function<void()> &step)
    {
        // Presses the first button of the message the step brings up. Comparing the result with a
        // list of one text also proves that exactly one message came.
        ModalAnswers answers({ModalAnswers::Button(0)});
        step();
        return answers.texts;
    }
    // Closes the changed bill without saving it.
    void CloseUnsaved()
    {
        ModalAnswers answers({ModalAnswers::Button(1)});
        ActionController()->CloseAll();
        // Also proves that the bill counted as changed: without the question the list of texts
        // would be empty.
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("单据内容已经改变，是否保存？")});
    }

    // Borrowed pointers, null until OpenChange and set anew by each call of it; the tests never
    // delete them.
    TqzBillActionHandler *handler = nullptr;
    TfmSequenceChange *form = nullptr;
};

TEST_F(SequenceChange, ANumberChosenFromStockIsRenamedWhenTheBillIsPosted)
{
    StartClient();
    OpenChange();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("序列号调整单"));
    EXPECT_EQ(form->findChild<TdxLayoutItem *>(QStringLiteral("StorehouseItem"))->Caption(), QStringLiteral("调整仓库："));
    EXPECT_FALSE(form->findChild<TdxLayoutItem *>(QStringLiteral("PartnerItem"))->isVisibleTo(form));
    EXPECT_EQ(form->GetFirstFocusControl(), form->edStoreHouse);
    // The serial-number view has no button here, whereas a sale's form has one for the same
    // action.
    EXPECT_EQ(form->BarItemOf(form->actSequenceView), nullptr);
    EXPECT_EQ(form->GetGridColumnByName(QStringLiteral("cvBillDetailQTY2"))->Caption(), QStringLiteral("库存数量"));

    // Both numbers stay unset, so the old number checked below can only have come from the stock
    // list.
    AddLine(kPhone, QVariant(), QVariant());
    QStringList offered;
    QString title;
    ChooseOld([&](TfmSequenceCode &dialog) {
        title = dialog.windowTitle();
        const int code = dialog.cdsMain->Fields().IndexOf(QStringLiteral("SequenceCode"));
        for (int i = 0; i < dialog.cdsMain->RecordCount(); ++i)
            offered << dialog.cdsMain->RowValues(i).value(code).toString();
        // Ok takes the row the cursor is on. SN009X is the second of the four, so a choice that
        // merely took the first row would show.
        ASSERT_TRUE(dialog.cdsMain->Locate(QStringLiteral("SequenceCode"), {QStringLiteral("SN009X")}));
        Shot(&dialog, "fuSequenceChangeStock");
        dialog.actOk->trigger();
    });
    EXPECT_EQ(title, QStringLiteral("序列号选择"));
    EXPECT_EQ(offered, (QStringList{"SN008X", "SN009X", "SN010X", "SN011X"}));
    TDADataTable *lines = handler->GetDetailDataSet();
    EXPECT_EQ(lines->FieldByName(QStringLiteral("OldSequenceCode")).AsString(), QStringLiteral("SN009X"));
    lines->Edit();
    lines->FieldByName(QStringLiteral("NewSequenceCode")).SetValue(QStringLiteral("SN109X"));
    lines->Post();
    // A change moves no quantity: 0, where a purchase line has 1 and a sale line -1.
    EXPECT_EQ(lines->FieldByName(QStringLiteral("InOut")).AsInteger(), 0);
    Shot(form, "fuSequenceChange");

    handler->SaveBill();
    // Saving gives the bill its positive id; posting is tried only after that.
    ASSERT_GT(handler->BillId, 0);
    handler->PostBill();
    ASSERT_EQ(handler->BillStatus, bsAudited);
    // Stock sorts by number, so the renamed SN109X comes last and SN009X is gone; the count stays
    // at four.
    EXPECT_EQ(Stock(kPhone), QStringLiteral("SN008X,SN010X,SN011X,SN109X"));

    // A posted bill offers no numbers.
    TqzBillSequenceProcessor *serials = handler->SequenceProcessor();
    serials->FillStocksDataSet();
    // Either a closed dataset or an open one without rows will do.
    EXPECT_FALSE(serials->StocksDataSet()->Active() && !serials->StocksDataSet()->IsEmpty());
}

TEST_F(SequenceChange, RepeatedOldOrNewNumbersOfOneGoodsAreToldWithItsName)
{
    StartClient();
    ClientConfig()->CanMultiInfo = true;
    OpenChange();
    TqzBillSequenceProcessor *serials = nullptr;
    AddLine(kPhone, QStringLiteral("A1"), QStringLiteral("B1"));
    // Numbers are compared with regard to case: a1 beside A1 and b1 beside B1 are no repeats.
    AddLine(kPhone, QStringLiteral("a1"), QStringLiteral("b1"));
    // The same number as an old and as a new one is no repeat either.
    AddLine(kPhone, QStringLiteral("B1x"), QStringLiteral("A1"));
    serials = handler->SequenceProcessor();
    ASSERT_NE(serials, nullptr);
    EXPECT_FALSE(serials->CheckDuplicated());

    // Only the old number repeats, that of the first line; C1 is new, so the message must speak of
    // the old one.
    AddLine(kPhone, QStringLiteral("A1"), QStringLiteral("C1"));
    EXPECT_EQ(Tips([&] { EXPECT_TRUE(serials->CheckDuplicated()); }),
              QStringList{QStringLiteral("商品“智能手机”的调整前序列号“A1”发生重复，请检查！")});
    // The table is in its own order again, on the repeated line.
    EXPECT_EQ(handler->GetDetailDataSet()->IndexFieldNames(), QString());
    EXPECT_EQ(handler->GetDetailDataSet()->FieldByName(QStringLiteral("NewSequenceCode")).AsString(),
              QStringLiteral("C1"));

    TDADataTable *lines = handler->GetDetailDataSet();
    // The check left the cursor on the fourth line, so this edit changes that one. D1 removes the
    // old repeat, and b1 now equals the second line's new number, not the first line's B1.
    lines->Edit();
    lines->FieldByName(QStringLiteral("OldSequenceCode")).SetValue(QStringLiteral("D1"));
    lines->FieldByName(QStringLiteral("NewSequenceCode")).SetValue(QStringLiteral("b1"));
    lines->Post();
    EXPECT_EQ(Tips([&] { EXPECT_TRUE(serials->CheckDuplicated()); }),
              QStringList{QStringLiteral("商品“智能手机”的调整后序列号“b1”发生重复，请检查！")});
    CloseUnsaved();
}

TEST_F(SequenceChange, RefusalsOfTheBillAndItsLines)
{
    StartClient();
    OpenChange(false);
    AddLine(kPhone, QStringLiteral("SN009X"), QStringLiteral("SN109X"));
    TqzBillSequenceProcessor *serials = handler->SequenceProcessor();
    // The processor tells its reason and then throws EqzAbort. The throw is caught inside the
    // step, so that Tips can still return the text.
    EXPECT_EQ(Tips([&] { EXPECT_THROW(serials->FillStocksDataSet(), EqzAbort); }),
              QStringList{QStringLiteral("选择序列号必须有确定的仓库，请先选择仓库！")});
    EXPECT_EQ(Tips([&] { EXPECT_FALSE(handler->Validator->CheckBill()); }), QStringList{QStringLiteral("请选择仓库！")});

    handler->BillDataObject->SetBillValueBatch({{QStringLiteral("DestStorehouse_Id"), kMainStore}});
    TDADataTable *lines = handler->GetDetailDataSet();
    lines->Edit();
    // Blanks alone count as an empty number.
    lines->FieldByName(QStringLiteral("NewSequenceCode")).SetValue(QStringLiteral("  "));
    lines->Post();
    EXPECT_EQ(Tips([&] { EXPECT_THROW(handler->BeforeSave(), EqzAbort); }),
              QStringList{QStringLiteral("调整后序列号不能为空！")});
    lines->Edit();
    // The new number is still blank here, so the message about the old one shows that the old
    // number is checked first.
    lines->FieldByName(QStringLiteral("OldSequenceCode")).SetValue(QString());
    lines->Post();
    EXPECT_EQ(Tips([&] { EXPECT_THROW(handler->BeforeSave(), EqzAbort); }),
              QStringList{QStringLiteral("调整前序列号不能为空！")});

    // The goods go into the bill's goods list only, not onto a line: CheckSelectedGoods is called
    // directly with the entry found there.
    handler->GoodsList->AddGoods(kCola);
    TqzGoodsInfo *cola = handler->GoodsList->FindGoods(kCola);
    ASSERT_NE(cola, nullptr);
    EXPECT_EQ(Tips([&] { EXPECT_FALSE(handler->Validator->CheckSelectedGoods(cola)); }),
              QStringList{QStringLiteral("“%1”不是序列号管理商品！").arg(cola->name)});
    CloseUnsaved();
}

TEST_F(SequenceChange, PostingRefusesANumberNotInStockOrOneAlreadyThere)
{
    StartClient();
    struct Case
    {
        const char *oldCode;
        const char *newCode;
        const char *refusal;
    };
    // Each case breaks one rule: SN999X is not in stock while SN109X is free, and SN009X is in
    // stock while SN010X is there already.
    for (const Case &c : {Case{"SN999X", "SN109X", "序列号“SN999X”不在库存中！"},
                          Case{"SN009X", "SN010X", "序列号“SN010X”已在库存中！"}}) {
        OpenChange();
        AddLine(kPhone, QString::fromLatin1(c.oldCode), QString::fromLatin1(c.newCode));
        handler->SaveBill();
        ASSERT_GT(handler->BillId, 0);
        const QStringList tips = Tips([&] {
            // The refusal may end in EqzAbort; the test judges by the message, the status and the
            // stock instead.
            try {
                handler->PostBill();
            } catch (const EqzAbort &) {
            }
        });
        // Has to stop the test on an empty list, since first() below needs an element.
        ASSERT_EQ(tips.size(), 1) << c.oldCode;
        EXPECT_TRUE(tips.first().contains(QString::fromUtf8(c.refusal))) << tips.first().toStdString();
        EXPECT_EQ(handler->BillStatus, bsNormal);
        // The unchanged stock is also what the next case starts from, as both run on one database.
        EXPECT_EQ(Stock(kPhone), QStringLiteral("SN008X,SN009X,SN010X,SN011X"));
        ActionController()->CloseAll();
    }
}

} // namespace
