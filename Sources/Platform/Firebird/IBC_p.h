#pragma once
// Private state shared by the connection, its transactions and its queries.

#include "IBCApi_p.h"
#include "IBCConnection.h"
#include "IBCTransaction.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>

#include <atomic>
#include <memory>

#include <vector>

class TIBCQuery;

namespace IBCInternal {

// What a query worked out of a statement's description (its parameters and
// its result's fields), kept with the statement in the connection's cache
// so that the next query of the text takes it instead of asking the engine
// again for every column (IBCQuery_p.h).
struct QueryDescription;

// Something that holds engine handles of a connection and must let go of
// them before the attachment goes (a query's statement and cursor).
class ConnectionClient
{
public:
    virtual ~ConnectionClient() = default;
    virtual void releaseHandles() = 0;   // connection closes
    virtual void connectionGone() = 0;   // connection object is destroyed
    virtual void transactionEnding(TIBCTransaction *transaction) = 0; // hard commit or rollback
};

// The process-wide list of attached connections (IBCEngine.cpp): a
// connection enters it once attached and leaves it before it detaches.
void attached(TIBCConnection *connection);
void detaching(TIBCConnection *connection);

// Version lines of the engine through the service manager.
QString serviceServerVersion(const QString &host, const QString &user, const QString &password);

// A plain identifier (letters, digits, "_" and "$", starting with a letter,
// at most 31 characters), upper-cased; throws EIBCError otherwise.
QString checkedIdentifier(const QString &name, const char *what);

// Raises EIBCError: the value cannot be read as the target type.
[[noreturn]] void conversionError(const QString &value, const char *target);

// Raised whenever a statement changes the database's metadata (DDL) in this
// process: statements prepared before then are not taken from a cache.
quint64 metadataGeneration();
void metadataChanged();

// Milliseconds of a steady clock: the age of prepared statements.
qint64 steadyMs();

// When a prepared statement was last known to match the database's
// metadata: the process's own generation, the epoch of the database's
// catalogue as read then (CatalogueWatch), and the time; and when it was
// prepared.
struct StatementAge
{
    quint64 generation = 0;
    quint64 epoch = 0;
    qint64 sinceMs = 0;
    qint64 preparedMs = 0;
};

// What this process last read of one database's catalogue: a stamp that
// every change of tables, views, procedures, triggers, functions or grants
// changes, and an epoch counted up at each change seen. One connection
// reads it at a time, at most every few seconds; the others go by it.
struct CatalogueWatch
{
    QMutex reading;
    QByteArray stamp;                      // under reading
    std::atomic<quint64> epoch{0};         // 0: not read yet
    std::atomic<qint64> readMs{0};         // when the last read began
    std::atomic<quint64> generation{0};    // metadataGeneration() then
};

} // namespace IBCInternal

struct TIBCConnection::Private
{
    QString server, port, database, user, password, role, charSet;
    int dialect = 3;
    std::optional<bool> forcedWrites;
    IBCApi::Ref<Firebird::IAttachment> attachment;
    IBCApi::Status status;
    std::unique_ptr<TIBCTransaction> defaultTransaction;
    std::unique_ptr<TIBCTransaction> readTransaction;
    std::vector<TIBCTransaction *> transactions;
    std::vector<IBCInternal::ConnectionClient *> clients;

    // Statements that queries of the connection prepared and no longer use,
    // the most recent last, kept for the next query of the same text.
    // With each the description of the text as written where the statement
    // kept is the one that reads its GBK text as stored (IBCQuery.cpp), and
    // its result's row buffers, which the next query reuses, and what the
    // query made of the statement's description.
    struct CachedStatement
    {
        QByteArray text;
        Firebird::IStatement *statement;
        Firebird::IMessageMetadata *describedMeta; // a reference owned here, or null
        IBCInternal::StatementAge age;
        QByteArray row, nextRow;
        std::shared_ptr<IBCInternal::QueryDescription> description; // or null
    };
    std::vector<CachedStatement> statements;
    // The age a statement prepared now gets; mayBeKept: a statement of a
    // kind that a query keeps (IBCQuery.cpp).
    IBCInternal::StatementAge ageNow(bool mayBeKept);
    // A prepared statement of that text taken out of the cache, with its
    // description as written (if it is not its own), its age, its buffers
    // and what a query made of it; nullptr when there is none that still
    // matches the catalogue.
    Firebird::IStatement *takeStatement(const QByteArray &text, IBCApi::Ref<Firebird::IMessageMetadata> *describedMeta,
                                        IBCInternal::StatementAge *age, QByteArray *row, QByteArray *nextRow,
                                        std::shared_ptr<IBCInternal::QueryDescription> *description);
    // Keeps a statement that a query lets go; the oldest beyond the cache's
    // size is freed.
    void keepStatement(QByteArray text, Firebird::IStatement *statement,
                       IBCApi::Ref<Firebird::IMessageMetadata> describedMeta, IBCInternal::StatementAge age,
                       QByteArray row, QByteArray nextRow,
                       std::shared_ptr<IBCInternal::QueryDescription> description);
    void freeStatements();

    // The database's catalogue as this process last read it (shared by the
    // connections of one database), and the statement that reads it here.
    std::shared_ptr<IBCInternal::CatalogueWatch> catalogue;
    IBCApi::Ref<Firebird::IStatement> catalogueLookup;
    IBCInternal::CatalogueWatch &watch();
    // Whether a kept statement still matches the catalogue; renews its age
    // when it does.
    bool serves(CachedStatement &c, quint64 generation, qint64 now);
    // The catalogue's epoch as read at most kMaxStatementAgeMs before now
    // (read here when it is older), and when it was read; false when it
    // cannot be read.
    // With sinceOwnChange, also read when this process changed metadata
    // since the last reading.
    bool catalogueEpoch(qint64 now, quint64 *epoch, qint64 *readMs, bool sinceOwnChange = false);
    // The catalogue's stamp as read now on this connection; false when it
    // cannot be read.
    bool readCatalogueStamp(QByteArray *stamp);

    // How a table, view or procedure declares its text columns (output
    // parameters), by column name: what the engine's description of a
    // result no longer tells, since it gives every text in the connection's
    // character set. Read once from the catalogue and kept as long as a
    // prepared statement serves.
    struct DeclaredText
    {
        unsigned charSet = 0;
        int fieldType = 0;     // RDB$FIELD_TYPE: 37 VARCHAR
        unsigned chars = 0;    // the declared length in characters
    };
    struct RelationText
    {
        QHash<QString, DeclaredText> columns;
        quint64 generation = 0;
        qint64 readMs = 0;
    };
    QHash<QString, RelationText> relationTexts;
    IBCApi::Ref<Firebird::IStatement> textLookup; // reads them, prepared once
    // The text columns of that relation or procedure (none when it has no
    // such name), read in the transaction given.
    const QHash<QString, DeclaredText> &declaredText(const QString &relation, Firebird::ITransaction *t);

    IBCApi::DatabaseName name() const { return IBCApi::DatabaseName::parse(server, port, database); }
    QByteArray dpb(bool create, int pageSize, const QString &defaultCharSet) const;
    Firebird::IAttachment *att() const;  // throws when not connected
    void releaseAll();                    // statements first, then transactions
};

struct TIBCTransaction::Private
{
    TIBCTransaction *self = nullptr;
    TIBCConnection *connection = nullptr;
    TIBCIsolationLevel isolation = ilReadCommitted;
    bool readOnly = false;
    IBCApi::Ref<Firebird::ITransaction> handle;
    IBCApi::Status status;
    // Started by a statement rather than by StartTransaction: such a
    // transaction is committed by the statement when auto-commit is on.
    bool implicit = false;
    int openCursors = 0;
    bool changedMetadata = false; // ran DDL

    QByteArray tpb() const;
    void start(bool implicitStart);
    void end(bool commit, bool retaining);
    void dropHandle();  // rolls back, ignoring errors (the connection closes)
    // Called by a statement that ran in this transaction: commits an
    // implicit transaction when auto-commit asks for it.
    void statementDone(bool autoCommit);
    void cursorOpened() { ++openCursors; }
    void cursorClosed(bool autoCommit);
    Firebird::ITransaction *ensureStarted(); // starts implicitly when needed
};
