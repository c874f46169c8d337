#pragma once
// A temporary folder with real embedded Firebird databases for the tests.

#include "IBCConnection.h"
#include "IBCScript.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <memory>

// Goods table with every field type, a generator, a trigger that fills the
// id and creation time, and two procedures: a selectable one and one with
// output values.
inline const char *kGoodsSchema = R"SQL(
/* goods; note the ; inside this comment */
CREATE TABLE GOODS (
  ID_ BIGINT NOT NULL PRIMARY KEY,
  CODE_ CHAR(10),
  NAME_ VARCHAR(60),
  QTY SMALLINT,
  STOCK INTEGER,
  PRICE NUMERIC(15,2),
  COST DECIMAL(18,4),
  RATE FLOAT,
  WEIGHT DOUBLE PRECISION,
  BORN DATE,
  OPENS TIME,
  CD_ TIMESTAMP,
  ACTIVE BOOLEAN,
  MEMO BLOB SUB_TYPE 1,
  PICTURE BLOB SUB_TYPE 0
);
CREATE GENERATOR GEN_QUILLMERE_ID; -- ids of every table
SET TERM ^ ;
CREATE TRIGGER GOODS_BI FOR GOODS BEFORE INSERT AS
BEGIN
  IF (NEW.ID_ IS NULL) THEN NEW.ID_ = GEN_ID(GEN_QUILLMERE_ID, 1);
  NEW.CD_ = COALESCE(NEW.CD_, TIMESTAMP '2001-02-03 04:05:06');
END^
CREATE PROCEDURE P_GOODS_BY_NAME (PATTERN VARCHAR(60))
RETURNS (ID_ BIGINT, NAME_ VARCHAR(60)) AS
BEGIN
  FOR SELECT ID_, NAME_ FROM GOODS WHERE NAME_ LIKE :PATTERN ORDER BY ID_
    INTO :ID_, :NAME_ DO SUSPEND;
END^
CREATE PROCEDURE P_TOTAL (A NUMERIC(15,2), B NUMERIC(15,2))
RETURNS (TOTAL NUMERIC(15,2), NOTE VARCHAR(20)) AS
BEGIN
  TOTAL = A + B;
  NOTE = '合计;^';
END^
SET TERM ; ^
COMMIT;
)SQL";

class FirebirdTest : public ::testing::Test
{
protected:
    FirebirdTest() : dir(QStringLiteral("fb")) {}

    QString path(const QString &name) const { return dir.filePath(name); }

    // A new database (GBK, page size 16384), connected as SYSDBA.
    std::unique_ptr<TIBCConnection> createDatabase(const QString &name = QStringLiteral("test.fdb"))
    {
        auto c = std::make_unique<TIBCConnection>();
        c->SetDatabase(path(name));
        c->SetUsername(QStringLiteral("SYSDBA"));
        c->CreateDatabase(16384, QStringLiteral("GBK"));
        return c;
    }

    std::unique_ptr<TIBCConnection> connect(const QString &name = QStringLiteral("test.fdb"))
    {
        auto c = std::make_unique<TIBCConnection>();
        c->SetDatabase(path(name));
        c->SetUsername(QStringLiteral("SYSDBA"));
        c->Connect();
        return c;
    }

    // A database with the goods schema.
    std::unique_ptr<TIBCConnection> goodsDatabase(const QString &name = QStringLiteral("test.fdb"))
    {
        auto c = createDatabase(name);
        TIBCScript script(*c);
        script.SetSQL(QString::fromUtf8(kGoodsSchema));
        const bool ok = script.Execute();
        EXPECT_TRUE(ok) << (script.Errors().isEmpty() ? std::string() : script.Errors().first().Message.toStdString());
        return c;
    }

    TestSupport::TempDir dir;
};
