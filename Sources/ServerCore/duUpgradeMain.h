#pragma once
// The profile upgrade's data module: the two Firebird connections (template
// and profile), their bindings for the schema comparison library, the two
// catalogue models with their extractors, the comparer, and the executors
// of the update script and of the template folder's script files. The
// server framework makes one when it starts and keeps it; an upgrade run
// without a started framework (the command line, tests) makes one for
// itself. The components carry no lock: one upgrade at a time uses them.
//
// The class lives in a namespace of its own: the client program has a data
// module of the same name.

#include <QtCore/QObject>

#include <memory>

class TDBCConnectionIBDAC;
class TDBComparer;
class TDBStructure;
class TIBCConnection;
class TIBDBExtract;
class TIBSQLExec;

namespace qzUpgrade {

class TdmMain : public QObject
{
    Q_OBJECT
public:
    explicit TdmMain(QObject *parent = nullptr);
    ~TdmMain() override;

    // The module the started framework keeps; nullptr before it started.
    static TdmMain *Instance();

    TIBCConnection &IBCSource() { return *m_ibcSource; }
    TIBCConnection &IBCTarget() { return *m_ibcTarget; }
    TDBCConnectionIBDAC &DBCCSource() { return *m_dbccSource; }
    TDBCConnectionIBDAC &DBCCTarget() { return *m_dbccTarget; }
    TDBStructure &IBDSSource() { return *m_ibdsSource; }
    TDBStructure &IBDSTarget() { return *m_ibdsTarget; }
    TIBDBExtract &IBDBESource() { return *m_ibdbeSource; }
    TIBDBExtract &IBDBTarget() { return *m_ibdbTarget; }
    TDBComparer &DBCMain() { return *m_dbcMain; }
    // Holds and runs the update script of each pass.
    TIBSQLExec &IBSEExec() { return *m_ibseExec; }
    // Runs the script files of the template folder.
    TIBSQLExec &IBSEScript() { return *m_ibseScript; }

private:
    std::unique_ptr<TIBCConnection> m_ibcSource;
    std::unique_ptr<TIBCConnection> m_ibcTarget;
    std::unique_ptr<TDBCConnectionIBDAC> m_dbccSource;
    std::unique_ptr<TDBCConnectionIBDAC> m_dbccTarget;
    std::unique_ptr<TDBStructure> m_ibdsSource;
    std::unique_ptr<TDBStructure> m_ibdsTarget;
    std::unique_ptr<TIBDBExtract> m_ibdbeSource;
    std::unique_ptr<TIBDBExtract> m_ibdbTarget;
    std::unique_ptr<TIBSQLExec> m_ibseExec;
    std::unique_ptr<TIBSQLExec> m_ibseScript;
    std::unique_ptr<TDBComparer> m_dbcMain;
};

} // namespace qzUpgrade
