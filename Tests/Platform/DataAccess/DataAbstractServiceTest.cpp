// The data-access service's fourteen operations over 127.0.0.1, on the test
// schema and a real embedded database: what a client reads, what it writes
// and what it is refused.

#include "DAError.h"
#include "DataAbstractServiceFixture.h"
#include "RemoteRefusal.h"
#include "TROEventReceiver.h"
#include "TestApplication.h"

namespace {

// One Qt application for the program: the server's thread runs an event
// loop.
[[maybe_unused]] const bool application = TestSupport::UseApplication(TestSupport::ApplicationKind::Core, "test");

// Requests are matched to dataset names by position: request 0 belongs to p_goods_by_class, 1 to
// Factory and 2 to Goods. A name past the end of the array has no request. Reordering the names
// means reordering the Add() calls below.
TEST_F(ServiceTest, GetDataStreamsTheDatasetsAskedForInTheirOrderWithTheirRequests)
{
    auto proxy = newProxy();
    const auto tables = names({"p_goods_by_class", "Factory", "Goods", "GoodsNames"});
    TableRequestInfoArray infos;
    // The request owns the parameter array through its unique_ptr. procParams is only a reference
    // into it and is good for as long as infos holds the request.
    DataParameterArray &procParams = *(infos.Add()->Parameters = std::make_unique<DataParameterArray>());
    // The schema gives ACLASSID the default 7, which would return goods 1 and 2. Passing 8 leaves
    // only good 3, so the name checked below proves that the parameter reached the procedure.
    param(procParams, "ACLASSID", qlonglong(8));
    infos.Items(0)->MaxRecords = -1;
    infos.Add()->MaxRecords = 0; // the fields alone
    // The pointer is kept because the refusal checks further down change this request's filter and
    // send the same array again. infos remains the owner.
    TableRequestInfo *goods = infos.Add();
    goods->MaxRecords = -1;
    // G is the alias that the Goods statement in the schema gives the table. Goods 1 and 2 are of
    // class 7 with quantities 12 and 0, so only good 1 passes both conditions.
    goods->UserFilter = QStringLiteral("G.GOODSCLASS_ID = 7 AND G.QTY > 0");
    // GoodsNames has no request: every row.
    const ROBinary answer = proxy->GetData(tables.get(), &infos);

    TDADataStreamer r;
    r.Initialize(answer.Bytes(), TDAStreamerInitialization::ReadAccess);
    // The stream uses the schema's spelling: p_goods_by_class was asked for in lower case and
    // comes back in capitals.
    EXPECT_EQ(r.DatasetNames(),
              (QStringList{u"P_GOODS_BY_CLASS"_qs, u"Factory"_qs, u"Goods"_qs, u"GoodsNames"_qs}));
    auto byClass = read(answer, u"P_GOODS_BY_CLASS"_qs);
    EXPECT_EQ(column(*byClass, u"NAME_"_qs), QStringList{u"钳子"_qs});
    auto factory = read(answer, u"Factory"_qs);
    // FACTORY holds one row, so a count of zero comes from MaxRecords = 0, while the two fields
    // still arrive.
    EXPECT_EQ(factory->RecordCount(), 0);
    EXPECT_EQ(factory->FieldCount(), 2);
    auto goodsRows = read(answer, u"Goods"_qs);
    EXPECT_EQ(column(*goodsRows, u"ID_"_qs), QStringList{u"1"_qs});
    auto all = read(answer, u"GoodsNames"_qs);
    // The dataset's own statement sorts by ID_ descending, hence 3, 2, 1.
    EXPECT_EQ(column(*all, u"ID_"_qs), (QStringList{u"3"_qs, u"2"_qs, u"1"_qs}));

    // A condition text that goes on with another statement, or a name the
    // schema does not have, is refused before any row is read.
    goods->UserFilter = QStringLiteral("1 = 1; DELETE FROM GOODS");
    EXPECT_TRUE(RemoteRefusal([&] { proxy->GetData(tables.get(), &infos); }).startsWith(u"Invalid condition"_qs));
    goods->UserFilter = QStringLiteral("1 = 1 UNION SELECT * FROM RDB$DATABASE");
    EXPECT_TRUE(RemoteRefusal([&] { proxy->GetData(tables.get(), &infos); }).startsWith(u"Invalid condition"_qs));
    // Goods exists and EMPLOYEES does not, so one unknown name is enough to refuse the whole call.
    // The null pointer stands for no requests at all.
    const auto unknown = names({"Goods", "EMPLOYEES"});
    EXPECT_FALSE(RemoteRefusal([&] { proxy->GetData(unknown.get(), nullptr); }).isEmpty());
    // The three goods are still there, so the DELETE appended to the condition did not run.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM GOODS"_qs).toInt(), 3);
}

TEST_F(ServiceTest, RequestsOfTheNewerFormFilterSortAndChooseFields)
{
    auto proxy = newProxy();
    const auto tables = names({"Goods"});
    TableRequestInfoArray infos;
    auto v5 = std::make_unique<TableRequestInfoV5>();
    v5->MaxRecords = -1;
    // The Or takes good 2 by its name and good 3 by its class 8, and leaves out good 1. The quotes
    // around 大号 are part of the stored name, so the value has to reach the server with them
    // intact.
    v5->WhereClause = QStringLiteral(
        "<Where><Or><Condition Field=\"G.NAME_\" Operator=\"Containing\"><Value>'大号'</Value></Condition>"
        "<Condition Field=\"G.GOODSCLASS_ID\" Operator=\"8\"><Value Type=\"LargeInt\">8</Value></Condition>"
        "</Or></Where>");
    v5->Sorting = std::make_unique<ColumnSorting>();
    v5->Sorting->FieldName = QStringLiteral("ID_");
    v5->Sorting->SortDirection = ColumnSortDirection::Descending;
    // The order chosen here is the reverse of the table's, so the check on field 0 shows that the
    // answer follows the request and not the statement.
    v5->DynamicSelectFieldNames = names({"NAME_", "ID_"});
    infos.Add(std::move(v5));

    auto goods = read(proxy->GetData(tables.get(), &infos), u"Goods"_qs);
    ASSERT_EQ(goods->FieldCount(), 2);
    EXPECT_EQ(goods->Field(0).Name(), u"NAME_"_qs);
    // Descending by ID_ puts good 3 before good 2.
    EXPECT_EQ(column(*goods, u"NAME_"_qs), (QStringList{u"钳子"_qs, u"扳手'大号'"_qs}));

    // v5 is empty since it was moved into the array, so the request is reached through infos. The
    // cast holds because item 0 is the TableRequestInfoV5 added above.
    static_cast<TableRequestInfoV5 *>(infos.Items(0))->Sorting->FieldName = QStringLiteral("ID_; DROP TABLE GOODS");
    EXPECT_FALSE(RemoteRefusal([&] { proxy->GetData(tables.get(), &infos); }).isEmpty());
}

// The changes are made on a local table and sent together as a delta. The service answers with a
// delta of its own, whose changes stand in the order they were made: 0 is the edit, 1 the delete
// and 2 the insert.
TEST_F(ServiceTest, UpdateDataAppliesADeltaInOneTransaction)
{
    auto proxy = newProxy();
    const auto tables = names({"Goods"});
    // The schema sorts Goods by G.ID_, so First() stands on good 1 and Next() on good 2. The SQL
    // checks below rely on that.
    auto goods = read(proxy->GetData(tables.get(), nullptr), u"Goods"_qs);
    goods->First();
    goods->Edit();
    goods->FieldByName(u"NAME_"_qs).SetValue(u"改名的螺丝刀"_qs);
    goods->Post();
    goods->Next();
    goods->Delete();
    // ID_ is left unset on purpose. The GOODS_BI trigger fills it only when it is null, from a
    // generator that the fixture restarts at 100, clear of the ids 1 to 3.
    goods->Append();
    goods->FieldByName(u"NAME_"_qs).SetValue(u"新商品"_qs);
    goods->FieldByName(u"QTY"_qs).SetValue(5);
    goods->Post();

    TDADataStreamer r;
    r.Initialize(proxy->UpdateData(deltaStream(*goods)).Bytes(), TDAStreamerInitialization::ReadAccess);
    TDADelta result;
    ASSERT_TRUE(r.ReadDelta(u"Goods"_qs, result));
    ASSERT_EQ(result.Count(), 3);
    for (int i = 0; i < result.Count(); ++i)
        EXPECT_EQ(result.Change(i).Status, TDAChangeStatus::Resolved) << i;
    // Index 2 is the appended row, the third change. Its new ID_ is the only way for the client to
    // learn the key that the database gave it.
    const qint64 newId = result.NewValue(2, u"ID_"_qs).toLongLong();
    EXPECT_GT(newId, 100) << "the trigger's id comes back";
    // Values stored as they were sent are not streamed back: the answer
    // names the rows by their keys and carries what the server set.
    QStringList answered;
    for (const TDAFieldDef &f : result.Fields())
        answered << f.Name;
    EXPECT_TRUE(answered.contains(u"ID_"_qs)) << qPrintable(answered.join(u','));
    EXPECT_FALSE(answered.contains(u"NAME_"_qs)) << qPrintable(answered.join(u','));
    EXPECT_EQ(scalar(u"SELECT NAME_ FROM GOODS WHERE ID_ = 1"_qs).toString(), u"改名的螺丝刀"_qs);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM GOODS WHERE ID_ = 2"_qs).toInt(), 0);
    EXPECT_EQ(scalar(u"SELECT NAME_ FROM GOODS WHERE ID_ = %1"_qs.arg(newId)).toString(), u"新商品"_qs);

    // A change the table refuses undoes the whole delta, and its text reaches
    // the client.
    auto again = read(proxy->GetData(tables.get(), nullptr), u"Goods"_qs);
    // The good row is appended before the bad edit is made, so the delta carries a change that
    // would succeed on its own. Its absence afterwards shows the rollback.
    again->Append();
    again->FieldByName(u"NAME_"_qs).SetValue(u"不会留下"_qs);
    again->Post();
    again->First();
    again->Edit();
    // -1 breaks the constraint GOODS_QTY, CHECK (QTY >= 0). The refusal is recognised by that
    // constraint's name in the text.
    again->FieldByName(u"QTY"_qs).SetValue(-1);
    again->Post();
    EXPECT_TRUE(RemoteRefusal([&] { proxy->UpdateData(deltaStream(*again)); }).contains(u"GOODS_QTY"_qs));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM GOODS WHERE NAME_ = '不会留下'"_qs).toInt(), 0);
}

TEST_F(ServiceTest, DeltasOfDatasetsWithoutProcessorAreRefusedUnlessMadeForThem)
{
    settings.autoProcessors = false;
    auto proxy = newProxy();
    // The table is built by hand with the dataset's name and fields. Id 2 is free and breaks no
    // constraint of FACTORY, so the data itself gives no cause for refusal.
    TDADataTable factory(u"Factory"_qs);
    factory.AddField(TDAFieldDef(u"ID_"_qs, TDADataType::LargeInt));
    factory.AddField(TDAFieldDef(u"NAME_"_qs, TDADataType::String, 60));
    factory.Open();
    factory.Append();
    factory.FieldByName(u"ID_"_qs).SetValue(2);
    factory.FieldByName(u"NAME_"_qs).SetValue(u"二厂"_qs);
    factory.Post();
    EXPECT_TRUE(RemoteRefusal([&] { proxy->UpdateData(deltaStream(factory)); }).contains(u"no business processor"_qs));
    // Only the factory inserted by the fixture remains.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM FACTORY"_qs).toInt(), 1);
}

TEST_F(ServiceTest, CommandsRunWithTheirParametersAndAnswerTheirOutputs)
{
    auto proxy = newProxy();
    DataParameterArray in;
    // The procedure declares A. The lower-case name here shows that parameters are found whatever
    // their case.
    param(in, "a", 2);
    param(in, "B", qlonglong(40));
    // Starts out null and is filled by the call, so the ASSERT_TRUE must come before the loop that
    // dereferences it.
    std::unique_ptr<DataParameterArray> out;
    proxy->ExecuteCommandEx(u"p_add"_qs, &in, out);
    ASSERT_TRUE(out);
    QVariantMap outputs;
    // The names are upper-cased as keys, so the lookups below do not depend on the case the
    // service answers in.
    for (int i = 0; i < out->Count(); ++i)
        outputs.insert(out->Items(i)->Name.toUpper(), out->Items(i)->Value);
    EXPECT_EQ(outputs.value(u"TOTAL"_qs).toInt(), 42);
    // The schema declares only TOTAL as an output of P_ADD. NOTE comes back all the same, so
    // outputs are not limited to the declared ones.
    EXPECT_EQ(outputs.value(u"NOTE"_qs).toString(), u"合计"_qs);
    EXPECT_FALSE(outputs.contains(u"A"_qs));

    DataParameterArray rename;
    param(rename, "ID", qlonglong(3));
    // The value would end the literal and start a DELETE if it were pasted into the statement. It
    // is bound instead, and the check below finds the whole text stored as the name.
    param(rename, "NAME", QStringLiteral("x'); DELETE FROM GOODS; --"));
    // The result is the number of rows changed: one good has id 3.
    EXPECT_EQ(proxy->ExecuteCommand(u"RenameGoods"_qs, &rename), 1);
    EXPECT_EQ(scalar(u"SELECT NAME_ FROM GOODS WHERE ID_ = 3"_qs).toString(), u"x'); DELETE FROM GOODS; --"_qs);
    // The same array has just worked, so the added NOSUCH is what causes the refusal.
    param(rename, "NOSUCH", 1);
    EXPECT_FALSE(RemoteRefusal([&] { proxy->ExecuteCommand(u"RenameGoods"_qs, &rename); }).isEmpty());
}

TEST_F(ServiceTest, SQLTextsRunWithBoundDynamicConditions)
{
    auto proxy = newProxy();
    // The value is written without SQL quoting, and the quotes in it belong to the name of good 2.
    const QString where = QStringLiteral(
        "<Where><Condition Field=\"NAME_\" Operator=\"Equal\"><Value>扳手'大号'</Value></Condition></Where>");
    // The statement has no WHERE of its own, so the service has to add one for the condition.
    auto rows = read(proxy->SQLGetDataEx(u"SELECT ID_, NAME_ FROM GOODS"_qs, true, -1, where),
                             TDataAbstractService::SQLDataName);
    EXPECT_EQ(column(*rows, u"ID_"_qs), QStringList{u"2"_qs});
    // Here the last argument limits the rows: two of the three goods come back, in the statement's
    // order.
    auto two = read(proxy->SQLGetData(u"SELECT ID_ FROM GOODS ORDER BY ID_"_qs, true, 2),
                            TDataAbstractService::SQLDataName);
    EXPECT_EQ(column(*two, u"ID_"_qs), (QStringList{u"1"_qs, u"2"_qs}));

    // This statement already has a WHERE that matches goods 1 and 2. The dynamic condition must be
    // joined to it with AND, which leaves good 2 alone and gives the count 1.
    EXPECT_EQ(proxy->SQLExecuteCommandEx(u"UPDATE GOODS SET QTY = 9 WHERE GOODSCLASS_ID = 7"_qs, where), 1);
    EXPECT_EQ(scalar(u"SELECT QTY FROM GOODS WHERE ID_ = 2"_qs).toInt(), 9);
    // Good 1 keeps its quantity 12. It would be 9 if the added condition had been dropped.
    EXPECT_EQ(scalar(u"SELECT QTY FROM GOODS WHERE ID_ = 1"_qs).toInt(), 12);
    EXPECT_EQ(proxy->SQLExecuteCommand(u"DELETE FROM GOODS WHERE ID_ = 3"_qs), 1);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM GOODS"_qs).toInt(), 2);
}

TEST_F(ServiceTest, WhatTheServiceDoesNotAllowIsRefused)
{
    // The flags are given by position, so reordering the fields of the settings type would
    // silently change what this test forbids.
    settings = {false, false, false, true};
    auto proxy = newProxy();
    EXPECT_FALSE(RemoteRefusal([&] { proxy->SQLGetData(u"SELECT * FROM GOODS"_qs, true, -1); }).isEmpty());
    EXPECT_FALSE(RemoteRefusal([&] { proxy->SQLExecuteCommand(u"DELETE FROM GOODS"_qs); }).isEmpty());
    DataParameterArray none;
    EXPECT_FALSE(RemoteRefusal([&] { proxy->ExecuteCommand(u"RenameGoods"_qs, &none); }).isEmpty());
    const auto tables = names({"Goods"});
    TableRequestInfoArray infos;
    // The dataset itself may be read, as the last line shows. It is the condition text that is
    // refused.
    infos.Add()->UserFilter = QStringLiteral("G.ID_ = 1");
    EXPECT_FALSE(RemoteRefusal([&] { proxy->GetData(tables.get(), &infos); }).isEmpty());
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM GOODS"_qs).toInt(), 3);
    // Reading schema datasets stays open.
    EXPECT_EQ(read(proxy->GetData(tables.get(), nullptr), u"Goods"_qs)->RecordCount(), 3);
}

TEST_F(ServiceTest, WhatAClientWritesRunsAsTheClientUserWithinItsGrants)
{
    auto proxy = newProxy();
    // CURRENT_USER is answered by the server for the connection that runs the statement, so it
    // shows which login the service uses for client SQL.
    auto who = read(proxy->SQLGetData(u"SELECT CURRENT_USER AS WHO FROM RDB$DATABASE"_qs, true, -1),
                    TDataAbstractService::SQLDataName);
    EXPECT_EQ(column(*who, u"WHO"_qs), QStringList{u"QZCLIENT"_qs});

    // Looks for the database's own wording, so that a refusal for some other reason does not pass
    // as a missing grant.
    const auto permission = [](const QString &refusal) { return refusal.contains(u"no permission"_qs); };
    EXPECT_TRUE(permission(RemoteRefusal([&] { proxy->SQLGetData(u"SELECT * FROM SECRETS"_qs, true, -1); })));
    // The fixture grants QZCLIENT only SELECT on FACTORY and nothing at all on SECRETS.
    EXPECT_TRUE(permission(RemoteRefusal([&] { proxy->SQLExecuteCommand(u"DELETE FROM FACTORY"_qs); })));
    // A condition text, even one with a sub-query, is the client's too.
    const auto goods = names({"Goods"});
    TableRequestInfoArray infos;
    infos.Add()->UserFilter = QStringLiteral("G.ID_ IN (SELECT ID_ FROM SECRETS)");
    EXPECT_TRUE(permission(RemoteRefusal([&] { proxy->GetData(goods.get(), &infos); })));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM FACTORY"_qs).toInt(), 1);

    // Commands not marked for clients serve the server's own code only.
    DataParameterArray none;
    // ClearFactories has no ClientCallable="true" in the schema, unlike RenameGoods and P_ADD. The
    // text names the command, so this refusal is not the missing DELETE grant on FACTORY.
    EXPECT_TRUE(RemoteRefusal([&] { proxy->ExecuteCommand(u"ClearFactories"_qs, &none); })
                    .contains(u"Command 'ClearFactories' is not run for clients"_qs));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM FACTORY"_qs).toInt(), 1);
}

TEST_F(ServiceTest, StatementsThatEscapeTheGrantsOrATransactionAreRefusedBeforeTheyRun)
{
    auto proxy = newProxy();
    // The first two reach for SECRETS under another login by way of EXECUTE STATEMENT, the next
    // two change grants or tables, and the last two control transactions. Differences in case and
    // layout are deliberate.
    const char *const escapes[] = {
        "EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'DELETE FROM SECRETS' AS USER 'SYSDBA' PASSWORD 'x'; END",
        "execute block returns (t varchar(20)) as begin for execute statement 'select text_ from secrets' "
        "on external 'test.fdb' as user 'SYSDBA' password 'x' role 'RDB$ADMIN' into :t do suspend; end",
        "GRANT SELECT ON SECRETS TO QZCLIENT",
        "CREATE TABLE X (A INTEGER)",
        "SET TRANSACTION",
        "COMMIT",
    };
    for (const char *sql : escapes) {
        const QString text = QString::fromUtf8(sql);
        // The prefix is the point of the check: an error raised by the database, such as a missing
        // grant, would read differently. Both entry points are tried because each takes free SQL
        // text.
        EXPECT_TRUE(RemoteRefusal([&] { proxy->SQLExecuteCommand(text); }).startsWith(u"Statement refused: "_qs)) << sql;
        EXPECT_TRUE(RemoteRefusal([&] { proxy->SQLGetData(text, true, -1); }).startsWith(u"Statement refused: "_qs))
            << sql;
    }
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM SECRETS"_qs).toInt(), 1);

    // A statement that fails leaves no transaction behind: the client
    // connection goes back to its pool clean, and the next call works.
    EXPECT_FALSE(RemoteRefusal([&] { proxy->SQLExecuteCommand(u"UPDATE GOODS SET QTY = -1 WHERE ID_ = 1"_qs); })
                     .isEmpty()); // the check constraint
    // A transaction still open here would take in the work of the next call that gets this
    // connection.
    EXPECT_FALSE(connections.AcquireClientConnection(u"Test"_qs)->InTransaction());
    EXPECT_EQ(proxy->SQLExecuteCommand(u"UPDATE GOODS SET QTY = 5 WHERE ID_ = 1"_qs), 1);
    EXPECT_EQ(scalar(u"SELECT QTY FROM GOODS WHERE ID_ = 1"_qs).toInt(), 5); // committed
}

// The descriptions are compared as fragments of XML text, so the order and spelling of the
// attributes are part of what is checked.
TEST_F(ServiceTest, SchemasDescribeDatasetsAndCommandsWithoutTheirStatements)
{
    auto proxy = newProxy();
    const auto tables = names({"goods"});
    const QString tableSchema = proxy->GetTableSchema(tables.get());
    // The schema text gives FACTORYNAME nothing but WriteBack="false". The type and the size 60
    // agree with the joined column, FACTORY.NAME_ VARCHAR(60).
    EXPECT_TRUE(tableSchema.contains(u"<Field Name=\"FACTORYNAME\" Type=\"String\" Size=\"60\" WriteBack=\"false\"/>"_qs))
        << tableSchema.toStdString();
    EXPECT_TRUE(tableSchema.contains(u"<Dataset Name=\"Goods\" KeyFields=\"ID_\">"_qs));
    // This label is not in the schema either. It comes from the dictionary's REMARK entry, which
    // the field refers to.
    EXPECT_TRUE(tableSchema.contains(u"DisplayLabel=\"备注\""_qs));
    EXPECT_FALSE(tableSchema.contains(u"SELECT"_qs));

    const auto commands = names({"P_ADD"});
    EXPECT_TRUE(proxy->GetCommandSchema(commands.get()).contains(u"<Param Name=\"TOTAL\" Type=\"Integer\" Direction=\"Out\"/>"_qs));
    // An empty list of names asks for the whole schema.
    const QString whole = proxy->GetSchema(QString());
    EXPECT_TRUE(whole.contains(u"<Dataset Name=\"ClassCount\">"_qs) && whole.contains(u"<Command Name=\"RenameGoods\">"_qs));
    // Dataset and command names may be mixed in one list. A semicolon separates them here and a
    // comma in the next call, and one unknown name refuses the list.
    const QString some = proxy->GetSchema(u"Factory; RenameGoods"_qs);
    EXPECT_TRUE(some.contains(u"Factory"_qs) && some.contains(u"RenameGoods"_qs) && !some.contains(u"GoodsNames"_qs));
    EXPECT_FALSE(RemoteRefusal([&] { proxy->GetSchema(u"Factory, Nothing"_qs); }).isEmpty());
    // The test schema defines no scripts, so known names give an empty text, while an unknown name
    // is still an error.
    EXPECT_EQ(proxy->GetDatasetScripts(u"Goods,Factory"_qs), QString());
    EXPECT_FALSE(RemoteRefusal([&] { proxy->GetDatasetScripts(u"Nothing"_qs); }).isEmpty());
}

// Records each notification as "table:changes", for example "Goods:1", so that a test can compare
// everything a client heard with a plain list of strings.
class ChangeListener : public IDataChangeNotification
{
public:
    // The delta arrives as a stream of its own and is looked up in it by the table's name. Only
    // the number of changes is kept.
    void OnDataTableChanged(const QString &aTableName, const ROBinary &aDelta) override
    {
        TDADataStreamer r;
        r.Initialize(aDelta.Bytes(), TDAStreamerInitialization::ReadAccess);
        TDADelta delta;
        r.ReadDelta(aTableName, delta);
        changes << QStringLiteral("%1:%2").arg(aTableName).arg(delta.Count());
    }
    QStringList changes;
};

TEST_F(ServiceTest, ClientsThatRegisteredHearOfOtherClientsChanges)
{
    // One client as the service sees it: a channel of its own, with a receiver and a listener for
    // the events that arrive over it.
    struct Client
    {
        explicit Client(std::shared_ptr<TROSuperTcpChannel> c) : channel(std::move(c)) {}
        std::shared_ptr<TROSuperTcpChannel> channel;
        TROEventReceiver receiver;
        ChangeListener listener;
    };
    Client writer(newChannel()), listening(newChannel()), unregistered(newChannel());
    for (Client *c : {&writer, &listening, &unregistered}) {
        c->receiver.SetChannel(c->channel);
        c->receiver.SetServiceName(u"DataAbstractService"_qs);
        c->receiver.RegisterEventHandler(&c->listener, u"DataChangeNotification"_qs);
        // The proxy is gone after this statement and the registration stays, so it belongs to the
        // channel and not to the proxy. That is why a new proxy can cancel it below. The
        // lower-case name registers for Goods.
        newProxy(c->channel)->RegisterForDataChangeNotification(u"goods"_qs);
    }
    newProxy(unregistered.channel)->UnregisterForDataChangeNotification(u"Goods"_qs);
    // A refused name leaves the earlier registration for Goods in place, since this client still
    // hears of the change below.
    EXPECT_FALSE(RemoteRefusal([&] { newProxy(listening.channel)->RegisterForDataChangeNotification(u"Nothing"_qs); })
                     .isEmpty());

    // The update goes over the writer's own channel, which lets the service tell the sender from
    // the other registered clients.
    auto proxy = newProxy(writer.channel);
    const auto tables = names({"Goods"});
    auto goods = read(proxy->GetData(tables.get(), nullptr), u"Goods"_qs);
    goods->First();
    goods->Edit();
    goods->FieldByName(u"QTY"_qs).SetValue(1);
    goods->Post();
    proxy->UpdateData(deltaStream(*goods));

    // CheckEvents hands waiting events to the listeners, so it has to run after the update and
    // before the lists are compared.
    for (Client *c : {&writer, &listening, &unregistered})
        c->receiver.CheckEvents();
    EXPECT_EQ(listening.listener.changes, QStringList{u"Goods:1"_qs});
    // The writer is registered too, but is not told of its own change.
    EXPECT_TRUE(writer.listener.changes.isEmpty());
    EXPECT_TRUE(unregistered.listener.changes.isEmpty());
}

} // namespace
