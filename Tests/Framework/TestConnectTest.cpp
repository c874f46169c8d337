// The connection probe against sockets of the test's own on 127.0.0.1.
#include "TestConnect.h"

#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A socket of the test on 127.0.0.1 at a port of the system's choice:
// listening (with a backlog of one), or bound and closed again.
class LocalPort
{
public:
    explicit LocalPort(bool listening)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        if (listening)
            ::listen(m_fd, 0);
        else
            close(m_fd);
    }
    ~LocalPort()
    {
        for (int fd : m_clients)
            ::close(fd);
        close(m_fd);
    }
    QString Port() const { return QString::number(m_port); }

    // Fills the listener's queue: connections nobody accepts, until a
    // further one is left waiting.
    void Fill()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(m_port);
        for (int i = 0; i < 4; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
            m_clients << fd;
        }
        ::usleep(100000);
    }

private:
    static void close(int &fd)
    {
        if (fd >= 0)
            ::close(std::exchange(fd, -1));
    }
    int m_fd = -1;
    quint16 m_port = 0;
    QList<int> m_clients;
};

qint64 elapsedOf(bool &answer, const QString &port, int timeoutSeconds)
{
    QElapsedTimer clock;
    clock.start();
    answer = TestConnect(QStringLiteral("127.0.0.1"), port, timeoutSeconds);
    return clock.elapsed();
}

TEST(TestConnect, AnswersAsSoonAsTheConnectionIsMadeOrRefused)
{
    bool answer = false;
    LocalPort open(true);
    EXPECT_LT(elapsedOf(answer, open.Port(), 2), 100);
    EXPECT_TRUE(answer);

    LocalPort closed(false);
    EXPECT_LT(elapsedOf(answer, closed.Port(), 2), 100);
    EXPECT_FALSE(answer);

    EXPECT_FALSE(TestConnect(QStringLiteral("127.0.0.1"), QStringLiteral("no port"), 2));
}

TEST(TestConnect, GivesUpAHeldConnectionAtTheLimit)
{
    LocalPort held(true);
    held.Fill();
    bool answer = true;
    const qint64 ms = elapsedOf(answer, held.Port(), 1);
    EXPECT_FALSE(answer);
    EXPECT_GE(ms, 1000);
    EXPECT_LT(ms, 1500);
}

} // namespace
