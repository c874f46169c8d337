// The print styles' table "cdsStyles" of the built qzSystem.so: filled from
// the system service and written back through its UpdateData, for a
// logged-in client.
#include "LoggedInClient.h"

#include "qzLibrary_Intf.h"

#include "DADataStreamer.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "TROBinMessage.h"

#include <gtest/gtest.h>

namespace {

class qzClientSystemStyles : public FrameworkTest::LoggedInClient
{
protected:
    // One login and one database serve the whole suite.
    static void SetUpTestSuite() { LogIn(QStringLiteral("Styles.WDB")); }
    static void TearDownTestSuite() { LogOut(); }

    // The owner's styles as the system service answers them, into the table.
    static void LoadStyles(qint64 owner, TDADataTable &table)
    {
        const auto service = CoqzSystemService::Create(std::make_shared<TROBinMessage>(), host->Channel());
        const QByteArray stream = service->GetStyles(owner).Bytes();
        TDADataStreamer streamer;
        streamer.Initialize(stream);
        // The dataset's name is taken from the stream itself. value(0) gives an empty string, not
        // a failure, when the stream names no dataset.
        streamer.ReadDataset(streamer.DatasetNames().value(0), table);
    }
};

TEST_F(qzClientSystemStyles, TheStylesTableReadsAndWritesPrintStyles)
{
    IqzClientSystem *system = Framework()->GetSystemInterface();
    TDADataTable *styles = system->GetSystemDataTable(QStringLiteral("CDSSTYLES"));
    ASSERT_NE(styles, nullptr) << "found whatever the letter case";
    EXPECT_EQ(styles->LogicalName(), QStringLiteral("PRINTSTYLES"));
    TDARemoteDataAdapter *adapter = system->GetSystemDataAdapter();
    ASSERT_NE(adapter, nullptr);
    // A starting point of no styles for this owner, so the single record found at the end can only
    // be the one written here.
    LoadStyles(-6, *styles);
    EXPECT_EQ(styles->RecordCount(), 0);

    const QByteArray blank = TestSupport::ReadFile(TestSupport::BinFile(QStringLiteral("blank.fr3")));
    const qint64 id = Framework()->GetId();
    styles->Append();
    styles->FieldByName(QStringLiteral("ID_")).SetValue(id);
    // Has to be the owner that LoadStyles asks for, or the row would not come back when read
    // again.
    styles->FieldByName(QStringLiteral("OWNER")).SetValue(qint64(-6));
    styles->FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("新样式"));
    styles->FieldByName(QStringLiteral("ISDEFAULT")).SetValue(1);
    styles->FieldByName(QStringLiteral("STYLE")).SetValue(blank);
    // Post completes the appended row before the adapter is asked to send the table's changes.
    styles->Post();
    adapter->ApplyUpdates({styles});

    // Read straight from the database, so the check does not depend on what the client's table
    // holds in memory.
    EXPECT_EQ(ServerTest::Value(database, QStringLiteral("select NAME_ from PRINTSTYLES where ID_ = %1").arg(id)).toString(),
              QStringLiteral("新样式"));
    EXPECT_EQ(ServerTest::Value(database, QStringLiteral("select STYLE from PRINTSTYLES where ID_ = %1").arg(id)).toByteArray(),
              blank);

    // A fresh table, filled only by the service: its one row has made the whole round trip, and
    // the STYLE bytes must be unchanged.
    TDADataTable again(QStringLiteral("PRINTSTYLES"));
    LoadStyles(-6, again);
    ASSERT_EQ(again.RecordCount(), 1);
    again.First();
    EXPECT_EQ(again.FieldByName(QStringLiteral("STYLE")).Value().toByteArray(), blank);
}

} // namespace
