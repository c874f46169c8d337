/*
 * Checks how the lookup edits turn a record id into shown text, and a click or typed text into a
 * record id. The edits find their controller through SetSelectController, which the fixture points
 * at a fake one for each test. From there an edit asks for the selector of its SelectType, runs
 * Select or ChildSelect, and takes the result id as its value or writes it to the bound field. The
 * shown name comes back from the controller by key. Tests prepare the fake selector's answer
 * first, then click, then compare the recorded calls and the value.
 */
#include "PlainSelector.h"
#include "Selectors/qzSelectorInterfaces.h"
#include "qzExceptions.h"
#include "ybKeyValueEdit.h"

#include "DADataTable.h"
#include "cxGrid.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A selector that answers what the test prepared and notes each call.
class FakeSelector : public TestSupport::PlainSelector
{
public:
    // The flag is recorded as it stands during the call. The edit changes it just for the
    // selection and puts it back, so looking at it afterwards would not show what the selector was
    // given.
    bool Select(const QString &text, const QString &caption, qint64 currentId) override
    {
        calls << QStringLiteral("Select(%1,%2,%3) base=%4").arg(text, caption).arg(currentId).arg(int(onlyBaseGoods));
        return answer;
    }
    bool ChildSelect(const QString &parentCodeList, bool onlyLeaf, const QString &text) override
    {
        // The parent codes go in unchanged, commas included, so two codes look like two arguments
        // in the recorded text.
        calls << QStringLiteral("ChildSelect(%1,%2,%3)").arg(parentCodeList).arg(int(onlyLeaf)).arg(text);
        return answer;
    }
    qint64 GetResultId() override { return resultId; }
    bool GetOnlyBaseGoods() override { return onlyBaseGoods; }
    void SetOnlyBaseGoods(bool value) override { onlyBaseGoods = value; }

    // False plays the user who cancels.
    bool answer = true;
    qint64 resultId = 0;
    // Starts as true while the edits pass false by default, so a test can see both the change and
    // the return to the old value.
    bool onlyBaseGoods = true;
    QStringList calls;
};

// Partners 7 "华联超市" and 8 "百货大楼"; accounts under their own selector.
class FakeController : public IqzBaseInfoSelectController
{
public:
    // The pointers are lent: the selectors are members and live as long as the controller.
    // Partners and goods share one selector, and any kind not named here gets null, which the
    // edits must cope with.
    IqzBaseInfoSelector *GetSelector(TqzSelectType selectType, bool) override
    {
        if (selectType == stPartner || selectType == stGoods)
            return &partners;
        if (selectType == stAccount)
            return &accounts;
        return nullptr;
    }
    // The kind is ignored, so 7 and 8 give the same names for any SelectType. A null key converts
    // to 0 and so ends in the default branch without a name.
    QVariant GetFieldValueByKey(TqzSelectType, const QVariant &key, const QString &fieldName) override
    {
        if (fieldName.compare(QStringLiteral("NAME_"), Qt::CaseInsensitive) != 0)
            return QVariant();
        switch (key.toLongLong()) {
        case 7: return QStringLiteral("华联超市");
        case 8: return QStringLiteral("百货大楼");
        default: return QVariant();
        }
    }

    FakeSelector partners, accounts;
};

class LookupEditTest : public ::testing::Test
{
protected:
    // The controller is set globally, not per edit. It must be taken back before the fixture dies,
    // as the pointer would otherwise outlive the member it points to.
    void SetUp() override { SetSelectController(&controller); }
    void TearDown() override { SetSelectController(nullptr); }

    // A window with the edit and another field, shown and active.
    template <class Edit>
    Edit *inWindow()
    {
        // The window owns both fields once they are in its layout. A second call replaces the
        // window and deletes the earlier edit with it.
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        auto *edit = new Edit();
        edit->Properties()->SelectType = stPartner;
        layout->addWidget(edit);
        other = new QLineEdit();
        layout->addWidget(other);
        window->show();
        // Qt gives keyboard focus only inside the active window, so this comes before setFocus().
        // The other field takes the focus so that a test starts with the edit unfocused.
        QApplication::setActiveWindow(window.get());
        other->setFocus();
        return edit;
    }

    FakeController controller;
    std::unique_ptr<QWidget> window;
    QLineEdit *other = nullptr;
};

TEST_F(LookupEditTest, AllShowsOnlyOnAnEmptyUnfocusedPlainEdit)
{
    auto *edit = inWindow<TybBaseInfoEdit>();
    EXPECT_EQ(edit->Text(), QStringLiteral("<全 部>"));
    edit->setFocus();
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(edit->Text(), QString());
    other->setFocus();
    EXPECT_EQ(edit->Text(), QStringLiteral("<全 部>"));
    edit->SetEditValue(qint64(7));
    EXPECT_EQ(edit->Text(), QStringLiteral("华联超市"));

    // This edit is empty and unfocused like the first one, but it is the data-bound kind, where
    // the text for all records would misstate an empty field.
    auto *bound = new TybDBBaseInfoEdit();
    window->layout()->addWidget(bound);
    bound->RefreshText();
    EXPECT_EQ(bound->Text(), QString());
    // A grid column shows nothing either.
    EXPECT_EQ(edit->Properties()->GetDisplayValueFromKey(QVariant()), QString());
    // Without a controller there are no names at all.
    SetSelectController(nullptr);
    EXPECT_EQ(edit->Properties()->GetDisplayValueFromKey(qint64(7), edit), QString());
}

TEST_F(LookupEditTest, EnterOnTheCurrentRecordsTextOpensNoSelector)
{
    auto *edit = inWindow<TybBaseInfoEdit>();
    edit->SetEditValue(qint64(7));
    // Button 1 acts as the Enter key. The text is still the name of record 7, so there is nothing
    // to look up.
    edit->DoButtonClick(1);
    EXPECT_TRUE(controller.partners.calls.isEmpty());

    // Typed text is the search; the chosen record becomes the value.
    edit->SetText(QStringLiteral("百货"));
    controller.partners.resultId = 8;
    qint64 after = 0;
    edit->Properties()->AfterSelect = [&](qint64 id) { after = id; };
    edit->DoButtonClick(1);
    // The typed text is the search, the caption is empty and 7 is the value before the choice. The
    // edit's own OnlyBaseGoods is false, hence base=0 although the selector held true.
    EXPECT_EQ(controller.partners.calls, QStringList{QStringLiteral("Select(百货,,7) base=0")});
    EXPECT_EQ(edit->EditValue().toLongLong(), 8);
    EXPECT_EQ(edit->Text(), QStringLiteral("百货大楼"));
    EXPECT_EQ(after, 8);
    EXPECT_TRUE(controller.partners.onlyBaseGoods); // the selector's own flag again

    // A click opens it whatever the text, with no search for the current text.
    controller.partners.calls.clear();
    // Button 0 is the click. The text is the name of record 8, so the search stays empty and 8
    // goes along as the current record.
    edit->DoButtonClick(0);
    EXPECT_EQ(controller.partners.calls, QStringList{QStringLiteral("Select(,,8) base=0")});
}

TEST_F(LookupEditTest, ACancelledSelectorChangesNothing)
{
    auto *edit = inWindow<TybBaseInfoEdit>();
    edit->SetEditValue(qint64(7));
    edit->SetText(QStringLiteral("百"));
    controller.partners.answer = false;
    // A cancel leaves by exception, so code after the click does not run as if a record had been
    // chosen. The selector's flag has to be restored on this way out too.
    EXPECT_THROW(edit->DoButtonClick(1), EqzAbort);
    EXPECT_EQ(edit->EditValue().toLongLong(), 7);
    EXPECT_TRUE(controller.partners.onlyBaseGoods);
    // A chosen id below 0 is no record either.
    controller.partners.answer = true;
    controller.partners.resultId = -1;
    EXPECT_THROW(edit->DoButtonClick(0), EqzAbort);
    EXPECT_EQ(edit->EditValue().toLongLong(), 7);

    TDADataTable bill;
    bill.AddField(TDAFieldDef(QStringLiteral("PARTNERID"), TDADataType::LargeInt));
    // The row counts as loaded, not as inserted, so the table starts without a delta and
    // HasDelta() below can prove that the cancel left no trace.
    bill.AddLoadedRow({qint64(7)});
    bill.First();
    auto *bound = new TybDBBaseInfoEdit();
    window->layout()->addWidget(bound);
    bound->Properties()->SelectType = stPartner;
    bound->SetDataBinding(&bill, QStringLiteral("PARTNERID"));
    EXPECT_EQ(bound->Text(), QStringLiteral("华联超市"));
    controller.partners.answer = false;
    EXPECT_THROW(bound->DoButtonClick(0), EqzAbort);
    // The table must not even enter edit state until a record is really chosen.
    EXPECT_EQ(bill.State(), TDADatasetState::Browse);
    EXPECT_EQ(bill.FieldByName(QStringLiteral("PARTNERID")).AsLargeInt(), 7);
    EXPECT_FALSE(bill.HasDelta());

    // Chosen, the field takes the id.
    controller.partners.answer = true;
    controller.partners.resultId = 8;
    bound->DoButtonClick(0);
    EXPECT_EQ(bill.FieldByName(QStringLiteral("PARTNERID")).AsLargeInt(), 8);
    EXPECT_EQ(bound->Text(), QStringLiteral("百货大楼"));
}

TEST_F(LookupEditTest, AnAccountEditPassesOnlyLeafAndParentCodes)
{
    auto *edit = inWindow<TybBaseInfoEdit>();
    edit->Properties()->SelectType = stAccount;
    edit->Properties()->OnlyLeaf = true;
    edit->Properties()->ParentCodeList = QStringLiteral("1001,1002");
    // Set against the selector's false on purpose: the last check shows that the selector still
    // has its own flag after the call.
    edit->Properties()->OnlyBaseGoods = true;
    controller.accounts.onlyBaseGoods = false;
    controller.accounts.resultId = 42;
    edit->SetText(QStringLiteral("现金"));
    edit->DoButtonClick(1);
    // The recorded call reads as parent codes 1001,1002, then 1 for OnlyLeaf, then the typed text.
    // An account search passes no current id.
    EXPECT_EQ(controller.accounts.calls, QStringList{QStringLiteral("ChildSelect(1001,1002,1,现金)")});
    EXPECT_TRUE(controller.partners.calls.isEmpty());
    EXPECT_EQ(edit->EditValue().toLongLong(), 42);
    EXPECT_FALSE(controller.accounts.onlyBaseGoods);
}

TEST_F(LookupEditTest, NoControllerNoSelectorOrReadOnlyDoNothing)
{
    auto *edit = inWindow<TybBaseInfoEdit>();
    edit->Properties()->SelectType = stShop; // no selector of that kind
    // In each of these three cases the click returns quietly. Unlike a cancel it throws no
    // EqzAbort, which would fail the test here.
    edit->DoButtonClick(0);
    edit->Properties()->SelectType = stPartner;
    edit->Properties()->ReadOnly = true;
    edit->DoButtonClick(0);
    edit->Properties()->ReadOnly = false;
    SetSelectController(nullptr);
    edit->DoButtonClick(0);
    EXPECT_TRUE(controller.partners.calls.isEmpty());
    EXPECT_TRUE(edit->EditValue().isNull());
}

TEST_F(LookupEditTest, ClearingTheTextEmptiesTheValue)
{
    auto *edit = inWindow<TybBaseInfoEdit>();
    edit->SetEditValue(qint64(7));
    edit->setFocus();
    edit->InnerEdit()->selectAll();
    // A real key press is needed, because the value is emptied by the user's editing of the inner
    // field.
    QTest::keyClick(edit->InnerEdit(), Qt::Key_Delete);
    EXPECT_TRUE(edit->EditValue().isNull());

    TDADataTable bill;
    bill.AddField(TDAFieldDef(QStringLiteral("PARTNERID"), TDADataType::LargeInt));
    bill.AddLoadedRow({qint64(8)});
    bill.First();
    auto *bound = new TybDBBaseInfoEdit();
    window->layout()->addWidget(bound);
    bound->SetDataBinding(&bill, QStringLiteral("PARTNERID"));
    bound->setFocus();
    bound->InnerEdit()->selectAll();
    QTest::keyClick(bound->InnerEdit(), Qt::Key_Backspace);
    EXPECT_TRUE(bill.FieldByName(QStringLiteral("PARTNERID")).IsNull());
    // Clearing is an edit by the user, so it opens the record for editing, and the change is not
    // posted yet.
    EXPECT_EQ(bill.State(), TDADatasetState::Edit);
}

TEST_F(LookupEditTest, AGridColumnsEditorChoosesIntoTheField)
{
    TDADataTable lines;
    lines.AddField(TDAFieldDef(QStringLiteral("GOODSID"), TDADataType::LargeInt));
    lines.AddLoadedRow({qint64(7)});
    lines.First();
    TcxGrid grid;
    TcxGridDBTableView *view = grid.CreateView();
    view->SetDataTable(&lines);
    TcxGridDBColumn *column = view->CreateColumn(QStringLiteral("GOODSID"));
    auto *properties = new TybBaseInfoEditProperties();
    properties->SelectType = stPartner;
    bool allow = false;
    // The lambda holds allow by reference, so changing the variable later lifts the veto without a
    // new handler.
    properties->BeforeSelect = [&](bool &canSelect) { canSelect = allow; };
    qint64 after = 0;
    properties->AfterSelect = [&](qint64 id) { after = id; };
    column->SetProperties(properties);
    grid.show();
    EXPECT_EQ(view->model()->data(view->model()->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("华联超市"));

    // The editor exists only while a cell is being edited, so the cell is made current and opened
    // before the editor is looked up among the view's children.
    view->setCurrentIndex(view->model()->index(0, 0));
    view->edit(view->currentIndex());
    auto *editor = view->findChild<TybBaseInfoEdit *>();
    ASSERT_NE(editor, nullptr);
    // The veto comes before the selector is asked, so no call is recorded, and it ends in the same
    // exception as a cancel.
    EXPECT_THROW(editor->DoButtonClick(0), EqzAbort); // vetoed
    EXPECT_TRUE(controller.partners.calls.isEmpty());
    allow = true;
    controller.partners.resultId = 8;
    editor->DoButtonClick(0);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("GOODSID")).AsLargeInt(), 8);
    EXPECT_EQ(after, 8);
}

} // namespace
