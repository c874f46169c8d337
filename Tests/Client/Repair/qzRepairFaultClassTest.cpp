// The fault-class tab over 127.0.0.1 on a copy of the demo profile: new
// classes under the focused one, a parent below the class refused (also
// when a cycle is stored already), a root class, a class with children kept,
// leaving with changes; and the fault list of a profile whose classes are
// gone.

#include "RepairClient.h"

#include "ModalAnswers.h"

[[maybe_unused]] static const bool serverEnvironmentRepairClass =
    ServerTest::UseServerEnvironment("qzRepairTest");

using namespace RepairTest;

namespace {

class qzRepairFaultClass : public RepairClient
{
protected:
    static void SetUpTestSuite() { StartRepairClient(QStringLiteral("RepairFaultClass.WDB")); }
    static void TearDownTestSuite() { StopRepairClient(); }

    static QWidget *OpenClasses()
    {
        EXPECT_TRUE(ActionController()->ExecuteAction(TestSupport::Text("维修故障类别")));
        return FormOf("维修故障类别");
    }
    // A new class under the focused one (or beside it), saved.
    static qint64 NewClass(QWidget *form, const char *command, const QString &name)
    {
        ActionOf(form, command)->trigger();
        Type(form, "edFullName", name);
        ActionOf(form, "aiSave")->trigger();
        return Value(QStringLiteral("select ID_ from SYSCLASSES where NAME_ = '%1'").arg(name)).toLongLong();
    }
    static void ChooseParent(QWidget *form, const QVariant &key)
    {
        auto *combo = Child<QComboBox>(form, "lbParentType");
        const int index = key.isNull() ? 0 : combo->findData(key);
        ASSERT_GE(index, 0) << "no class " << key.toLongLong() << " to choose";
        combo->setCurrentIndex(index);
    }
    static QVariant ParentOf(qint64 id)
    {
        return Value(QStringLiteral("select PARENTID from SYSCLASSES where ID_ = %1").arg(id));
    }
};

TEST_F(qzRepairFaultClass, ChildrenCannotBecomeTheParentAndNoParentMakesARoot)
{
    QWidget *form = OpenClasses();
    ASSERT_NE(form, nullptr);
    TcxDBTreeList *tree = Tree(form);
    ASSERT_TRUE(tree->SetFocusedKey(kPhoneFaults));
    EXPECT_EQ(Edit(form, "edFullName")->Text(), TestSupport::Text("手机故障"));
    const qint64 screens = NewClass(form, "actNewChild", TestSupport::Text("屏幕类"));
    ASSERT_GT(screens, 0);
    EXPECT_EQ(ParentOf(screens).toLongLong(), kPhoneFaults);
    EXPECT_EQ(Edit(form, "edPYCode")->Text(), QStringLiteral("PML")) << "pinyin of the name";
    ASSERT_TRUE(tree->SetFocusedKey(screens));
    const qint64 outer = NewClass(form, "actNewChild", TestSupport::Text("外屏"));
    EXPECT_EQ(ParentOf(outer).toLongLong(), screens);
    Shot(form, "RepairFaultClass");

    // 手机故障 under its grandchild, then under its child: refused.
    for (const qint64 below : {outer, screens}) {
        ASSERT_TRUE(tree->SetFocusedKey(kPhoneFaults));
        ChooseParent(form, below);
        ModalAnswers modal({ModalAnswers::Button(0)});
        ActionOf(form, "aiSave")->trigger();
        EXPECT_EQ(modal.texts, QStringList({TestSupport::Text("上级类别设置错误！请重新选择上级类别")}));
        ActionOf(form, "aiCancel")->trigger();
        EXPECT_TRUE(ParentOf(kPhoneFaults).isNull() || ParentOf(kPhoneFaults).toLongLong() < 0);
    }

    // No parent: 屏幕类 becomes a root class.
    ASSERT_TRUE(tree->SetFocusedKey(screens));
    ChooseParent(form, QVariant());
    ActionOf(form, "aiSave")->trigger();
    const QVariant root = ParentOf(screens);
    EXPECT_TRUE(root.isNull() || root.toLongLong() < 0) << root.toLongLong();
    ASSERT_NE(tree->NodeByKey(screens), nullptr);
    EXPECT_EQ(tree->NodeByKey(screens)->parent(), nullptr);
}

// A cycle stored already (by another program) does not hang the check: it
// is refused with the same tip.
TEST_F(qzRepairFaultClass, AStoredCycleIsRefusedInsteadOfWalkedForEver)
{
    Exec(QStringLiteral("insert into SYSCLASSES (ID_, NAME_, PY_, CODE_, PARENTID, CLASSTYPE) "
                        "values (10251, 'A', 'A', 'A', 10252, 'REPAIRFAULTCLASS')"));
    Exec(QStringLiteral("insert into SYSCLASSES (ID_, NAME_, PY_, CODE_, PARENTID, CLASSTYPE) "
                        "values (10252, 'B', 'B', 'B', 10251, 'REPAIRFAULTCLASS')"));
    Framework()->GetLookupInterface()->LoadLookups();
    QWidget *form = OpenClasses();
    ASSERT_NE(form, nullptr);
    ActionOf(form, "aiRefresh")->trigger();
    ASSERT_TRUE(Tree(form)->SetFocusedKey(kPhoneFaults));
    ChooseParent(form, 10251);
    ModalAnswers modal({ModalAnswers::Button(0)});
    ActionOf(form, "aiSave")->trigger();
    EXPECT_EQ(modal.texts, QStringList({TestSupport::Text("上级类别设置错误！请重新选择上级类别")}));
    ActionOf(form, "aiCancel")->trigger();
    Exec(QStringLiteral("delete from SYSCLASSES where ID_ in (10251, 10252)"));
    ActionOf(form, "aiRefresh")->trigger();
}

TEST_F(qzRepairFaultClass, AClassWithChildrenStaysAndUnsavedChangesKeepTheTab)
{
    QWidget *form = OpenClasses();
    ASSERT_NE(form, nullptr);
    TcxDBTreeList *tree = Tree(form);
    ASSERT_TRUE(tree->SetFocusedKey(kPhoneFaults));
    NewClass(form, "actNewChild", TestSupport::Text("电池类"));
    ASSERT_TRUE(tree->SetFocusedKey(kPhoneFaults));
    {
        ModalAnswers modal({ModalAnswers::Button(0)});
        ActionOf(form, "aiDelete")->trigger();
        EXPECT_EQ(modal.texts, QStringList({TestSupport::Text("该类别下面有子类别，请先删除子类别!")}));
    }
    EXPECT_EQ(Value(QStringLiteral("select count(*) from SYSCLASSES where ID_ = %1").arg(kPhoneFaults)).toInt(), 1);

    Type(form, "edCode", QStringLiteral("99"));
    {
        ModalAnswers modal({ModalAnswers::Button(2)});
        ActionOf(form, "actExit")->trigger();
        EXPECT_EQ(modal.texts, QStringList({TestSupport::Text("类别信息已经修改，是否保存？")}));
    }
    EXPECT_EQ(FormOf("维修故障类别"), form) << "Cancel keeps the tab";
    ActionOf(form, "aiCancel")->trigger();
    EXPECT_EQ(Value(QStringLiteral("select CODE_ from SYSCLASSES where ID_ = %1").arg(kPhoneFaults)).toString(),
              QStringLiteral("01"));
}

// Without fault classes the fault list asks for the class tab and closes
// itself whatever the answer. Runs last: it empties the classes.
TEST_F(qzRepairFaultClass, ZWithoutClassesTheFaultListOffersTheClassTab)
{
    ActionController()->CloseAll();
    Exec(QStringLiteral("delete from REPAIRFAULT"));
    Exec(QStringLiteral("delete from SYSCLASSES where CLASSTYPE = 'REPAIRFAULTCLASS'"));
    const QString ask = TestSupport::Text("请先建立 “维修故障类别” 信息, 是否添加“维修故障类别”信息？");
    {
        ModalAnswers no({ModalAnswers::Button(1)});
        EXPECT_FALSE(ActionController()->ExecuteAction(TestSupport::Text("维修故障")));
        EXPECT_EQ(no.texts, QStringList({ask}));
    }
    EXPECT_EQ(FormOf("维修故障"), nullptr);
    EXPECT_EQ(FormOf("维修故障类别"), nullptr);
    ModalAnswers yes({ModalAnswers::Button(0)});
    EXPECT_FALSE(ActionController()->ExecuteAction(TestSupport::Text("维修故障")));
    EXPECT_EQ(yes.texts, QStringList({ask}));
    EXPECT_EQ(FormOf("维修故障"), nullptr);
    EXPECT_NE(FormOf("维修故障类别"), nullptr);
}

} // namespace
