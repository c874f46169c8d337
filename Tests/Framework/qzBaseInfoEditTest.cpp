// The base-information editor on the edit windows of the built
// qzBaseInfo.so over 127.0.0.1: new and existing records, saving and the
// notices it sends, copy and paste, the editing mark another user holds,
// the stale-data check, and a rename by another client reaching the list
// and the lookup.

#include "BaseInfoListFixture.h"

#include <QtWidgets/QDialogButtonBox>

#include <atomic>

using namespace BaseInfoTest;

namespace {

// Tests of the editor with its window open put their steps into a function given to ModalAnswers.
// Execute blocks while the window is shown, the function runs during that time, and it has to
// close the window for Execute to return.
class qzBaseInfoEdit : public BaseInfoListFixture
{
protected:
    static void SetUpTestSuite() { StartClient(QStringLiteral("BaseInfoEdit.WDB")); }
    static void TearDownTestSuite() { StopClient(); }

    // The editor of the action's kind, as the list makes it.
    static std::unique_ptr<TqzBaseInfoEditor> EditorOf(TqzBaseInfoAction *action)
    {
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that gives back an editor.
        EXPECT_NE(action->EditorClass, nullptr);
        return action->EditorClass->Create(action);
    }
    // Clicks the real button of the window, so that its own checks and saving run as they do for a
    // user. The window may still be open afterwards if the save was refused.
    static void Ok(QWidget *window)
    {
        window->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    }
    static void Cancel(QWidget *window)
    {
        window->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    }
};

// Editors of no module, for the factory.
class TFirstEditor : public TqzBaseInfoEditor
{
public:
    using TqzBaseInfoEditor::TqzBaseInfoEditor;
};
// It differs from TFirstEditor in nothing but its type, which is enough to tell which of the two
// classes the factory kept.
class TSecondEditor : public TqzBaseInfoEditor
{
public:
    using TqzBaseInfoEditor::TqzBaseInfoEditor;
};

TEST(qzBaseInfoEditorFactory, ASecondRegistrationKeepsTheFirst)
{
    TqzBaseInfoEditorFactory factory;
    EXPECT_EQ(factory.FindEditorClass(bitFactory), nullptr);
    factory.RegisterEditor(bitFactory, EditorClassOf<TFirstEditor>());
    // The second registration is ignored without an error, so the first class stays in force for
    // the kind.
    factory.RegisterEditor(bitFactory, EditorClassOf<TSecondEditor>());
    // The addresses are compared, which works because EditorClassOf gives back the same object on
    // each call for a type.
    EXPECT_EQ(factory.FindEditorClass(bitFactory), &EditorClassOf<TFirstEditor>());
    // Unregistering names the class as well as the kind. An editor that was never accepted thus
    // cannot remove the one that was.
    factory.UnregisterEditor(bitFactory, EditorClassOf<TSecondEditor>());
    EXPECT_EQ(factory.FindEditorClass(bitFactory), &EditorClassOf<TFirstEditor>()) << "not the registered one";
    factory.UnregisterEditor(bitFactory, EditorClassOf<TFirstEditor>());
    EXPECT_EQ(factory.FindEditorClass(bitFactory), nullptr);
    // For a kind without an editor the factory answers null and does not throw, so callers have to
    // test the result.
    EXPECT_EQ(factory.CreateBaseInfoEditor(bitFactory, nullptr), nullptr);
}

TEST_F(qzBaseInfoEdit, AnEditorWithoutWindowCannotBeMade)
{
    // The inner catch checks the text and throws again, so that EXPECT_THROW can still check the
    // type.
    EXPECT_THROW(
        {
            try {
                EditorClassOf<TFirstEditor>().CreateFor(QStringLiteral("Goods"), bitGoods);
            } catch (const EqzError &e) {
                EXPECT_EQ(e.message(), TestSupport::Text("创建基本信息编辑窗口失败！"));
                throw;
            }
        },
        EqzError);
}

TEST_F(qzBaseInfoEdit, ANewRecordHasEqualTimesAndACancelAnswersFalse)
{
    TqzBaseInfoAction *action = Open("商品信息");
    ShowClass(action, kColaClass);
    std::unique_ptr<TqzBaseInfoEditor> editor = EditorOf(action);
    editor->ClassId = kColaClass;
    // Counted beforehand, to show at the end that opening and cancelling wrote nothing.
    const int goods = Value(QStringLiteral("select count(*) from GOODS")).toInt();
    qint64 shownId = 0;
    // The function captures by reference because shownId is filled while Execute is still running
    // and is read after it.
    ModalAnswers modal({[&](QWidget *window) {
        TDADataTable *table = EditForm(window)->GetDataTable();
        // A row being inserted is not counted until it is posted, so the table shows no record
        // although its fields can already be read and set.
        EXPECT_EQ(table->RecordCount(), 0) << "the new row is not posted yet";
        EXPECT_EQ(table->State(), TDADatasetState::Insert);
        shownId = table->FieldByName(QStringLiteral("id_")).AsLargeInt();
        EXPECT_EQ(table->FieldByName(QStringLiteral("cd_")).Value(), table->FieldByName(QStringLiteral("md_")).Value());
        EXPECT_EQ(table->FieldByName(QStringLiteral("GOODSCLASS_ID")).AsLargeInt(), kColaClass);
        EXPECT_FALSE(table->ReadOnly());
        Cancel(window);
    }});
    // The id -1 asks for a new record. Execute answers true only when the record was saved, so a
    // cancel gives false.
    EXPECT_FALSE(editor->Execute(-1));
    EXPECT_GT(shownId, 0);
    // The editor keeps the id it had given to the new record, even though that record was never
    // saved.
    EXPECT_EQ(editor->CurrentId, shownId);
    EXPECT_TRUE(editor->IsNewRecord);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from GOODS")).toInt(), goods);
}

TEST_F(qzBaseInfoEdit, SavingGoodsTellsTheOthersOnceMoreThanSavingAPartner)
{
    ServerTest::BaseInfoClient clerk(ServerTest::kDemoProfile, kClerk, TestSupport::Text("张三"));
    TqzBaseInfoAction *goods = Open("商品信息");
    ShowClass(goods, kColaClass);
    const int rows = goods->ListTable->RecordCount();
    std::unique_ptr<TqzBaseInfoEditor> editor = EditorOf(goods);
    editor->ClassId = kColaClass;
    {
    // The answers live in a block of their own, so that they are gone before the next ModalAnswers
    // is made for the partner.
    ModalAnswers modal({[&](QWidget *window) {
        EditBox(window, "NAME_")->setText(TestSupport::Text("雪碧"));
        // QLineEdit sends textEdited only for input by the user and not for setText. It is sent by
        // hand here so that the window takes the text as typed.
        emit EditBox(window, "NAME_")->textEdited(EditBox(window, "NAME_")->text());
        EditBox(window, "CODE_")->setText(QStringLiteral("XB01"));
        emit EditBox(window, "CODE_")->textEdited(QStringLiteral("XB01"));
        // Reading the notices also empties them. What came in before this point is dropped, and
        // only the notices of the save are counted below.
        clerk.NoticeTexts();
        Ok(window);
    }});
    EXPECT_TRUE(editor->Execute(-1));
    }
    const qint64 id = editor->CurrentId;
    EXPECT_EQ(Value(QStringLiteral("select NAME_ from GOODS where ID_ = %1").arg(id)).toString(), TestSupport::Text("雪碧"));
    EXPECT_EQ(goods->ListTable->RecordCount(), rows + 1) << "the list shows the new goods";
    EXPECT_FALSE(goods->ListTable->HasDelta());
    // The condition is never true, so this simply waits out the time. A notice too many would then
    // have arrived and would show in the exact comparison.
    WaitFor([] { return false; }, 300);
    // Two notices for one save: one comes from the server, as for any save here, and the other is
    // added for goods by the saving client.
    EXPECT_EQ(clerk.NoticeTexts(), QStringList({QStringLiteral("Goods:-1"), QStringLiteral("Goods:-1")}));

    TqzBaseInfoAction *partners = Open("往来单位");
    const qint64 partner = Value(QStringLiteral("select first 1 ID_ from PARTNER order by ID_")).toLongLong();
    // The list is loaded with the partner's own class first, so that the record to be edited is
    // among its rows.
    partners->LoadBaseInfoByClassId(
        Value(QStringLiteral("select PARTNERCLASS_ID from PARTNER where ID_ = %1").arg(partner)).toLongLong());
    std::unique_ptr<TqzBaseInfoEditor> partnerEditor = EditorOf(partners);
    {
    ModalAnswers partnerModal({[&](QWidget *window) {
        EditBox(window, "REMARK")->setText(QStringLiteral("saved"));
        emit EditBox(window, "REMARK")->textEdited(QStringLiteral("saved"));
        Ok(window);
    }});
    EXPECT_TRUE(partnerEditor->Execute(partner));
    }
    EXPECT_EQ(Value(QStringLiteral("select REMARK from PARTNER where ID_ = %1").arg(partner)).toString(),
              QStringLiteral("saved"));
    WaitFor([] { return false; }, 300);
    // The notices of the goods were taken by the read above, so this list holds only what the
    // partner's save caused.
    EXPECT_EQ(clerk.NoticeTexts(), QStringList({QStringLiteral("Partner:-1")})) << "only the server's own";
}

TEST_F(qzBaseInfoEdit, PasteTakesEveryValueButIdTimesAndPosition)
{
    TqzBaseInfoAction *action = Open("商品信息");
    ShowClass(action, kColaClass);
    std::unique_ptr<TqzBaseInfoEditor> editor = EditorOf(action);
    // Without Execute no one sets the current id, so the test does it itself before loading the
    // record.
    editor->CurrentId = kColaBox;
    editor->LoadRecord(kColaBox);
    TDADataTable *table = editor->DataTable;
    // The source's time is kept now, because NewRecord below puts another row into the same table.
    const QVariant sourceCd = table->FieldByName(QStringLiteral("cd_")).Value();
    editor->CopyRecord();
    EXPECT_FALSE(editor->GetCopyObject()->IsEmpty());
    // The id is left out when copying, not only when pasting, so a copy never carries the identity
    // of its source.
    EXPECT_FALSE(editor->GetCopyObject()->CopyFields.contains(QStringLiteral("ID_"), Qt::CaseInsensitive));

    editor->NewRecord();
    // The new row's own id and time are noted before the paste, to prove afterwards that the
    // pasted values did not replace them.
    const qint64 newId = editor->CurrentId;
    const QVariant newMd = table->FieldByName(QStringLiteral("md_")).Value();
    editor->PasteRecord();
    EXPECT_EQ(table->FieldByName(QStringLiteral("NAME_")).AsString(), TestSupport::Text("可乐"));
    EXPECT_EQ(table->FieldByName(QStringLiteral("SPECIAL")).AsString(), QStringLiteral("330ml*24"));
    EXPECT_EQ(table->FieldByName(QStringLiteral("id_")).AsLargeInt(), newId);
    EXPECT_EQ(table->FieldByName(QStringLiteral("md_")).Value(), newMd);
    EXPECT_NE(table->FieldByName(QStringLiteral("cd_")).Value(), sourceCd);
    // The position stays empty. If it were copied, two goods of the class would share one place in
    // the manual order.
    EXPECT_TRUE(table->FieldByName(QStringLiteral("POSINDEX")).IsNull());
    // The pasted row was never saved; cancelling drops it.
    editor->Cancel();
}

TEST_F(qzBaseInfoEdit, ARecordGoneFromTheServerOpensAsNewAndNextOrPreviousPastTheEndKeepsTheRecord)
{
    TqzBaseInfoAction *action = Open("商品信息");
    ShowClass(action, kColaClass);
    std::unique_ptr<TqzBaseInfoEditor> editor = EditorOf(action);
    // The server has no record with the id asked for below. The window must then open on a new row
    // with an id of its own and not on an empty form.
    ModalAnswers modal({[&](QWidget *window) {
        TDADataTable *table = EditForm(window)->GetDataTable();
        EXPECT_EQ(table->State(), TDADatasetState::Insert);
        EXPECT_NE(table->FieldByName(QStringLiteral("id_")).AsLargeInt(), 987654321);
        EditWindow(window)->reject();
    }});
    EXPECT_FALSE(editor->Execute(987654321));
    EXPECT_TRUE(editor->IsNewRecord);

    // The list's last row: no next one.
    action->ListTable->Last();
    TcxGridDBTableView *view = action->GetBaseInfoGridView();
    // The table and the grid are both put on the last row, so that the list and the editor agree
    // on where the browsing starts.
    view->SetFocusedRowIndex(view->RecordCount() - 1);
    const qint64 last = view->Value(view->RecordCount() - 1, view->GetColumnByFieldName(QStringLiteral("ID_"))).toLongLong();
    std::unique_ptr<TqzBaseInfoEditor> browsing = EditorOf(action);
    browsing->CurrentId = last;
    browsing->LoadRecord(last);
    // There is no row after the last one, so the editor must keep its record instead of emptying
    // the table or starting a new one.
    browsing->NextRecord();
    EXPECT_EQ(browsing->CurrentId, last);
    EXPECT_EQ(browsing->DataTable->FieldByName(QStringLiteral("id_")).AsLargeInt(), last);
    browsing->PrevRecord();
    EXPECT_NE(browsing->CurrentId, last);
    // The id of the editor and the row in its table have to move together. A save after browsing
    // would otherwise concern the wrong record.
    EXPECT_EQ(browsing->DataTable->FieldByName(QStringLiteral("id_")).AsLargeInt(), browsing->CurrentId);
    // The same at the other end: from the first row, PrevRecord has nowhere to go.
    view->SetFocusedRowIndex(0);
    const qint64 first = view->Value(0, view->GetColumnByFieldName(QStringLiteral("ID_"))).toLongLong();
    browsing->CurrentId = first;
    browsing->LoadRecord(first);
    browsing->PrevRecord();
    EXPECT_EQ(browsing->CurrentId, first);
}

TEST_F(qzBaseInfoEdit, ARecordAnotherUserHoldsStaysReadOnlyWithTheirName)
{
    ServerTest::BaseInfoClient clerk(ServerTest::kDemoProfile, kClerk, TestSupport::Text("张三"));
    QString holder;
    // The call answers true when the mark was obtained. When it is refused, the last argument
    // receives the name of the user who holds it, as the second part of this test shows.
    ASSERT_TRUE(clerk.service->LockBaseInfoEditing(bitGoods, kCola, holder));
    TqzBaseInfoAction *action = Open("商品信息");
    ShowClass(action, kColaClass);
    std::unique_ptr<TqzBaseInfoEditor> editor = EditorOf(action);
    {
    ModalAnswers modal({[&](QWidget *window) {
        // Both the table and the box are checked, since the table guards the data and the box
        // keeps the user from typing in vain.
        EXPECT_TRUE(EditForm(window)->GetDataTable()->ReadOnly());
        EXPECT_TRUE(EditBox(window, "NAME_")->isReadOnly());
        auto *label = window->findChild<QLabel *>(QStringLiteral("lbLocked"));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().contains(TestSupport::Text("张三"))) << label->text().toStdString();
        Shot(window, "BaseInfoEditLocked");
        EditWindow(window)->reject();
    }});
    EXPECT_FALSE(editor->Execute(kCola));
    }
    // LockedUser names the other holder, while Locked tells whether this editor has the mark
    // itself. With Locked false there is no mark of its own to give back.
    EXPECT_EQ(editor->LockedUser, TestSupport::Text("张三"));
    EXPECT_FALSE(editor->Locked);

    // Released by its holder, the record is the administrator's to edit,
    // and his mark goes when the window closes.
    clerk.service->UnlockBaseInfoEditing();
    std::unique_ptr<TqzBaseInfoEditor> again = EditorOf(action);
    ModalAnswers second({[&](QWidget *window) {
        EXPECT_FALSE(EditForm(window)->GetDataTable()->ReadOnly());
        QString other;
        // The clerk tries while the window is open and is refused, which proves that the editor
        // took the mark when it opened.
        EXPECT_FALSE(clerk.service->LockBaseInfoEditing(bitGoods, kCola, other));
        EXPECT_EQ(other, QStringLiteral("超级用户"));
        EditWindow(window)->reject();
    }});
    again->Execute(kCola);
    // The clerk succeeds now, so closing the window has released the mark even though nothing was
    // saved.
    EXPECT_TRUE(clerk.service->LockBaseInfoEditing(bitGoods, kCola, holder));
    // The mark is given back so that it does not stand in the way of a later test on the same
    // goods.
    clerk.service->UnlockBaseInfoEditing();
}

TEST_F(qzBaseInfoEdit, AValidatorAsksTheServerOnlyForRegisteredFieldsAndRefusesAChangedValue)
{
    TqzBaseInfoAction *action = Open("商品信息");
    std::unique_ptr<TqzBaseInfoEditor> editor = EditorOf(action);
    editor->CurrentId = kCola;
    editor->LoadRecord(kCola);
    // Counts the requests for the service. It is atomic, so a request from another thread would be
    // counted correctly too.
    std::atomic<int> asked = 0;
    const auto previous = host->OnGetROService;
    // The handler only counts and then passes the request on to the previous one, so the validator
    // still talks to the real server.
    host->OnGetROService = [&](const QString &name, std::shared_ptr<TRORemoteService> &service) {
        if (name == QStringLiteral("qzBaseInfoService"))
            ++asked;
        previous(name, service);
    };
    // Puts the old handler back however the test ends, by a failed check or by an exception. It is
    // declared after asked and previous and so destroyed before them, while the installed handler
    // still refers to both.
    struct Restore {
        std::function<void(const QString &, std::shared_ptr<TRORemoteService> &)> handler;
        ~Restore() { host->OnGetROService = handler; }
    } restore{previous};

    editor->Validator->CheckBeforeSave();
    EXPECT_EQ(asked, 0) << "nothing registered, nothing asked";

    // NAME_ is a text, and registering it must fail at once rather than at the later check.
    EXPECT_THROW(editor->Validator->RegisterValidateFields(QStringLiteral("Goods"), {QStringLiteral("NAME_")},
                                                           editor->DataTable),
                 EqzError)
        << "only numbers are compared";
    editor->Validator->RegisterValidateFields(QStringLiteral("Goods"), {QStringLiteral("RECENTPRICE")},
                                              editor->DataTable);
    // The value on the server is still the one that was loaded. The check passes, at the price of
    // one request.
    editor->Validator->CheckBeforeSave();
    EXPECT_EQ(asked, 1);
    // The price is raised by 1 in the database only. The editor keeps the value it loaded and must
    // notice the difference.
    Exec(QStringLiteral("update GOODS set RECENTPRICE = RECENTPRICE + 1 where ID_ = %1").arg(kCola));
    try {
        editor->Validator->CheckBeforeSave();
        ADD_FAILURE() << "a changed price passed";
    } catch (const EqzError &e) {
        EXPECT_EQ(e.message(), TestSupport::Text("部份数据已发生修改，请刷新！"));
    }
    // The price is put back, because the tests of the suite work on the same goods.
    Exec(QStringLiteral("update GOODS set RECENTPRICE = RECENTPRICE - 1 where ID_ = %1").arg(kCola));
}

TEST_F(qzBaseInfoEdit, APartnerWhoseReceivableChangedElsewhereIsNotSaved)
{
    TqzBaseInfoAction *partners = Open("往来单位");
    // Only a partner with a financial row for this shop has a receivable that can change, so the
    // partner is picked from that table.
    const qint64 partner = Value(QStringLiteral("select first 1 PARTNER_ID from PARTNERFINACIAL where SHOP_ID = 2 "
                                                "order by PARTNER_ID"))
                               .toLongLong();
    // Without such a row the id would be 0 and the rest would test nothing.
    ASSERT_GT(partner, 0);
    std::unique_ptr<TqzBaseInfoEditor> editor = EditorOf(partners);
    ModalAnswers modal({[&](QWidget *window) {
        // The values to compare are noted by the time the window is shown. The update that follows
        // therefore makes them stale before OK is pressed.
        EXPECT_EQ(editor->Validator->Values.size(), 2u);
        // 张三 takes a payment meanwhile.
        Exec(QStringLiteral("update PARTNERFINACIAL set RECIEVE = RECIEVE + 100 where PARTNER_ID = %1 and SHOP_ID = 2")
                 .arg(partner));
        EditBox(window, "REMARK")->setText(QStringLiteral("stale"));
        emit EditBox(window, "REMARK")->textEdited(QStringLiteral("stale"));
        // The click returns only after the refusal was shown and closed, which is what the second
        // answer, Button(0), is for.
        Ok(window);
        EXPECT_TRUE(window->isVisible()) << "the window stays for the user to refresh";
        // The window has to be closed here, as Execute would otherwise not return.
        Cancel(window);
    },
                        ModalAnswers::Button(0)});
    EXPECT_FALSE(editor->Execute(partner));
    ASSERT_EQ(modal.texts.size(), 1);
    EXPECT_EQ(modal.texts.at(0), TestSupport::Text("部份数据已发生修改，请刷新！"));
    // The remark is checked in the database as well, to show that the refusal came before anything
    // was written.
    EXPECT_NE(Value(QStringLiteral("select REMARK from PARTNER where ID_ = %1").arg(partner)).toString(),
              QStringLiteral("stale"));
}

TEST_F(qzBaseInfoEdit, AStoreHouseRenamedByAnotherClientShowsAfterRefreshAndInTheLookup)
{
    TqzBaseInfoAction *action = Open("仓库信息");
    const qint64 store = Value(QStringLiteral("select first 1 ID_ from STOREHOUSE where ID_ > 0 order by ID_")).toLongLong();
    const qint64 storeClass =
        Value(QStringLiteral("select STOREHOUSECLASS_ID from STOREHOUSE where ID_ = %1").arg(store)).toLongLong();
    // The list shows the old name before the clerk changes it, so it has something outdated to
    // keep.
    ShowClass(action, storeClass);
    ASSERT_TRUE(action->ListTable->Locate(QStringLiteral("ID_"), {store}));

    ServerTest::BaseInfoClient clerk(ServerTest::kDemoProfile, kClerk, TestSupport::Text("张三"));
    // The clerk reads the row into a table of his own, edits it and sends only the change, just as
    // a second workstation would.
    std::unique_ptr<TDADataTable> row =
        TestSupport::ReadTable(clerk.service->GetBaseInfoById(QStringLiteral("StoreHouse"), store, nullptr),
                               QStringLiteral("StoreHouse"));
    row->Edit();
    row->FieldByName(QStringLiteral("NAME_")).SetValue(TestSupport::Text("新总仓"));
    row->Post();
    clerk.service->SaveBaseInfo(QStringLiteral("StoreHouse"), TestSupport::DeltaStream(*row));

    EXPECT_NE(action->ListTable->FieldByName(QStringLiteral("NAME_")).AsString(), TestSupport::Text("新总仓"))
        << "an open list does not follow other sessions";
    // The lookup table belongs to the framework and not to this list. It picks up the new name
    // without any command, so only waiting is needed.
    TDADataTable *lookup = Framework()->GetLookupInterface()->GetStoreHouseTable();
    EXPECT_TRUE(WaitFor([&] {
        // The row is located anew on each try, so the comparison does not depend on where the
        // lookup's cursor stood after it was updated.
        return lookup->Locate(QStringLiteral("ID_"), {store}) &&
               lookup->FieldByName(QStringLiteral("NAME_")).AsString() == TestSupport::Text("新总仓");
    }));

    QAction *refresh = action->GetActionFormIntf()->FindAction(QStringLiteral("actRefresh"));
    ASSERT_NE(refresh, nullptr);
    refresh->trigger();
    // The refresh reads the rows again, so the store is located once more before its name is
    // compared.
    ASSERT_TRUE(action->ListTable->Locate(QStringLiteral("ID_"), {store}));
    EXPECT_EQ(action->ListTable->FieldByName(QStringLiteral("NAME_")).AsString(), TestSupport::Text("新总仓"));
}

} // namespace
