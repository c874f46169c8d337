// The base-information lists of the built qzSystem.so, loaded from the
// server for a logged-in client, and the module's ids and client SQL.
#include "LoggedInClient.h"
#include "TestStreams.h"

#include "Selectors/qzSelectorInterfaces.h"

#include "DADataSource.h"
#include "DADataTable.h"

#include <gtest/gtest.h>

namespace {

// One login serves the whole suite, so the database and the loaded lists carry over from test to
// test, and one test renames partners and payment types. Expected values are therefore read from
// the database by SQL when they are needed instead of being written down. Lookups() dereferences
// the framework's interface, so it may be used only between LogIn and LogOut.
class qzSystemLookups : public FrameworkTest::LoggedInClient
{
protected:
    static void SetUpTestSuite() { LogIn(QStringLiteral("Lookups.WDB")); }
    static void TearDownTestSuite() { LogOut(); }

    static IqzBaseInfoLookupEx &Lookups() { return *Framework()->GetLookupInterface(); }
    static QVariant Value(const QString &sql) { return ServerTest::Value(database, sql); }
    static QStringList Names(TDADataTable &table) { return TestSupport::ColumnTexts(table, QStringLiteral("NAME_")); }
};

TEST_F(qzSystemLookups, LoadLookupsFillsEveryListUnderItsNames)
{
    IqzBaseInfoLookupEx &lookups = Lookups();
    lookups.LoadLookups();

    TDADataTable *partners = lookups.GetTableByName(QStringLiteral("tbl_PARTNER"));
    ASSERT_NE(partners, nullptr);
    EXPECT_EQ(partners, lookups.GetPartnerTable());
    EXPECT_EQ(partners, lookups.GetTableByLogicalName(QStringLiteral("Partner"))) << "notices name it so";
    EXPECT_EQ(partners->RecordCount(), Value(QStringLiteral("select count(*) from PARTNER")).toInt());
    EXPECT_EQ(lookups.GetPartnerSource()->DataTable(), partners);
    EXPECT_NE(partners->FindField(QStringLiteral("RECIEVE")), nullptr);

    // The odd casing is deliberate input: the prefix and the name must both be found whatever
    // their case.
    TDADataTable *payments = lookups.GetTableByName(QStringLiteral("TBL_paymenttype"));
    ASSERT_NE(payments, nullptr);
    EXPECT_EQ(payments->RecordCount(), Value(QStringLiteral("select count(*) from PAYMENTTYPE")).toInt());
    EXPECT_GT(payments->RecordCount(), 0);
    EXPECT_EQ(lookups.GetPaymentTypeSource()->DataTable(), payments);
    EXPECT_EQ(lookups.GetSourceByName(QStringLiteral("ds_PAYMENTTYPE")), lookups.GetPaymentTypeSource());

    // Every list a getter answers is loaded, and named for the notices.
    const std::pair<TDADataTable *, const char *> tables[] = {
        {lookups.GetBillTypeTable(), "BILLTYPE"},
        {lookups.GetDepartmentTable(), "DEPARTMENT"},
        {lookups.GetUserTable(), "EMPLOYEES"},
        {lookups.GetAccountTable(), "ACCOUNT"},
        {lookups.GetPOSTable(), "POS"},
        {lookups.GetShopTable(), "SHOP"},
        {lookups.GetStoreHouseTable(), "STOREHOUSE"},
        {lookups.GetGoodsClassTable(), "GOODSCLASS"},
        {lookups.GetMaterialFlowCompanyTable(), "MATERIALFLOWCOMPANY"},
        {lookups.GetFactoryTable(), "FACTORY"},
    };
    // The trace puts the list's name into a failure message. A null table ends the test here,
    // before FieldCount() would dereference it. Fields are counted rather than rows, because a
    // list may be empty in the database and still be loaded.
    for (const auto &[table, name] : tables) {
        SCOPED_TRACE(name);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table, lookups.GetTableByLogicalName(QLatin1StringView(name)));
        EXPECT_GT(table->FieldCount(), 0);
    }
    EXPECT_EQ(lookups.GetShopTable()->RecordCount(), Value(QStringLiteral("select count(*) from SHOP")).toInt());
    // These four lists are trees, so each must bring the PARENTID column that links a row to the
    // one above it.
    for (TDADataSource *tree : {lookups.GetStoreHouseClassSource(), lookups.GetPartnerClassSource(),
                                lookups.GetFactoryClassSource(), lookups.GetGoodsClassSource()}) {
        ASSERT_NE(tree, nullptr);
        EXPECT_NE(tree->DataTable()->FindField(QStringLiteral("PARENTID")), nullptr);
    }
    EXPECT_NE(lookups.GetTableByLogicalName(QStringLiteral("BASEINFOEXPPROPERTIES")), nullptr);
    EXPECT_NE(lookups.GetSourceByName(QStringLiteral("ds_REPAIRFAULTCLASS")), nullptr);
    EXPECT_EQ(lookups.GetTableByName(QStringLiteral("tbl_NOSUCH")), nullptr);
    EXPECT_EQ(lookups.GetTableByName(QStringLiteral("PARTNER")), nullptr) << "a component name has its prefix";
    EXPECT_EQ(lookups.GetTableByLogicalName(QStringLiteral("NoSuch")), nullptr);

    // Both queries sort by ID_, so the code and the name come from the same row. The code is
    // passed in lower case to show that the search ignores case.
    const QString code = Value(QStringLiteral("select first 1 CODE_ from BILLTYPE order by ID_")).toString();
    EXPECT_EQ(lookups.GetBillTypeName(code.toLower()),
              Value(QStringLiteral("select first 1 NAME_ from BILLTYPE order by ID_")).toString());
    // An unknown code gives an empty name and no exception.
    EXPECT_EQ(lookups.GetBillTypeName(QStringLiteral("没有的")), QString());
}

TEST_F(qzSystemLookups, ARefreshReloadsOneListAndAFailedOneKeepsIt)
{
    IqzBaseInfoLookupEx &lookups = Lookups();
    lookups.LoadLookups();
    // The added character marks what the server holds now, so a list read before the change can be
    // told from one read after it.
    ServerTest::ExecSQL(database, QStringLiteral("update PARTNER set NAME_ = NAME_ || '改'"));
    ServerTest::ExecSQL(database, QStringLiteral("update PAYMENTTYPE set NAME_ = NAME_ || '改'"));
    // Taken after the update but from the list in memory, so these are still the old names.
    const QStringList payments = Names(*lookups.GetPaymentTypeSource()->DataTable());

    // Here the list is named without the tbl_ prefix, and again in another case.
    lookups.RefreshLookupByTableName(QStringLiteral("partner"));
    for (const QString &name : Names(*lookups.GetPartnerTable()))
        EXPECT_TRUE(name.endsWith(QStringLiteral("改"))) << name.toStdString();
    EXPECT_EQ(Names(*lookups.GetPaymentTypeSource()->DataTable()), payments) << "only the list named";
    EXPECT_NO_THROW(lookups.RefreshLookupByTableName(QStringLiteral("NoSuchList")));

    // The same reload, chosen by the kind of information instead of by name.
    lookups.RefreshLookup(bitPaymentType, 0);
    for (const QString &name : Names(*lookups.GetPaymentTypeSource()->DataTable()))
        EXPECT_TRUE(name.endsWith(QStringLiteral("改"))) << name.toStdString();

    // A call the server refuses (no session, no silent login) leaves every
    // list as it was.
    ServerTest::ExecSQL(database, QStringLiteral("update PARTNER set NAME_ = 'X'"));
    // The server now says X for each partner while this list still ends in the added character, so
    // even a partly replaced list would show in the comparison.
    const QStringList partners = Names(*lookups.GetPartnerTable());
    // Silent login must be off before the sessions are ended, or the next call could simply log in
    // again and succeed.
    Framework()->DisableRelogin();
    ServerTest::LogOutEveryone();
    EXPECT_ANY_THROW(lookups.LoadLookups());
    EXPECT_EQ(Names(*lookups.GetPartnerTable()), partners);
    // The login is shared by the suite, so it has to be restored for whatever test runs next.
    Framework()->EnableRelogin();
    QString reason;
    ASSERT_TRUE(LoginObject()->TryLogin(reason)) << reason.toStdString();
}

TEST_F(qzSystemLookups, TheModuleHandsOutIdsAndTheRowsOfClientSql)
{
    IqzFrameworkService *service = Framework()->GetFrameworkService();
    // GetStepId reserves a run of ids and answers the last one. If the first id is 100, the run is
    // 101 to 110, the answer is 110 and the next single id is 111. Nothing else may draw an id
    // between these calls.
    const qint64 first = Framework()->GetId();
    const qint64 stepped = Framework()->GetStepId(10);
    EXPECT_EQ(stepped, first + 10);
    EXPECT_EQ(Framework()->GetId(), first + 11);

    // The rows travel as the bytes of a data stream.
    const QVariant packet = service->GetDataSet(QStringLiteral("SELECT ID_ FROM SHOP"));
    // Checked before the conversion, since the reader below needs real stream bytes and
    // toByteArray() would also turn a plain text into some.
    ASSERT_EQ(packet.typeId(), QMetaType::QByteArray);
    const auto shops = TestSupport::ReadTable(ROBinary(packet.toByteArray()), QStringLiteral("SQLData"));
    EXPECT_EQ(TestSupport::ColumnTexts(*shops, QStringLiteral("ID_")), QStringList{QStringLiteral("2")});
}

} // namespace
