#include "IBCQuery.h"

#include "AnsiCodePage.h"
#include "IBCSQLMonitor.h"
#include "IBCSqlText.h"
#include "IBC_p.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

using namespace Firebird;
using IBCApi::Ref;

namespace {

constexpr unsigned csNone = 0;
constexpr unsigned csOctets = 1;
constexpr unsigned csUnicodeFss = 3;
constexpr unsigned csUtf8 = 4;
constexpr unsigned maxVarChar = 32765;
constexpr unsigned blobChunk = 32768;

const qint64 kPow10[19] = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL, 100000000LL,
                           1000000000LL, 10000000000LL, 100000000000LL, 1000000000000LL, 10000000000000LL,
                           100000000000000LL, 1000000000000000LL, 10000000000000000LL, 100000000000000000LL,
                           1000000000000000000LL};

unsigned bytesPerChar(unsigned charSet)
{
    switch (charSet) {
    case csUtf8: return 4;
    case csUnicodeFss: return 3;
    default: return 1;
    }
}

bool isBinaryCharSet(unsigned charSet)
{
    return charSet == csOctets;
}

QString decodeText(const char *data, int size, unsigned charSet)
{
    if (isBinaryCharSet(charSet))
        return AnsiCodePage::toUnicode(data, size);
    return QString::fromUtf8(data, size);
}

[[noreturn]] void conversionError(const QString &value, const char *target)
{
    throw EIBCError(QStringLiteral("\"%1\" is not a valid %2 value").arg(value, QLatin1String(target)));
}

// Statements whose bodies use ":name" for their own variables: their text
// goes to the engine unchanged.
bool isModuleText(const QString &sql)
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
    static const QRegularExpression re(
        QStringLiteral("^(?:(?:CREATE\\s+OR\\s+ALTER|CREATE|ALTER|RECREATE)\\s+(?:PROCEDURE|TRIGGER|FUNCTION|PACKAGE)"
                       "|EXECUTE\\s+BLOCK)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(QStringView(sql).mid(i)).hasMatch();
}

} // namespace

// ---------------------------------------------------------------- decimal

QString TIBCDecimal::ToString() const
{
    const bool negative = Value < 0;
    quint64 magnitude = negative ? quint64(0) - quint64(Value) : quint64(Value);
    QString digits = QString::number(magnitude);
    if (Scale > 0) {
        if (digits.size() <= Scale)
            digits = QString(Scale + 1 - digits.size(), QLatin1Char('0')) + digits;
        digits.insert(digits.size() - Scale, QLatin1Char('.'));
    } else if (Scale < 0 && magnitude != 0) {
        digits += QString(-Scale, QLatin1Char('0'));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

double TIBCDecimal::ToDouble() const
{
    if (Scale >= 0 && Scale <= 18)
        return double(Value) / double(kPow10[Scale]);
    return double(Value) * std::pow(10.0, -Scale);
}

TIBCDecimal TIBCDecimal::Rescaled(int scale) const
{
    if (scale < 0 || scale > 18 || Scale < 0 || Scale > 18)
        throw EIBCError(QStringLiteral("Decimal scale out of range"));
    TIBCDecimal r{Value, scale};
    if (scale > Scale) {
        if (__builtin_mul_overflow(Value, kPow10[scale - Scale], &r.Value))
            throw EIBCError(QStringLiteral("Numeric overflow: %1").arg(ToString()));
    } else if (scale < Scale) {
        const qint64 div = kPow10[Scale - scale];
        qint64 q = Value / div;
        const qint64 rem = Value % div;
        if (rem * 2 >= div)
            ++q;
        else if (rem * 2 <= -div)
            --q;
        r.Value = q;
    }
    return r;
}

TIBCDecimal TIBCDecimal::FromString(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QString t = text.trimmed();
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
        conversionError(text, "decimal");
    QString fraction = m.captured(3);
    while (fraction.endsWith(QLatin1Char('0')) && fraction.size() > 0)
        fraction.chop(1);
    QString digits = m.captured(2) + fraction;
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    bool ok = digits.size() <= 19;
    quint64 magnitude = 0;
    if (ok && !digits.isEmpty())
        magnitude = digits.toULongLong(&ok);
    if (!ok || magnitude > quint64(std::numeric_limits<qint64>::max()))
        conversionError(text, "decimal");
    TIBCDecimal r{qint64(magnitude), int(fraction.size())};
    if (m.captured(1) == QLatin1String("-"))
        r.Value = -r.Value;
    return r;
}

// ---------------------------------------------------------------- private state

struct TIBCParam::Data
{
    enum Kind { Null, Int, Float, Decimal, Bool, Text, Memo, Binary, Date, Time, DateTime };
    QString name;
    Kind kind = Null;
    qint64 i = 0;
    int scale = 0;
    double f = 0;
    QString s;
    QByteArray bytes;
    QDate date;
    QTime time;
    QDateTime dateTime;

    void set(Kind k)
    {
        kind = k;
        s.clear();
        bytes.clear();
    }
    QString text() const;
};

struct TIBCField::Data
{
    TIBCQuery::Private *q = nullptr;
    unsigned index = 0;
    QString alias, origin, relation;
    unsigned type = 0;
    int subType = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned charSet = 0;
    bool nullable = true;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    TIBCFieldType dataType = TIBCFieldType::Unknown;

    const unsigned char *raw() const;
    bool isNull() const;
    qint64 integer() const;
    TIBCDecimal decimal() const;
    QString text() const;
};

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

    // The prepared statement.
    IBCApi::Status status;
    Ref<IStatement> stmt;
    unsigned stmtType = 0;
    Ref<IMessageMetadata> inMeta;
    Ref<IMessageMetadata> outMeta;
    std::vector<Declared> declared;

    // The input message as last built.
    std::vector<Declared> inLayout;
    Ref<IMessageMetadata> msgMeta;
    std::vector<unsigned> inOffsets, inNullOffsets;
    QByteArray inBuf;

    // The result.
    std::vector<std::unique_ptr<FieldSlot>> fields;
    QHash<QString, int> fieldIndex;
    QByteArray row, nextRow;
    std::vector<QByteArray> blobs;
    Ref<IResultSet> cursor;
    TIBCTransaction *cursorTransaction = nullptr;
    bool active = false;
    bool eof = true;
    bool singleRow = false;
    int recNo = 0;
    qint64 rowsAffected = -1;

    ~Private() override
    {
        releaseHandles();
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
    void unprepare();
    void buildFields();
    void buildInput(IAttachment *att, ITransaction *t);
    ISC_QUAD writeBlob(IAttachment *att, ITransaction *t, const QByteArray &data, const Declared &decl);
    QByteArray readBlob(IAttachment *att, ITransaction *t, const ISC_QUAD &id);
    void readBlobs(ITransaction *t);
    bool fetch();
    void closeCursor(bool notify);
    void execute(bool wantResult);
    void afterFailure(TIBCTransaction &t);

    void releaseHandles() override
    {
        closeCursor(false);
        active = false;
        eof = true;
        unprepare();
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

// ---------------------------------------------------------------- text and preparation

void TIBCQuery::Private::syncText()
{
    if (parsed && sql == parsedLines)
        return;
    const QString text = sql.join(QLatin1Char('\n'));
    closeCursor(true);
    active = false;
    eof = true;
    unprepare();
    fields.clear();
    fieldIndex.clear();

    std::map<QString, std::unique_ptr<ParamSlot>> old;
    for (auto &p : params) {
        if (!p->data.name.isEmpty())
            old.emplace(p->data.name.toUpper(), std::move(p));
    }
    params.clear();
    positions.clear();
    namedParams = paramCheck && !isModuleText(text);
    if (namedParams) {
        IBCSqlText::ParsedParams parsedParams = IBCSqlText::ParseParams(text);
        execText = parsedParams.sql;
        positions = std::move(parsedParams.positions);
        for (const QString &name : parsedParams.names) {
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

void TIBCQuery::Private::unprepare()
{
    if (stmt) {
        stmt->free(status.get());
        if (status.failed()) {
            status.get()->init();
            stmt.reset();
        } else {
            stmt.forget();
        }
    }
    inMeta.reset();
    outMeta.reset();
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
    // The engine prepares DDL only inside a transaction. One that is started
    // just for preparing is ended again, so that Prepare leaves none open.
    auto *td = tra().d_func();
    const bool startedHere = !td->handle;
    ITransaction *t = td->ensureStarted();
    TIBCSQLMonitor::Trace(execText, TIBCSQLMonitor::tfQPrepare);
    const QByteArray text = execText.toUtf8();
    IStatement *s = att->prepare(status.get(), t, unsigned(text.size()), text.constData(), 3,
                                 IStatement::PREPARE_PREFETCH_METADATA);
    if (status.failed()) {
        if (s)
            s->release();
        afterFailure(tra());
        raise();
    }
    stmt.reset(s);
    if (startedHere)
        td->statementDone(autoCommit);
    stmtType = stmt->getType(status.get());
    check();
    inMeta.reset(stmt->getInputMetadata(status.get()));
    check();
    outMeta.reset(stmt->getOutputMetadata(status.get()));
    check();

    const unsigned inCount = inMeta->getCount(status.get());
    check();
    declared.resize(inCount);
    for (unsigned i = 0; i < inCount; ++i) {
        Declared &dcl = declared[i];
        dcl.type = inMeta->getType(status.get(), i) & ~1u;
        dcl.subType = inMeta->getSubType(status.get(), i);
        dcl.length = inMeta->getLength(status.get(), i);
        dcl.scale = inMeta->getScale(status.get(), i);
        dcl.charSet = inMeta->getCharSet(status.get(), i);
        check();
    }
    if (namedParams) {
        if (positions.size() != inCount)
            throw EIBCError(QStringLiteral("Parameter count mismatch: the text has %1, the statement takes %2")
                                .arg(positions.size())
                                .arg(inCount));
    } else if (params.size() != inCount) {
        params.clear();
        positions.clear();
        for (unsigned i = 0; i < inCount; ++i) {
            params.push_back(std::make_unique<ParamSlot>());
            positions.push_back(int(i));
        }
    }
    buildFields();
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
        f.offset = outMeta->getOffset(status.get(), i);
        f.nullOffset = outMeta->getNullOffset(status.get(), i);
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
    const unsigned length = count ? outMeta->getMessageLength(status.get()) : 0;
    check();
    row = QByteArray(int(length), '\0');
    nextRow = QByteArray(int(length), '\0');
    blobs.assign(count, QByteArray());
    // No row yet: every field reads as NULL.
    for (auto &f : fields)
        *reinterpret_cast<short *>(row.data() + f->data.nullOffset) = -1;
}

// ---------------------------------------------------------------- input message

QString TIBCParam::Data::text() const
{
    switch (kind) {
    case Null: return QString();
    case Int: return QString::number(i);
    case Float: return QString::number(f, 'g', 17);
    case Decimal: return TIBCDecimal{i, scale}.ToString();
    case Bool: return i ? QStringLiteral("True") : QStringLiteral("False");
    case Text:
    case Memo: return s;
    case Binary: return AnsiCodePage::toUnicode(bytes);
    case Date: return date.toString(Qt::ISODate);
    case Time: return time.toString(QStringLiteral("HH:mm:ss.zzz"));
    case DateTime: return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    return QString();
}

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
    QByteArray data;
    char chunk[blobChunk];
    for (;;) {
        unsigned got = 0;
        const int r = blob->getSegment(status.get(), sizeof chunk, chunk, &got);
        check();
        if (r == IStatus::RESULT_NO_DATA)
            break;
        data.append(chunk, int(got));
    }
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
    cursor->close(status.get());
    if (status.failed()) {
        status.get()->init();
        cursor.reset();
    } else {
        cursor.forget();
    }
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

    if (isSelect) {
        IResultSet *rs = stmt->openCursor(status.get(), t, msgMeta.get(), inBuf.data(), outMeta.get(), 0);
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

    stmt->execute(status.get(), t, msgMeta.get(), inBuf.data(), isProcedure ? outMeta.get() : nullptr,
                  isProcedure ? row.data() : nullptr);
    if (status.failed()) {
        afterFailure(tr);
        raise();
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

// ---------------------------------------------------------------- field

const unsigned char *TIBCField::Data::raw() const
{
    return reinterpret_cast<const unsigned char *>(q->row.constData()) + offset;
}

bool TIBCField::Data::isNull() const
{
    short flag;
    std::memcpy(&flag, q->row.constData() + nullOffset, sizeof flag);
    return flag != 0 || type == SQL_NULL;
}

qint64 TIBCField::Data::integer() const
{
    switch (type) {
    case SQL_SHORT: { qint16 v; std::memcpy(&v, raw(), 2); return v; }
    case SQL_LONG: { qint32 v; std::memcpy(&v, raw(), 4); return v; }
    case SQL_INT64: { qint64 v; std::memcpy(&v, raw(), 8); return v; }
    default: return 0;
    }
}

TIBCDecimal TIBCField::Data::decimal() const
{
    return TIBCDecimal{integer(), -scale};
}

QString TIBCField::Data::text() const
{
    const char *p = reinterpret_cast<const char *>(raw());
    if (type == SQL_VARYING) {
        unsigned short n;
        std::memcpy(&n, p, 2);
        return decodeText(p + 2, n, charSet);
    }
    // CHAR comes padded to its length in bytes; a multi-byte character set
    // pads further than the column's characters reach: keep the column's
    // width in characters, as the engine gives it in the column's own set.
    QString s = decodeText(p, int(length), charSet);
    const int width = int(length / bytesPerChar(charSet));
    int end = int(s.size());
    while (end > width && s.at(end - 1) == QLatin1Char(' '))
        --end;
    s.truncate(end);
    return s;
}

QString TIBCField::FieldName() const { return d->alias; }
QString TIBCField::OriginName() const { return d->origin; }
QString TIBCField::RelationName() const { return d->relation; }
TIBCFieldType TIBCField::DataType() const { return d->dataType; }
int TIBCField::SubType() const { return d->subType; }
bool TIBCField::Nullable() const { return d->nullable; }
int TIBCField::Scale() const { return d->scale < 0 ? -d->scale : 0; }

int TIBCField::Size() const
{
    if (d->type == SQL_TEXT || d->type == SQL_VARYING)
        return int(d->length / bytesPerChar(d->charSet));
    return int(d->length);
}

bool TIBCField::IsNull() const
{
    return d->isNull();
}

QVariant TIBCField::Value() const
{
    if (d->isNull())
        return QVariant();
    switch (d->dataType) {
    case TIBCFieldType::SmallInt:
    case TIBCFieldType::Integer: return QVariant(int(d->integer()));
    case TIBCFieldType::BigInt: return QVariant(d->integer());
    case TIBCFieldType::Numeric:
    case TIBCFieldType::Float:
    case TIBCFieldType::Double: return QVariant(AsFloat());
    case TIBCFieldType::Char:
    case TIBCFieldType::VarChar:
    case TIBCFieldType::Memo: return QVariant(AsString());
    case TIBCFieldType::Date: return QVariant(AsDate());
    case TIBCFieldType::Time: return QVariant(AsTime());
    case TIBCFieldType::TimeStamp: return QVariant(AsDateTime());
    case TIBCFieldType::Boolean: return QVariant(AsBoolean());
    case TIBCFieldType::Blob: return QVariant(AsBytes());
    case TIBCFieldType::Unknown: break;
    }
    return QVariant();
}

QString TIBCField::AsString() const
{
    if (d->isNull())
        return QString();
    switch (d->dataType) {
    case TIBCFieldType::SmallInt:
    case TIBCFieldType::Integer:
    case TIBCFieldType::BigInt: return QString::number(d->integer());
    case TIBCFieldType::Numeric: return d->decimal().ToString();
    case TIBCFieldType::Float: {
        float v;
        std::memcpy(&v, d->raw(), 4);
        return QString::number(double(v), 'g', 7);
    }
    case TIBCFieldType::Double: return QString::number(AsFloat(), 'g', 15);
    case TIBCFieldType::Char:
    case TIBCFieldType::VarChar: return d->text();
    case TIBCFieldType::Date: return AsDate().toString(Qt::ISODate);
    case TIBCFieldType::Time: {
        const QTime t = AsTime();
        return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    }
    case TIBCFieldType::TimeStamp: {
        const QDateTime t = AsDateTime();
        return t.toString(t.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                          : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case TIBCFieldType::Boolean: return AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case TIBCFieldType::Memo: return decodeText(d->q->blobs[d->index].constData(), int(d->q->blobs[d->index].size()),
                                                d->charSet);
    case TIBCFieldType::Blob: return AnsiCodePage::toUnicode(d->q->blobs[d->index]);
    case TIBCFieldType::Unknown: break;
    }
    return QString();
}

QString TIBCField::AsTrimmedString() const
{
    QString s = AsString();
    int end = int(s.size());
    while (end > 0 && s.at(end - 1).isSpace())
        --end;
    s.truncate(end);
    return s;
}

qint64 TIBCField::AsLargeInt() const
{
    if (d->isNull())
        return 0;
    switch (d->dataType) {
    case TIBCFieldType::SmallInt:
    case TIBCFieldType::Integer:
    case TIBCFieldType::BigInt: return d->integer();
    case TIBCFieldType::Numeric: return d->decimal().Rescaled(0).Value;
    case TIBCFieldType::Float:
    case TIBCFieldType::Double: return qRound64(AsFloat());
    case TIBCFieldType::Boolean: return AsBoolean() ? 1 : 0;
    default: {
        const QString s = AsString().trimmed();
        bool ok = false;
        const qint64 v = s.toLongLong(&ok);
        if (!ok)
            conversionError(s, "integer");
        return v;
    }
    }
}

int TIBCField::AsInteger() const
{
    const qint64 v = AsLargeInt();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EIBCError(QStringLiteral("%1 is out of the range of an integer").arg(v));
    return int(v);
}

double TIBCField::AsFloat() const
{
    if (d->isNull())
        return 0;
    switch (d->dataType) {
    case TIBCFieldType::SmallInt:
    case TIBCFieldType::Integer:
    case TIBCFieldType::BigInt: return double(d->integer());
    case TIBCFieldType::Numeric: return d->decimal().ToDouble();
    case TIBCFieldType::Float: {
        float v;
        std::memcpy(&v, d->raw(), 4);
        return double(v);
    }
    case TIBCFieldType::Double: {
        double v;
        std::memcpy(&v, d->raw(), 8);
        return v;
    }
    case TIBCFieldType::Boolean: return AsBoolean() ? 1 : 0;
    default: {
        const QString s = AsString().trimmed();
        bool ok = false;
        const double v = s.toDouble(&ok);
        if (!ok)
            conversionError(s, "floating point");
        return v;
    }
    }
}

TIBCDecimal TIBCField::AsDecimal() const
{
    if (d->isNull())
        return TIBCDecimal{};
    switch (d->dataType) {
    case TIBCFieldType::SmallInt:
    case TIBCFieldType::Integer:
    case TIBCFieldType::BigInt:
    case TIBCFieldType::Numeric: return d->decimal();
    case TIBCFieldType::Float:
    case TIBCFieldType::Double: return TIBCDecimal::FromString(QString::number(AsFloat(), 'f', 8));
    case TIBCFieldType::Boolean: return TIBCDecimal{AsBoolean() ? 1 : 0, 0};
    default: return TIBCDecimal::FromString(AsString());
    }
}

qint64 TIBCField::AsCurrency() const
{
    if (d->isNull())
        return 0;
    if (d->dataType == TIBCFieldType::Float || d->dataType == TIBCFieldType::Double)
        return qint64(std::llround(AsFloat() * 10000.0));
    TIBCDecimal v = AsDecimal();
    if (v.Scale > 18)
        v = TIBCDecimal::FromString(v.ToString());
    return v.Rescaled(4).Value;
}

bool TIBCField::AsBoolean() const
{
    if (d->isNull())
        return false;
    switch (d->dataType) {
    case TIBCFieldType::Boolean: return *d->raw() != 0;
    case TIBCFieldType::SmallInt:
    case TIBCFieldType::Integer:
    case TIBCFieldType::BigInt:
    case TIBCFieldType::Numeric: return d->integer() != 0;
    case TIBCFieldType::Float:
    case TIBCFieldType::Double: return AsFloat() != 0;
    default: {
        const QString s = AsString().trimmed().toUpper();
        if (s == u"TRUE" || s == u"T" || s == u"Y" || s == u"YES" || s == u"1")
            return true;
        if (s == u"FALSE" || s == u"F" || s == u"N" || s == u"NO" || s == u"0" || s.isEmpty())
            return false;
        conversionError(s, "boolean");
    }
    }
}

QDate TIBCField::AsDate() const
{
    if (d->isNull())
        return QDate();
    if (d->dataType == TIBCFieldType::Date) {
        ISC_DATE v;
        std::memcpy(&v, d->raw(), sizeof v);
        unsigned y, m, day;
        IBCApi::util()->decodeDate(v, &y, &m, &day);
        return QDate(int(y), int(m), int(day));
    }
    return AsDateTime().date();
}

QTime TIBCField::AsTime() const
{
    if (d->isNull())
        return QTime();
    if (d->dataType == TIBCFieldType::Time) {
        ISC_TIME v;
        std::memcpy(&v, d->raw(), sizeof v);
        unsigned h, m, s, f;
        IBCApi::util()->decodeTime(v, &h, &m, &s, &f);
        return QTime(int(h), int(m), int(s), int(f / 10));
    }
    return AsDateTime().time();
}

QDateTime TIBCField::AsDateTime() const
{
    if (d->isNull())
        return QDateTime();
    switch (d->dataType) {
    case TIBCFieldType::TimeStamp: {
        ISC_TIMESTAMP v;
        std::memcpy(&v, d->raw(), sizeof v);
        unsigned y, m, day, h, mi, s, f;
        IBCApi::util()->decodeDate(v.timestamp_date, &y, &m, &day);
        IBCApi::util()->decodeTime(v.timestamp_time, &h, &mi, &s, &f);
        return QDateTime(QDate(int(y), int(m), int(day)), QTime(int(h), int(mi), int(s), int(f / 10)));
    }
    case TIBCFieldType::Date: return QDateTime(AsDate(), QTime(0, 0));
    case TIBCFieldType::Time: return QDateTime(QDate(1899, 12, 30), AsTime());
    default: {
        const QString s = AsString().trimmed();
        QDateTime v = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!v.isValid())
            v = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (!v.isValid())
            v = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!v.isValid())
            v = QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
        if (!v.isValid())
            conversionError(s, "date and time");
        return v;
    }
    }
}

QByteArray TIBCField::AsBytes() const
{
    if (d->isNull())
        return QByteArray();
    switch (d->dataType) {
    case TIBCFieldType::Blob: return d->q->blobs[d->index];
    case TIBCFieldType::Memo:
        return isBinaryCharSet(d->charSet) ? d->q->blobs[d->index] : AnsiCodePage::fromUnicode(AsString());
    case TIBCFieldType::Char:
    case TIBCFieldType::VarChar:
        if (isBinaryCharSet(d->charSet)) {
            const char *p = reinterpret_cast<const char *>(d->raw());
            if (d->type == SQL_VARYING) {
                unsigned short n;
                std::memcpy(&n, p, 2);
                return QByteArray(p + 2, n);
            }
            return QByteArray(p, int(d->length));
        }
        return AnsiCodePage::fromUnicode(AsString());
    default: return AnsiCodePage::fromUnicode(AsString());
    }
}

// ---------------------------------------------------------------- param

QString TIBCParam::Name() const { return d->name; }
void TIBCParam::Clear() { d->set(Data::Null); }
bool TIBCParam::IsNull() const { return d->kind == Data::Null; }

void TIBCParam::SetValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        Clear();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool: SetAsBoolean(value.toBool()); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: SetAsLargeInt(value.toLongLong()); break;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        if (v > qulonglong(std::numeric_limits<qint64>::max()))
            SetAsDecimal(TIBCDecimal::FromString(QString::number(v)));
        else
            SetAsLargeInt(qint64(v));
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float: SetAsFloat(value.toDouble()); break;
    case QMetaType::QDate: SetAsDate(value.toDate()); break;
    case QMetaType::QTime: SetAsTime(value.toTime()); break;
    case QMetaType::QDateTime: SetAsDateTime(value.toDateTime()); break;
    case QMetaType::QByteArray: SetAsBlob(value.toByteArray()); break;
    default: SetAsString(value.toString()); break;
    }
}

QVariant TIBCParam::Value() const
{
    switch (d->kind) {
    case Data::Null: return QVariant();
    case Data::Int: return QVariant(d->i);
    case Data::Float: return QVariant(d->f);
    case Data::Decimal: return QVariant(TIBCDecimal{d->i, d->scale}.ToDouble());
    case Data::Bool: return QVariant(d->i != 0);
    case Data::Text:
    case Data::Memo: return QVariant(d->s);
    case Data::Binary: return QVariant(d->bytes);
    case Data::Date: return QVariant(d->date);
    case Data::Time: return QVariant(d->time);
    case Data::DateTime: return QVariant(d->dateTime);
    }
    return QVariant();
}

void TIBCParam::SetAsString(const QString &value)
{
    d->set(Data::Text);
    d->s = value;
}

void TIBCParam::SetAsInteger(int value) { SetAsLargeInt(value); }

void TIBCParam::SetAsLargeInt(qint64 value)
{
    d->set(Data::Int);
    d->i = value;
}

void TIBCParam::SetAsFloat(double value)
{
    d->set(Data::Float);
    d->f = value;
}

void TIBCParam::SetAsCurrency(qint64 tenThousandths) { SetAsDecimal(TIBCDecimal{tenThousandths, 4}); }

void TIBCParam::SetAsDecimal(const TIBCDecimal &value)
{
    if (value.Scale < 0 || value.Scale > 18)
        throw EIBCError(QStringLiteral("Decimal scale out of range"));
    d->set(Data::Decimal);
    d->i = value.Value;
    d->scale = value.Scale;
}

void TIBCParam::SetAsBoolean(bool value)
{
    d->set(Data::Bool);
    d->i = value ? 1 : 0;
}

void TIBCParam::SetAsDate(const QDate &value)
{
    if (!value.isValid())
        return Clear();
    d->set(Data::Date);
    d->date = value;
}

void TIBCParam::SetAsTime(const QTime &value)
{
    if (!value.isValid())
        return Clear();
    d->set(Data::Time);
    d->time = value;
}

void TIBCParam::SetAsDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return Clear();
    d->set(Data::DateTime);
    d->dateTime = value;
}

void TIBCParam::SetAsBlob(const QByteArray &value)
{
    d->set(Data::Binary);
    d->bytes = value;
}

void TIBCParam::SetAsMemo(const QString &value)
{
    d->set(Data::Memo);
    d->s = value;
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
    for (auto &p : d->params) {
        if (!p->data.name.isEmpty() && p->data.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p->api;
    }
    return nullptr;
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
