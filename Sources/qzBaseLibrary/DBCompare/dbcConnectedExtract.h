#pragma once
// What every extractor that reads a live database through a connection does
// around its own reading: the checks of what an extraction needs, the side
// prepared for the dialect, and the attach, read and detach that turn every
// failure into the extractor's error report instead of an exception.

#include "dbcTypes.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

class TCustomExtract;
class TDBCQuery;
class TDBCCustomConnection;
class TObjs;

namespace dbcConnectedExtract {

// Reports the first thing an extraction named Name (the extractor's class)
// lacks (the connection, its kind, the side) and answers false; answers true
// when nothing is missing.
bool CheckReady(TCustomExtract &Extract, TDBCCustomConnection *Connection, const QString &Name);

// Empties the extractor's side and marks it as read from a database of kind
// Type with Connection's options; answers the side.
TObjs *PrepareSide(TCustomExtract &Extract, TDBCCustomConnection *Connection, TDatabaseType Type);

// Raises the connection's own failure text when the attach did not succeed.
using TRequireConnected = std::function<void()>;

// Attaches Connection with the side's server options, runs Read and detaches
// whatever happened. Read calls the check it is given once it knows it needs
// the connection. A failure to attach, one raised by Read and one on detaching
// reach Extract's error report; answers whether Read finished and the detach
// succeeded, with the progress at its end after a finished Read.
bool ReadAttached(TCustomExtract &Extract, TDBCCustomConnection *Connection, TObjs *Side,
                  const std::function<void(const TRequireConnected &RequireConnected)> &Read);

// The whole of an extractor's ExtractDatabase around its reading: the base
// run, the progress started at 0 of 16 (Starting, when given, also reported
// as a detailed step), the checks of an extraction named Name, the side
// prepared for Type, a query of the connection's in Query for the read and
// dropped after it, and Read run attached once the connection is known to
// be there. Answers what ReadAttached answers, false when a check failed.
bool ExtractDatabase(TCustomExtract &Extract, TDBCCustomConnection *Connection, const QString &Name,
                     TDatabaseType Type, std::unique_ptr<TDBCQuery> &Query,
                     const std::function<void(TObjs *Side)> &Read, const QString &Starting = QString());

} // namespace dbcConnectedExtract
