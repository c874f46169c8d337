#pragma once
// What a client reads of a failure on the server. The log keeps the whole
// text of every failed call (LogFailedCall); a client hears it without the
// server's paths and without the database engine's wording:
//
// - a refusal the profile's procedures and triggers raise with an
//   exception of their own ("exception 1 / -E_QZ_ERROR / -<message> /
//   -At procedure ...") is its message alone;
// - any other error of the engine is a text of the system's own for its
//   kind (a conflict with another user, a duplicate, a row used elsewhere
//   or a reference to nothing, a value out of range, a missing right, a
//   statement in error, a lost connection, a failed backup or restore, a
//   full disk or another failed write, a database that cannot be opened),
//   never the engine's message nor a constraint's name;
// - a client's statement refused before the engine saw it
//   (EDAStatementRefused) is told in words of the system's own, by its
//   reason, and so is a dataset or command the service's schema does not
//   have (EDANotInSchema) and what the service runs for no client (SQL
//   texts, commands or condition texts: EDAServiceRefusal);
// - what a client sent that the data-access layer refuses (a where clause,
//   condition, order, name, parameter, command or change that is not what
//   it may be: EDARequestRefused), a value its type cannot hold
//   (EDAConversionError, and the database layer's conversions) and bytes
//   that are no data stream (EDAStreamError) are told in words of the
//   system's own, by their reason;
// - any other text of the data-access or database layer, or of the
//   platform, that holds no Chinese is told as a failure the log explains,
//   never in the layer's English;
// - in every text a path of the server's home folder becomes the path
//   relative to it, and any other absolute path its last part.
//
// The server program hands ClientErrorText to the TCP server and to the
// HTTP server (qzServerFramework), so that it holds for every service.

#include <QtCore/QString>

#include <exception>

class EDARequestRefused;
class EDAStatementRefused;
class EIBCError;
enum class TDADataType : quint8;

namespace qzClientErrors {

// The message of an exception of the profile's own (its name in *name),
// or an empty text when the error is none.
QString ProfileRefusal(const EIBCError &error, QString *name = nullptr);
// The text a client reads of an engine error.
QString EngineErrorText(const EIBCError &error);
// The text with its absolute paths shortened as above.
QString WithoutServerPaths(const QString &text);
// The text a client reads of a refused statement of its own.
QString StatementRefusalText(const EDAStatementRefused &refused);
// The text a client reads of a request the data-access layer refused.
QString RequestRefusalText(const EDARequestRefused &refused);
// "“abc”不是有效的整数！": a value its type cannot hold, shortened when
// long.
QString InvalidValueText(const QString &value, TDADataType type);
// The text a client reads of any failure.
QString ClientErrorText(const std::exception &failure);

} // namespace qzClientErrors
