#pragma once
// The start-up of the client program qzClient, in this order:
//
//  1. The kit's built-in texts are Chinese before anything else
//     (UDevExpressToChinese); "--home DIR" names the home folder, whose
//     "Config/qzClient.xml" holds the settings (a folder that does not
//     exist ends the program with exit code 2).
//  2. InitAppConstants: the program folder, where the modules lie.
//  3. The application object, which catches what an event handler raises
//     (GuardedApplication.h); the language and the message boxes'
//     caption (InitLanguage, InitEventFailures); the splash (CreateSplash,
//     ShowSplash).
//  4. CreateMainForms: the data module, then the main window, which hands
//     its bar manager and page control to the data module's module host.
//  5. InitClientFramework: the framework on that host loads qzSystem.so and
//     prepares the channel to the server and port of the settings, and no
//     other ("系统模块没有载入，系统不能运行！" without the module);
//     the main window becomes the target of the framework's messages.
//  6. The main window shows; the modules that must load at start load, the
//     splash showing each (a module that is missing or of another version is
//     one warning, and the others load); the splash goes (FreeSplash).
//  7. The login dialog. Failed or cancelled: the main window closes without
//     asking (its settings saved) and the program ends. Otherwise the main
//     window gets its menus, status bar and caption (InitMainWindow).
//  8. The message loop until the main window closes, then the client object,
//     the framework, the modules and the channel go, in that order.
//
// An error in steps 5 to 7 is shown and ends the program without the loop.

#include <QtCore/QPointer>

class TfmMain;

namespace qzClientAppInit {

// The steps.
// The language: dates and numbers of the zh_CN locale, Qt's own dialogs
// (file choice, colours, fonts) in Chinese from Qt's translations
// (Debian's qt6-translations-l10n; a missing file is logged) and the few
// texts they lack, the file dialog's dates in the client's locale whatever
// the machine's.
void InitLanguage();
// Message boxes carry the program's name (TfmMain::ProductCaption); a
// failure raised by an event handler is shown in one, the silent abort
// not at all, and the program goes on.
void InitEventFailures();
void InitAppConstants();
void CreateSplash();
void ShowSplash();
bool CreateMainForms();
void InitClientFramework();
void BindMainWindow();
void FreeSplash();
void InitMainWindow();
void CloseMainWindow();

// The main window while it exists.
TfmMain *MainWindow();

// How step 7 logs in: with the login dialog, or silently with the last
// login and its remembered password (as the framework logs in again), the
// base information prepared as after the dialog.
enum class TLoginMode { Dialog, Silent };

// Steps 3 to 7 inside a running application object, the program folder
// set: true with a user logged in and the main window filled; false when
// the login failed or was cancelled (the main window is gone then). Raises
// what steps 5 to 7 raise, the splash freed.
bool StartUp(TLoginMode mode = TLoginMode::Dialog);
// Step 8: the message loop until the main window closes; answers its exit
// code.
int RunMessageLoop();
// Frees what the start-up made, in reverse: the main window when it is
// still there, the client object (its settings), the framework, the
// modules, the data module with its channel.
void Shutdown();

// The program: every step; answers the exit code.
int Run(int argc, char **argv);

} // namespace qzClientAppInit
