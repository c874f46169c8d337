// The procedure-source cipher on real embedded databases: a small one made
// here with two procedures, one calling the other, and a copy of the
// build's profile template.

#include "qzDBCryptor.h"

#include "AES.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "IBCScript.h"
#include "qzExceptions.h"

#include "TestDatabase.h"
#include "Raised.h"
#include "TestFolders.h"
#include "TestText.h"

#include <gtest/gtest.h>

// Readable failures: values print as their texts.
inline void PrintTo(const QVariant &value, std::ostream *os)
{
    *os << (value.isValid() ? '"' + value.toString().toStdString() + '"' : std::string("<null>"));
}

namespace {

using TestSupport::Raised;

// P_ADD declares its parameters in every way the catalogue records them:
// plain types, a domain, TYPE OF a domain and of a column, NOT NULL, a
// collation, defaults. P_CALL calls it and relies on its defaults.
const char *kSchema = R"SQL(
CREATE DOMAIN T_QTY AS NUMERIC(18,4) DEFAULT 0;
CREATE TABLE SYSCONFIG (NAME_ VARCHAR(40) NOT NULL, CURVALUE VARCHAR(200) NOT NULL);
CREATE TABLE PROCEDURES_SOURCE (
  PROCEDURE_NAME VARCHAR(63) CHARACTER SET UNICODE_FSS NOT NULL PRIMARY KEY,
  PROCEDURE_SOURCE BLOB SUB_TYPE TEXT CHARACTER SET ASCII);
CREATE TABLE GOODS (ID_ BIGINT, NAME_ VARCHAR(20));
CREATE EXCEPTION E_QZ_ERROR 'error';
SET TERM ^ ;
CREATE PROCEDURE P_ADD (A INTEGER, C TYPE OF COLUMN GOODS.NAME_, B T_QTY = 2,
  D VARCHAR(10) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE_CI = 'x')
RETURNS (R NUMERIC(18,4), S BLOB SUB_TYPE TEXT, T TYPE OF T_QTY, U CHAR(3), V DOUBLE PRECISION,
  W TIMESTAMP, X DECIMAL(9,2), Y SMALLINT, Z BOOLEAN, BB BLOB SUB_TYPE 0 SEGMENT SIZE 100, BG BIGINT,
  DT DATE, TM TIME, FL FLOAT)
AS
BEGIN
  IF (A < 0) THEN EXCEPTION E_QZ_ERROR '数量不能为负数！';
  R = A + B;
  S = C || '/' || D;
  SUSPEND;
END^
CREATE PROCEDURE P_CALL (A INTEGER) RETURNS (R NUMERIC(18,4), S VARCHAR(40))
AS
  DECLARE TOTAL NUMERIC(18,4);
BEGIN
  /* 合计 */
  SELECT R, S FROM P_ADD(:A, '商品') INTO :TOTAL, :S;
  R = TOTAL * 2;
END^
SET TERM ; ^
COMMENT ON PROCEDURE P_ADD IS '加法';
COMMIT;
)SQL";

using Rows = QList<QVariantList>;

// A statement with its values bound, on a connection of its own.
struct Statement
{
    Statement(const QString &file, const QString &sql, const QVariantList &values)
        : db(file), q(db.Connection())
    {
        q.SetSQL(sql);
        for (int i = 0; i < values.size(); ++i)
            q.Param(i).SetValue(values.at(i));
    }
    TestSupport::Database db;
    TIBCQuery q;
};

Rows rows(const QString &file, const QString &sql, const QVariantList &values = {})
{
    Statement s(file, sql, values);
    Rows result;
    for (s.q.Open(); !s.q.Eof(); s.q.Next()) {
        QVariantList row;
        for (int i = 0; i < s.q.FieldCount(); ++i)
            row << (s.q.Field(i).IsNull() ? QVariant() : QVariant(s.q.Field(i).AsTrimmedString()));
        result << row;
    }
    return result;
}

void exec(const QString &file, const QString &sql, const QVariantList &values = {})
{
    Statement(file, sql, values).q.ExecSQL();
}

// Name and source of every user procedure, by name.
Rows sources(const QString &file)
{
    return rows(file, QStringLiteral("select rdb$procedure_name, rdb$procedure_source from rdb$procedures"
                                     " where rdb$system_flag = 0 order by 1"));
}

// Everything the catalogue says about the procedures' parameters; an unset
// flag or sub-type reads as 0, as the engine takes it.
Rows parameters(const QString &file)
{
    return rows(file, QStringLiteral(
        "select p.rdb$procedure_name, p.rdb$parameter_name, p.rdb$parameter_type, p.rdb$parameter_number,"
        " p.rdb$default_source, coalesce(p.rdb$null_flag, 0), coalesce(p.rdb$parameter_mechanism, 0),"
        " p.rdb$relation_name, p.rdb$field_name, coalesce(p.rdb$collation_id, 0), f.rdb$field_type,"
        " coalesce(f.rdb$field_sub_type, 0), f.rdb$field_length, coalesce(f.rdb$field_precision, 0),"
        " f.rdb$field_scale, f.rdb$character_set_id, coalesce(f.rdb$collation_id, 0),"
        " f.rdb$segment_length, iif(p.rdb$field_source starting with 'RDB$', '', p.rdb$field_source)"
        " from rdb$procedure_parameters p join rdb$fields f on f.rdb$field_name = p.rdb$field_source"
        " order by 1, 3, 4"));
}

Rows stored(const QString &file)
{
    return rows(file, QStringLiteral("select procedure_name, procedure_source from procedures_source order by 1"));
}


class DBCryptorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = std::make_unique<TestSupport::TempDir>(QStringLiteral("cryptor"));
        m_file = m_dir->filePath(QStringLiteral("profile.wdb"));
        TIBCConnection db;
        db.SetDatabase(m_file);
        db.SetUsername(QStringLiteral("SYSDBA"));
        db.CreateDatabase(16384, QStringLiteral("GBK"));
        TIBCScript script(db);
        script.SetSQL(QString::fromUtf8(kSchema));
        ASSERT_TRUE(script.Execute()) << script.Errors().value(0).Message.toStdString();
        db.Disconnect();
        setVersion(QStringLiteral("5.1.0.1"));
    }

    void setVersion(const QString &version)
    {
        exec(m_file, QStringLiteral("delete from sysconfig"));
        exec(m_file, QStringLiteral("insert into sysconfig (name_, curvalue) values ('ProfileVersion', ?)"), {version});
    }

    // What the two procedures answer, through a new connection each time.
    Rows results() const
    {
        return rows(m_file, QStringLiteral("select r, s from p_add(3, 'a')"))
               + rows(m_file, QStringLiteral("execute procedure p_call(4)"));
    }

    std::unique_ptr<TestSupport::TempDir> m_dir;
    QString m_file;
};

} // namespace

TEST_F(DBCryptorTest, RoundTripLeavesBothProceduresCallableWithTheirSources)
{
    const Rows plain = sources(m_file);
    const Rows params = parameters(m_file);
    const Rows answers = results();
    ASSERT_EQ(plain.size(), 2);
    ASSERT_EQ(answers, (Rows{{QStringLiteral("5.0000"), QStringLiteral("a/x")},
                             {QStringLiteral("12.0000"), QStringLiteral("商品/x")}}));

    TqzDBCryptor::EncryptDB(m_file);

    // Hidden: the catalogue has no source, PROCEDURES_SOURCE the cipher of
    // each under the current key; the procedures still run.
    for (const QVariantList &row : sources(m_file))
        EXPECT_FALSE(row.at(1).isValid()) << row.at(0).toString().toStdString();
    const Rows hidden = stored(m_file);
    ASSERT_EQ(hidden.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(hidden.at(i).at(0), plain.at(i).at(0));
        EXPECT_EQ(hidden.at(i).at(1).toString(),
                  EncryptString(plain.at(i).at(1).toString(), QStringLiteral("KORVE_TMEL_BQUIR_DWOPE")));
    }
    EXPECT_EQ(results(), answers);

    TqzDBCryptor::DecryptDB(m_file);

    EXPECT_EQ(sources(m_file), plain);
    EXPECT_EQ(parameters(m_file), params);
    EXPECT_TRUE(stored(m_file).isEmpty());
    EXPECT_EQ(results(), answers);
    EXPECT_EQ(rows(m_file, QStringLiteral("select rdb$description from rdb$procedures where rdb$procedure_name = 'P_ADD'")),
              Rows{{QStringLiteral("加法")}});
    // The Chinese message of the restored source still reaches the caller.
    try {
        rows(m_file, QStringLiteral("select r from p_add(-1, 'a')"));
        ADD_FAILURE() << "no exception";
    } catch (const std::exception &e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("数量不能为负数！")), -1) << e.what();
    }
}

TEST_F(DBCryptorTest, EachStepRunsOnlyFromTheOtherForm)
{
    const Rows plain = sources(m_file);

    // Deciphering a plain database changes nothing.
    TqzDBCryptor::DecryptDB(m_file);
    EXPECT_EQ(sources(m_file), plain);

    // Enciphering twice, or running Encrypt on an enciphered database,
    // keeps the stored sources of the first time.
    TqzDBCryptor::EncryptDB(m_file);
    const Rows hidden = stored(m_file);
    TqzDBCryptor::EncryptDB(m_file);
    EXPECT_EQ(stored(m_file), hidden);
    TqzDBCryptor cryptor;
    cryptor.SetDBFileName(m_file);
    EXPECT_TRUE(cryptor.HasEncrypted());
    cryptor.Encrypt();
    EXPECT_EQ(stored(m_file), hidden);

    // The cryptor reconnects after the disconnect that ends each step.
    cryptor.SetDBFileName(m_file);
    cryptor.Decrypt();
    EXPECT_FALSE(cryptor.HasEncrypted());
    EXPECT_EQ(sources(m_file), plain);
}

TEST(DBCryptorKeys, VersionsUpToTheOldReleaseUseTheOlderKeyByTextComparison)
{
    const QString older = QStringLiteral("Morvi_Tqel_Bhask");
    const QString current = QStringLiteral("KORVE_TMEL_BQUIR_DWOPE");
    const struct {
        const char *version;
        QString key;
    } cases[] = {
        {"5.0.0.210", older}, {"5.0.0.2", older},  {"", older},         {"10.0.0.1", older},
        {"5.0.0.211", current}, {"5.1.0.1", current}, {"6", current},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TqzDBCryptor::KeyForVersion(QString::fromLatin1(c.version)), c.key) << c.version;
}

// Databases hidden by earlier releases: the sources enciphered with either
// key, whatever the version rule says, come back.
TEST_F(DBCryptorTest, DecipheringFindsTheKeyTheSourcesWereHiddenWith)
{
    const Rows plain = sources(m_file);
    const Rows answers = results();
    const struct {
        const char *version;
        const char *key;
    } cases[] = {
        {"5.0.0.210", "Morvi_Tqel_Bhask"},
        {"5.1.0.1", "KORVE_TMEL_BQUIR_DWOPE"},
        {"1.0.0.1", "KORVE_TMEL_BQUIR_DWOPE"},  // this release's profiles
        {"10.0.0.1", "KORVE_TMEL_BQUIR_DWOPE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        setVersion(QString::fromLatin1(c.version));
        for (const QVariantList &row : plain) {
            exec(m_file, QStringLiteral("insert into procedures_source values (?, ?)"),
                 {row.at(0), EncryptString(row.at(1).toString(), QString::fromLatin1(c.key))});
            exec(m_file, QStringLiteral("update rdb$procedures set rdb$procedure_source = null where rdb$procedure_name = ?"),
                 {row.at(0)});
        }
        TqzDBCryptor::DecryptDB(m_file);
        EXPECT_EQ(sources(m_file), plain);
        EXPECT_TRUE(stored(m_file).isEmpty());
        EXPECT_EQ(results(), answers);
    }
}

TEST_F(DBCryptorTest, ASourceTheEngineRefusesLeavesTheDatabaseEnciphered)
{
    TqzDBCryptor::EncryptDB(m_file);
    exec(m_file, QStringLiteral("update procedures_source set procedure_source = ? where procedure_name = 'P_CALL'"),
         {EncryptString(QStringLiteral("BEGIN R = NO_SUCH_VARIABLE; END"), QStringLiteral("KORVE_TMEL_BQUIR_DWOPE"))});
    const Rows hidden = stored(m_file);

    EXPECT_THROW(TqzDBCryptor::DecryptDB(m_file), std::exception);

    EXPECT_EQ(stored(m_file), hidden);
    for (const QVariantList &row : sources(m_file))
        EXPECT_FALSE(row.at(1).isValid()) << row.at(0).toString().toStdString();
    EXPECT_EQ(results().size(), 2);
}

TEST_F(DBCryptorTest, KeysAreSettings)
{
    const QString plain = sources(m_file).first().at(1).toString();
    TqzDBCryptor::SetCurrentKey(QStringLiteral("another key text"));
    TqzDBCryptor::EncryptDB(m_file);
    TqzDBCryptor::SetCurrentKey(QStringLiteral("KORVE_TMEL_BQUIR_DWOPE"));
    EXPECT_EQ(stored(m_file).first().at(1).toString(), EncryptString(plain, QStringLiteral("another key text")));
}

TEST(DBCryptorFiles, MissingFilesAreRefusedWithTheirTexts)
{
    const QString missing = TestSupport::TempRoot() + QStringLiteral("/no-such-profile.wdb");
    EXPECT_EQ(Raised([&] { TqzDBCryptor::EncryptDB(missing); }), QStringLiteral("找不到数据库文件：") + missing);
    EXPECT_EQ(Raised([&] { TqzDBCryptor::DecryptDB(missing); }), QStringLiteral("没有指定数据库文件或数据库文件不存在！"));
    TqzDBCryptor cryptor;
    EXPECT_EQ(Raised([&] { cryptor.Encrypt(); }), QStringLiteral("没有指定数据库文件或数据库文件不存在！"));
    EXPECT_EQ(Raised([&] { cryptor.Decrypt(); }), QStringLiteral("没有指定数据库文件或数据库文件不存在！"));
}

// Every procedure of a real profile survives the round trip unchanged.
TEST(DBCryptorProfile, RoundTripOfAProfileKeepsEveryProcedure)
{
    TestSupport::TempDir dir(QStringLiteral("cryptor-profile"));
    // The build's profile template, of which the creation template is the
    // backup: the same procedures as a new profile, without a restore.
    const QString file = TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("Template/Template.wdb")),
                                               dir.filePath(QStringLiteral("profile.wdb")));

    const Rows plain = sources(file);
    const Rows params = parameters(file);
    ASSERT_GE(plain.size(), 20);

    TqzDBCryptor::EncryptDB(file);
    EXPECT_EQ(stored(file).size(), plain.size());
    TqzDBCryptor::DecryptDB(file);

    EXPECT_EQ(sources(file), plain);
    EXPECT_EQ(parameters(file), params);
    EXPECT_TRUE(stored(file).isEmpty());
}
