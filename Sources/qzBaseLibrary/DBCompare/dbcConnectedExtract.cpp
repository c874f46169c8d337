/*
 * Runs one read of a live database and reports what goes wrong through the extractor.
 * ExtractDatabase drives the rest: CheckReady comes first because PrepareSide uses the structure
 * and the connection without testing them, and ReadAttached needs the side that PrepareSide
 * answers. The caller's Read is wrapped, so that it starts only once the attach is known to have
 * succeeded.
 */
#include "dbcConnectedExtract.h"
#include "dbcCompObj.h"
#include "dbcCustomExtract.h"
#include "dbcDBEngine.h"
#include "dbcDBStructure.h"
#include "dbcMsg.h"
#include "qzExceptions.h"

namespace dbcConnectedExtract {

bool CheckReady(TCustomExtract &Extract, TDBCCustomConnection *Connection, const QString &Name)
{
    if (!Connection) {
        Extract.DoErrorMessage(Name + QStringLiteral(".ExtractDatabase(): Connection property not assigned."));
        return false;
    }
    if (Connection->ConnectionType() == cnAbstract) {
        Extract.DoErrorMessage(Name + QStringLiteral(".ExtractDatabase(): ConnectionType in Connection not specified."));
        return false;
    }
    if (!Extract.DBStructure()) {
        Extract.DoErrorMessage(Name + QStringLiteral(".ExtractDatabase(): DBStructure not assigned."));
        return false;
    }
    return true;
}

TObjs *PrepareSide(TCustomExtract &Extract, TDBCCustomConnection *Connection, TDatabaseType Type)
{
    Extract.DBStructure()->Clear();
    TObjs *side = static_cast<TDBStructure *>(Extract.DBStructure())->GetMetadata();
    side->ExtractFrom = efDatabase;
    side->SetDatabaseType(Type);
    side->ConnectionOptions.Assign(Connection->ConnectionOptions());
    return side;
}

bool ReadAttached(TCustomExtract &Extract, TDBCCustomConnection *Connection, TObjs *Side,
                  const std::function<void(const TRequireConnected &RequireConnected)> &Read)
{
    // A failure to attach reaches the connection's own report: here it
    // becomes the extraction's error instead of a message box.
    const TErrorMessageEvent connectionErrors = Connection->OnErrorMessage;
    QString connectError;
    Connection->OnErrorMessage = [&connectError](QObject *, const QString &Text) { connectError = Text; };
    bool result = false;
    try {
        dbcMsg::ProcessMessages();
        // Detaching first lets the attach below start afresh with the options assigned in between;
        // a binding that is already connected may ignore the request to connect.
        Connection->SetConnected(false);
        Connection->IBServerOptions()->Assign(&Side->IBServerOptions);
        Connection->SetConnected(true);
        // Put back before Read, so that errors during the reading reach the connection's usual
        // handler and do not end up in connectError.
        Connection->OnErrorMessage = connectionErrors;
        // Read runs even when the attach failed without raising; its call of this check turns that
        // into an error, which the catch below reports.
        Read([&] {
            if (!Connection->GetConnected())
                throw EqzError(connectError.isEmpty() ? QStringLiteral("Cannot connect to the database.") : connectError);
        });
        Extract.ProgressPos = 16;
        Extract.DoProgressUpdate(16, 16);
        result = true;
    } catch (const std::exception &e) {
        Connection->OnErrorMessage = connectionErrors;
        Extract.DoErrorMessage(QString::fromUtf8(e.what()));
    }
    Connection->OnErrorMessage = connectionErrors;
    // The detach is tried after a failed read too. If it raises after a finished one, the answer
    // turns to false although the progress already stands at 16 of 16.
    try {
        Connection->SetConnected(false);
    } catch (const std::exception &e) {
        Extract.DoErrorMessage(QString::fromUtf8(e.what()));
        result = false;
    }
    return result;
}

bool ExtractDatabase(TCustomExtract &Extract, TDBCCustomConnection *Connection, const QString &Name,
                     TDatabaseType Type, std::unique_ptr<TDBCQuery> &Query,
                     const std::function<void(TObjs *Side)> &Read, const QString &Starting)
{
    // The qualified call runs the base version, not an override. It empties the message manager,
    // so it must precede the checks, whose errors are recorded there.
    Extract.TCustomExtract::ExtractDatabase();
    Extract.ProgressMax = 16;
    Extract.ProgressPos = 0;
    Extract.DoProgressUpdate(0, 16);
    if (!Starting.isEmpty())
        Extract.DoProgressUpdateEx(false, Starting, 0, 16);
    if (!CheckReady(Extract, Connection, Name))
        return false;
    TObjs *side = PrepareSide(Extract, Connection, Type);
    Query.reset(Connection->CreateQuery(nullptr));
    const bool result = ReadAttached(Extract, Connection, side, [&](const TRequireConnected &RequireConnected) {
        RequireConnected();
        dbcMsg::ProcessMessages();
        Read(side);
    });
    Query.reset();
    return result;
}

} // namespace dbcConnectedExtract
