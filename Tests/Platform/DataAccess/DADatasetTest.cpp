// Schemas, datasets of schemas and of free SQL, procedure datasets and
// commands on a real embedded database.

#include "DACommand.h"
#include "DAConnectionManager.h"
#include "DAConnectionString.h"
#include "DADataset.h"
#include "DAError.h"
#include "DataAccessFixture.h"

#include <functional>

namespace {

using Op = TDAWhereOperator;

QList<qint64> ids(TDADataset &ds)
{
    QList<qint64> list;
    for (ds.Open(); !ds.Eof(); ds.Next())
        list << ds.FieldByName(QStringLiteral("ID_")).AsLargeInt();
    return list;
}

TEST_F(DataAccessTest, SchemaDatasetReadsEveryColumnTypeWithItsDescription)
{
    TDADataset ds(*connection, schema.DatasetByName(QStringLiteral("goods")));
    ds.Where().AddCondition(QStringLiteral("G.ID_"), Op::Equal, 1);
    ds.Open();
    ASSERT_FALSE(ds.Eof());

    auto value = [&](const char *name) { return ds.FieldByName(QLatin1String(name)).Value(); };
    EXPECT_EQ(value("ID_"), QVariant(qlonglong(1)));
    EXPECT_EQ(value("CD_").toDateTime(), QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5, 678)));
    EXPECT_FALSE(value("MD_").isValid());
    EXPECT_EQ(value("CODE_"), QVariant(QStringLiteral("A001"))); // CHAR loses its filling blanks
    EXPECT_EQ(value("NAME_"), QVariant(QStringLiteral("镕钢螺丝刀 M6")));
    EXPECT_EQ(value("QTY"), QVariant(12));
    EXPECT_EQ(value("STOCK"), QVariant(1000));
    EXPECT_EQ(value("PRICE").value<TIBCDecimal>(), (TIBCDecimal{123456, 4}));
    EXPECT_EQ(value("AMOUNT").value<TIBCDecimal>(), (TIBCDecimal{9995, 2}));
    EXPECT_EQ(value("RATE"), QVariant(0.125));
    EXPECT_EQ(value("BORN"), QVariant(QDate(2020, 2, 29)));
    EXPECT_EQ(value("OPENS"), QVariant(QTime(8, 30)));
    EXPECT_EQ(value("ACTIVE"), QVariant(true));
    EXPECT_EQ(value("REMARK"), QVariant(QStringLiteral("备注：进口")));
    EXPECT_EQ(value("PHOTO"), QVariant(QByteArray("\x00\xFF\x10", 3)));
    EXPECT_EQ(value("FACTORYNAME"), QVariant(QStringLiteral("上海第一螺丝厂")));
    EXPECT_EQ(value("DOUBLEQTY").toLongLong(), 24);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("PRICE")).AsCurrency(), 123456);
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("AMOUNT")).AsFloat(), 99.95);

    // Types and labels from the schema and its dictionary, the rest from the database.
    const TDAField &remark = ds.FieldByName(QStringLiteral("remark"));
    EXPECT_EQ(remark.DataType(), TDADataType::String);
    EXPECT_EQ(remark.Size(), 4000);
    EXPECT_EQ(remark.DisplayLabel(), QStringLiteral("备注"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("PRICE")).DataType(), TDADataType::Decimal);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAME_")).DataType(), TDADataType::String);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAME_")).Size(), 60);
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("NAME_")).Required());
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("ID_")).InPrimaryKey());
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("FACTORYNAME")).LogChanges());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("FACTORYNAME")).Def().OriginTable, QStringLiteral("FACTORY"));
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("DOUBLEQTY")).Def().OriginTable.isEmpty());

    ds.Next();
    EXPECT_TRUE(ds.Eof());
}

TEST_F(DataAccessTest, ValuesTravelAsParametersNeverAsText)
{
    TDADataset ds(*connection, schema.DatasetByName(QStringLiteral("Goods")));
    const QString name = QStringLiteral("扳手'大号'");
    ds.Where().AddCondition(QStringLiteral("G.NAME_"), Op::Equal, name);
    EXPECT_FALSE(ds.SQLText().contains(name));
    EXPECT_EQ(ids(ds), QList<qint64>{2});

    TDADataset evil(*connection, schema.DatasetByName(QStringLiteral("Goods")));
    evil.Where().AddCondition(QStringLiteral("G.NAME_"), Op::Equal, QStringLiteral("x' OR '1' = '1"));
    EXPECT_TRUE(ids(evil).isEmpty());
}

struct ComposeCase
{
    const char *name;
    const char *dataset;
    std::function<void(TDADataset &)> setUp;
    QList<qint64> expected;
};

TEST_F(DataAccessTest, ConditionsFiltersGroupsAndOrdersFindTheirPlaceInTheStatement)
{
    const ComposeCase cases[] = {
        {"marker without conditions stands for all rows", "Goods", [](TDADataset &) {}, {1, 2, 3}},
        {"marker with conditions", "Goods",
         [](TDADataset &ds) { ds.Where().AddCondition(QStringLiteral("G.GOODSCLASS_ID"), Op::Equal, 7); }, {1, 2}},
        // The statement's own WHERE holds an OR: the added condition must not bind to half of it.
        {"statement without marker keeps its own condition whole", "GoodsNames",
         [](TDADataset &ds) { ds.Where().AddCondition(QStringLiteral("GOODSCLASS_ID"), Op::Equal, 8); }, {3}},
        {"statement without marker keeps its order", "GoodsNames", [](TDADataset &) {}, {3, 2, 1}},
        {"a caller's order replaces the statement's", "GoodsNames",
         [](TDADataset &ds) { ds.Where().SetOrderBy(QStringLiteral("NAME_")); }, {2, 3, 1}},
        {"a caller's order replaces the schema's", "Goods",
         [](TDADataset &ds) { ds.Where().SetOrderBy(QStringLiteral("G.ID_ DESC")); }, {3, 2, 1}},
        {"fixed filter alone", "GoodsClass7", [](TDADataset &) {}, {1, 2}},
        {"fixed filter and a condition", "GoodsClass7",
         [](TDADataset &ds) { ds.Where().AddCondition(QStringLiteral("ID_"), Op::Greater, 1); }, {2}},
        {"client text after a condition", "Goods",
         [](TDADataset &ds) {
             ds.Where().AddCondition(QStringLiteral("G.GOODSCLASS_ID"), Op::Equal, 7).AppendClientText(QStringLiteral("AND G.QTY = 0"));
         },
         {2}},
    };
    // A client's text runs only as the client user: every case does.
    TDAConnectionManager manager;
    manager.AddConnection({QStringLiteral("Test"),
                           TDAConnectionString::Build(QString(), path(QStringLiteral("test.fdb")), QStringLiteral("SYSDBA"),
                                                      QString()),
                           true});
    const std::shared_ptr<TIBCConnection> client = manager.AcquireClientConnection();
    for (const ComposeCase &c : cases) {
        TDADataset ds(*client, schema.DatasetByName(QLatin1String(c.dataset)));
        c.setUp(ds);
        EXPECT_EQ(ids(ds), c.expected) << c.name << ": " << ds.SQLText().toStdString();
    }

    TDADataset counts(*connection, schema.DatasetByName(QStringLiteral("ClassCount")));
    QList<std::pair<qint64, qint64>> groups;
    for (counts.Open(); !counts.Eof(); counts.Next())
        groups.emplace_back(counts.Field(0).AsLargeInt(), counts.Field(1).AsLargeInt());
    EXPECT_EQ(groups, (QList<std::pair<qint64, qint64>>{{7, 2}, {8, 1}}));
}

TEST_F(DataAccessTest, TableAndFreeSQLDatasets)
{
    TDADataset factory(*connection, schema.DatasetByName(QStringLiteral("Factory")));
    factory.Open();
    EXPECT_EQ(factory.FieldByName(QStringLiteral("NAME_")).AsString(), QStringLiteral("上海第一螺丝厂"));
    EXPECT_EQ(factory.FieldByName(QStringLiteral("ID_")).Def().OriginTable, QStringLiteral("FACTORY"));

    TDADataset free(*connection, QStringLiteral("SELECT ID_, NAME_ FROM GOODS WHERE {Where}"), QStringLiteral("Names"));
    free.Where().AddCondition(QStringLiteral("NAME_"), Op::Containing, QStringLiteral("子"));
    EXPECT_EQ(ids(free), QList<qint64>{3});
    EXPECT_EQ(free.LogicalName(), QStringLiteral("Names"));

    // Two columns of one name are told apart.
    TDADataset joined(*connection, QStringLiteral("SELECT G.ID_, F.ID_ FROM GOODS G JOIN FACTORY F ON F.ID_ = G.FACTORYID"));
    EXPECT_EQ(joined.FieldCount(), 2);
    EXPECT_EQ(joined.Field(1).Name(), QStringLiteral("ID__1"));

    TDADataset unionAll(*connection, QStringLiteral("SELECT ID_ FROM GOODS UNION ALL SELECT ID_ FROM FACTORY"));
    unionAll.Where().AddCondition(QStringLiteral("ID_"), Op::Equal, 1);
    EXPECT_THROW(unionAll.Open(), EDAException);
}

TEST_F(DataAccessTest, ProcedureDatasetsTakeTheirParameters)
{
    TDADataset ds(*connection, schema.DatasetByName(QStringLiteral("p_goods_by_class")));
    EXPECT_EQ(ds.ParamByName(QStringLiteral("aclassid")).Value(), QVariant(qlonglong(7))); // the schema's default
    EXPECT_EQ(ids(ds), (QList<qint64>{1, 2}));
    ds.Close();
    ds.ParamByName(QStringLiteral("ACLASSID")).SetValue(QStringLiteral("8"));
    EXPECT_EQ(ids(ds), QList<qint64>{3});
    EXPECT_THROW(ds.ParamByName(QStringLiteral("ACLASSID")).SetValue(QStringLiteral("eight")), EDAException);
    EXPECT_THROW(ds.ParamByName(QStringLiteral("ASHOPID")), EDAException);
    EXPECT_EQ(ds.FindParam(QStringLiteral("ASHOPID")), nullptr);
}

TEST_F(DataAccessTest, CommandsRunStatementsAndProcedures)
{
    TDACommand rename(*connection, schema.CommandByName(QStringLiteral("renamegoods")));
    rename.ParamByName(QStringLiteral("ID")).SetValue(3);
    rename.ParamByName(QStringLiteral("NAME")).SetValue(QStringLiteral("尖嘴钳"));
    EXPECT_EQ(rename.Execute(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME_ FROM GOODS WHERE ID_ = 3")), QVariant(QStringLiteral("尖嘴钳")));

    TDACommand add(*connection, schema.CommandByName(QStringLiteral("P_ADD")));
    EXPECT_EQ(add.SQLText(), QStringLiteral("EXECUTE PROCEDURE P_ADD(:A, :B)"));
    add.ParamByName(QStringLiteral("A")).SetValue(2);
    add.ParamByName(QStringLiteral("B")).SetValue(3);
    add.Execute();
    EXPECT_EQ(add.ParamByName(QStringLiteral("TOTAL")).Value(), QVariant(5));
    EXPECT_EQ(add.ParamByName(QStringLiteral("NOTE")).Value(), QVariant(QStringLiteral("合计")));
}

TEST_F(DataAccessTest, AClientsConditionRunsOnlyOnAClientConnection)
{
    TDAConnectionManager manager;
    manager.AddConnection({QStringLiteral("Test"),
                           TDAConnectionString::Build(QString(), path(QStringLiteral("test.fdb")), QStringLiteral("SYSDBA"),
                                                      QString()),
                           true});
    const auto filtered = [&](TIBCConnection &connection, const std::function<void(TDAWhere &)> &client) {
        TDADataset ds(connection, schema.DatasetByName(QStringLiteral("Goods")));
        client(ds.Where());
        return ids(ds);
    };
    const std::function<void(TDAWhere &)> clientTexts[] = {
        [](TDAWhere &w) { w.AddClientCondition(QStringLiteral("G.GOODSCLASS_ID = 7")); },
        [](TDAWhere &w) { w.AppendClientText(QStringLiteral("AND G.GOODSCLASS_ID = 7")); },
        [](TDAWhere &w) { w.AddCondition(QStringLiteral("G.GOODSCLASS_ID"), Op::Equal, 7).SetClientOrderBy(QStringLiteral("1")); },
    };
    for (const auto &client : clientTexts) {
        EXPECT_THROW(filtered(*connection, client), EDAException);
        EXPECT_EQ(filtered(*manager.AcquireClientConnection(), client), (QList<qint64>{1, 2}));
    }
    // The program's own conditions run anywhere.
    EXPECT_EQ(filtered(*connection, [](TDAWhere &w) { w.AddText(QStringLiteral("G.GOODSCLASS_ID = 7")); }),
              (QList<qint64>{1, 2}));
    TDAWhere cleared;
    cleared.AddClientCondition(QStringLiteral("ID_ = 1"));
    EXPECT_TRUE(cleared.HasClientText());
    cleared.Clear();
    EXPECT_FALSE(cleared.HasClientText());
}

TEST_F(DataAccessTest, SchemaNamesAreFoundWithoutRegardToCase)
{
    EXPECT_EQ(schema.Name(), QStringLiteral("TestService"));
    EXPECT_EQ(schema.DatasetByName(QStringLiteral("GOODSNAMES")).Name, QStringLiteral("GoodsNames"));
    EXPECT_NE(schema.FindCommand(QStringLiteral("p_add")), nullptr);
    EXPECT_TRUE(schema.CommandByName(QStringLiteral("P_ADD")).ClientCallable);
    EXPECT_FALSE(schema.CommandByName(QStringLiteral("ClearFactories")).ClientCallable);
    try {
        schema.DatasetByName(QStringLiteral("Partner"));
        FAIL() << "an unknown dataset was found";
    } catch (const EDAException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Dataset 'Partner' not found in schema 'TestService'"));
    }
    EXPECT_THROW(schema.CommandByName(QStringLiteral("DropAll")), EDAException);
}

} // namespace

TEST(DASchemaTest, DefinitionsThatDoNotHoldTogetherAreRefused)
{
    const char *bad[] = {
        "<NotASchema/>",
        "<Schema><Datasets><Dataset Name='A'><SQL>SELECT 1 FROM RDB$DATABASE</SQL>",
        "<Schema><Datasets><Dataset Name='A'/></Datasets></Schema>",
        "<Schema><Datasets><Dataset Name='A' Type='Table'/></Datasets></Schema>",
        "<Schema><Datasets><Dataset Name='A' Type='View'><SQL>x</SQL></Dataset></Datasets></Schema>",
        "<Schema><Datasets><Dataset Name='A' Type='StoredProcedure' Procedure='P; DROP TABLE X'/></Datasets></Schema>",
        "<Schema><Datasets><Dataset Name='A' Type='Table' TargetTable='GOODS; DROP TABLE X'/></Datasets></Schema>",
        "<Schema><Datasets><Dataset Name='A' Type='Table' TargetTable='T'/><Dataset Name='a' Type='Table' TargetTable='T'/></Datasets></Schema>",
        "<Schema><Datasets><Dataset Name='A' Type='Table' TargetTable='T'><Fields><Field Name='X' Type='Money'/></Fields></Dataset></Datasets></Schema>",
        "<Schema><Datasets><Dataset Name='A' Type='Table' TargetTable='T'><Fields><Field Name='X' Dictionary='NOPE'/></Fields></Dataset></Datasets></Schema>",
        "<Schema><Datasets><Dataset Name='A' Type='Table' TargetTable='T'><Fields><Field Name='X' Required='maybe'/></Fields></Dataset></Datasets></Schema>",
        "<Schema><Datasets><Dataset Name='A' Type='Table' TargetTable='T' KeyFields='ID_ OR 1'/></Datasets></Schema>",
        "<Schema><Commands><Command Name='C'><SQL>x</SQL><Params><Param Name='N' Type='Integer' Default='many'/></Params></Command></Commands></Schema>",
        "<Schema><Commands><Command Name='C' Type='Table'/></Commands></Schema>",
        // Relationships between datasets the schema has, field for field.
        "<Schema><Datasets><Dataset Name='A' Type='Table' TargetTable='T'/></Datasets><Relationships>"
        "<Relationship Name='R' MasterDataset='A' MasterFields='ID_' DetailDataset='B' DetailFields='A_ID'/>"
        "</Relationships></Schema>",
        "<Schema><Datasets><Dataset Name='A' Type='Table' TargetTable='T'/></Datasets><Relationships>"
        "<Relationship Name='R' MasterDataset='A' MasterFields='ID_;CODE_' DetailDataset='A' DetailFields='ID_'/>"
        "</Relationships></Schema>",
        "<Schema><Datasets><Dataset Name='A' Type='Table' TargetTable='T'/></Datasets><Relationships>"
        "<Relationship Name='R' MasterDataset='A' MasterFields='' DetailDataset='A' DetailFields=''/>"
        "</Relationships></Schema>",
        "<Schema><Datasets><Dataset Name='A' Type='Table' TargetTable='T'/></Datasets><Relationships>"
        "<Relationship MasterDataset='A' MasterFields='ID_' DetailDataset='A' DetailFields='PARENT_ID'/>"
        "</Relationships></Schema>",
        "<Schema><Datasets><Dataset Name='A' Type='Table' TargetTable='T'/></Datasets><Relationships>"
        "<Relationship Name='R' MasterDataset='A' MasterFields='ID_' DetailDataset='A' DetailFields='PARENT_ID'/>"
        "<Relationship Name='r' MasterDataset='A' MasterFields='ID_' DetailDataset='A' DetailFields='PARENT_ID'/>"
        "</Relationships></Schema>",
        "<Schema><Datasets><Dataset Name='A' Type='Table' TargetTable='T'/></Datasets><Relationships>"
        "<Relationship Name='R' MasterDataset='A' MasterFields='ID_' DetailDataset='A' DetailFields='1 = 1'/>"
        "</Relationships></Schema>",
    };
    for (const char *xml : bad) {
        TDASchema schema;
        EXPECT_THROW(schema.LoadFromXml(QString::fromUtf8(xml)), EDAException) << xml;
    }
}
