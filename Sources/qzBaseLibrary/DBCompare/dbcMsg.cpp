#include "dbcMsg.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>

#include <atomic>

Q_LOGGING_CATEGORY(lcDbCompare, "qz.dbcompare")

namespace dbcMsg {

namespace {

void LogMessage(const QString &Text)
{
    // One line per message, whatever line breaks the text carries.
    QString line = Text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(u'\n', u' ');
    line.replace(u'\r', u' ');
    qCWarning(lcDbCompare).noquote() << line;
}

void RunPendingEvents()
{
    // processEvents may deliver an event whose handler calls back in here;
    // Qt's event loop takes such nesting, and nothing here is held across it.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Plain function pointers, read without a lock: a hook that calls
// ShowMessage or ProcessMessages again never waits on itself.
std::atomic<TShowMessageProc> gShowMessage{&LogMessage};
std::atomic<TProcessMessagesProc> gProcessMessages{&RunPendingEvents};

} // namespace

void ShowMessage(const QString &Text)
{
    gShowMessage.load()(Text);
}

void ProcessMessages()
{
    gProcessMessages.load()();
}

TShowMessageProc SetShowMessageProc(TShowMessageProc proc)
{
    return gShowMessage.exchange(proc ? proc : &LogMessage);
}

TProcessMessagesProc SetProcessMessagesProc(TProcessMessagesProc proc)
{
    return gProcessMessages.exchange(proc ? proc : &RunPendingEvents);
}

} // namespace dbcMsg
