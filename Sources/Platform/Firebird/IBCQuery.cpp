#include "IBCQuery.h"

#include "IBCQuery_p.h"
#include "IBCSQLMonitor.h"
#include "IBCSqlText.h"

#include <QtCore/QRegularExpression>

#include <cstring>
#include <map>

using namespace Firebird;
using namespace IBCInternal;
using IBCApi::Ref;

namespace {

constexpr unsigned maxVarChar = 32765;
constexpr unsigned blobChunk = 32768;
// The most a segment read asks for at once (the engine's segment length
// is a 16-bit number).
constexpr qsizetype maxSegmentRead = 65535;

// Where a text's first word begins: past blanks and comments.
int codeStart(const QString &sql)
{
    int i = 0;
    const int n = int(sql.size());
    while (i < n) {
        if (sql.at(i).isSpace()) {
            ++i;
            continue;
        }
        const int skip = IBCSqlText::SkipNonCode(sql, i);
        if (skip > 0 && sql.at(i) != QLatin1Char('\'') && sql.at(i) != QLatin1Char('"')) {
            i += skip;
            continue;
        }
        break;
    }
    return i;
}

// Statements whose bodies use ":name" for their own variables: their text
// goes to the engine unchanged.
bool isModuleText(const QString &sql)
{
    const int i = codeStart(sql);
    static const QRegularExpression re(
        QStringLiteral("^(?:(?:CREATE\\s+OR\\s+ALTER|CREATE|ALTER|RECREATE)\\s+(?:PROCEDURE|TRIGGER|FUNCTION|PACKAGE)"
                       "|EXECUTE\\s+BLOCK)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(QStringView(sql).mid(i)).hasMatch();
}

// Whether a text is of a kind whose statement serves again (unprepare):
// data statements and procedures, not DDL nor transaction control.
bool mayBeKept(const QString &sql)
{
    const int i = codeStart(sql);
    const int n = int(sql.size());
    int end = i;
    while (end < n && sql.at(end).isLetter())
        ++end;
    const QStringView word = QStringView(sql).mid(i, end - i);
    for (const char *kind : {"SELECT", "WITH", "INSERT", "UPDATE", "DELETE", "MERGE", "EXECUTE"}) {
        if (word.compare(QLatin1String(kind), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A text's parameters as read once: each query of a service call is a new
// query object of one of a few texts. Each thread keeps its own.
struct ReadText
{
    bool module = false;
    IBCSqlText::ParsedParams params;
};

const ReadText &readText(const QString &text)
{
    constexpr qsizetype kMaxTexts = 256;
    thread_local QHash<QString, ReadText> texts;
    auto it = texts.constFind(text);
    if (it != texts.constEnd())
        return *it;
    ReadText read;
    read.module = isModuleText(text);
    if (!read.module)
        read.params = IBCSqlText::ParseParams(text);
    if (texts.size() >= kMaxTexts)
        texts.clear();
    return *texts.insert(text, std::move(read));
}

} // namespace

// ---------------------------------------------------------------- text and preparation

void TIBCQuery::Private::syncText()
{
    if (parsed && sql == parsedLines)
        return;
    const QString text = sql.join(QLatin1Char('\n'));
    closeCursor(true);
    active = false;
    eof = true;
    unprepare(true, true);
    fields.clear();
    fieldIndex.clear();

    std::map<QString, std::unique_ptr<ParamSlot>> old;
    for (auto &p : params) {
        if (!p->data.name.isEmpty())
            old.emplace(p->data.name.toUpper(), std::move(p));
    }
    params.clear();
    paramIndex.clear();
    positions.clear();
    const ReadText *read = paramCheck ? &readText(text) : nullptr;
    namedParams = read && !read->module;
    if (namedParams) {
        const IBCSqlText::ParsedParams &parsedParams = read->params;
        execText = parsedParams.sql;
        positions = parsedParams.positions;
        for (const QString &name : parsedParams.names) {
            if (!name.isEmpty())
                paramIndex.insert(name.toCaseFolded(), int(params.size()));
            auto it = name.isEmpty() ? old.end() : old.find(name.toUpper());
            if (it != old.end()) {
                params.push_back(std::move(it->second));
                params.back()->data.name = name;
                old.erase(it);
            } else {
                params.push_back(std::make_unique<ParamSlot>());
                params.back()->data.name = name;
            }
        }
    } else {
        execText = text;
    }
    parsedLines = sql;
    parsed = true;
}

void TIBCQuery::Private::unprepare(bool keep, bool giveFields)
{
    // Statements of data and of procedures serve again; others (DDL,
    // transaction control) are freed.
    const bool reusable = stmtType == isc_info_sql_stmt_select || stmtType == isc_info_sql_stmt_select_for_upd
                          || stmtType == isc_info_sql_stmt_insert || stmtType == isc_info_sql_stmt_update
                          || stmtType == isc_info_sql_stmt_delete || stmtType == isc_info_sql_stmt_exec_procedure;
    if (stmt && keep && reusable && connection && connection->Connected()) {
        Ref<IMessageMetadata> described;
        if (rowMeta)
            described = std::move(outMeta);
        std::shared_ptr<QueryDescription> description;
        if (giveFields) {
            description = std::make_shared<QueryDescription>();
            description->declared = std::move(declared);
            description->fields = std::move(fields);
            description->fieldIndex = std::move(fieldIndex);
            description->messageLength = unsigned(row.size());
            fields.clear();
            fieldIndex.clear();
        }
        connection->d_func()->keepStatement(std::move(stmtText), stmt.get(), std::move(described), stmtAge,
                                            std::exchange(row, QByteArray()), std::exchange(nextRow, QByteArray()),
                                            std::move(description));
        stmt.forget();
    } else if (stmt) {
        IBCApi::endQuietly(status, stmt, &IStatement::free<CheckStatusWrapper>);
    }
    stmtText.clear();
    inMeta.reset();
    outMeta.reset();
    rowMeta.reset();
    msgMeta.reset();
    inLayout.clear();
    declared.clear();
}

void TIBCQuery::Private::prepare()
{
    syncText();
    if (stmt)
        return;
    if (execText.trimmed().isEmpty())
        throw EIBCError(QStringLiteral("SQL statement is empty"));
    IAttachment *att = conn().d_func()->att();
    QByteArray text = execText.toUtf8();
    TIBCSQLMonitor::Trace(execText, TIBCSQLMonitor::tfQPrepare);
    Ref<IMessageMetadata> described;
    std::shared_ptr<QueryDescription> description;
    if (IStatement *cached =
            conn().d_func()->takeStatement(text, &described, &stmtAge, &row, &nextRow, &description)) {
        stmt.reset(cached);
        IMessageMetadata *own = stmt->getOutputMetadata(status.get());
        check();
        if (described) {
            outMeta = std::move(described);
            rowMeta.reset(own);
        } else {
            outMeta.reset(own);
        }
    } else {
        stmtAge = conn().d_func()->ageNow(mayBeKept(execText));
        // The engine prepares DDL only inside a transaction. One that is
        // started just for preparing is ended again, so that Prepare leaves
        // none open.
        auto *td = tra().d_func();
        const bool startedHere = !td->handle;
        ITransaction *t = td->ensureStarted();
        IStatement *s = att->prepare(status.get(), t, unsigned(text.size()), text.constData(), 3,
                                     IStatement::PREPARE_PREFETCH_METADATA);
        if (status.failed()) {
            if (s)
                s->release();
            afterFailure(tra());
            raise();
        }
        stmt.reset(s);
        outMeta.reset(stmt->getOutputMetadata(status.get()));
        check();
        if (stmt->getType(status.get()) == isc_info_sql_stmt_select) {
            try {
                readGbkAsStored(att, t, text);
            } catch (const EIBCError &) {
                // The catalogue could not be read: the engine converts the text.
                rowMeta.reset();
            }
        }
        status.get()->init();
        if (startedHere)
            td->statementDone(autoCommit);
    }
    stmtText = std::move(text);
    stmtType = stmt->getType(status.get());
    check();
    inMeta.reset(stmt->getInputMetadata(status.get()));
    check();
    // A statement that served a query before comes with what that query
    // made of its description: the fields of a query that has none are
    // those, and asked of the engine otherwise.
    if (description && !fields.empty())
        description.reset();
    if (description) {
        declared = std::move(description->declared);
    } else {
        const unsigned count = inMeta->getCount(status.get());
        check();
        declared.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            Declared &dcl = declared[i];
            dcl.type = inMeta->getType(status.get(), i) & ~1u;
            dcl.subType = inMeta->getSubType(status.get(), i);
            dcl.length = inMeta->getLength(status.get(), i);
            dcl.scale = inMeta->getScale(status.get(), i);
            dcl.charSet = inMeta->getCharSet(status.get(), i);
            check();
        }
    }
    const unsigned inCount = unsigned(declared.size());
    if (namedParams) {
        if (positions.size() != inCount)
            throw EIBCError(QStringLiteral("Parameter count mismatch: the text has %1, the statement takes %2")
                                .arg(positions.size())
                                .arg(inCount));
    } else if (params.size() != inCount) {
        params.clear();
        paramIndex.clear();
        positions.clear();
        for (unsigned i = 0; i < inCount; ++i) {
            params.push_back(std::make_unique<ParamSlot>());
            positions.push_back(int(i));
        }
    }
    if (description)
        adoptFields(*description);
    else
        buildFields();
}

// The connection speaks UTF8, so the engine converts each text value it
// fetches to UTF8. It converts GBK (the profiles' character set) through
// ICU, which opens and closes a converter for each value under one lock of
// the whole process: with many sessions fetching at once, most of their
// time went to waiting on it. The engine describes a result in the
// connection's character set whatever the client asks for, and converts
// each value to that first; only text of OCTETS goes through as it is.
//
// So a select with a VARCHAR column that is a GBK column of a table, view
// or procedure runs as
//     SELECT Q.C1, CAST(Q.C2 AS VARCHAR(2n) CHARACTER SET OCTETS), ...
//     FROM (<the select as written>) Q (C1, C2, ...)
// which gives such a column's bytes as stored, and the query decodes them
// with the system's GBK code page, which decodes every GBK code as the
// engine does. The rows, their order and the parameters are those of the
// select as written, and the fields describe themselves as that one does.
// A select that cannot be so wrapped (FOR UPDATE, WITH LOCK) runs as
// written. CHAR columns are left to the engine: it
// counts their characters through ICU however they are read.
void TIBCQuery::Private::readGbkAsStored(IAttachment *att, ITransaction *t, const QByteArray &text)
{
    const unsigned count = outMeta->getCount(status.get());
    check();
    QByteArray columns, select;
    bool any = false;
    for (unsigned i = 0; i < count; ++i) {
        const QByteArray name = "QZ$" + QByteArray::number(i + 1);
        columns += (i ? ", " : "") + name;
        QByteArray item = "QZ$ROW." + name;
        const unsigned type = outMeta->getType(status.get(), i) & ~1u;
        const unsigned charSet = outMeta->getCharSet(status.get(), i);
        const char *relation = outMeta->getRelation(status.get(), i);
        const char *column = outMeta->getField(status.get(), i);
        const unsigned length = outMeta->getLength(status.get(), i);
        check();
        if (type == SQL_VARYING && charSet == csUtf8 && relation && *relation && column && *column) {
            // A column of a union is described as the first select's
            // column, whose type the union takes.
            const auto &declared = conn().d_func()->declaredText(QString::fromUtf8(relation), t);
            const auto it = declared.constFind(QString::fromUtf8(column));
            if (it != declared.constEnd() && it->charSet == csGbk && it->fieldType == 37
                && length == it->chars * bytesPerChar(csUtf8) && it->chars * 2 <= maxVarChar) {
                item = "CAST(" + item + " AS VARCHAR(" + QByteArray::number(it->chars * 2)
                       + ") CHARACTER SET OCTETS)";
                any = true;
            }
        }
        select += (i ? ", " : "") + item;
    }
    if (!any)
        return;
    const QByteArray wrapped = "SELECT " + select + " FROM (\n" + text + "\n) QZ$ROW (" + columns + ")";
    IStatement *w = att->prepare(status.get(), t, unsigned(wrapped.size()), wrapped.constData(), 3,
                                 IStatement::PREPARE_PREFETCH_METADATA);
    if (status.failed()) {
        status.get()->init();
        if (w)
            w->release();
        return;
    }
    Ref<IStatement> wrappedStmt(w);
    // The same parameters in the same types, and as many columns.
    Ref<IMessageMetadata> ownIn(stmt->getInputMetadata(status.get()));
    check();
    Ref<IMessageMetadata> wrappedIn(wrappedStmt->getInputMetadata(status.get()));
    check();
    Ref<IMessageMetadata> wrappedOut(wrappedStmt->getOutputMetadata(status.get()));
    check();
    bool same = wrappedIn->getCount(status.get()) == ownIn->getCount(status.get())
                && wrappedOut->getCount(status.get()) == count;
    for (unsigned i = 0; same && i < ownIn->getCount(status.get()); ++i) {
        same = wrappedIn->getType(status.get(), i) == ownIn->getType(status.get(), i)
               && wrappedIn->getSubType(status.get(), i) == ownIn->getSubType(status.get(), i)
               && wrappedIn->getLength(status.get(), i) == ownIn->getLength(status.get(), i)
               && wrappedIn->getScale(status.get(), i) == ownIn->getScale(status.get(), i)
               && wrappedIn->getCharSet(status.get(), i) == ownIn->getCharSet(status.get(), i);
    }
    check();
    if (!same) {
        IBCApi::endQuietly(status, wrappedStmt, &IStatement::free<CheckStatusWrapper>);
        return;
    }
    IBCApi::endQuietly(status, stmt, &IStatement::free<CheckStatusWrapper>);
    stmt = std::move(wrappedStmt);
    rowMeta = std::move(wrappedOut);
}

void TIBCQuery::Private::buildFields()
{
    const unsigned count = outMeta->getCount(status.get());
    check();
    const bool keep = fields.size() == count;
    if (!keep) {
        fields.clear();
        fieldIndex.clear();
    }
    for (unsigned i = 0; i < count; ++i) {
        if (!keep)
            fields.push_back(std::make_unique<FieldSlot>());
        TIBCField::Data &f = fields[i]->data;
        f.q = this;
        f.index = i;
        f.alias = QString::fromUtf8(outMeta->getAlias(status.get(), i));
        f.origin = QString::fromUtf8(outMeta->getField(status.get(), i));
        f.relation = QString::fromUtf8(outMeta->getRelation(status.get(), i));
        f.type = outMeta->getType(status.get(), i) & ~1u;
        f.subType = outMeta->getSubType(status.get(), i);
        f.length = outMeta->getLength(status.get(), i);
        f.scale = outMeta->getScale(status.get(), i);
        f.charSet = outMeta->getCharSet(status.get(), i);
        f.nullable = outMeta->isNullable(status.get(), i);
        IMessageMetadata *fetched = fetchedMeta();
        f.rowCharSet = fetched->getCharSet(status.get(), i);
        f.rowLength = fetched->getLength(status.get(), i);
        f.offset = fetched->getOffset(status.get(), i);
        f.nullOffset = fetched->getNullOffset(status.get(), i);
        check();
        switch (f.type) {
        case SQL_SHORT: f.dataType = f.scale < 0 ? TIBCFieldType::Numeric : TIBCFieldType::SmallInt; break;
        case SQL_LONG: f.dataType = f.scale < 0 ? TIBCFieldType::Numeric : TIBCFieldType::Integer; break;
        case SQL_INT64: f.dataType = f.scale < 0 ? TIBCFieldType::Numeric : TIBCFieldType::BigInt; break;
        case SQL_FLOAT: f.dataType = TIBCFieldType::Float; break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT: f.dataType = TIBCFieldType::Double; break;
        case SQL_TEXT: f.dataType = TIBCFieldType::Char; break;
        case SQL_VARYING: f.dataType = TIBCFieldType::VarChar; break;
        case SQL_TYPE_DATE: f.dataType = TIBCFieldType::Date; break;
        case SQL_TYPE_TIME: f.dataType = TIBCFieldType::Time; break;
        case SQL_TIMESTAMP: f.dataType = TIBCFieldType::TimeStamp; break;
        case SQL_BOOLEAN: f.dataType = TIBCFieldType::Boolean; break;
        case SQL_BLOB: f.dataType = f.subType == 1 ? TIBCFieldType::Memo : TIBCFieldType::Blob; break;
        default: f.dataType = TIBCFieldType::Unknown; break;
        }
        if (!keep) {
            const QString key = f.alias.toUpper();
            if (!fieldIndex.contains(key))
                fieldIndex.insert(key, int(i));
        }
    }
    const unsigned length = count ? fetchedMeta()->getMessageLength(status.get()) : 0;
    check();
    readyRow(length);
}

void TIBCQuery::Private::adoptFields(QueryDescription &description)
{
    fields = std::move(description.fields);
    fieldIndex = std::move(description.fieldIndex);
    for (auto &f : fields)
        f->data.q = this;
    readyRow(description.messageLength);
}

void TIBCQuery::Private::readyRow(unsigned length)
{
    // The engine writes every byte of a row it fetches: the buffers need no
    // clearing, and those of a statement used before are taken again.
    if (row.size() != int(length))
        row = QByteArray(int(length), Qt::Uninitialized);
    if (nextRow.size() != int(length))
        nextRow = QByteArray(int(length), Qt::Uninitialized);
    blobs.assign(fields.size(), QByteArray());
    // No row yet: every field reads as NULL.
    for (auto &f : fields)
        *reinterpret_cast<short *>(row.data() + f->data.nullOffset) = -1;
}

// ---------------------------------------------------------------- input message

ISC_QUAD TIBCQuery::Private::writeBlob(IAttachment *att, ITransaction *t, const QByteArray &data, const Declared &)
{
    ISC_QUAD id{};
    IBlob *b = att->createBlob(status.get(), t, &id, 0, nullptr);
    if (status.failed()) {
        if (b)
            b->release();
        raise();
    }
    Ref<IBlob> blob(b);
    for (qsizetype pos = 0; pos < data.size(); pos += blobChunk) {
        const unsigned n = unsigned(qMin<qsizetype>(blobChunk, data.size() - pos));
        blob->putSegment(status.get(), n, data.constData() + pos);
        check();
    }
    blob->close(status.get());
    check();
    blob.forget();
    return id;
}

void TIBCQuery::Private::buildInput(IAttachment *att, ITransaction *t)
{
    const size_t count = declared.size();
    std::vector<Declared> layout(count);
    // The message carries each value in its own type; the engine converts it
    // to the parameter's type, as it does for literals.
    for (size_t i = 0; i < count; ++i) {
        const Declared &dcl = declared[i];
        const TIBCParam::Data &v = params[size_t(positions[i])]->data;
        Declared &f = layout[i];
        f = dcl;
        if (v.kind == TIBCParam::Data::Null)
            continue;
        const bool textTarget = dcl.type == SQL_TEXT || dcl.type == SQL_VARYING;
        if (dcl.type == SQL_BLOB) {
            f = dcl;
            continue;
        }
        switch (v.kind) {
        case TIBCParam::Data::Int:
            f = {dcl.type == SQL_BOOLEAN ? unsigned(SQL_BOOLEAN) : unsigned(SQL_INT64), 0,
                 dcl.type == SQL_BOOLEAN ? 1u : 8u, 0, 0};
            break;
        case TIBCParam::Data::Decimal: f = {SQL_INT64, 0, 8, -v.scale, 0}; break;
        case TIBCParam::Data::Float: f = {SQL_DOUBLE, 0, 8, 0, 0}; break;
        case TIBCParam::Data::Bool:
            f = dcl.type == SQL_BOOLEAN ? Declared{SQL_BOOLEAN, 0, 1, 0, 0} : Declared{SQL_SHORT, 0, 2, 0, 0};
            break;
        case TIBCParam::Data::Date: f = {SQL_TYPE_DATE, 0, 4, 0, 0}; break;
        case TIBCParam::Data::Time: f = {SQL_TYPE_TIME, 0, 4, 0, 0}; break;
        case TIBCParam::Data::DateTime: f = {SQL_TIMESTAMP, 0, 8, 0, 0}; break;
        default: {
            // Text travels as UTF8, raw bytes to an OCTETS or NONE column as
            // they are; other bytes are GBK text.
            const bool raw = v.kind == TIBCParam::Data::Binary && textTarget
                             && (dcl.charSet == csOctets || dcl.charSet == csNone);
            const qsizetype bytes = raw ? v.bytes.size() : v.text().toUtf8().size();
            if (bytes > qsizetype(maxVarChar))
                throw EIBCError(QStringLiteral("Parameter value too long (%1 bytes)").arg(bytes));
            unsigned length = unsigned(bytes);
            if (textTarget)
                length = qMax(length, qMin(dcl.length, maxVarChar));
            f = {SQL_VARYING, 0, qMax(length, 1u), 0, raw ? dcl.charSet : csUtf8};
            break;
        }
        }
    }

    if (!msgMeta || layout != inLayout) {
        IMetadataBuilder *b = inMeta->getBuilder(status.get());
        check();
        Ref<IMetadataBuilder> builder(b);
        for (unsigned i = 0; i < count; ++i) {
            const Declared &f = layout[i];
            builder->setType(status.get(), i, f.type | 1u);
            builder->setSubType(status.get(), i, f.subType);
            builder->setLength(status.get(), i, f.length);
            builder->setScale(status.get(), i, f.scale);
            builder->setCharSet(status.get(), i, f.charSet);
            check();
        }
        msgMeta.reset(builder->getMetadata(status.get()));
        check();
        inOffsets.resize(count);
        inNullOffsets.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            inOffsets[i] = msgMeta->getOffset(status.get(), i);
            inNullOffsets[i] = msgMeta->getNullOffset(status.get(), i);
        }
        const unsigned length = msgMeta->getMessageLength(status.get());
        check();
        inBuf = QByteArray(int(length), '\0');
        inLayout = layout;
    }

    IUtil *util = IBCApi::util();
    char *buf = inBuf.data();
    for (size_t i = 0; i < count; ++i) {
        const TIBCParam::Data &v = params[size_t(positions[i])]->data;
        const Declared &f = layout[i];
        short nullFlag = v.kind == TIBCParam::Data::Null ? -1 : 0;
        std::memcpy(buf + inNullOffsets[i], &nullFlag, sizeof nullFlag);
        char *p = buf + inOffsets[i];
        if (nullFlag)
            continue;
        switch (f.type) {
        case SQL_BLOB: {
            QByteArray data;
            if (v.kind == TIBCParam::Data::Binary)
                data = v.bytes;
            else
                data = v.text().toUtf8();
            const ISC_QUAD id = writeBlob(att, t, data, f);
            std::memcpy(p, &id, sizeof id);
            break;
        }
        case SQL_INT64: {
            const qint64 x = v.i;
            std::memcpy(p, &x, 8);
            break;
        }
        case SQL_SHORT: {
            const short x = v.i ? 1 : 0;
            std::memcpy(p, &x, 2);
            break;
        }
        case SQL_BOOLEAN: *reinterpret_cast<unsigned char *>(p) = v.i ? 1 : 0; break;
        case SQL_DOUBLE: std::memcpy(p, &v.f, 8); break;
        case SQL_TYPE_DATE: {
            const ISC_DATE x = util->encodeDate(unsigned(v.date.year()), unsigned(v.date.month()), unsigned(v.date.day()));
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TYPE_TIME: {
            const ISC_TIME x = util->encodeTime(unsigned(v.time.hour()), unsigned(v.time.minute()),
                                                unsigned(v.time.second()), unsigned(v.time.msec()) * 10);
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TIMESTAMP: {
            const QDate d = v.dateTime.date();
            const QTime tm = v.dateTime.time();
            ISC_TIMESTAMP x;
            x.timestamp_date = util->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
            x.timestamp_time = util->encodeTime(unsigned(tm.hour()), unsigned(tm.minute()), unsigned(tm.second()),
                                                unsigned(tm.msec()) * 10);
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_VARYING: {
            const QByteArray data = f.charSet == csUtf8 ? v.text().toUtf8() : v.bytes;
            const unsigned short n = static_cast<unsigned short>(data.size());
            std::memcpy(p, &n, 2);
            std::memcpy(p + 2, data.constData(), n);
            break;
        }
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------- result

qsizetype TIBCQuery::Private::totalLength(IBlob *blob)
{
    const unsigned char items[] = {isc_info_blob_total_length};
    unsigned char answer[32] = {};
    blob->getInfo(status.get(), sizeof items, items, sizeof answer, answer);
    if (status.failed()) {
        status.get()->init();
        return 0;
    }
    // item, two-byte length, the value in as many bytes
    if (answer[0] != isc_info_blob_total_length)
        return 0;
    const int length = int(answer[1]) | int(answer[2]) << 8;
    if (length <= 0 || length > 8)
        return 0;
    qint64 value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = value << 8 | answer[3 + i];
    return value > 0 && value < std::numeric_limits<int>::max() ? qsizetype(value) : 0;
}

QByteArray TIBCQuery::Private::readBlob(IAttachment *att, ITransaction *t, const ISC_QUAD &id)
{
    ISC_QUAD blobId = id;
    IBlob *b = att->openBlob(status.get(), t, &blobId, 0, nullptr);
    if (status.failed()) {
        if (b)
            b->release();
        raise();
    }
    Ref<IBlob> blob(b);
    // The blob's length, asked first, sizes the result once: the segments
    // are read into place rather than appended through a buffer, which
    // for a file of megabytes saved a copy and a string of reallocations.
    const qsizetype total = totalLength(blob.get());
    QByteArray data(total, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (total > 0 && used == total)
            break;
        if (used == data.size())
            data.resize(qMax(used + qsizetype(blobChunk), data.size() * 2));
        unsigned got = 0;
        const unsigned room = unsigned(qMin<qsizetype>(data.size() - used, maxSegmentRead));
        const int r = blob->getSegment(status.get(), room, data.data() + used, &got);
        check();
        if (r == IStatus::RESULT_NO_DATA)
            break;
        used += got;
    }
    data.truncate(used);
    blob->close(status.get());
    check();
    blob.forget();
    return data;
}

void TIBCQuery::Private::readBlobs(ITransaction *t)
{
    IAttachment *att = nullptr;
    for (auto &slot : fields) {
        const TIBCField::Data &f = slot->data;
        if (f.type != SQL_BLOB)
            continue;
        QByteArray &target = blobs[f.index];
        if (f.isNull()) {
            target.clear();
            continue;
        }
        if (!att)
            att = conn().d_func()->att();
        ISC_QUAD id;
        std::memcpy(&id, row.constData() + f.offset, sizeof id);
        target = readBlob(att, t, id);
    }
}

bool TIBCQuery::Private::fetch()
{
    const int r = cursor->fetchNext(status.get(), nextRow.data());
    check();
    if (r != IStatus::RESULT_OK)
        return false;
    row.swap(nextRow);
    readBlobs(cursorTransaction->d_func()->handle.get());
    ++recNo;
    return true;
}

void TIBCQuery::Private::closeCursor(bool notify)
{
    if (!cursor)
        return;
    IBCApi::endQuietly(status, cursor, &IResultSet::close<CheckStatusWrapper>);
    TIBCTransaction *t = cursorTransaction;
    cursorTransaction = nullptr;
    if (notify && t)
        t->d_func()->cursorClosed(autoCommit);
}

void TIBCQuery::Private::afterFailure(TIBCTransaction &t)
{
    // A statement that failed in a transaction it started itself leaves
    // nothing behind: roll that transaction back.
    auto *td = t.d_func();
    if (td->handle && td->implicit && autoCommit && td->openCursors == 0) {
        try {
            td->end(false, false);
        } catch (const EIBCError &) {
        }
    }
}

void TIBCQuery::Private::execute(bool wantResult)
{
    prepare();
    const bool isSelect = stmtType == isc_info_sql_stmt_select || stmtType == isc_info_sql_stmt_select_for_upd;
    const bool isProcedure = stmtType == isc_info_sql_stmt_exec_procedure && !fields.empty();
    if (wantResult && !isSelect && !isProcedure)
        throw EIBCError(QStringLiteral("The statement returns no result set; use ExecSQL"));
    closeCursor(true);
    active = false;
    eof = true;
    singleRow = false;
    recNo = 0;
    rowsAffected = -1;

    TIBCTransaction &tr = tra();
    auto *td = tr.d_func();
    IAttachment *att = conn().d_func()->att();
    ITransaction *t = td->ensureStarted();
    try {
        buildInput(att, t);
    } catch (...) {
        afterFailure(tr);
        throw;
    }
    TIBCSQLMonitor::Trace(execText, TIBCSQLMonitor::tfQExecute);

    // A kept statement holds its tables and procedures in use: the engine
    // refuses to change or drop them while it lives ("object ... is in
    // use"). The connection's own change lets go of them first.
    if (stmtType == isc_info_sql_stmt_ddl)
        conn().d_func()->freeStatements();

    if (isSelect) {
        IResultSet *rs = stmt->openCursor(status.get(), t, msgMeta.get(), inBuf.data(), fetchedMeta(), 0);
        if (status.failed()) {
            if (rs)
                rs->release();
            afterFailure(tr);
            raise();
        }
        cursor.reset(rs);
        cursorTransaction = &tr;
        td->cursorOpened();
        active = true;
        eof = false;
        try {
            if (!fetch()) {
                eof = true;
                closeCursor(true);
            }
        } catch (...) {
            closeCursor(true);
            active = false;
            eof = true;
            throw;
        }
        return;
    }

    stmt->execute(status.get(), t, msgMeta.get(), inBuf.data(), isProcedure ? fetchedMeta() : nullptr,
                  isProcedure ? row.data() : nullptr);
    if (status.failed()) {
        afterFailure(tr);
        raise();
    }
    if (stmtType == isc_info_sql_stmt_ddl) {
        // Statements prepared before it are not to be reused, now and once
        // it is committed (when the change takes effect).
        metadataChanged();
        td->changedMetadata = true;
    }
    rowsAffected = qint64(stmt->getAffectedRecords(status.get()));
    check();
    if (isProcedure) {
        readBlobs(t);
        active = true;
        eof = false;
        singleRow = true;
        recNo = 1;
    }
    td->statementDone(autoCommit);
}

// ---------------------------------------------------------------- query

TIBCQuery::TIBCQuery(TIBCConnection &connection, QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    d->self = this;
    d->connection = &connection;
    connection.d_func()->clients.push_back(d.get());
}

TIBCQuery::~TIBCQuery()
{
    try {
        d->closeCursor(true);
    } catch (const EIBCError &) {
        // Committing the statement's own transaction failed; the connection
        // drops it when it closes.
    }
}

TIBCConnection *TIBCQuery::Connection() const { return d->connection; }
TIBCTransaction *TIBCQuery::Transaction() const { return d->transaction; }

void TIBCQuery::SetTransaction(TIBCTransaction *transaction)
{
    if (transaction && transaction->DefaultConnection() != d->connection)
        throw EIBCError(QStringLiteral("The transaction belongs to another connection"));
    Close();
    d->transaction = transaction;
}

QStringList &TIBCQuery::SQL() { return d->sql; }

void TIBCQuery::SetSQL(const QString &text)
{
    d->sql = text.split(QLatin1Char('\n'));
    for (QString &line : d->sql) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
}

bool TIBCQuery::ParamCheck() const { return d->paramCheck; }

void TIBCQuery::SetParamCheck(bool check)
{
    if (check != d->paramCheck) {
        d->paramCheck = check;
        d->parsed = false;
    }
}

bool TIBCQuery::AutoCommit() const { return d->autoCommit; }
void TIBCQuery::SetAutoCommit(bool autoCommit) { d->autoCommit = autoCommit; }

int TIBCQuery::ParamCount()
{
    d->syncText();
    if (!d->namedParams)
        d->prepare();
    return int(d->params.size());
}

TIBCParam &TIBCQuery::Param(int index)
{
    if (index < 0 || index >= ParamCount())
        throw EIBCError(QStringLiteral("Parameter index %1 out of range").arg(index));
    return d->params[size_t(index)]->api;
}

TIBCParam *TIBCQuery::FindParam(const QString &name)
{
    d->syncText();
    const auto it = d->paramIndex.constFind(name.toCaseFolded());
    return it == d->paramIndex.constEnd() ? nullptr : &d->params[size_t(*it)]->api;
}

TIBCParam &TIBCQuery::ParamByName(const QString &name)
{
    if (TIBCParam *p = FindParam(name))
        return *p;
    throw EIBCError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void TIBCQuery::Prepare() { d->prepare(); }

void TIBCQuery::UnPrepare()
{
    Close();
    d->unprepare();
}

bool TIBCQuery::Prepared() const { return bool(d->stmt); }

TIBCStatementType TIBCQuery::StatementType()
{
    d->prepare();
    return TIBCStatementType(d->stmtType);
}

void TIBCQuery::Open()
{
    d->syncText();
    if (d->active)
        return;
    d->execute(true);
}

void TIBCQuery::ExecSQL()
{
    d->execute(false);
}

void TIBCQuery::Close()
{
    d->active = false;
    d->eof = true;
    d->singleRow = false;
    d->closeCursor(true);
}

bool TIBCQuery::Active() const { return d->active; }
bool TIBCQuery::Eof() const { return d->eof; }
int TIBCQuery::RecNo() const { return d->recNo; }
qint64 TIBCQuery::RowsAffected() const { return d->rowsAffected; }

void TIBCQuery::Next()
{
    if (!d->active)
        throw EIBCError(QStringLiteral("Query is not open"));
    if (d->eof)
        return;
    if (!d->cursor) {
        d->eof = true;
        return;
    }
    try {
        if (!d->fetch()) {
            d->eof = true;
            d->closeCursor(true);
        }
    } catch (...) {
        Close();
        throw;
    }
}

void TIBCQuery::First()
{
    if (d->active && d->recNo <= 1)
        return;
    Close();
    Open();
}

void TIBCQuery::Last()
{
    if (!d->active)
        Open();
    while (!d->eof)
        Next();
}

int TIBCQuery::FieldCount()
{
    // Fields describe the statement last prepared; only a query without
    // any looks at its text.
    if (!d->stmt && d->fields.empty())
        d->prepare();
    return int(d->fields.size());
}

TIBCField &TIBCQuery::Field(int index)
{
    if (index < 0 || index >= FieldCount())
        throw EIBCError(QStringLiteral("Field index %1 out of range").arg(index));
    return d->fields[size_t(index)]->api;
}

TIBCField *TIBCQuery::FindField(const QString &name)
{
    // Fields describe the statement last prepared; only a query without
    // any looks at its text.
    if (!d->stmt && d->fields.empty())
        d->prepare();
    const auto it = d->fieldIndex.constFind(name.toUpper());
    return it == d->fieldIndex.constEnd() ? nullptr : &d->fields[size_t(*it)]->api;
}

TIBCField &TIBCQuery::FieldByName(const QString &name)
{
    if (TIBCField *f = FindField(name))
        return *f;
    throw EIBCError(QStringLiteral("Field '%1' not found").arg(name));
}
