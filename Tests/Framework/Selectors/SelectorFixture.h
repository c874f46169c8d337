#pragma once
// A client logged in as the administrator (over 127.0.0.1 to the server
// program on a copy of the demo profile) whose select controller is
// registered and filled as at start and after login, with the client
// message broker hearing the server's notices.

#include "LoggedInClient.h"
#include "LoginSupport.h"

#include "Selectors/qzBaseInfoSelector.h"
#include "Selectors/fuSelect.h"
#include "qzActionManager.h"
#include "qzActions.h"
#include "qzClientMessageBroker.h"

#include "DADataTable.h"
#include "cxGrid.h"

#include <QtCore/QDeadlineTimer>

#include <functional>

namespace SelectorTest {

// A function registered under a name for the length of a test, so that
// permits by that name count.
class RegisteredFunction
{
public:
    RegisteredFunction(qint64 id, const QString &name) : m_name(name)
    {
        m_class.ClassName = QStringLiteral("TSelectorTestAction");
        ActionRepository()->RegisterAction(id, m_name, m_class, nullptr, atSystem);
    }
    ~RegisteredFunction() { ActionRepository()->UnRegisterAction(m_name); }
    RegisteredFunction(const RegisteredFunction &) = delete;
    RegisteredFunction &operator=(const RegisteredFunction &) = delete;

private:
    QString m_name;
    TqzActionClass m_class;
};

class SelectorFixture : public FrameworkTest::LoggedInClient
{
protected:
    static void Start(const QString &databaseName)
    {
        LogIn(databaseName, [] { return ClientMessageBroker(); });
        Framework()->GetLookupInterface()->LoadLookups();
        Controller()->RegisterAllSelectors();
        SetSelectController(Controller());
        Controller()->InitFindCache();
    }
    static void Stop()
    {
        TqzBaseInfoSelectController::DestroyInstance();
        LogOut();
        FreeClientMessageBroker();
    }

    static TqzBaseInfoSelectController *Controller() { return BaseInfoSelectController(); }
    static TqzBaseInfoSelector *Selector(TqzSelectType kind)
    {
        return static_cast<TqzBaseInfoSelector *>(Controller()->GetSelector(kind, false));
    }
    static TqzBaseInfoCache &Cache(TqzSelectType kind) { return *Controller()->FindSetup(kind)->BaseCache(); }
    static QVariant Value(const QString &sql) { return ServerTest::Value(database, sql); }

    // The texts of the field in the rows the kind's view shows.
    static QStringList Shown(TqzSelectType kind, const QString &field = QStringLiteral("NAME_"))
    {
        TcxGridDBTableView *view = Controller()->FindSelectView(kind);
        TcxGridDBColumn *column = view->GetColumnByFieldName(field);
        QStringList texts;
        for (int row = 0; row < view->RecordCount(); ++row)
            texts << view->Value(row, column).toString();
        return texts;
    }

    // Logs the framework in again as that user; the lookups and caches are
    // loaded as after a login.
    static void LogInAs(qint64 userId, const QString &password)
    {
        LoginObject()->GetLoginInfo()->UserId = userId;
        LoginObject()->GetLoginInfo()->Password = password;
        QString reason;
        ASSERT_TRUE(LoginObject()->TryLogin(reason)) << reason.toStdString();
        ClientConfig()->UserId = userId;
        Framework()->GetLookupInterface()->LoadLookups();
        Controller()->InitFindCache();
    }

    // Runs the event loop until the condition holds, for 2 s at most.
    static bool Within2s(const std::function<bool()> &condition)
    {
        const QDeadlineTimer deadline(2000);
        while (!condition() && !deadline.hasExpired())
            ServerTest::ProcessEvents();
        return condition();
    }
};

} // namespace SelectorTest
