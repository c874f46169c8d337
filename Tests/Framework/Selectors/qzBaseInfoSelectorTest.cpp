// The select controller, its caches and the selectors on a logged-in
// client: the lookup lists of the built qzSystem.so over 127.0.0.1 from the
// server program on a copy of the demo profile, with a second client (张三,
// over a channel of its own) that saves base information.
#include "BaseInfoClient.h"
#include "ModalAnswers.h"
#include "Raised.h"
#include "SelectorFixture.h"
#include "TestStreams.h"

#include "qzActionPermit.h"

#include "DADataSource.h"

#include <gtest/gtest.h>

namespace {

class qzBaseInfoSelector : public SelectorTest::SelectorFixture
{
protected:
    static void SetUpTestSuite() { Start(QStringLiteral("Selectors.WDB")); }
    static void TearDownTestSuite() { Stop(); }
    // The settings and the login are shared by all tests of the process, so they are put back
    // here, which also covers a test that stopped early at a failed assertion.
    void TearDown() override
    {
        ClientConfig()->StorehouseControl = false;
        ClientConfig()->DisplayPartnerFinancial = true;
        if (LoginObject()->GetLoginInfo()->UserId != kAdministrator)
            LogInAs(kAdministrator, kAdministratorPassword);
    }

    // This is the client's own lookup table and not a copy, so moving its current row or changing
    // its rows affects whoever else uses it.
    static TDADataTable &Partners() { return *Framework()->GetLookupInterface()->GetPartnerTable(); }
    static qint64 Id(TDADataTable &table) { return table.FieldByName(QStringLiteral("ID_")).Value().toLongLong(); }
};

TEST_F(qzBaseInfoSelector, TheControllerHandsOutOneSelectorPerRegisteredKind)
{
    // A kind without a registered selector answers null instead of raising an error.
    EXPECT_EQ(Controller()->GetSelector(stVendor, false), nullptr) << "made, but not registered";
    IqzBaseInfoSelector *users = Controller()->GetSelector(stUser, false);
    ASSERT_NE(users, nullptr);
    // The second argument sets multiple selection on the one shared selector. Asking with true
    // returns the same pointer and switches the mode for every holder, so it is set back to false
    // below.
    EXPECT_EQ(Controller()->GetSelector(stUser, true), users);
    EXPECT_TRUE(users->GetMultiSelect());
    users->SetMultiSelect(false);
    EXPECT_EQ(users->GetSelectType(), stUser);
    EXPECT_EQ(Controller()->FindSelectorSetupByTableName(QStringLiteral("partner")), Controller()->FindSetup(stPartner));

    // The call passes only the base-information type, while the message names stUser, so the kind
    // comes from the selector class. The refused registration leaves the first one in place.
    EXPECT_EQ(TestSupport::Raised([] { Controller()->RegisterSelector<TqzUserSelector>(bitEmployee); }),
              QStringLiteral("该类型的选择器已经注册！stUser"));
    EXPECT_TRUE(Controller()->SelectorRegistered(stUser));
}

TEST_F(qzBaseInfoSelector, NamesComeFromTheCacheAndOtherFieldsFromTheRowWhichStaysCurrent)
{
    TDADataTable &partners = Partners();
    // Moves to the second row, so that a lookup which left the table on its first row or on
    // partner 10803 would be noticed below.
    partners.First();
    partners.Next();
    const qint64 current = Id(partners);

    // Field names are matched without regard to case: name_, CODE_ and Id_ all find their fields.
    EXPECT_EQ(Controller()->GetFieldValueByKey(stPartner, 10803, QStringLiteral("name_")).toString(),
              QStringLiteral("东方便利店"));
    EXPECT_EQ(Controller()->GetFieldValueByKey(stPartner, 10803, QStringLiteral("CODE_")).toString(),
              QStringLiteral("K001"));
    EXPECT_EQ(Controller()->GetFieldValueByKey(stPartner, 10803, QStringLiteral("Id_")).toLongLong(), 10803);
    // The balance is read from the partner's table row and has to equal the finance row of shop 2.
    // Finding that row moves through the table, which is why the current row is checked
    // afterwards.
    EXPECT_EQ(Controller()->GetFieldValueByKey(stPartner, 10803, QStringLiteral("Pay")),
              Value(QStringLiteral("select PAY from PARTNERFINACIAL where PARTNER_ID = 10803 and SHOP_ID = 2")));
    EXPECT_EQ(Controller()->GetFieldValueByKey(stPartner, 10803, QStringLiteral("LINKMAN")), QVariant())
        << "not a field of the list";
    EXPECT_EQ(Id(partners), current) << "the table stays on its row";

    // Keys the cache lacks, and kinds without setup, answer nothing.
    EXPECT_TRUE(Controller()->GetFieldValueByKey(stPartner, 999999, QStringLiteral("Name_")).isNull());
    // Name_ comes from the cache and Pay from the table row, so an unknown key is tried on both
    // paths.
    EXPECT_TRUE(Controller()->GetFieldValueByKey(stPartner, 999999, QStringLiteral("Pay")).isNull());
    EXPECT_TRUE(Controller()->GetFieldValueByKey(stVendor, 10803, QStringLiteral("Name_")).isNull());
    EXPECT_TRUE(Controller()->GetFieldValueByKey(stPartner, QVariant(), QStringLiteral("Name_")).isNull());
    EXPECT_EQ(Controller()->GetFieldValueByKey(stUser, 10101, QStringLiteral("Name_")).toString(), QStringLiteral("张三"));
    // The key is given as text here and still finds the numeric id 10303.
    EXPECT_EQ(Controller()->GetFieldValueByKey(stStoreHouse, QStringLiteral("10303"), QStringLiteral("Name_")).toString(),
              QStringLiteral("维修仓库"));
}

// The server is asked once per goods id: a name changed in the database in
// between shows only once another goods was looked up.
TEST_F(qzBaseInfoSelector, TheGoodsEntryKeepsTheLastGoodsAndAnswersNothingForUnknownIds)
{
    // The smallest and largest ids give two different goods without relying on particular demo
    // rows; the assertion below stops the test if there is only one.
    const qint64 first = Value(QStringLiteral("select min(ID_) from GOODS")).toLongLong();
    const qint64 second = Value(QStringLiteral("select max(ID_) from GOODS")).toLongLong();
    ASSERT_NE(first, second);
    const QString name = Value(QStringLiteral("select NAME_ from GOODS where ID_ = %1").arg(first)).toString();
    const auto nameOf = [](qint64 id) { return Controller()->GetFieldValueByKey(stGoods, id, QStringLiteral("Name_")); };

    EXPECT_EQ(nameOf(first).toString(), name);
    ServerTest::ExecSQL(database, QStringLiteral("update GOODS set NAME_ = '改名商品' where ID_ = %1").arg(first));
    EXPECT_EQ(nameOf(first).toString(), name) << "a second look asks no one";
    EXPECT_EQ(Controller()->GetFieldValueByKey(stGoods, first, QStringLiteral("id_")).toLongLong(), first);

    // The entry has room for one goods, so looking up the second id pushes out the first. The next
    // question for the first id has to go to the server and brings back the changed name.
    EXPECT_EQ(nameOf(second), Value(QStringLiteral("select NAME_ from GOODS where ID_ = %1").arg(second)));
    EXPECT_EQ(nameOf(first).toString(), QStringLiteral("改名商品")) << "another id replaced the entry";
    EXPECT_TRUE(nameOf(987654321).isNull()) << "not the goods looked up before";
    // A failed lookup empties the entry, and Id 0 marks it as empty. Otherwise the previous goods'
    // name could be given for an id that does not exist.
    EXPECT_EQ(Cache(stGoods).GoodsItem.Id, 0);

    Cache(stGoods).ClearGoodsCache();
    EXPECT_EQ(nameOf(first).toString(), QStringLiteral("改名商品"));
}

TEST_F(qzBaseInfoSelector, AChangedPartnerReachesTheCacheWithin2sByAnIncrementalRefresh)
{
    // A name changed behind the server's back (no modification time) is
    // not read by an incremental refresh.
    ServerTest::ExecSQL(database, QStringLiteral("update PARTNER set NAME_ = '暗改' where ID_ = 10802"));
    // Reads the name the client already holds; the comparison at the end shows that the hidden
    // change was not picked up.
    const QString unchanged = Controller()->GetFieldValueByKey(stPartner, 10802, QStringLiteral("Name_")).toString();
    // An incremental refresh needs a time to start from. Without one the whole list would be read,
    // and the hidden change would come with it.
    ASSERT_TRUE(Cache(stPartner).LastRefresh.isValid());

    ServerTest::BaseInfoClient clerk(ServerTest::kDemoProfile, kClerk, QStringLiteral("张三"));
    auto saved = TestSupport::ReadTable(clerk.service->GetBaseInfoById(QStringLiteral("Partner"), 10801, nullptr),
                                        QStringLiteral("Partner"));
    ASSERT_EQ(saved->RecordCount(), 1);
    // The name is set before the edit is turned into a delta, and the edit is posted before that
    // too, so that the change is part of what SaveBaseInfo receives.
    saved->SetLogicalName(QStringLiteral("Partner"));
    saved->Edit();
    saved->FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("华南饮品总公司"));
    saved->Post();
    clerk.service->SaveBaseInfo(QStringLiteral("Partner"), TestSupport::DeltaStream(*saved));

    // The change reaches this client some time after the save, so the name is asked for repeatedly
    // for up to two seconds instead of once.
    EXPECT_TRUE(Within2s([] {
        return Controller()->GetFieldValueByKey(stPartner, 10801, QStringLiteral("Name_")).toString()
            == QStringLiteral("华南饮品总公司");
    }));
    EXPECT_EQ(Controller()->GetFieldValueByKey(stPartner, 10802, QStringLiteral("Name_")).toString(), unchanged);
    EXPECT_TRUE(TestSupport::ColumnTexts(Partners(), QStringLiteral("NAME_")).contains(QStringLiteral("华南饮品总公司")));
    // The cache and the table are updated together, so they must still hold the same number of
    // partners.
    EXPECT_EQ(Cache(stPartner).Count(), Partners().RecordCount());
}

TEST_F(qzBaseInfoSelector, APartnerTheServerNoLongerHasLeavesCacheAndTable)
{
    ServerTest::ExecSQL(database, QStringLiteral("insert into PARTNER (ID_, NAME_, PY_, CODE_, PARTNERCLASS_ID, "
                                                 "PARTNERTYPE, STOPED, POSINDEX, MAKERID) values (10890, '临时客户', "
                                                 "'LSKH', 'K090', 10214, 2, 0, 90, 0)"));
    // One call covers both directions: a row the server has is added to cache and table, and a row
    // it no longer has is removed from both, as the second call below shows.
    Cache(stPartner).RefreshById(10890);
    EXPECT_EQ(Controller()->GetFieldValueByKey(stPartner, 10890, QStringLiteral("Name_")).toString(),
              QStringLiteral("临时客户")) << "read and appended";
    ASSERT_TRUE(TestSupport::ColumnTexts(Partners(), QStringLiteral("NAME_")).contains(QStringLiteral("临时客户")));

    ServerTest::ExecSQL(database, QStringLiteral("delete from PARTNER where ID_ = 10890"));
    Cache(stPartner).RefreshById(10890);
    EXPECT_EQ(Cache(stPartner).FindItem(10890), nullptr);
    EXPECT_FALSE(TestSupport::ColumnTexts(Partners(), QStringLiteral("NAME_")).contains(QStringLiteral("临时客户")));
    // Both changes must go in as loaded data. If they counted as edits, the table would report
    // pending changes that no user made.
    EXPECT_FALSE(Partners().HasDelta()) << "rows from the server are no edits";
}

// Rows whose fields come in another order than the list's are written by
// field name.
TEST_F(qzBaseInfoSelector, PartnerRowsMergeByFieldName)
{
    // The fields come in the order PAY, CODE_, NAME_, ID_, and PY_ is left out. Copying by
    // position would put the balance in the wrong field, and clearing missing fields would lose
    // the pinyin.
    TDADataTable rows(QStringLiteral("Partner"));
    rows.AddField({QStringLiteral("PAY"), TDADataType::Float});
    rows.AddField({QStringLiteral("CODE_"), TDADataType::String, 40});
    rows.AddField({QStringLiteral("NAME_"), TDADataType::String, 100});
    rows.AddField({QStringLiteral("ID_"), TDADataType::LargeInt});
    rows.Open();
    rows.AddLoadedRow({123.5, QStringLiteral("K003"), QStringLiteral("东方便利店二号"), qint64(10803)});

    // Merging belongs to the partner cache class, so the cast is valid only for stPartner.
    static_cast<TqzPartnerCache &>(Cache(stPartner)).MergeRows(rows);
    EXPECT_EQ(Controller()->GetFieldValueByKey(stPartner, 10803, QStringLiteral("Name_")).toString(),
              QStringLiteral("东方便利店二号"));
    EXPECT_EQ(Controller()->GetFieldValueByKey(stPartner, 10803, QStringLiteral("Code_")).toString(), QStringLiteral("K003"));
    EXPECT_DOUBLE_EQ(Controller()->GetFieldValueByKey(stPartner, 10803, QStringLiteral("Pay")).toDouble(), 123.5);
    EXPECT_EQ(Controller()->GetFieldValueByKey(stPartner, 10803, QStringLiteral("PY_")).toString(), QStringLiteral("DFBLD"))
        << "a field the rows lack is left";
    // The merge changed only the client's rows. Clearing the time of the last refresh makes the
    // next one read the full list, which brings back the server's values for partner 10803.
    Cache(stPartner).ResetLastRefresh();
    Cache(stPartner).Refresh(true);
}

TEST_F(qzBaseInfoSelector, TypedTextFindsUsersByNamePinyinOrCodeInEitherCase)
{
    TqzBaseInfoSelector *users = Selector(stUser);
    // Both 张三 and 赵敏 have pinyin starting with Z, while 李四 starts with L, so one letter in either
    // case separates them.
    for (const char *typed : {"z", "Z"}) {
        users->Search(QLatin1StringView(typed));
        const QStringList shown = Shown(stUser);
        EXPECT_TRUE(shown.contains(QStringLiteral("张三")) && shown.contains(QStringLiteral("赵敏"))) << typed;
        EXPECT_FALSE(shown.contains(QStringLiteral("李四"))) << typed;
    }
    users->Search(QString());
    EXPECT_EQ(Shown(stUser).size(), Value(QStringLiteral("select count(*) from EMPLOYEES")).toInt());

    // No answers are prepared, because none of the calls below should open a dialog.
    ModalAnswers none({});
    // The text "zs" fits only 张三, so the selection finishes at once with id 10101. The list of ids
    // stays empty, since the selector is in single mode.
    EXPECT_TRUE(users->Select(QStringLiteral("zs"), QString(), 0)) << "one user, no dialog";
    EXPECT_EQ(users->GetResultId(), 10101);
    QList<qint64> ids;
    users->GetResultIds(ids);
    EXPECT_TRUE(ids.isEmpty());
    // The data is asked for user 10104 although 10101 was just chosen: the lookup goes by key over
    // the whole list and ignores the current filter.
    EXPECT_EQ(users->GetSelectData()->GetFieldValue(10104, QStringLiteral("NAME_")).toString(), QStringLiteral("赵敏"));
    EXPECT_EQ(users->GetSelectData()->GetRecordCount(), Value(QStringLiteral("select count(*) from EMPLOYEES")).toInt())
        << "the list's rows, whatever the view shows";
}

TEST_F(qzBaseInfoSelector, StoreHouseControlKeepsAUserToHisStoreHouses)
{
    ClientConfig()->StorehouseControl = true;
    TqzBaseInfoSelector *storeHouses = Selector(stStoreHouse);
    storeHouses->Search(QString());
    EXPECT_EQ(Shown(stStoreHouse).size(), 3) << "the administrator sees all";

    LogInAs(kClerk, kClerkPassword);
    // Set again after the login, so the limit is on whatever the login did to the settings.
    ClientConfig()->StorehouseControl = true;
    // Tries the empty text, the name, the pinyin initials and a word shared by all store houses,
    // so that no way of searching gets past the limit.
    for (const char *typed : {"", "维修", "WX", "仓库"}) {
        storeHouses->Search(QString::fromUtf8(typed));
        EXPECT_FALSE(Shown(stStoreHouse).contains(QStringLiteral("维修仓库"))) << typed;
    }
    storeHouses->Search(QStringLiteral("仓库"));
    EXPECT_EQ(Shown(stStoreHouse), (QStringList{QStringLiteral("主仓库"), QStringLiteral("门店仓库")}));
    storeHouses->SearchByClass(10201);
    EXPECT_EQ(Shown(stStoreHouse).size(), 2) << "a class stays within the limit";
    // Clearing the filter drops the typed text and the class but not the user's limit, so two of
    // the three store houses remain.
    storeHouses->ClearFilter();
    EXPECT_EQ(Shown(stStoreHouse).size(), 2);

    // The setting is read again at the next search, so all three store houses return without a new
    // login.
    ClientConfig()->StorehouseControl = false;
    storeHouses->Search(QString());
    EXPECT_EQ(Shown(stStoreHouse).size(), 3);
}

TEST_F(qzBaseInfoSelector, TheOwnPartnersPermitShowsOnlyPartnersTheUserMade)
{
    ServerTest::ExecSQL(database, QStringLiteral("update PARTNER set MAKERID = 10101 where ID_ in (10802, 10804)"));
    // The permit row is inserted before the clerk logs in, and the assertion after the login makes
    // sure it took effect before any list is checked.
    ServerTest::ExecSQL(database, QStringLiteral("insert into USERPERMIT (ID_, USERID, NAME_, \"VALUE\") "
                                                 "values (90091, 10101, '只允许使用本人创建的往来单位', '1')"));
    LogInAs(kClerk, kClerkPassword);
    ASSERT_TRUE(UserPermit()->GetOnlyMyPartner());

    TqzBaseInfoSelector *partners = Selector(stPartner);
    partners->Search(QString());
    EXPECT_EQ(Shown(stPartner, QStringLiteral("id_")), (QStringList{QStringLiteral("10802"), QStringLiteral("10804")}));
    // The typed text and the class narrow the permitted partners further: of 10802 and 10804, only
    // 10802 fits each of them.
    partners->Search(QStringLiteral("g0"));
    EXPECT_EQ(Shown(stPartner, QStringLiteral("id_")), QStringList{QStringLiteral("10802")});
    partners->SearchByClass(10211);
    EXPECT_EQ(Shown(stPartner, QStringLiteral("id_")), QStringList{QStringLiteral("10802")});

    ServerTest::ExecSQL(database, QStringLiteral("delete from USERPERMIT where ID_ = 90091"));
    ServerTest::ExecSQL(database, QStringLiteral("update PARTNER set MAKERID = 0"));
}

TEST_F(qzBaseInfoSelector, TheAccountKindChoosesInTheAccountDialog)
{
    IqzBaseInfoSelector *accounts = Controller()->GetSelector(stAccount, false);
    // For accounts, Select accepts any text and chooses nothing, so the result id stays 0. The
    // choice itself is made through ChildSelect.
    EXPECT_TRUE(accounts->Select(QStringLiteral("随便"), QString(), 0));
    EXPECT_EQ(accounts->GetResultId(), 0) << "before any choice";
    ModalAnswers none({});
    // The name 广告费 leads straight to account 12003, so no dialog is shown.
    EXPECT_TRUE(accounts->ChildSelect(QString(), false, QStringLiteral("广告费")));
    EXPECT_EQ(accounts->GetResultId(), 12003);

    // Accounts that cannot be loaded (the server dropped the session and
    // no silent login follows) choose nothing.
    Framework()->DisableRelogin();
    ServerTest::LogOutEveryone();
    EXPECT_FALSE(accounts->ChildSelect(QString(), false, QStringLiteral("广告费")));
    Framework()->EnableRelogin();
    // The login has to be renewed here: TearDown compares only the user id and would not notice
    // that the session was dropped.
    LogInAs(kAdministrator, kAdministratorPassword);
}

TEST_F(qzBaseInfoSelector, PartnerFinanceColumnsFollowTheProfileSetting)
{
    TqzBaseInfoSelector *partners = Selector(stPartner);
    TcxGridDBTableView *view = Controller()->FindSelectView(stPartner);
    for (const char *field : {"recieve", "pay", "DELTARECIEVE"}) {
        TcxGridDBColumn *column = view->GetColumnByFieldName(QLatin1StringView(field));
        ClientConfig()->DisplayPartnerFinancial = false;
        // A finance column shows only when it is asked for and the setting allows it. The three
        // steps try asked with the setting off, asked with it on, and not asked with it on; only
        // the second shows the column.
        partners->OnChangeColumnVisible(true, column);
        EXPECT_FALSE(column->Visible()) << field;
        ClientConfig()->DisplayPartnerFinancial = true;
        partners->OnChangeColumnVisible(true, column);
        EXPECT_TRUE(column->Visible()) << field;
        partners->OnChangeColumnVisible(false, column);
        EXPECT_FALSE(column->Visible()) << field;
        // Leaves the column visible again, since the view belongs to the shared controller and
        // later tests may use it.
        partners->OnChangeColumnVisible(true, column);
    }
    TcxGridDBColumn *name = view->GetColumnByFieldName(QStringLiteral("NAME_"));
    // The setting stays off at the end of this test; TearDown turns it back on.
    ClientConfig()->DisplayPartnerFinancial = false;
    partners->OnChangeColumnVisible(true, name);
    EXPECT_TRUE(name->Visible()) << "other columns are left alone";
}

} // namespace
