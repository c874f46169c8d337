// The client's data adapter: tables filled by their logical names from one
// call of the data-access service over 127.0.0.1, their changes sent back in
// one stream and merged; answers that hold more or less than was asked.

#include "DAError.h"
#include "DARemoteDataAdapter.h"
#include "DataAbstractServiceFixture.h"
#include "RecordingChannel.h"
#include "RemoteRefusal.h"

namespace {

std::shared_ptr<TRORemoteService> dataService(std::shared_ptr<TROTransportChannel> channel)
{
    return std::make_shared<TRORemoteService>(QStringLiteral("DataAbstractService"), std::move(channel),
                                              TRODefinition::Parse(DataAbstract::Definition()));
}

TEST_F(ServiceTest, TheAdapterFillsTablesByTheirNamesAndAppliesTheirChanges)
{
    TDARemoteDataAdapter adapter(dataService(newChannel()));
    TDADataTable goods(QStringLiteral("Goods")), names(QStringLiteral("goodsnames"));
    adapter.Fill({&goods, &names});
    EXPECT_EQ(column(goods, u"ID_"_qs), (QStringList{u"1"_qs, u"2"_qs, u"3"_qs}));
    EXPECT_EQ(names.RecordCount(), 3);

    goods.First();
    goods.Edit();
    goods.FieldByName(u"NAME_"_qs).SetValue(u"适配器改的名"_qs);
    goods.Post();
    goods.Append();
    goods.FieldByName(u"NAME_"_qs).SetValue(u"适配器的新商品"_qs);
    goods.FieldByName(u"QTY"_qs).SetValue(2);
    goods.Post();
    adapter.ApplyUpdates({&names, &goods}); // names has no changes and is not sent
    EXPECT_FALSE(goods.HasDelta());
    EXPECT_EQ(scalar(u"SELECT NAME_ FROM GOODS WHERE ID_ = 1"_qs).toString(), u"适配器改的名"_qs);
    // The id the trigger gave comes back into the table.
    goods.Last();
    const qint64 newId = goods.FieldByName(u"ID_"_qs).Value().toLongLong();
    EXPECT_GT(newId, 100);
    // The fields the answer leaves out keep the values the table sent.
    EXPECT_EQ(goods.FieldByName(u"NAME_"_qs).Value().toString(), u"适配器的新商品"_qs);
    EXPECT_EQ(goods.FieldByName(u"QTY"_qs).Value().toInt(), 2);
    EXPECT_EQ(scalar(u"SELECT NAME_ FROM GOODS WHERE ID_ = %1"_qs.arg(newId)).toString(), u"适配器的新商品"_qs);

    // A refused change leaves every change in the table.
    goods.Edit();
    goods.FieldByName(u"NAME_"_qs).SetValue(QVariant());
    goods.Post();
    EXPECT_FALSE(RemoteRefusal([&] { adapter.ApplyUpdates({&goods}); }).isEmpty());
    EXPECT_TRUE(goods.HasDelta());
}

TEST_F(ServiceTest, TheAdapterCallsOtherOperationsWithParametersByName)
{
    // A schema command's rows through the same service, by another
    // operation: the adapter reads whatever stream parameter it is told.
    TDARemoteDataAdapter adapter(dataService(newChannel()));
    adapter.GetDataCall().SetMethodName(QStringLiteral("SQLGetData"));
    adapter.GetDataCall().ParamByName(u"aSQLText").SetValue(u"SELECT ID_, NAME_ FROM GOODS WHERE ID_ = 2"_qs);
    adapter.GetDataCall().ParamByName(u"aMaxRecords").SetValue(-1);
    TDADataTable rows(QStringLiteral("SQLData"));
    adapter.Fill({&rows});
    EXPECT_EQ(column(rows, u"ID_"_qs), QStringList{u"2"_qs});
}

// Answers built by the test: a stream of five datasets for a client that
// takes four, and one without a dataset the client asks for.
QByteArray streamOf(const QStringList &names)
{
    QByteArray bytes;
    TDADataStreamer w;
    w.Initialize(bytes, TDAStreamerInitialization::WriteAccess);
    for (const QString &name : names) {
        TDADataTable t(name);
        t.AddField(TDAFieldDef{QStringLiteral("ID_"), TDADataType::LargeInt});
        t.Open();
        t.AddLoadedRow({qlonglong(name.size())});
        w.WriteDataset(t);
    }
    w.Finalize();
    return bytes;
}

TEST(TDARemoteDataAdapter, DatasetsNotAskedForArePassedOverAndMissingOnesRaise)
{
    const auto channel = std::make_shared<TestSupport::RecordingChannel>();
    QStringList answered = {u"cdsPermit"_qs, u"cdsUserPermit"_qs, u"cdsActions"_qs, u"cdsGroups"_qs, u"cdsExtra"_qs};
    channel->SetAnswer([&](TROBinMessage &request, TROBinMessage &answer) {
        answer.InitializeResponseMessage(request.LibraryName(), request.InterfaceName(), request.MessageName());
        answer.Write(u"Result").WriteBinary(ROBinary(streamOf(answered)));
    });
    TDARemoteDataAdapter adapter(dataService(channel));
    TDADataTable permit(u"CDSPERMIT"_qs), user(u"cdsUserPermit"_qs), actions(u"cdsActions"_qs),
        groups(u"cdsGroups"_qs);
    adapter.Fill({&permit, &user, &actions, &groups});
    EXPECT_EQ(groups.RecordCount(), 1);
    // The request named the four tables, in their order.
    const QStringList request = TestSupport::DescribeMessage(channel->requests.last());
    EXPECT_EQ(request.mid(1), (QStringList{u"aTableNameArray: Array StringArray[4]"_qs,
                                           u"aTableRequestInfoArray: nil"_qs}));

    answered.removeAt(1);
    TDADataTable fresh(u"cdsUserPermit"_qs);
    permit.ClearRows();
    EXPECT_THROW(adapter.Fill({&permit, &fresh}), EDAException);
    EXPECT_EQ(permit.RecordCount(), 0) << "no table is filled when one is missing";

    TDADataTable unnamed;
    EXPECT_THROW(adapter.Fill({&unnamed}), EDAException);
}

} // namespace
