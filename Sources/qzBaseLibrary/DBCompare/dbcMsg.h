#pragma once
// The two user-interface calls of the schema comparison library, as
// process-wide hooks: ShowMessage (every error report that has no handler
// ends here) and ProcessMessages (the long loops of extraction, parsing and
// execution let pending events through between steps).
//
// By default ShowMessage writes one line to the log category
// "qz.dbcompare" and never blocks, as the server runs the schema upgrade
// without a window; a program with a window may install a message box.
// ProcessMessages by default runs the event loop of the calling thread once
// when an application object exists, and may be re-entered from an event it
// delivers.

#include <QtCore/QString>

namespace dbcMsg {

using TShowMessageProc = void (*)(const QString &Text);
using TProcessMessagesProc = void (*)();

void ShowMessage(const QString &Text);
void ProcessMessages();

// Install a hook (nullptr restores the default); answers the one before.
TShowMessageProc SetShowMessageProc(TShowMessageProc proc);
TProcessMessagesProc SetProcessMessagesProc(TProcessMessagesProc proc);

} // namespace dbcMsg
