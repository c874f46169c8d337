#include "qzSysConfigChangeListener.h"

#include "qzClientClasses.h"
#include "qzFramework.h"

// A notice that names this client as its sender is its own, and the client
// has the settings already. The server's notices name the server (SysGUID),
// never a client's session: every client reloads, the one that saved the
// settings as well.
void TqzSysConfigChangeListener::Execute(TqzMessageObject *message)
{
    const QString own = Framework()->GetClientId().toString(QUuid::WithBraces);
    if (message->Header()->SourceId().compare(own, Qt::CaseInsensitive) != 0)
        ClientConfig()->LoadDBConfig();
}
