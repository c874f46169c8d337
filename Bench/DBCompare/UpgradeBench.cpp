// The profile upgrade on a generated profile of 500 tables of 20 columns
// (a primary key each, 50 rows each) and its template, where one table in
// ten differs (missing in the profile, a column missing, a column shorter,
// a column the template lacks): BM_UpgradeDatabase runs the whole upgrade
// (template copy, both comparison passes, version stamp, print styles,
// procedure sources hidden again) on a fresh copy of the profile each time.
// Its yardstick BM_ExtractProfile reads the profile's catalogue once into a
// side of the model, the least an upgrade reads.

#include "qzDBCompare.h"
#include "qzHomeFolder.h"

#include "dbcConnection_IBDAC.h"
#include "dbcDBStructure.h"
#include "dbcIBDatabaseExtract.h"
#include "IBCConnection.h"
#include "IBCEngine.h"
#include "IBCScript.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// kColumns counts the ID column, so an unaltered table has ID and C1 to C19. TableScript drops C5
// and its inserts name C1, C2 and C4, so fewer than six columns would spoil the generated
// differences or the inserts.
constexpr int kTables = 500;
constexpr int kColumns = 20;
// Only the profile's tables are filled; the template's tables T0 to T499 stay empty.
constexpr int kRows = 50;

// What the upgrade itself relies on in a profile.
QString BaseScript(const QString &version)
{
    // The version takes the place of the one %1 in the text, so nothing else in the script may
    // look like a numbered marker. SET TERM moves the terminator to ^ around the procedure,
    // because its body holds semicolons of its own.
    return QStringLiteral(R"(
CREATE DOMAIN T_KEYID AS BIGINT;
CREATE DOMAIN T_ID AS BIGINT;
CREATE DOMAIN T_CREATETIME AS TIMESTAMP DEFAULT CURRENT_TIMESTAMP;
CREATE DOMAIN T_MONEY AS NUMERIC(18, 4) DEFAULT 0;
CREATE GENERATOR GEN_QUILLMERE_ID;
CREATE TABLE SYSCONFIG (ID_ T_KEYID NOT NULL, NAME_ VARCHAR(100), CURVALUE VARCHAR(200), CONSTRAINT PK_SYSCONFIG PRIMARY KEY (ID_));
CREATE TABLE BILL (ID_ T_KEYID NOT NULL, CODE_ VARCHAR(200), CONSTRAINT PK_BILL PRIMARY KEY (ID_));
CREATE TABLE BILLEXTRA (ID_ T_KEYID NOT NULL, BILL_ID T_ID NOT NULL, CONSTRAINT PK_BILLEXTRA PRIMARY KEY (ID_));
CREATE TABLE REPORT_ALIASES (ID_ T_KEYID NOT NULL, CAPTION VARCHAR(100), CONSTRAINT PK_REPORT_ALIASES PRIMARY KEY (ID_));
CREATE TABLE RETAILPAYMENT (ID_ T_KEYID NOT NULL, CD_ T_CREATETIME, MD_ T_CREATETIME, BILL_ID T_ID NOT NULL,
  TOTALMONEY T_MONEY, ACTUALRECEIVE T_MONEY, RECEIVED T_MONEY, CHANGE T_MONEY, FRACTIONTYPE INTEGER,
  FRACTIONRANGE INTEGER, FRACTION T_MONEY, CASHRECEIVED T_MONEY);
CREATE TABLE PROCEDURES_SOURCE (PROCEDURE_NAME VARCHAR(63) NOT NULL, PROCEDURE_SOURCE BLOB SUB_TYPE 1,
  CONSTRAINT PK_PROCEDURES_SOURCE PRIMARY KEY (PROCEDURE_NAME));
CREATE TABLE PRINTSTYLES (ID_ T_KEYID NOT NULL, CD_ T_CREATETIME, MD_ T_CREATETIME, OWNER T_ID NOT NULL,
  NAME_ VARCHAR(100) NOT NULL, ISDEFAULT INTEGER DEFAULT 0, STYLE BLOB SUB_TYPE 0, OWNER_NAME VARCHAR(100),
  ISENDLESS SMALLINT DEFAULT 0, PRINTBLANKLINE SMALLINT DEFAULT 0, PAGESUM SMALLINT DEFAULT 0,
  CONSTRAINT PK_PRINTSTYLES PRIMARY KEY (ID_));
CREATE TABLE PRINTBARCODESTYLES (ID_ T_KEYID NOT NULL, CD_ T_CREATETIME, MD_ T_CREATETIME, NAME_ VARCHAR(100) NOT NULL,
  BARCODETYPEID T_ID DEFAULT 0, PLUSRULE VARCHAR(4), QTYKIND SMALLINT DEFAULT 0, ISDEFAULT INTEGER DEFAULT 0,
  QTY INTEGER DEFAULT 1, STYLE BLOB SUB_TYPE 0, CONSTRAINT PK_PRINTBARCODESTYLES PRIMARY KEY (ID_));
SET TERM ^ ;
CREATE PROCEDURE UPDATEPROFILE (AVERSION VARCHAR(200)) AS
BEGIN
  UPDATE SYSCONFIG SET CURVALUE = :AVERSION WHERE NAME_ = 'ProfileVersion';
END^
SET TERM ; ^
INSERT INTO SYSCONFIG (ID_, NAME_, CURVALUE) VALUES (1, 'ProfileVersion', '%1');
COMMIT;
)").arg(version);
}

// One table in ten differs in the profile: missing, a column missing, a
// column shorter, a column the template lacks.
QString TableScript(int t, bool profile)
{
    // Tables whose number is a multiple of ten differ, and the four kinds take turns: T0 is kind
    // 0, T10 kind 1, T20 kind 2, T30 kind 3, T40 kind 0 again. That makes 50 differing tables of
    // 500. Every other table gets -1, which matches none of the tests below.
    const int kind = t % 10 == 0 ? (t / 10) % 4 : -1;
    // Kind 0 adds nothing to the profile's script, so the table exists in the template alone.
    if (profile && kind == 0)
        return QString();
    QStringList cols{QStringLiteral("ID BIGINT NOT NULL")};
    for (int c = 1; c < kColumns; ++c) {
        // C5 can be left out because the inserts below do not name it; dropping C1, C2 or C4 would
        // make them fail.
        if (profile && kind == 1 && c == 5)
            continue;
        switch (c % 4) {
        case 0: cols << QStringLiteral("C%1 INTEGER").arg(c); break;
        // Kind 2 shortens every VARCHAR column of the table, that is C1, C5, C9, C13 and C17. The
        // longest value inserted, 'row 49', still fits in 40 characters.
        case 1: cols << QStringLiteral("C%1 VARCHAR(%2)").arg(c).arg(profile && kind == 2 ? 40 : 60); break;
        case 2: cols << QStringLiteral("C%1 NUMERIC(18,4) DEFAULT 0").arg(c); break;
        default: cols << QStringLiteral("C%1 TIMESTAMP").arg(c); break;
        }
    }
    if (profile && kind == 3)
        cols << QStringLiteral("CX INTEGER");
    // Each arg call fills the lowest numbered marker wherever it stands, so the table number goes
    // into both the table name and the key name, and the column list must come second.
    QString text = QStringLiteral("CREATE TABLE T%1 (%2, CONSTRAINT PK_T%1 PRIMARY KEY (ID));\nCOMMIT;\n")
                       .arg(t)
                       .arg(cols.join(QStringLiteral(", ")));
    if (profile)
        text += QStringLiteral("SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %2) DO BEGIN "
                               "INSERT INTO T%1 (ID, C1, C2, C4) VALUES (:I, 'row ' || :I, :I * 1.5, :I); "
                               "I = I + 1; END END^\nSET TERM ; ^\nCOMMIT;\n")
                    .arg(t)
                    .arg(kRows);
    return text;
}

void MakeDatabase(const QString &file, bool profile)
{
    // The profile is stamped with a lower version than the template, so the two differ in version
    // as well as in structure.
    QString script = BaseScript(profile ? QStringLiteral("1.0.0.0") : QStringLiteral("2.0.0.0"));
    for (int t = 0; t < kTables; ++t)
        script += TableScript(t, profile);
    script += QStringLiteral("COMMIT;\n");
    TIBCConnection make;
    make.SetDatabase(file);
    make.SetUsername(QStringLiteral("SYSDBA"));
    // Without forced writes the system may cache the page writes, which shortens the set-up; the
    // files are temporary, so durability does not matter.
    make.SetForcedWrites(false);
    make.CreateDatabase(16384, QStringLiteral("GBK"));
    TIBCScript run(make);
    run.SetSQL(script);
    // The error text is converted to a temporary byte array that lives until fprintf returns, so
    // its pointer may be passed here but not kept. An empty error list prints an empty text.
    if (!run.Execute())
        std::fprintf(stderr, "the bench database was not made: %s\n",
                     run.Errors().isEmpty() ? "" : run.Errors().first().Message.toUtf8().constData());
    // The connection is closed before the file is used further, since the profile is later copied
    // as a plain file.
    make.Disconnect();
}

// The template and the profile, made once per run; the home folder holds no
// script files, so the upgrade's optional steps pass.
struct Generated
{
    Generated()
    {
        // The home folder is set before any upgrade runs, and it is the same temporary folder that
        // holds the three database files.
        SetHomeFolder(dir.path());
        templateFile = QDir(dir.path()).filePath(QStringLiteral("Template.wdb"));
        profileFile = QDir(dir.path()).filePath(QStringLiteral("Profile.wdb"));
        workFile = QDir(dir.path()).filePath(QStringLiteral("Work.wdb"));
        MakeDatabase(templateFile, false);
        MakeDatabase(profileFile, true);
    }
    // Declared first, so the folder exists before the constructor body builds paths in it; its
    // destructor removes the folder with the databases.
    QTemporaryDir dir;
    QString templateFile;
    QString profileFile;
    QString workFile;
};

// A pointer rather than a function's static object, so that main can choose when the databases go.
std::unique_ptr<Generated> gGenerated;

Generated &Database()
{
    // Built by the first benchmark that asks, before its timing loop starts, so the generation is
    // not measured. A filter that selects no benchmark builds nothing.
    if (!gGenerated)
        gGenerated = std::make_unique<Generated>();
    return *gGenerated;
}

void BM_UpgradeDatabase(benchmark::State &state)
{
    Generated &db = Database();
    for (auto _ : state) {
        state.PauseTiming();
        // QFile::copy does not overwrite an existing file, so the work file of the iteration
        // before must go first. Without this the next upgrade would start from an already upgraded
        // profile. In the first iteration there is normally nothing to remove.
        QFile::remove(db.workFile);
        QFile::copy(db.profileFile, db.workFile);
        QFile::setPermissions(db.workFile, QFile::ReadOwner | QFile::WriteOwner);
        state.ResumeTiming();
        QString log;
        // An exception marks the benchmark as failed with its text. The break is needed, because
        // SkipWithError does not leave the loop by itself.
        try {
            UpgradeDatabase(db.templateFile, db.workFile, nullptr, log);
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            break;
        }
    }
}
// Three fixed iterations, since each is a whole upgrade; wall-clock time also counts work done on
// other threads.
BENCHMARK(BM_UpgradeDatabase)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Reads the original profile, which the upgrade benchmark leaves untouched because it works on the
// copy. Connection, extractor and model are new in each iteration, so their set-up is part of the
// time. They are destroyed in reverse order, the extractor before the model and connection it was
// given.
void BM_ExtractProfile(benchmark::State &state)
{
    Generated &db = Database();
    for (auto _ : state) {
        TIBCConnection ib;
        ib.SetDatabase(db.profileFile);
        ib.SetUsername(QStringLiteral("SYSDBA"));
        TDBCConnectionIBDAC connection;
        connection.SetDatabase(&ib);
        TDBStructure side;
        TIBDBExtract extract;
        extract.SetConnection(&connection);
        extract.SetDBStructure(&side);
        extract.ShowFullLog = false;
        extract.OnErrorMessage = [](QObject *, const QString &) {};
        benchmark::DoNotOptimize(extract.ExtractDatabase());
    }
}
BENCHMARK(BM_ExtractProfile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

// The engine guard comes first, so it outlives everything the benchmarks open.
int main(int argc, char **argv)
{
    TIBCEngine::Guard engine;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Drops the databases and their folder while the engine guard is still alive, not during
    // static destruction after main.
    gGenerated.reset();
    benchmark::Shutdown();
    return 0;
}
