/*
 * Gives each test a private copy of a Firebird database together with a schema and a dictionary
 * that describe it. The SQL script is run once per program into a seed file, and every later
 * database is a file copy of that seed. The three texts depend on each other: the schema names
 * tables, procedures and columns of the script and entries of the dictionary. The tests count on
 * the exact ids, quantities and classes inserted here, so a changed row changes their expected
 * results.
 */
#pragma once
// A temporary folder with a real embedded Firebird database for the tests:
// a goods table with every column type the layer maps, a factory table to
// join, the id generator, a trigger that fills the id, and two procedures;
// the client user may read and write the goods, only read the factories and
// not reach the secrets. The schema of a small service names them.

#include "DADataDictionary.h"
#include "DASchema.h"
#include "IBCConnection.h"
#include "IBCScript.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>

// Readable failures for Qt values.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
// Prints the type along with the value, so an int 3 shows as int(3) and can be told from a text
// that reads the same. GoogleTest finds PrintTo by argument lookup, so it has to stay in the
// namespace of the type it prints.
inline void PrintTo(const QVariant &v, std::ostream *os)
{
    *os << v.typeName() << '(' << v.toString().toStdString() << ')';
}

// FACTORY comes before GOODS because GOODS refers to it. SET TERM changes the terminator to ^ so
// that the semicolons inside the trigger and the procedures do not end their statements. Good 1
// fills every column but MD_, good 2 has quantity 0 and quotes in its name, and good 3 has no
// quantity. The rows bring their own ids, so the trigger draws none, and the restart at 100 keeps
// generated ids apart from them. The client needs USAGE on the sequence because its inserts fire
// the trigger.
inline const char *kDataAccessDatabase = R"SQL(
CREATE TABLE FACTORY (
  ID_ BIGINT NOT NULL PRIMARY KEY,
  NAME_ VARCHAR(60)
);
CREATE TABLE GOODS (
  ID_ BIGINT NOT NULL PRIMARY KEY,
  CD_ TIMESTAMP,
  MD_ TIMESTAMP,
  CODE_ CHAR(10),
  NAME_ VARCHAR(60) NOT NULL,
  QTY SMALLINT,
  STOCK INTEGER,
  PRICE NUMERIC(18,4),
  AMOUNT NUMERIC(15,2),
  RATE DOUBLE PRECISION,
  BORN DATE,
  OPENS TIME,
  ACTIVE BOOLEAN,
  REMARK BLOB SUB_TYPE 1,
  PHOTO BLOB SUB_TYPE 0,
  GOODSCLASS_ID BIGINT,
  FACTORYID BIGINT REFERENCES FACTORY (ID_),
  CONSTRAINT GOODS_QTY CHECK (QTY >= 0)
);
CREATE GENERATOR GEN_QUILLMERE_ID;
SET TERM ^ ;
CREATE TRIGGER GOODS_BI FOR GOODS BEFORE INSERT AS
BEGIN
  IF (NEW.ID_ IS NULL) THEN NEW.ID_ = GEN_ID(GEN_QUILLMERE_ID, 1);
END^
CREATE PROCEDURE P_GOODS_BY_CLASS (ACLASSID BIGINT)
RETURNS (ID_ BIGINT, NAME_ VARCHAR(60)) AS
BEGIN
  FOR SELECT ID_, NAME_ FROM GOODS WHERE GOODSCLASS_ID = :ACLASSID ORDER BY ID_
    INTO :ID_, :NAME_ DO SUSPEND;
END^
CREATE PROCEDURE P_ADD (A INTEGER, B INTEGER)
RETURNS (TOTAL INTEGER, NOTE VARCHAR(20)) AS
BEGIN
  TOTAL = A + B;
  NOTE = '合计';
END^
SET TERM ; ^
CREATE TABLE SECRETS (ID_ BIGINT NOT NULL PRIMARY KEY, TEXT_ VARCHAR(20));
INSERT INTO SECRETS VALUES (1, 'hash');
INSERT INTO FACTORY VALUES (1, '上海第一螺丝厂');
INSERT INTO GOODS (ID_, CD_, MD_, CODE_, NAME_, QTY, STOCK, PRICE, AMOUNT, RATE, BORN, OPENS, ACTIVE, REMARK,
                   PHOTO, GOODSCLASS_ID, FACTORYID)
  VALUES (1, TIMESTAMP '2023-01-02 03:04:05.678', NULL, 'A001', '镕钢螺丝刀 M6', 12, 1000, 12.3456, 99.95, 0.125,
          DATE '2020-02-29', TIME '08:30:00', TRUE, '备注：进口', x'00FF10', 7, 1);
INSERT INTO GOODS (ID_, NAME_, QTY, GOODSCLASS_ID) VALUES (2, '扳手''大号''', 0, 7);
INSERT INTO GOODS (ID_, NAME_, GOODSCLASS_ID) VALUES (3, '钳子', 8);
ALTER SEQUENCE GEN_QUILLMERE_ID RESTART WITH 100;
GRANT SELECT, INSERT, UPDATE, DELETE ON GOODS TO USER QZCLIENT;
GRANT SELECT ON FACTORY TO USER QZCLIENT;
GRANT EXECUTE ON PROCEDURE P_GOODS_BY_CLASS TO USER QZCLIENT;
GRANT EXECUTE ON PROCEDURE P_ADD TO USER QZCLIENT;
GRANT USAGE ON SEQUENCE GEN_QUILLMERE_ID TO USER QZCLIENT;
COMMIT;
)SQL";

// {Where} in Goods marks the place for a request's conditions, while GoodsNames has a WHERE with
// an OR of its own, where a condition added without brackets would bind to the wrong part. Some
// things are left undeclared on purpose: the NAME parameter of RenameGoods and the NOTE output of
// P_ADD, which tests use all the same. A command without ClientCallable is refused to clients.
inline const char *kDataAccessSchema = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<Schema Name="TestService">
  <Datasets>
    <Dataset Name="Goods" TargetTable="GOODS" KeyFields="ID_">
      <SQL>SELECT G.*, F.NAME_ AS FACTORYNAME, G.QTY * 2 AS DOUBLEQTY
           FROM GOODS G LEFT JOIN FACTORY F ON F.ID_ = G.FACTORYID WHERE {Where}</SQL>
      <OrderBy>G.ID_</OrderBy>
      <Fields>
        <Field Name="REMARK" Dictionary="REMARK"/>
        <Field Name="PRICE" Dictionary="decimal"/>
        <Field Name="FACTORYNAME" WriteBack="false"/>
      </Fields>
    </Dataset>
    <Dataset Name="GoodsNames" TargetTable="GOODS" KeyFields="ID_">
      <SQL>SELECT ID_, NAME_, GOODSCLASS_ID FROM GOODS WHERE ID_ > 0 OR ID_ &lt; -100 ORDER BY ID_ DESC</SQL>
    </Dataset>
    <Dataset Name="GoodsClass7" TargetTable="GOODS" KeyFields="ID_">
      <SQL>SELECT ID_, NAME_ FROM GOODS</SQL>
      <Filter>GOODSCLASS_ID = 7</Filter>
      <OrderBy>ID_</OrderBy>
    </Dataset>
    <Dataset Name="ClassCount">
      <SQL>SELECT GOODSCLASS_ID, COUNT(*) AS N FROM GOODS</SQL>
      <GroupBy>GOODSCLASS_ID</GroupBy>
      <OrderBy>GOODSCLASS_ID</OrderBy>
    </Dataset>
    <Dataset Name="Factory" Type="Table" TargetTable="FACTORY" KeyFields="ID_"/>
    <Dataset Name="P_GOODS_BY_CLASS" Type="StoredProcedure" Procedure="P_GOODS_BY_CLASS">
      <Params><Param Name="ACLASSID" Type="LargeInt" Default="7"/></Params>
    </Dataset>
  </Datasets>
  <Commands>
    <Command Name="RenameGoods" ClientCallable="true">
      <SQL>UPDATE GOODS SET NAME_ = :NAME WHERE ID_ = :ID</SQL>
      <Params><Param Name="ID" Type="LargeInt"/></Params>
    </Command>
    <Command Name="P_ADD" ClientCallable="true" Type="StoredProcedure" Procedure="P_ADD">
      <Params>
        <Param Name="A" Type="Integer"/>
        <Param Name="B" Type="Integer"/>
        <Param Name="TOTAL" Type="Integer" Direction="Out"/>
      </Params>
    </Command>
    <Command Name="ClearFactories">
      <SQL>DELETE FROM FACTORY</SQL>
    </Command>
  </Commands>
</Schema>
)XML";

// The Goods dataset refers to these entries by name, so renaming one means changing the schema
// text too. Size 18 and scale 4 agree with the PRICE column, NUMERIC(18,4).
inline const char *kDataAccessDictionary = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<DataDictionary>
  <Entry Name="REMARK" Type="String" Size="4000" DisplayLabel="备注" Description="备注"/>
  <Entry Name="decimal" Type="Decimal" Size="18" Scale="4"/>
</DataDictionary>
)XML";

class DataAccessTest : public ::testing::Test
{
protected:
    DataAccessTest() : dir(QStringLiteral("da")) {}

    // The dictionary is loaded before the schema, which is handed a pointer to it to resolve the
    // Dictionary references of its fields.
    void SetUp() override
    {
        connection = createDatabase(QStringLiteral("test.fdb"));
        dictionary.LoadFromXml(QString::fromUtf8(kDataAccessDictionary));
        schema.LoadFromXml(QString::fromUtf8(kDataAccessSchema), &dictionary);
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // The test's database (GBK, page size 16384, the tables of
    // kDataAccessDatabase), connected as SYSDBA: a copy of the one the
    // program made for its first test, which costs far less than making it
    // again.
    std::unique_ptr<TIBCConnection> createDatabase(const QString &name)
    {
        // Declared before seed, whose initializer builds the file in this folder. Being static,
        // both last until the program ends, so the seed outlives the tests that copy it.
        static const TestSupport::TempDir seedDir(QStringLiteral("da-seed"));
        // The lambda runs on the first call only. If it throws, the static stays uninitialized and
        // the next call runs it again.
        static const QString seed = [] {
            const QString made = seedDir.filePath(QStringLiteral("seed.fdb"));
            TIBCConnection c;
            c.SetDatabase(made);
            c.SetUsername(QStringLiteral("SYSDBA"));
            c.CreateDatabase(16384, QStringLiteral("GBK"));
            TIBCScript script(c);
            script.SetSQL(QString::fromUtf8(kDataAccessDatabase));
            // A broken script stops here with its first error, before any test can run on a
            // half-built database.
            if (!script.Execute())
                throw std::runtime_error("the data access tests' database: " +
                                         (script.Errors().isEmpty() ? std::string()
                                                                    : script.Errors().first().Message.toStdString()));
            // The file is copied as plain bytes, so the connection has to let go of it first.
            c.Disconnect();
            return made;
        }();
        auto c = std::make_unique<TIBCConnection>();
        // Each test writes to its own copy, so its changes reach neither the seed nor another
        // test.
        c->SetDatabase(TestSupport::CopyFile(seed, path(name)));
        c->SetUsername(QStringLiteral("SYSDBA"));
        c->Connect();
        return c;
    }

    // Only declared here: the body needs TIBCQuery, whose header is included below the class.
    QVariant scalar(const QString &sql);

    // Declared first and so destroyed last: the connection closes its database file before the
    // folder goes.
    TestSupport::TempDir dir;
    std::unique_ptr<TIBCConnection> connection;
    TDADataDictionary dictionary;
    TDASchema schema;
};

#include "IBCQuery.h"

// Returns the first field of the first row. With no rows the result is an invalid QVariant, whose
// toInt() is 0 and whose toString() is empty, so a test that must tell a missing row from a zero
// should select COUNT(*).
inline QVariant DataAccessTest::scalar(const QString &sql)
{
    TIBCQuery q(*connection);
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? QVariant() : q.Field(0).Value();
}
