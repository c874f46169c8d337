#pragma once
// The base-information lists as the client shows them: the administrator
// logged in through the built qzSystem.so over 127.0.0.1 to the server
// program on a copy of the demo profile (LoggedInClient), a main window
// with its page control and bar manager, and the built qzBaseInfo.so with
// its four list actions and editors. A second client, 张三, is at hand for
// what another session does (BaseInfoClient).

#include "DemoIds.h"
#include "BaseInfoClient.h"
#include "LoggedInClient.h"
#include "ModalAnswers.h"
#include "TestStreams.h"
#include "TestText.h"

#include "BaseInfoObjects/qzBaseInfoAction.h"
#include "BaseInfoObjects/qzBaseInfoEdit.h"
#include "Selectors/qzSelectorInterfaces.h"
#include "qzActionController.h"
#include "qzClientMessageBroker.h"
#include "qzActionManager.h"
#include "qzClientUtils.h"
#include "qzParams.h"

#include "qzExceptions.h"

#include "DADataTable.h"
#include "cxGrid.h"
#include "cxTreeList.h"
#include "cxPageControl.h"
#include "dxBar.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>

namespace BaseInfoTest {

using namespace DemoIds;

class BaseInfoListFixture : public FrameworkTest::LoggedInClient
{
protected:
    static void StartClient(const QString &databaseName)
    {
        LogIn(databaseName, [] { return ClientMessageBroker(); });
        window = new QMainWindow();
        bars = new TdxBarManager(window);
        bars->AddBar(QStringLiteral("barMainMenu"), window);
        bars->AddBar(QStringLiteral("barToolBar"), window);
        pages = new TcxPageControl(window);
        pages->addTab(new QWidget(), QStringLiteral("首页"));
        window->setCentralWidget(pages);
        host->BarManager = bars;
        host->PageControl = pages;
        const QString module = folder->filePath(QStringLiteral("qzBaseInfo.so"));
        TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("qzBaseInfo.so")), module);
        host->LoadModule(module);
        Framework()->GetLookupInterface()->LoadLookups();
    }
    static void StopClient()
    {
        if (ActionController())
            ActionController()->CloseAll();
        delete std::exchange(window, nullptr);
        LogOut();
    }
    void TearDown() override { ActionController()->CloseAll(); }

    // Runs the list action of that name; answers its form's list.
    static TqzBaseInfoAction *Open(const char *name)
    {
        const QString text = TestSupport::Text(name);
        EXPECT_TRUE(ActionController()->ExecuteAction(text));
        return qobject_cast<TqzBaseInfoAction *>(ActionRepository()->GetActionHandler(text));
    }
    // Shows the class in the list as a click in the class tree does.
    static void ShowClass(TqzBaseInfoAction *action, qint64 classId)
    {
        auto *tree = action->GetActionForm()->findChild<QTreeWidget *>(QStringLiteral("tvClass"));
        ASSERT_NE(tree, nullptr);
        if (auto *db = qobject_cast<TcxDBTreeList *>(tree))
            db->SetFocusedKey(classId);
        ASSERT_EQ(action->CurrentClassId, classId);
    }
    static QVariant Value(const QString &sql) { return ServerTest::Value(database, sql); }
    static void Exec(const QString &sql) { ServerTest::ExecSQL(database, sql); }

    // The values of a column of every row of the list.
    static QStringList Column(TDADataTable *table, const char *field)
    {
        return TestSupport::ColumnTexts(*table, QLatin1String(field));
    }

    // The edit window that is open (the active modal one).
    static QDialog *EditWindow(QWidget *modal) { return qobject_cast<QDialog *>(modal); }
    static QLineEdit *EditBox(QWidget *modal, const char *field)
    {
        return modal->findChild<QLineEdit *>(QStringLiteral("ed") + QLatin1String(field));
    }
    static void Click(QWidget *modal, const char *button)
    {
        if (auto *b = modal->findChild<QPushButton *>(QLatin1String(button)))
            b->click();
        else
            ADD_FAILURE() << "no button " << button;
    }
    // A picture of the window for a look under an X server: saved as
    // <QZ_SHOT_DIR>/<name>.png when that folder is set.
    static void Shot(QWidget *widget, const char *name)
    {
        const QString folder = qEnvironmentVariable("QZ_SHOT_DIR");
        if (!folder.isEmpty())
            widget->grab().save(folder + u'/' + QLatin1String(name) + QStringLiteral(".png"));
    }
    static IqzBaseInfoEditForm *EditForm(QWidget *modal) { return qobject_cast<IqzBaseInfoEditForm *>(modal); }

    // Waits for the condition, running the event loop, for at most the time.
    template <class F>
    static bool WaitFor(F &&condition, int ms = 2000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > ms)
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    static inline QMainWindow *window = nullptr;
    static inline TdxBarManager *bars = nullptr;
    static inline TcxPageControl *pages = nullptr;
};

} // namespace BaseInfoTest
