#pragma once
// The repair module as the client shows it: the administrator logged in
// through the built qzSystem.so over 127.0.0.1 to the server program on a
// copy of the demo profile, a main window with its page control and bar
// manager (BaseInfoListFixture), and the built qzRepair.so loaded. The
// demo profile holds the fault class 手机故障 with the faults 屏幕碎裂 and
// 无法开机.
//
// The module's classes are its own (hidden symbols): its forms and dialogs
// are reached through their interfaces, object names and the kit's classes.

#include "BaseInfoListFixture.h"

#include "cxEdit.h"

#include "HYModuleManager.h"
#include "qzServiceProxy.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>

namespace RepairTest {

inline constexpr qint64 kPhoneFaults = 10241; // 手机故障
inline constexpr qint64 kBrokenScreen = 12401; // 屏幕碎裂
inline constexpr qint64 kWontStart = 12402;    // 无法开机

class RepairClient : public BaseInfoTest::BaseInfoListFixture
{
protected:
    static void StartRepairClient(const QString &databaseName)
    {
        StartClient(databaseName);
        // The program sets the typed proxies' channel at start-up.
        ServiceProxy().SetChannel(Framework()->GetChannel());
        const QString module = folder->filePath(QStringLiteral("qzRepair.so"));
        TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("qzRepair.so")), module);
        repair = host->LoadModule(module);
        ASSERT_NE(repair, nullptr);
    }

    static void StopRepairClient()
    {
        ServiceProxy().SetChannel(nullptr);
        StopClient();
    }

    static QWidget *FormOf(const char *actionName)
    {
        TqzActionHandler *handler = ActionRepository()->GetActionHandler(TestSupport::Text(actionName));
        auto *form = qobject_cast<TqzFormAction *>(handler);
        return form ? form->GetActionForm() : nullptr;
    }
    static QAction *ActionOf(QWidget *form, const char *name)
    {
        auto *intf = qobject_cast<IqzActionForm *>(form);
        return intf ? intf->FindAction(QLatin1String(name)) : nullptr;
    }
    template <class T = QWidget>
    static T *Child(QWidget *form, const char *name)
    {
        T *found = form->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static TcxCustomEdit *Edit(QWidget *form, const char *name) { return Child<TcxCustomEdit>(form, name); }
    static void Type(QWidget *form, const char *edit, const QString &text)
    {
        Edit(form, edit)->SetEditValue(text);
    }
    static TcxDBTreeList *Tree(QWidget *form) { return Child<TcxDBTreeList>(form, "ClassTree"); }
    static TcxGridDBTableView *Grid(QWidget *form)
    {
        auto *intf = qobject_cast<IqzBaseInfoForm *>(form);
        return intf ? intf->GetBaseInfoGridView() : nullptr;
    }
    static QStringList Names(QWidget *form)
    {
        auto *list = Grid(form) ? Grid(form)->DataTable() : nullptr;
        QStringList names = list ? Column(list, "NAME_") : QStringList();
        names.sort();
        return names;
    }

    static inline THYModule *repair = nullptr;
};

} // namespace RepairTest
