// Remote calls over 127.0.0.1: the server, the channel, the class factories,
// the generated invokers and proxies of the test library, and the server's
// behaviour towards bad or vanishing clients.

#include "RemotingTestServer.h"

#include <QtCore/QtEndian>
#include <QtNetwork/QTcpSocket>

#include <sys/socket.h>

#include <limits>
#include <thread>

namespace {

const QString kGbkText = QStringLiteral("商品名称：镕铸（GBK）");
// The last two characters lie beyond the Basic Multilingual Plane, so each takes a surrogate pair
// in the QString and four bytes in UTF-8.
const QString kPastGbkText = QStringLiteral("表情😀𠀀");

// A connection that speaks the bytes a test gives it.
class RawClient
{
public:
    explicit RawClient(quint16 port)
    {
        // connectToHost returns before the connection stands, so the wait makes the object usable
        // once constructed. An EXPECT is used because a googletest ASSERT returns from the
        // function, which a constructor does not allow.
        fSocket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(fSocket.waitForConnected(5000));
    }
    void Send(const QByteArray &bytes)
    {
        // write only puts the bytes in the socket's buffer. No event loop runs in these tests, so
        // the wait is what gets them sent.
        fSocket.write(bytes);
        fSocket.waitForBytesWritten(5000);
    }
    // Everything the server sends until it closes the connection.
    QByteArray ReadToEnd(int ms = 10000)
    {
        // Returns when the connection closes or the time is up, and the bytes alone do not tell
        // which; callers check Connected() afterwards. The wait goes in slices of 50 ms so that
        // the state is looked at often, and the last readAll picks up what came in together with
        // the close.
        QDeadlineTimer deadline(ms);
        QByteArray got;
        while (!deadline.hasExpired()) {
            got += fSocket.readAll();
            if (fSocket.state() != QAbstractSocket::ConnectedState)
                break;
            fSocket.waitForReadyRead(50);
        }
        return got + fSocket.readAll();
    }
    // n bytes, or fewer when the time is up.
    QByteArray Read(qsizetype n, int ms = 10000)
    {
        QDeadlineTimer deadline(ms);
        QByteArray got;
        while (got.size() < n && !deadline.hasExpired()) {
            if (!fSocket.bytesAvailable())
                fSocket.waitForReadyRead(50);
            // Asks for no more than what is still wanted, so the bytes of a following frame stay
            // in the socket for the next Read.
            got += fSocket.read(n - got.size());
        }
        return got;
    }
    bool Connected() const { return fSocket.state() == QAbstractSocket::ConnectedState; }
    // Goes away without a goodbye, as a process that is killed.
    void Kill()
    {
        // Lingering switched on with a time of zero makes the close send a reset instead of the
        // usual orderly end. It must be set before abort(), which gives the descriptor up.
        const linger abortive{1, 0};
        ::setsockopt(int(fSocket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        fSocket.abort();
    }

private:
    QTcpSocket fSocket;
};

// The length is given because the text holds zero bytes; without it the array would end after the
// fifth byte. The server sends the same eight bytes back to a client it accepts.
const QByteArray kHello("QZSC\x01\0\0\0", 8);

// Puts the call's id before the message as four little-endian bytes: id 9 becomes 09 00 00 00. The
// server's answer carries the same id in front.
QByteArray frame(quint32 id, const QByteArray &message)
{
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(id, out.data());
    return out + message;
}

// Builds a request under a new client id each time, so two requests made here belong to different
// clients. Without a write function the request carries no parameters.
QByteArray request(const QString &service, const QString &operation, const std::function<void(TROBinMessage &)> &write = {})
{
    TROBinMessage m;
    m.SetClientID(QUuid::createUuid());
    m.InitializeRequestMessage(QStringLiteral("RemotingTestLib"), service, operation);
    if (write)
        write(m);
    return m.Finalize();
}

// Reads one answer frame from a raw connection: its id and its message.
std::pair<quint32, QByteArray> readAnswer(RawClient &client)
{
    // 36 bytes are the 4 of the id and the 32 of the message header, which is enough to learn how
    // long the rest is.
    const QByteArray prefix = client.Read(36);
    EXPECT_EQ(prefix.size(), 36);
    // EXPECT_EQ records the failure but goes on, so this return keeps sliced(4) and FrameSize away
    // from a prefix that is too short. The caller then sees id 0.
    if (prefix.size() != 36)
        return {};
    // FrameSize counts the whole message with its header, but not the id. For a message of 100
    // bytes, 32 are already in the prefix and 68 remain to be read.
    const qint64 size = TROBinMessage::FrameSize(QByteArrayView(prefix).sliced(4));
    return {qFromLittleEndian<quint32>(prefix.constData()), prefix.sliced(4) + client.Read(size - 32)};
}

// The remote exception an answer carries: class and text; empty when the
// answer is not one.
std::pair<QString, QString> remoteError(const QByteArray &message)
{
    // ReadFromStream throws the exception that an answer carries, so the catch is the normal way
    // here. A failure of another type passes through and fails the test.
    try {
        TROBinMessage m;
        m.ReadFromStream(message);
    } catch (const EROServerException &e) {
        return {e.ClassName(), e.Message()};
    }
    return {};
}

// Meant for answers that succeeded: if the answer carries an exception, ReadFromStream throws it
// here and the test fails with it.
QString pingResult(const QByteArray &message)
{
    TROBinMessage m;
    m.ReadFromStream(message);
    return m.Read(u"Result").ReadUtf8String();
}

using ServerTest = RemotingServerFixture;

TEST_F(ServerTest, InParametersOfEveryWireTypeArrive)
{
    auto proxy = NewProxy();
    const QUuid guid = QUuid::fromString(QStringLiteral("{358BF6BD-D1B0-4AA1-AE91-57AF987FD108}"));
    const RODateTime old = RODateTime::fromDateTime(QDate(1850, 3, 4), QTime(12, 34, 56, 789));
    // Without its point this number is 2^96 - 1, the largest value of 96 bits, here negative and
    // with three decimals.
    const RODecimal decimal = RODecimal::fromString(QStringLiteral("-79228162514264337593543950.335"));
    // The values sit at the ends of their ranges or hold characters that a wrong encoding would
    // spoil, so a field that is cut short, loses its sign or is swapped with a neighbour shows up
    // in the comparisons below.
    auto v = proxy->EchoScalars(kGbkText, kPastGbkText, kPastGbkText + kGbkText, QStringLiteral("<Root a=\"中\"/>"),
                                std::numeric_limits<qint32>::min(), std::numeric_limits<qint64>::max(), -1.5e-300,
                                ROCurrency::fromRaw(std::numeric_limits<qint64>::min()), old, true, ROVariant::Null(),
                                decimal, ROBinary(QByteArray("\0\xFF", 2)), guid, Color::Blue);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->AString, kGbkText);
    EXPECT_EQ(v->AUtf8, kPastGbkText);
    EXPECT_EQ(v->AWide, kPastGbkText + kGbkText);
    EXPECT_EQ(v->AXml, QStringLiteral("<Root a=\"中\"/>"));
    EXPECT_EQ(v->AInteger, std::numeric_limits<qint32>::min());
    EXPECT_EQ(v->AInt64, std::numeric_limits<qint64>::max());
    EXPECT_EQ(v->ADouble, -1.5e-300);
    EXPECT_EQ(v->ACurrency, ROCurrency::fromRaw(std::numeric_limits<qint64>::min()));
    EXPECT_EQ(v->ADateTime, old);
    EXPECT_TRUE(v->ABoolean);
    EXPECT_TRUE(ROVariant::IsNull(v->AVariant));
    EXPECT_EQ(v->ADecimal, decimal);
    EXPECT_EQ(v->ABinary.Bytes(), QByteArray("\0\xFF", 2));
    EXPECT_EQ(v->AGuid, guid);
    EXPECT_EQ(v->AColor, Color::Blue);

    // Empty values stay what they are: an empty variant is not null, an
    // empty stream is not nil.
    v = proxy->EchoScalars({}, {}, {}, {}, 0, 0, 0, {}, {}, false, QVariant(), {}, ROBinary(QByteArray()), {}, Color::Red);
    EXPECT_TRUE(ROVariant::IsEmpty(v->AVariant));
    EXPECT_FALSE(v->ABinary.IsNil());
    // A ROBinary made without an argument is nil, while the one made from an empty QByteArray
    // above is not. The two calls differ in this one argument.
    v = proxy->EchoScalars({}, {}, {}, {}, 0, 0, 0, {}, {}, false, QVariant(), {}, ROBinary(), {}, Color::Red);
    EXPECT_TRUE(v->ABinary.IsNil());
}

TEST_F(ServerTest, ObjectsGoBothWaysAndNilStaysNil)
{
    auto proxy = NewProxy();
    AllTypes value;
    value.AString = kGbkText;
    value.APoint = std::make_unique<Point>();
    value.APoint->X = 7;
    // AIds is set to an empty list while APoints is left unset, so the copy has to show both
    // states: a list with a count of 0 and a nil.
    value.AIds = std::make_unique<Int64Values>(); // empty, not nil
    PointArray points;
    points.Add()->Label = kGbkText;
    // The empty slot counts as an item: the echoed array has to come back with two entries, the
    // second of them nullptr.
    points.Add(nullptr); // an empty slot

    std::unique_ptr<AllTypes> copy;
    // The copy of value comes back through the Out parameter and the copy of points as the result,
    // so one call covers both ways for an object to return.
    auto echoed = proxy->EchoObjects(&value, copy, &points);
    ASSERT_TRUE(copy && echoed);
    EXPECT_EQ(copy->AString, kGbkText);
    ASSERT_TRUE(copy->APoint);
    EXPECT_EQ(copy->APoint->X, 7);
    ASSERT_TRUE(copy->AIds);
    EXPECT_EQ(copy->AIds->Count(), 0);
    EXPECT_FALSE(copy->APoints);
    ASSERT_EQ(echoed->Count(), 2);
    EXPECT_EQ(echoed->Items(0)->Label, kGbkText);
    EXPECT_EQ(echoed->Items(1), nullptr);

    // An Out object left from an earlier call is not taken for an answer.
    echoed = proxy->EchoObjects(nullptr, copy, nullptr);
    EXPECT_FALSE(copy);
    EXPECT_FALSE(echoed);
}

TEST_F(ServerTest, InOutAndOutParametersComeBack)
{
    auto proxy = NewProxy();
    QString text = kGbkText;
    qint64 number = std::numeric_limits<qint64>::max();
    auto point = std::make_unique<Point>();
    point->X = 41;
    auto ids = std::make_unique<Int64Values>();
    ids->Add(5);
    // A megabyte that compresses well goes compressed both ways.
    QByteArray big(1024 * 1024, 'a');
    // The one byte that differs marks a direction: it goes out at the front and must come back at
    // the end, which shows that the server worked on the data and did not merely return it.
    big[0] = 'z';
    ROBinary data(big);
    // Each argument has to come back changed: the text with a mark added, the number negated, X
    // raised from 41 to 42, the list longer by a 1. An argument that was not written back would
    // keep its old value and fail.
    proxy->Exchange(text, number, point, ids, data);
    EXPECT_EQ(text, kGbkText + QStringLiteral("！"));
    EXPECT_EQ(number, -std::numeric_limits<qint64>::max());
    ASSERT_TRUE(point);
    EXPECT_EQ(point->X, 42);
    ASSERT_EQ(ids->Count(), 2);
    EXPECT_EQ(ids->Items(1), 1);
    EXPECT_EQ(data.Bytes().size(), big.size());
    EXPECT_EQ(data.Bytes().back(), 'z');

    // nil in, made by the server, back out
    point.reset();
    ids.reset();
    data = ROBinary();
    // Here the server decides again what is nil: it makes a point with X = 1 and a binary that is
    // not nil, but leaves the list nil.
    proxy->Exchange(text, number, point, ids, data);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->X, 1);
    EXPECT_FALSE(ids);
    EXPECT_FALSE(data.IsNil());

    // The text and the colour start with values that differ from the expected ones, so an Out
    // parameter that the proxy does not write is noticed.
    QString out = QStringLiteral("left over");
    Color color = Color::Red;
    RODateTime date;
    ROBinary bytes;
    std::unique_ptr<Point> made;
    proxy->OutOnly(out, color, date, bytes, made);
    EXPECT_EQ(out, QStringLiteral("出"));
    EXPECT_EQ(color, Color::Green);
    EXPECT_EQ(date.toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
    EXPECT_EQ(bytes.Bytes(), QByteArray("\0\1", 2));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Label, QStringLiteral("点"));

    // An operation of the ancestor service, and one without any parameter.
    EXPECT_EQ(proxy->Ping(kPastGbkText), QStringLiteral("pong:") + kPastGbkText);
    proxy->NoParams();
}

TEST_F(ServerTest, OperationNamesMatchWithoutRegardToCase)
{
    auto channel = NewChannel();
    TROBinMessage m;
    for (const char *name : {"noparams", "NOPARAMS", "NoParams"}) {
        // Dispatch puts the answer into the same message object, so the request must be set up
        // anew for each spelling.
        m.InitializeRequestMessage(QStringLiteral("RemotingTestLib"), QStringLiteral("testservice"),
                                   QString::fromLatin1(name));
        channel->Dispatch(m);
        // The answer bears the names as the service itself spells them, whatever case the caller
        // used.
        EXPECT_EQ(m.MessageName(), QStringLiteral("NoParamsResponse")) << name;
        EXPECT_EQ(m.InterfaceName(), QStringLiteral("TestService"));
    }
}

TEST_F(ServerTest, CallsTheServerCannotServeAnswerWhy)
{
    struct Case
    {
        const char *service;
        const char *operation;
        std::function<void(TROBinMessage &)> write;
        const char *text;
    };
    // The cases go from the outside in: service, operation, implementation, then a parameter that
    // is missing, of the wrong type, or not known to the operation. An empty write sends no
    // parameters.
    const Case cases[] = {
        {"NoSuchService", "NoParams", {}, "服务器上没有服务 NoSuchService"},
        {"TestService", "NoSuchOperation", {}, "服务 TestService 没有操作 NoSuchOperation"},
        {"TestService", "NotYetWritten", {}, "服务 TestService 的操作 NotYetWritten 尚未实现"},
        {"TestService", "Ping", {}, "缺少参数 AText"},
        {"TestService", "Ping", [](TROBinMessage &m) { m.Write(u"AText").WriteInteger(1); }, "类型不符：应为 Utf8String，实际为 Integer"},
        {"TestService", "NoParams", [](TROBinMessage &m) { m.Write(u"Extra").WriteInteger(1); },
         "NoParams 没有参数 Extra"},
    };
    auto channel = NewChannel();
    for (const Case &c : cases) {
        TROBinMessage m;
        m.InitializeRequestMessage(QStringLiteral("RemotingTestLib"), QString::fromLatin1(c.service),
                                   QString::fromLatin1(c.operation));
        if (c.write)
            c.write(m);
        try {
            channel->Dispatch(m);
            ADD_FAILURE() << c.operation << " was answered";
        } catch (const EROServerException &e) {
            // Looks for the telling part of the text, so the wording around it may change without
            // breaking the test.
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.text)))
                << c.operation << ": " << e.Message().toStdString();
        }
    }
    // The connection serves on after each refusal.
    EXPECT_EQ(NewProxy(channel)->Ping(QStringLiteral("x")), QStringLiteral("pong:x"));
}

TEST_F(ServerTest, RemoteExceptionCarriesItsClassAndText)
{
    // The server's hook hears of the failure, with the call, before the
    // client gets its answer.
    QString heard;
    server->SetActive(false);
    // heard is captured by reference and read only after Fail has thrown, that is, after the
    // answer has come, so the hook has finished writing it by then.
    server->SetOnCallFailed([&](const TROBinMessage &request, const std::exception &failure, const QString &) {
        heard = request.InterfaceName() + u'.' + request.MessageName() + u':' + QString::fromUtf8(failure.what());
    });
    server->SetActive(true);
    auto proxy = NewProxy();
    try {
        proxy->Fail(QStringLiteral("库存不足，不能过账！"));
        FAIL() << "no exception";
    } catch (const EROServerException &e) {
        EXPECT_EQ(e.ClassName(), QStringLiteral("ETestError"));
        EXPECT_EQ(e.Message(), QStringLiteral("库存不足，不能过账！"));
    }
    EXPECT_EQ(heard, QStringLiteral("TestService.Fail:库存不足，不能过账！"));
}

TEST_F(ServerTest, PooledServiceRefusesTheCallBeyondItsPool)
{
    Start(Factory::Pooled);
    // The cast is unchecked and relies on Start having just put a pooled factory in place.
    auto *pool = static_cast<TROPooledClassFactory *>(factory.get());
    EXPECT_EQ(pool->InstanceCount(), 0); // none made in advance

    constexpr int kPool = TROPooledClassFactory::DefaultPoolSize;
    std::vector<std::thread> callers;
    // Each thread writes the element of its own index and the vector is not resized, so no lock is
    // needed. The -1 differs from every expected answer and shows a call that brought none.
    std::vector<int> answers(kPool, -1);
    for (int i = 0; i < kPool; ++i)
        callers.emplace_back([&, i] { answers[i] = NewProxy()->Block(i); });
    // All instances must be held inside Block before the next call is made; otherwise that call
    // could still find a free one.
    ASSERT_TRUE(gate.WaitForWaiting(kPool));

    try {
        // The call with index 50 is the 51st. Were it served, it would wait at the gate like the
        // others, as the gate is still closed.
        NewProxy()->Block(kPool);
        ADD_FAILURE() << "the call beyond the pool was served";
    } catch (const EROServerException &e) {
        EXPECT_EQ(e.ClassName(), QStringLiteral("EROServerTooBusy"));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("50 个实例都在使用中"))) << e.Message().toStdString();
    }
    // Opening the gate lets the held calls end. The answers are read after the joins, when no
    // thread writes them any more.
    gate.Open();
    for (auto &t : callers)
        t.join();
    for (int i = 0; i < kPool; ++i)
        EXPECT_EQ(answers[i], i);
    // The instances went back to the pool and serve the next calls.
    EXPECT_EQ(NewProxy()->Block(99), 99);
    // The count is still that of the pool, so the call with 99 used an instance that had been
    // given back.
    EXPECT_EQ(pool->InstanceCount(), kPool);
    EXPECT_EQ(pool->BusyCount(), 0);
}

TEST_F(ServerTest, SessionsAreKeyedByTheClientAndHoldValues)
{
    auto first = NewProxy();
    auto second = NewProxy();
    first->SetSessionValue(QStringLiteral("UserID"), QStringLiteral("7"));
    EXPECT_EQ(first->GetSessionValue(QStringLiteral("userid")).toString(), QStringLiteral("7"));
    // The read finds nothing, yet it is enough to give the second client a session, which is why
    // two are counted below.
    EXPECT_FALSE(second->GetSessionValue(QStringLiteral("UserID")).isValid());
    EXPECT_EQ(server->SessionManager()->SessionCount(), 2);
}

TEST_F(ServerTest, DeletedSessionMakesTheNextCallFail)
{
    // With this set, a call no longer gets a session made for it: the session must exist under the
    // client's id beforehand.
    factory->SetRequiresSession(true);
    auto channel = NewChannel();
    auto proxy = NewProxy(channel);
    // The id belongs to the channel and stays the same over the calls, so the session made for it
    // on the server below is the one the next call finds.
    const QUuid client = channel->ClientID();
    try {
        proxy->NoParams();
        FAIL() << "a call without a session was served";
    } catch (const EROServerException &e) {
        EXPECT_EQ(e.ClassName(), QStringLiteral("EROSessionNotFound"));
    }
    // A login makes the session; the server deletes it later.
    server->SessionManager()->FindOrCreateSession(client);
    proxy->NoParams();
    ASSERT_TRUE(server->SessionManager()->DeleteSession(client));
    try {
        proxy->NoParams();
        FAIL() << "the call after the session was deleted was served";
    } catch (const EROServerException &e) {
        EXPECT_EQ(e.ClassName(), QStringLiteral("EROSessionNotFound"));
        // The message names the client in the form of QUuid::toString, with braces, and in
        // capitals.
        EXPECT_TRUE(e.Message().contains(client.toString().toUpper())) << e.Message().toStdString();
    }
}

TEST_F(ServerTest, ActivationHookSeesTheSessionBeforeTheOperation)
{
    // An exception thrown by the hook ends the call before the operation runs and reaches the
    // client with its text, like one thrown by the operation itself.
    factory->SetActivationHook([](const TROCallContext &call) {
        if (!call.Session->HasValue(u"UserID"))
            throw EROException(QStringLiteral("请先登录！"));
    });
    auto proxy = NewProxy();
    try {
        proxy->Ping(QStringLiteral("x"));
        FAIL() << "the hook let the call through";
    } catch (const EROServerException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("请先登录！"));
    }
    // The hook has to go for a moment: SetSessionValue is a call too and would be refused for want
    // of the very value it sets.
    factory->SetActivationHook({});
    proxy->SetSessionValue(QStringLiteral("UserID"), 1);
    factory->SetActivationHook([](const TROCallContext &call) {
        if (!call.Session->HasValue(u"UserID"))
            throw EROException(QStringLiteral("请先登录！"));
    });
    EXPECT_EQ(proxy->Ping(QStringLiteral("x")), QStringLiteral("pong:x"));
}

TEST_F(ServerTest, ClientKilledMidCallLeavesTheServerServing)
{
    auto other = NewProxy();
    // This call opens the other client's connection before the count is looked at, so the
    // ConnectionCount of 1 below stands for this one.
    other->NoParams();
    {
        RawClient doomed(server->Port());
        // The greeting and the request go out together, without waiting for the server's greeting.
        doomed.Send(kHello + frame(1, request(QStringLiteral("TestService"), QStringLiteral("Block"),
                                               [](TROBinMessage &m) { m.Write(u"ATag").WriteInteger(3); })));
        // Waits until the operation has begun, so that the kill falls in the middle of the call
        // and not before it.
        ASSERT_TRUE(gate.WaitForWaiting(1));
        doomed.Kill();
    }
    EXPECT_EQ(other->Ping(QStringLiteral("still")), QStringLiteral("pong:still"));
    gate.Open(); // the call ends; its answer has nobody to go to
    // The server drops the dead connection in its own time, so the count is polled rather than
    // read once.
    EXPECT_TRUE(WaitUntil([&] { return server->ConnectionCount() == 1; }));
    EXPECT_EQ(other->Ping(QStringLiteral("after")), QStringLiteral("pong:after"));
}

TEST_F(ServerTest, MalformedAndOversizedFramesAreRefused)
{
    server->SetActive(false);
    server->SetMaxPackageSize(64 * 1024);
    server->SetActive(true);
    const QByteArray ping = request(QStringLiteral("TestService"), QStringLiteral("Ping"),
                                    [](TROBinMessage &m) { m.Write(u"AText").WriteUtf8String(QStringLiteral("x")); });
    // Overwrites bytes of a valid message at an offset counted from the message itself, not from
    // the id that frame() adds later. The length stays the same as long as the bytes fit.
    auto withHeader = [&](int offset, const QByteArray &bytes) {
        QByteArray m = ping;
        m.replace(offset, bytes.size(), bytes);
        return m;
    };
    // Two little-endian numbers for the last eight bytes of the 32-byte header, offsets 24 to 31.
    // Both are 204800, above the limit of 65536 set at the start.
    QByteArray sizes(8, '\0');
    qToLittleEndian<quint32>(200 * 1024, sizes.data());
    qToLittleEndian<quint32>(200 * 1024, sizes.data() + 4);
    // The same two fields with 10 and 61440. Both are below 65536, so the size limit does not
    // catch this message and the check of the compressed data has to.
    QByteArray bomb(8, '\0');
    qToLittleEndian<quint32>(10, bomb.data());
    qToLittleEndian<quint32>(60 * 1024, bomb.data() + 4);

    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *answer; // expected text in the refusal; nullptr: nothing
        bool staysOpen;
    };
    const Case cases[] = {
        {"no greeting", QByteArray("GET / HTTP/1.1\r\n\r\n"), "ROSC:Invalid connection string", false},
        {"a greeting of another version", QByteArray("QZSC\x02\0\0\0", 8), "ROSC:Invalid connection string", false},
        {"not a message", kHello + frame(9, QByteArray(40, 'x')), "不是远程消息", false},
        {"over the size limit", kHello + frame(9, withHeader(24, sizes)), "消息超过 65536 字节的上限", false},
        {"a compressed body that would inflate too far", kHello + frame(9, withHeader(6, QByteArray("\x01", 1)) .replace(24, 8, bomb)),
         "压缩数据的长度不符", false},
        {"a body that is not parameters", kHello + frame(9, ping.left(32) + QByteArray(ping.size() - 32, '\xFF')),
         "远程消息格式错误", true},
    };
    for (const Case &c : cases) {
        RawClient client(server->Port());
        client.Send(c.bytes);
        // A client that greets properly gets a greeting and then a framed answer under its id 9.
        // One that does not gets a line of plain text and the close, without a frame.
        if (c.bytes.startsWith(kHello)) {
            EXPECT_EQ(client.Read(8), kHello) << c.what;
            const auto [id, answer] = readAnswer(client);
            EXPECT_EQ(id, 9u) << c.what;
            const auto [cls, text] = remoteError(answer);
            EXPECT_EQ(cls, QStringLiteral("EROMessageError")) << c.what;
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.answer))) << c.what << ": " << text.toStdString();
        } else {
            EXPECT_EQ(client.ReadToEnd(), QByteArray(c.answer)) << c.what;
        }
        if (c.staysOpen) {
            // The last case keeps its header and its length and spoils the body alone, so the
            // server knows where the next frame begins and can answer request 10 on the same
            // connection.
            client.Send(frame(10, ping));
            const auto [id, answer] = readAnswer(client);
            EXPECT_EQ(id, 10u);
            EXPECT_EQ(pingResult(answer), QStringLiteral("pong:x")) << c.what;
        } else {
            // ReadToEnd may also return because its time is up, so the check of Connected() is
            // what proves the close.
            client.ReadToEnd();
            EXPECT_FALSE(client.Connected()) << c.what;
        }
        EXPECT_EQ(NewProxy()->Ping(QStringLiteral("y")), QStringLiteral("pong:y")) << "after " << c.what;
    }
}

TEST_F(ServerTest, StalledRequestIsClosedAfterTheReadTimeout)
{
    server->SetActive(false);
    // Short enough to keep the test quick; the 5000 ms given to ReadToEnd below leave ample room
    // for a slow machine.
    server->SetReadTimeout(300);
    server->SetActive(true);
    RawClient silent(server->Port()); // never greets
    RawClient halfway(server->Port());
    // left(20) applies to the frame alone: the server gets the whole greeting, then the 4 bytes of
    // the id and 16 of the header's 32.
    halfway.Send(kHello + frame(1, request(QStringLiteral("TestService"), QStringLiteral("NoParams"))).left(20));
    // The greeting came back, so this connection stalls within a request, while the silent one
    // stalls before its greeting.
    EXPECT_EQ(halfway.Read(8), kHello);
    silent.ReadToEnd(5000);
    halfway.ReadToEnd(5000);
    EXPECT_FALSE(silent.Connected());
    EXPECT_FALSE(halfway.Connected());
}

TEST_F(ServerTest, ConnectionsBeyondTheLimitAreRefused)
{
    server->SetActive(false);
    server->SetMaxConnections(2);
    server->SetActive(true);
    auto a = NewChannel();
    auto b = NewChannel();
    // Activating a channel connects it at once, so both places are taken before the third tries.
    a->SetActive(true);
    b->SetActive(true);
    auto c = NewChannel();
    try {
        c->SetActive(true);
        FAIL() << "a third connection was served";
    } catch (const EROException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("服务器的连接数已达上限，请稍后再试！"));
    }
    a->SetActive(false);
    // The place is free once the server has noticed that a is gone, which may be later than the
    // return of SetActive(false).
    ASSERT_TRUE(WaitUntil([&] { return server->ConnectionCount() == 1; }));
    // c connects by itself for this call: a refused channel can be used again without further
    // steps.
    EXPECT_EQ(NewProxy(c)->Ping(QStringLiteral("c")), QStringLiteral("pong:c"));
}

TEST_F(ServerTest, ChannelReconnectsWhenTheServerWasRestarted)
{
    auto channel = NewChannel();
    auto proxy = NewProxy(channel);
    proxy->SetSessionValue(QStringLiteral("k"), 1);
    const quint16 port = server->Port();
    server->SetActive(false);
    try {
        proxy->NoParams();
        FAIL() << "a call to a stopped server was answered";
    } catch (const EROException &e) {
        // The failure has to be the channel's own. An EROServerException would mean that a server
        // had answered.
        EXPECT_FALSE(dynamic_cast<const EROServerException *>(&e));
    }
    // The server takes the port it had before, so the channel finds it again at the address it
    // already knows.
    server->SetPort(port);
    server->SetActive(true);
    EXPECT_EQ(proxy->Ping(QStringLiteral("again")), QStringLiteral("pong:again"));
    // Sessions live in memory: the client's session outlived the restart of
    // the listener in this process.
    EXPECT_EQ(proxy->GetSessionValue(QStringLiteral("k")).toInt(), 1);
}

TEST_F(ServerTest, CallThatOutlastsTheTimeoutFailsAndTheChannelGoesOn)
{
    auto channel = NewChannel();
    channel->SetRequestTimeout(200);
    QString seen;
    // The hook gets the exception by reference before the caller does and may change its text.
    // seen keeps the text as it was before the change.
    channel->SetOnFailure([&](TROSuperTcpChannel &, EROException &e) {
        seen = e.Message();
        if (e.Message() == QStringLiteral("Timeout waiting for response"))
            e.SetMessage(QStringLiteral(" 执行超时"));
    });
    auto proxy = NewProxy(channel);
    try {
        // The gate is closed, so the call cannot end and the 200 ms are sure to run out.
        proxy->Block(1);
        FAIL() << "no time-out";
    } catch (const EROException &e) {
        EXPECT_EQ(seen, QStringLiteral("Timeout waiting for response"));
        EXPECT_EQ(e.Message(), QStringLiteral(" 执行超时"));
        // what() has to follow SetMessage as well; a text fixed when the exception was made would
        // still show the old one.
        EXPECT_STREQ(e.what(), " 执行超时");
    }
    gate.Open();
    channel->SetRequestTimeout(5000);
    // The answer to Block(1) may arrive late, now that the gate is open. The 2 shows that it is
    // not taken for the answer to this call.
    EXPECT_EQ(proxy->Block(2), 2);
}

TEST_F(ServerTest, OneConnectionMayCarryCallsThatOverlap)
{
    RawClient client(server->Port());
    client.Send(kHello);
    // The greeting must be read off first, or readAnswer would take its eight bytes for the start
    // of a frame.
    EXPECT_EQ(client.Read(8), kHello);
    client.Send(frame(1, request(QStringLiteral("TestService"), QStringLiteral("Block"),
                                 [](TROBinMessage &m) { m.Write(u"ATag").WriteInteger(1); })));
    // The first call is now known to be running and held, so the order of the answers, 2 before 1,
    // does not depend on timing.
    ASSERT_TRUE(gate.WaitForWaiting(1));
    client.Send(frame(2, request(QStringLiteral("TestService"), QStringLiteral("Ping"),
                                 [](TROBinMessage &m) { m.Write(u"AText").WriteUtf8String(QStringLiteral("p")); })));
    const auto [first, pong] = readAnswer(client);
    EXPECT_EQ(first, 2u); // the quick call answers first
    EXPECT_EQ(pingResult(pong), QStringLiteral("pong:p"));
    gate.Open();
    const auto [second, blocked] = readAnswer(client);
    EXPECT_EQ(second, 1u);
    TROBinMessage m;
    m.ReadFromStream(blocked);
    EXPECT_EQ(m.Read(u"Result").ReadInteger(), 1);
}

} // namespace
