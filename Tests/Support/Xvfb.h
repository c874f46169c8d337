#pragma once
// An X server of its own (Xvfb) on a display it chooses, gone with the
// object, for the tests that photograph windows where Xvfb is installed:
//     if (!TestSupport::Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
//     TestSupport::Xvfb x;   // x.Display() is ":N", empty when it did not start

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>

namespace TestSupport {

class Xvfb
{
public:
    static bool Installed() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

    explicit Xvfb(const QString &screen = QStringLiteral("1024x768x24"))
    {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-screen"), QStringLiteral("0"), screen,
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForStarted(10000))
            return;
        QByteArray out;
        while (!out.contains('\n') && m_server.waitForReadyRead(10000))
            out += m_server.readAllStandardOutput();
        const QByteArray number = out.trimmed();
        if (!number.isEmpty())
            m_display = u':' + QString::fromLatin1(number);
    }
    ~Xvfb()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    Xvfb(const Xvfb &) = delete;
    Xvfb &operator=(const Xvfb &) = delete;

    const QString &Display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

} // namespace TestSupport
