#pragma once
// What the framework object calls of the parts of the client that start
// later: the login object, the client's settings, the menu and action
// controllers, the message broker, the selectors. Those parts set these
// when they start; until then (and in tests) an unset hook is skipped or
// answers the default noted beside it.

#include <QtCore/QString>

#include <functional>

class IqzClientEventSink;

struct TqzFrameworkHooks
{
    // The login object: a silent login with the stored login context (false
    // when unset), whether a user is logged in (false), its re-login flag.
    std::function<bool()> TryLogin;
    std::function<bool()> IsLoggedIn;
    std::function<void(bool)> SetReLogin;
    // The configured server and port ("localhost", "7333").
    std::function<QString()> ServerHost;
    std::function<QString()> ServerPort;
    // The menu controller's state update, for every item when the name is
    // empty (once menus were built); the action controller's run of an
    // action by name. Both set from the start.
    std::function<void(const QString &actionName)> UpdateUIStatus;
    std::function<void(const QString &actionName)> ExecuteAction;
    // The client message broker, made on first use (nullptr when unset).
    std::function<IqzClientEventSink *()> ClientMessageBroker;
    // Registers every base-information selector with the select controller.
    std::function<void()> RegisterAllSelectors;

    // The hooks a process starts with: the menu and action controllers'
    // update and run, nothing else.
    static TqzFrameworkHooks Defaults();
};

// The process-wide hooks.
TqzFrameworkHooks &FrameworkHooks();
