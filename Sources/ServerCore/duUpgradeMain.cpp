#include "duUpgradeMain.h"

#include "qzServerFramework.h"

#include "IBCConnection.h"
#include "dbcConnection_IBDAC.h"
#include "dbcDBComparer.h"
#include "dbcDBStructure.h"
#include "dbcIBDatabaseExtract.h"
#include "dbcIBSQLExec.h"

namespace qzUpgrade {

namespace {

const QString kUpgradeMainModule = QStringLiteral("TdmMain");

// Made by InitFramework with the framework's other parts.
[[maybe_unused]] const bool upgradeMainRegistered = [] {
    TqzServerFramework::RegisterModule(kUpgradeMainModule, [] { return std::make_unique<TdmMain>(); });
    return true;
}();

void setUpExecutor(TIBSQLExec &exec, TDBCConnectionIBDAC &connection)
{
    exec.DatabaseType = dbInterBase;
    exec.IBServerOptions()->SetServerVersion(dbcDBOptions::st_FireBird_2x);
    exec.SetConnection(&connection);
    exec.BreakOnError = true;
    // A profile forces its writes: a commit per column change would wait
    // for the disk hundreds of times.
    exec.ShareAlterTableTransactions = true;
}

} // namespace

// The components as the upgrade needs them: the template is the master
// side, the profile the target side; the comparer writes the update script
// into IBSEExec, which runs it on the profile.
TdmMain::TdmMain(QObject *parent)
    : QObject(parent)
    , m_ibcSource(std::make_unique<TIBCConnection>())
    , m_ibcTarget(std::make_unique<TIBCConnection>())
    , m_dbccSource(std::make_unique<TDBCConnectionIBDAC>())
    , m_dbccTarget(std::make_unique<TDBCConnectionIBDAC>())
    , m_ibdsSource(std::make_unique<TDBStructure>())
    , m_ibdsTarget(std::make_unique<TDBStructure>())
    , m_ibdbeSource(std::make_unique<TIBDBExtract>())
    , m_ibdbTarget(std::make_unique<TIBDBExtract>())
    , m_ibseExec(std::make_unique<TIBSQLExec>())
    , m_ibseScript(std::make_unique<TIBSQLExec>())
    , m_dbcMain(std::make_unique<TDBComparer>())
{
    m_dbccSource->SetDatabase(m_ibcSource.get());
    m_dbccTarget->SetDatabase(m_ibcTarget.get());

    m_ibdbeSource->SetConnection(m_dbccSource.get());
    m_ibdbeSource->SetDBStructure(m_ibdsSource.get());
    m_ibdbeSource->ShowFullLog = false;
    m_ibdbTarget->SetConnection(m_dbccTarget.get());
    m_ibdbTarget->SetDBStructure(m_ibdsTarget.get());
    m_ibdbTarget->ShowFullLog = false;

    setUpExecutor(*m_ibseExec, *m_dbccTarget);
    setUpExecutor(*m_ibseScript, *m_dbccTarget);

    TDBComparer &comparer = *m_dbcMain;
    comparer.IBServerOptions.SetServerVersion(dbcDBOptions::st_FireBird_2x);
    comparer.SetDBMaster(m_ibdsSource.get());
    comparer.SetDBTarget(m_ibdsTarget.get());
    comparer.SetExtractorMaster(m_ibdbeSource.get());
    comparer.SetExtractorTarget(m_ibdbTarget.get());
    comparer.SetSQLExec(m_ibseExec.get());
    comparer.DatabaseType = dbInterBase;
    comparer.CompareObjects = AllCmpObjects - TCmpObjSetType{coDescription};
    comparer.SetShowFullLog(false);
}

// The comparer goes first: it refers to the structures, extractors and
// executor; the connections go last.
TdmMain::~TdmMain()
{
    m_dbcMain.reset();
    m_ibseScript.reset();
    m_ibseExec.reset();
    m_ibdbTarget.reset();
    m_ibdbeSource.reset();
    m_ibdsTarget.reset();
    m_ibdsSource.reset();
    m_dbccTarget.reset();
    m_dbccSource.reset();
    if (m_ibcTarget->Connected())
        m_ibcTarget->Disconnect();
    if (m_ibcSource->Connected())
        m_ibcSource->Disconnect();
}

TdmMain *TdmMain::Instance()
{
    return qobject_cast<TdmMain *>(ServerFramework().Module(kUpgradeMainModule));
}

} // namespace qzUpgrade
