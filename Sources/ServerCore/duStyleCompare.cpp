/*
 * Registers a data module that owns two database connections, one for each side of a style
 * comparison. The registration runs while the program loads and only stores a factory. The
 * connections are built unopened; whoever uses the module opens them, and the destructor closes
 * those still open.
 */
#include "duStyleCompare.h"

#include "qzServerFramework.h"

#include "IBCConnection.h"

namespace {

const QString kStyleCompareModule = QStringLiteral("TdmStyleCompare");

// Made by InitFramework with the framework's other parts.
[[maybe_unused]] const bool styleCompareRegistered = [] {
    TqzServerFramework::RegisterModule(kStyleCompareModule, [] { return std::make_unique<TdmStyleCompare>(); });
    return true;
}();

} // namespace

TdmStyleCompare::TdmStyleCompare(QObject *parent)
    : QObject(parent), m_sourceDB(std::make_unique<TIBCConnection>()), m_targetDB(std::make_unique<TIBCConnection>())
{
}

TdmStyleCompare::~TdmStyleCompare()
{
    for (TIBCConnection *connection : {m_targetDB.get(), m_sourceDB.get()})
        if (connection->Connected())
            connection->Disconnect();
}

TdmStyleCompare *TdmStyleCompare::Instance()
{
    // The cast gives nullptr for a missing module as well as for one of another class, so callers
    // must test the result.
    return qobject_cast<TdmStyleCompare *>(ServerFramework().Module(kStyleCompareModule));
}
