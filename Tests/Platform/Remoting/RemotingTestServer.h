/*
 * Runs a real server inside the test process, so that calls go through proxy, message and channel
 * to a service and back. The fixture starts a server with a class factory for each test and hands
 * out channels and proxies connected to it. The service mostly echoes or changes its arguments in
 * a predictable way, which lets a test check what travelled in each direction. A gate shared by
 * the fixture and its services holds calls in progress until the test opens it; it must outlive
 * both server and factory.
 */
#pragma once
// A server on 127.0.0.1 (a port the system chooses) that serves the test
// library's TestService, and what the tests need to talk to it.

#include "RemotingTestLib_Invk.h"
#include "TROClassFactory.h"
#include "TROSuperTcpServer.h"
#include "TestRemoting.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

// The exception the test service raises: its class name travels.
class ETestError : public std::runtime_error
{
public:
    explicit ETestError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// Holds the calls of Block until it is opened.
class TestGate
{
public:
    // The caller is counted under the lock before it sleeps, so a test that sees the count knows
    // the call has reached the gate. With the gate already open it returns without blocking.
    void Wait()
    {
        std::unique_lock lock(fLock);
        ++fWaiting;
        // One condition variable serves both held calls and a test in WaitForWaiting, so all are
        // woken and each checks its own condition again.
        fChanged.notify_all();
        fChanged.wait(lock, [this] { return fOpen; });
        --fWaiting;
    }
    // Whether n calls are waiting before the time is up.
    bool WaitForWaiting(int n, int ms = 10000)
    {
        std::unique_lock lock(fLock);
        // At least n, because further calls may arrive before this thread wakes.
        return fChanged.wait_for(lock, std::chrono::milliseconds(ms), [&] { return fWaiting >= n; });
    }
    void Open()
    {
        std::lock_guard lock(fLock);
        fOpen = true;
        fChanged.notify_all();
    }
    // Nobody needs waking, as closing lets no one through. A call woken by Open that has not yet
    // checked the flag again stays held.
    void Close()
    {
        std::lock_guard lock(fLock);
        fOpen = false;
    }

private:
    std::mutex fLock;
    std::condition_variable fChanged;
    int fWaiting = 0;
    bool fOpen = false;
};

class TestServiceImpl : public TROService, public ITestService
{
public:
    explicit TestServiceImpl(TestGate &gate) : fGate(gate) {}

    QString Ping(const QString &AText) override { return QStringLiteral("pong:") + AText; }
    void NoParams() override {}
    std::unique_ptr<AllTypes> EchoScalars(const QString &AString, const QString &AUtf8, const QString &AWide,
                                          const QString &AXml, qint32 AInteger, qint64 AInt64, double ADouble,
                                          ROCurrency ACurrency, RODateTime ADateTime, bool ABoolean,
                                          const QVariant &AVariant, const RODecimal &ADecimal,
                                          const ROBinary &ABinary, const QUuid &AGuid, Color AColor) override
    {
        auto v = std::make_unique<AllTypes>();
        v->AString = AString;
        v->AUtf8 = AUtf8;
        v->AWide = AWide;
        v->AXml = AXml;
        v->AInteger = AInteger;
        v->AInt64 = AInt64;
        v->ADouble = ADouble;
        v->ACurrency = ACurrency;
        v->ADateTime = ADateTime;
        v->ABoolean = ABoolean;
        v->AVariant = AVariant;
        v->ADecimal = ADecimal;
        v->ABinary = ABinary;
        v->AGuid = AGuid;
        v->AColor = AColor;
        return v;
    }
    std::unique_ptr<PointArray> EchoObjects(const AllTypes *AValue, std::unique_ptr<AllTypes> &ACopy,
                                            const PointArray *APoints) override
    {
        // Clone hands over ownership through a base class pointer; release and the cast move it
        // into the typed pointer without a second copy.
        if (AValue)
            ACopy.reset(static_cast<AllTypes *>(AValue->Clone().release()));
        // A missing array is answered with a missing array, which keeps it apart from one with no
        // items.
        if (!APoints)
            return nullptr;
        auto copy = std::make_unique<PointArray>(); // empty slots stay empty
        for (int i = 0; i < APoints->Count(); ++i)
            copy->Add(APoints->Items(i) ? std::unique_ptr<Point>(static_cast<Point *>(APoints->Items(i)->Clone().release()))
                                        : nullptr);
        return copy;
    }
    void Exchange(QString &AText, qint64 &ANumber, std::unique_ptr<Point> &APoint, std::unique_ptr<Int64Values> &AIds,
                  ROBinary &AData) override
    {
        AText += QStringLiteral("！");
        ANumber = -ANumber;
        // A missing point is made here, so the caller gets an object back even if it sent none. A
        // missing id list, by contrast, stays missing.
        if (!APoint)
            APoint = std::make_unique<Point>();
        APoint->X += 1;
        // The count is taken before the item is added, so a list of three gets a 3 as its fourth
        // item.
        if (AIds)
            AIds->Add(AIds->Count());
        QByteArray bytes = AData.Bytes();
        std::reverse(bytes.begin(), bytes.end());
        // Nil data comes back as empty data that is not nil, so a test can see both that the call
        // changed it and that the difference survives the way back.
        AData = AData.IsNil() ? ROBinary(QByteArray()) : ROBinary(bytes);
    }
    void OutOnly(QString &AText, Color &AColor, RODateTime &ADate, ROBinary &AData, std::unique_ptr<Point> &APoint) override
    {
        AText = QStringLiteral("出");
        AColor = Color::Green;
        ADate = RODateTime::fromDateTime(QDate(2024, 2, 29), QTime(23, 59, 58));
        // The length is given because the first byte is zero and would end the literal.
        AData = ROBinary(QByteArray("\0\1", 2));
        APoint = std::make_unique<Point>();
        APoint->Label = QStringLiteral("点");
    }
    void Fail(const QString &AMessage) override { throw ETestError(AMessage); }
    qint32 Block(qint32 ATag) override
    {
        // Occupies the thread that serves the call until the gate opens; the tag tells the test
        // which of several held calls returned.
        fGate.Wait();
        return ATag;
    }
    void SetSessionValue(const QString &AName, const QVariant &AValue) override { Session().SetValue(AName, AValue); }
    QVariant GetSessionValue(const QString &AName) override { return Session().Value(AName); }

private:
    // Only a reference: the gate belongs to the fixture, which must live longer than every
    // service.
    TestGate &fGate;
};

class RemotingServerFixture : public ::testing::Test
{
protected:
    enum class Factory { PerCall, Pooled };

    void SetUp() override { Start(Factory::PerCall); }
    void TearDown() override
    {
        gate.Open(); // calls still held must finish before the server stops
        server.reset();
        factory.reset();
    }

    // SetUp has already started a server, so a test that calls this replaces it. Channels and
    // proxies made before belong to the old server and must be made anew. The pool size matters
    // only for the pooled factory.
    void Start(Factory kind, int poolSize = TROPooledClassFactory::DefaultPoolSize)
    {
        // The old server goes first, so that no call is being served when the factory disappears.
        server.reset();
        factory.reset();
        // Captures the fixture and is called later, whenever a factory needs a service, so every
        // instance shares the one gate.
        auto create = [this] { return std::make_unique<TestServiceImpl>(gate); };
        if (kind == Factory::Pooled)
            factory = std::make_unique<TROPooledClassFactory>(QStringLiteral("TestService"), create,
                                                              TTestService_Invoker::ServiceInfo(), poolSize);
        else
            factory = std::make_unique<TROClassFactory>(QStringLiteral("TestService"), create,
                                                        TTestService_Invoker::ServiceInfo());
        // The factory exists before the server listens, so the first call already finds its
        // service.
        server = std::make_unique<TROSuperTcpServer>();
        TestSupport::ListenLocally(*server);
    }

    std::shared_ptr<TROSuperTcpChannel> NewChannel() const
    {
        // Reads the port from the current server, so it must be asked again after Start.
        return TestSupport::LocalChannel(server->Port());
    }
    // Each proxy gets a message of its own, while the channel may be handed to several proxies.
    std::shared_ptr<ITestService> NewProxy(std::shared_ptr<TROTransportChannel> channel) const
    {
        return std::make_shared<TTestService_Proxy>(std::make_shared<TROBinMessage>(), std::move(channel));
    }
    std::shared_ptr<ITestService> NewProxy() const { return NewProxy(NewChannel()); }

    // Declared first and therefore destroyed last, after server and factory, whose services still
    // refer to it.
    TestGate gate;
    std::unique_ptr<TROClassFactory> factory;
    std::unique_ptr<TROSuperTcpServer> server;
};

// Waits, running the event loop, until the condition holds; false when the
// time ran out.
template <class Condition>
bool WaitUntil(Condition condition, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    // The condition is tried before the time, so one that already holds succeeds even with a limit
    // of 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Lets timers and queued signals of this thread run, which the condition may depend on. It
        // returns at once when nothing is pending, so the short sleep after it keeps the loop from
        // spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}
