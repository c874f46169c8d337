// Clients that try to starve the others, against the server's own data
// module on a copy of the demo profile, over 127.0.0.1. Each scenario runs
// once and reports what a well-behaved client sees:
//
//   IdleConnections/500  500 connections that connect and send nothing;
//                        login_s is how long a new client then takes to log
//                        in (connection refusals retried every 100 ms)
//   Bombs/60             60 connections at once, none logged in, each
//                        sending one compressed request that inflates to
//                        60 MiB; peak_mib is the server process's peak
//                        resident memory above its level before them, and
//                        login_s a login right after them

#include "DemoProfileServer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QtEndian>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

namespace {

const QString kProfile = QStringLiteral("压力账套");

// Made by main and gone before the program ends.
std::unique_ptr<DemoProfileServer> gServer;

DemoProfileServer &server()
{
    return *gServer;
}

int connectRaw()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(server().DataModule().Server().Port());
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Seconds until a new client has logged in, trying again while the server
// refuses the connection; negative when it never did within the limit.
double secondsToLogIn(int limitSeconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!timer.hasExpired(qint64(limitSeconds) * 1000)) {
        try {
            if (server().LogIn(server().Channel()))
                return double(timer.nsecsElapsed()) / 1e9;
        } catch (const EROException &) {
        }
        QThread::msleep(100);
    }
    return -1;
}

// Kilobytes of a line of /proc/self/status ("VmHWM", "VmRSS").
qint64 statusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(line.find(':') + 1));
    }
    return 0;
}

void BM_IdleConnections(benchmark::State &state)
{
    const int count = int(state.range(0));
    double login = 0;
    for (auto _ : state) {
        std::vector<int> idle;
        for (int i = 0; i < count; ++i)
            if (const int fd = connectRaw(); fd >= 0)
                idle.push_back(fd);
        QThread::msleep(200); // the server has taken them all
        login = secondsToLogIn(90);
        for (int fd : idle)
            ::close(fd);
    }
    state.counters["login_s"] = login;
}
BENCHMARK(BM_IdleConnections)->Arg(500)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// One request whose parameter is 60 MiB of zeros, compressed; with its
// request id, after the greeting.
QByteArray bomb()
{
    TROBinMessage m;
    m.SetClientID(QUuid::createUuid());
    m.SetMaxMessageSize(128 * 1024 * 1024);
    m.InitializeRequestMessage(QStringLiteral("qzLibrary"), QStringLiteral("qzBaseInfoService"),
                               QStringLiteral("GetStoreHouses"));
    m.Write(u"Payload").WriteBinary(ROBinary(QByteArray(60 * 1024 * 1024, '\0')));
    QByteArray frame(4, '\0');
    qToLittleEndian<quint32>(1, frame.data());
    return QByteArray("QZSC\x01\0\0\0", 8) + frame + m.Finalize();
}

void BM_Bombs(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray bytes = bomb();
    double peak = 0, login = 0;
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from now
        const qint64 before = statusKb("VmRSS");
        std::vector<std::thread> senders;
        for (int i = 0; i < count; ++i)
            senders.emplace_back([&bytes] {
                const int fd = connectRaw();
                if (fd < 0)
                    return;
                ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
                // The greeting and one answer, or the end of the connection.
                QByteArray got;
                char buffer[4096];
                qint64 want = 8 + 4 + TROBinMessage::HeaderSize;
                for (ssize_t n; got.size() < want && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
                    got.append(buffer, n);
                    if (want == 8 + 4 + TROBinMessage::HeaderSize && got.size() >= want)
                        want = 8 + 4 + TROBinMessage::FrameSize(QByteArrayView(got).sliced(12, TROBinMessage::HeaderSize));
                }
                ::close(fd);
            });
        for (auto &t : senders)
            t.join();
        peak = double(statusKb("VmHWM") - before) / 1024.0;
        login = secondsToLogIn(90);
    }
    state.counters["frame_bytes"] = double(bytes.size());
    state.counters["peak_mib"] = peak;
    state.counters["login_s"] = login;
}
BENCHMARK(BM_Bombs)->Arg(60)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return RunServerBenchmarks(argc, argv, gServer, kProfile, nullptr);
}
