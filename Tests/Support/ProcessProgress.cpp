#include "ProcessProgress.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QList>

namespace TestSupport {

namespace {

struct Work
{
    qint64 parent = 0;
    qint64 done = 0;
};

// What grows while a process works: its processor time in clock ticks
// (user and system, of its threads and of the children it waited for), and
// the bytes it asked to read and write.
Work workOf(const QString &pid)
{
    Work work;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return work;
    const QByteArray line = stat.readAll();
    // The fields after the command's name in parentheses: the 3rd of the
    // line is the state, the 4th the parent, the 14th to 17th utime, stime,
    // cutime and cstime.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15)
        return work;
    work.parent = fields[1].toLongLong();
    for (int i = 11; i <= 14; ++i)
        work.done += fields[i].toLongLong();
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (io.open(QIODevice::ReadOnly)) {
        for (const QByteArray &entry : io.readAll().split('\n')) {
            if (entry.startsWith("rchar:") || entry.startsWith("wchar:"))
                work.done += entry.mid(6).trimmed().toLongLong();
        }
    }
    return work;
}

// The work of the process and of every process below it (a program that
// leaves the work to a child of its own, as LibreOffice's does).
qint64 workDone(qint64 pid)
{
    QHash<qint64, Work> all;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 id = entry.toLongLong(&number);
        if (number)
            all.insert(id, workOf(entry));
    }
    qint64 done = 0;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        qint64 up = it.key();
        for (int depth = 0; depth < 64 && up > 1 && up != pid; ++depth)
            up = all.value(up).parent;
        if (up == pid)
            done += it.value().done;
    }
    return done;
}

} // namespace

bool WaitWhileWorking(QProcess &process, int stallMs)
{
    qint64 seen = -1;
    QElapsedTimer idle;
    idle.start();
    for (;;) {
        if (process.state() == QProcess::NotRunning || process.waitForFinished(1000))
            return true;
        const qint64 now = workDone(process.processId());
        if (now != seen) {
            seen = now;
            idle.restart();
        } else if (idle.elapsed() >= stallMs) {
            return false;
        }
    }
}

} // namespace TestSupport
