#pragma once
// Private to the Firebird layer: a query's statement, its input message and
// the current row of its result.

#include "IBCField_p.h"
#include "IBCParam_p.h"
#include "IBCQuery.h"
#include "IBCSQLMonitor.h"
#include "IBC_p.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>

#include <memory>
#include <vector>

struct TIBCQuery::Private final : IBCInternal::ConnectionClient
{
    struct ParamSlot
    {
        TIBCParam::Data data;
        TIBCParam api{&data};
    };
    struct FieldSlot
    {
        TIBCField::Data data;
        TIBCField api{&data};
    };
    struct Declared
    {
        unsigned type = 0;
        int subType = 0;
        unsigned length = 0;
        int scale = 0;
        unsigned charSet = 0;
        bool operator==(const Declared &o) const
        {
            return type == o.type && subType == o.subType && length == o.length && scale == o.scale
                   && charSet == o.charSet;
        }
    };

    TIBCQuery *self = nullptr;
    TIBCConnection *connection = nullptr;
    QPointer<TIBCTransaction> transaction;
    QStringList sql;
    bool paramCheck = true;
    bool autoCommit = true;

    // Text and parameters.
    bool parsed = false;
    QStringList parsedLines;
    QString execText;
    bool namedParams = false;
    std::vector<int> positions;
    std::vector<std::unique_ptr<ParamSlot>> params;
    // The named parameters' places in params by their case-folded names, so
    // that binding a statement's thousands of values by name takes each at
    // once.
    QHash<QString, int> paramIndex;

    // The prepared statement.
    IBCApi::Status status;
    IBCApi::Ref<Firebird::IStatement> stmt;
    QByteArray stmtText; // what stmt was prepared from
    IBCInternal::StatementAge stmtAge; // and when it was known to match the catalogue
    unsigned stmtType = 0;
    IBCApi::Ref<Firebird::IMessageMetadata> inMeta;
    IBCApi::Ref<Firebird::IMessageMetadata> outMeta;
    // The rows of a statement that reads GBK text as stored (IBCQuery.cpp
    // says why): stmt is then that statement, and outMeta the description
    // of the text as written. Null when stmt is the text as written.
    IBCApi::Ref<Firebird::IMessageMetadata> rowMeta;
    std::vector<Declared> declared;

    // The input message as last built.
    std::vector<Declared> inLayout;
    IBCApi::Ref<Firebird::IMessageMetadata> msgMeta;
    std::vector<unsigned> inOffsets, inNullOffsets;
    QByteArray inBuf;

    // The result.
    std::vector<std::unique_ptr<FieldSlot>> fields;
    QHash<QString, int> fieldIndex;
    QByteArray row, nextRow;
    std::vector<QByteArray> blobs;
    IBCApi::Ref<Firebird::IResultSet> cursor;
    TIBCTransaction *cursorTransaction = nullptr;
    bool active = false;
    bool eof = true;
    bool singleRow = false;
    int recNo = 0;
    qint64 rowsAffected = -1;

    ~Private() override
    {
        // The statement serves the connection's next query of the same text,
        // and the fields made of its description with it.
        closeCursor(false);
        unprepare(true, true);
        if (connection) {
            auto &list = connection->d_func()->clients;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
    }

    TIBCConnection &conn() const
    {
        if (!connection)
            throw EIBCError(QStringLiteral("Query has no connection"));
        return *connection;
    }
    TIBCTransaction &tra() const
    {
        if (transaction)
            return *transaction;
        return conn().DefaultTransaction();
    }

    [[noreturn]] void raise()
    {
        EIBCError e = IBCApi::makeError(status.get());
        status.get()->init();
        TIBCSQLMonitor::Trace(e.Message(), TIBCSQLMonitor::tfError);
        throw e;
    }
    void check()
    {
        if (status.failed())
            raise();
    }

    void syncText();
    void prepare();
    // With keep, a statement that can serve another query of the same text
    // goes to the connection's cache instead of being freed; with
    // giveFields, the parameters' declarations and the fields go with it
    // (the query no longer has them).
    void unprepare(bool keep = true, bool giveFields = false);
    Firebird::IMessageMetadata *fetchedMeta() const { return rowMeta ? rowMeta.get() : outMeta.get(); }
    // For a select just prepared (stmt, outMeta) in transaction t: the
    // statement that reads its GBK columns as stored takes its place, when
    // it has such columns.
    void readGbkAsStored(Firebird::IAttachment *att, Firebird::ITransaction *t, const QByteArray &text);
    void buildFields();
    // The fields of a description kept with the statement taken from the
    // cache, for a query that has none.
    void adoptFields(IBCInternal::QueryDescription &description);
    // The row buffers for the fields, every field NULL.
    void readyRow(unsigned length);
    void buildInput(Firebird::IAttachment *att, Firebird::ITransaction *t);
    ISC_QUAD writeBlob(Firebird::IAttachment *att, Firebird::ITransaction *t, const QByteArray &data, const Declared &decl);
    qsizetype totalLength(Firebird::IBlob *blob);
    QByteArray readBlob(Firebird::IAttachment *att, Firebird::ITransaction *t, const ISC_QUAD &id);
    void readBlobs(Firebird::ITransaction *t);
    bool fetch();
    void closeCursor(bool notify);
    void execute(bool wantResult);
    void afterFailure(TIBCTransaction &t);

    void releaseHandles() override
    {
        closeCursor(false);
        active = false;
        eof = true;
        unprepare(false);
    }
    void connectionGone() override
    {
        releaseHandles();
        connection = nullptr;
    }
    void transactionEnding(TIBCTransaction *t) override
    {
        if (cursor && cursorTransaction == t) {
            closeCursor(false);
            active = false;
            eof = true;
        }
    }
};

namespace IBCInternal {

struct QueryDescription
{
    std::vector<TIBCQuery::Private::Declared> declared;
    std::vector<std::unique_ptr<TIBCQuery::Private::FieldSlot>> fields;
    QHash<QString, int> fieldIndex;
    unsigned messageLength = 0;
};

} // namespace IBCInternal
