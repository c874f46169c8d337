#pragma once
// The print-style merge's data module: a connection to the template and one
// to the profile. The server framework makes one when it starts; a merge
// run without a started framework makes one for itself.

#include <QtCore/QObject>

#include <memory>

class TIBCConnection;

class TdmStyleCompare : public QObject
{
    Q_OBJECT
public:
    explicit TdmStyleCompare(QObject *parent = nullptr);
    ~TdmStyleCompare() override;

    // The module the started framework keeps; nullptr before it started.
    static TdmStyleCompare *Instance();

    TIBCConnection &SourceDB() { return *m_sourceDB; }
    TIBCConnection &TargetDB() { return *m_targetDB; }

private:
    std::unique_ptr<TIBCConnection> m_sourceDB;
    std::unique_ptr<TIBCConnection> m_targetDB;
};
