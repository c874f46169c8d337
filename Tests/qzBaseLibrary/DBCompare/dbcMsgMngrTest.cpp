/*
 * Fills message managers through their add calls and reads them back by kind, position or joined
 * error text, then checks the two free functions that show a message and run pending events. Each
 * manager test builds its own TMsgManager, so order matters only within a test. The ShowMessage
 * test changes state shared by the process: it clears the list gShown, installs a procedure and
 * takes it out again. The event test needs a running application object.
 */
#include "dbcMsg.h"
#include "dbcMsgMngr.h"
#include "ShownMessages.h"
#include "TestText.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

namespace {

using TestSupport::Text;

// Stands for a model object: the messages only point at it.
TDbObj *Object(int n)
{
    // The addresses of four static bytes serve as distinct, stable pointers. n must stay within 0
    // to 3, and the result may be compared but never dereferenced.
    static char objects[4];
    return reinterpret_cast<TDbObj *>(&objects[n]);
}

TEST(dbcMsgMngrTest, ErrSummaryJoinsTheErrorsInOrder)
{
    TMsgManager m;
    EXPECT_EQ(m.ErrSummary(), QString());
    m.AddMsg(Text("info"), mt_Inf);
    m.AddMsg(Text("A"), mt_Err);
    m.AddScriptMsg(Text("warn"), Text("script.sql"), 3, 7, mt_Wrn);
    m.AddObjMsg(Text("B"), Object(0), 1, 2, mt_Err);
    // Only A and B have the kind mt_Err, so the info and the warning between them leave no gap; no
    // line break follows the last error.
    EXPECT_EQ(m.ErrSummary(), Text("A\r\nB"));
}

TEST(dbcMsgMngrTest, CountsAndFlagsByKind)
{
    TMsgManager m;
    EXPECT_FALSE(m.GetIsMsg());
    m.AddMsg(Text("i"), mt_Inf);
    m.AddMsg(Text("w1"), mt_Wrn);
    m.AddMsg(Text("w2"), mt_Wrn);
    m.AddMsg(Text("e"), mt_Err);
    EXPECT_EQ(m.GetErrCount(), 1);
    EXPECT_EQ(m.GetWrnCount(), 2);
    EXPECT_EQ(m.GetInfCount(), 1);
    EXPECT_EQ(m.GetMsgCount(), 4);
    // One info and one error give 2, while an empty set of kinds matches nothing.
    EXPECT_EQ(m.Get_MsgCount({mt_Inf, mt_Err}), 2);
    EXPECT_EQ(m.Get_MsgCount({}), 0);
    EXPECT_TRUE(m.GetIsErr() && m.GetIsWrn() && m.GetIsInf() && m.GetIsMsg());

    TMsgManager onlyWarnings;
    onlyWarnings.AddMsg(Text("w"), mt_Wrn);
    EXPECT_FALSE(onlyWarnings.GetIsErr());
    EXPECT_EQ(onlyWarnings.GetErrCount(), 0);
}

TEST(dbcMsgMngrTest, ClearEmptiesTheManager)
{
    TMsgManager m;
    m.AddMsg(Text("e"), mt_Err);
    m.Clear();
    EXPECT_FALSE(m.GetIsMsg());
    EXPECT_EQ(m.ErrSummary(), QString());
    EXPECT_EQ(m.Count(), 0);
}

TEST(dbcMsgMngrTest, MessagesKeepTheirPositionsAndObjects)
{
    TMsgManager m;
    m.AddScriptMsg(Text("s"), Text("a.sql"), 4, 9, mt_Wrn);
    m.AddObjMsg(Text("o"), Object(1), 5, 6, mt_Err);
    m.AddMsg(Text("m"), mt_Inf, Object(2));
    const TMsgData &s = m.Msg(0);
    EXPECT_EQ(s.ScriptName, Text("a.sql"));
    EXPECT_EQ(s.PosX, 4);
    EXPECT_EQ(s.PosY, 9);
    EXPECT_EQ(s.Obj, nullptr);
    const TMsgData &o = m.Msg(1);
    EXPECT_TRUE(o.ScriptName.isEmpty());
    EXPECT_EQ(o.Obj, Object(1));
    EXPECT_EQ(o.PosX, 5);
    const TMsgData &i = m.Msg(2);
    EXPECT_EQ(i.Obj, Object(2));
    EXPECT_EQ(i.PosX, 0);
    EXPECT_EQ(i.PosY, 0);
}

TEST(dbcMsgMngrTest, CopyFromAppendsCopiesThatReferToTheSameObjects)
{
    TMsgManager from;
    from.AddObjMsg(Text("A"), Object(0), 1, 2, mt_Err);
    from.AddScriptMsg(Text("B"), Text("s.sql"), 3, 4, mt_Wrn);
    TMsgManager to;
    to.AddMsg(Text("first"), mt_Inf);
    to.CopyFrom(&from);
    // A null source adds nothing: 1 own message and 2 copied ones give the 3 asserted next.
    to.CopyFrom(nullptr);
    ASSERT_EQ(to.Count(), 3);
    EXPECT_EQ(to.Msg(0).Text, Text("first"));
    EXPECT_EQ(to.Msg(1).Text, Text("A"));
    EXPECT_EQ(to.Msg(1).Obj, Object(0));
    EXPECT_EQ(to.Msg(1).PosY, 2);
    EXPECT_EQ(to.Msg(2).ScriptName, Text("s.sql"));
    EXPECT_NE(&to.Msg(1), &from.Msg(0));
    // The copies live on when the source goes.
    from.Clear();
    EXPECT_EQ(to.Msg(1).Text, Text("A"));

    // Copying a manager into itself must stop at the messages it held at the start: 3 become 6,
    // and its one error appears twice.
    to.CopyFrom(&to);
    EXPECT_EQ(to.Count(), 6);
    EXPECT_EQ(to.ErrSummary(), Text("A\r\nA"));
}

// The default ShowMessage never blocks; an installed one takes every text.
using dbcTest::Collect;
using dbcTest::gShown;

TEST(dbcMsgTest, ShowMessageGoesToTheInstalledProcOrTheLog)
{
    gShown.clear();
    dbcMsg::ShowMessage(Text("logged\r\nonly"));
    const dbcMsg::TShowMessageProc before = dbcMsg::SetShowMessageProc(&Collect);
    dbcMsg::ShowMessage(Text("boxed"));
    // The setter returns the procedure it replaces, which is how the earlier one gets restored and
    // Collect is recognised here.
    EXPECT_EQ(dbcMsg::SetShowMessageProc(before), &Collect);
    dbcMsg::ShowMessage(Text("logged again"));
    EXPECT_EQ(gShown, QStringList{Text("boxed")});
    dbcMsg::SetShowMessageProc(nullptr);
}

TEST(dbcMsgTest, ProcessMessagesRunsPendingEventsAndStandsReentry)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    int outer = 0;
    int inner = 0;
    QTimer::singleShot(0, [&] {
        ++outer;
        QTimer::singleShot(0, [&] { ++inner; });
        // Re-entered from an event that ProcessMessages delivers.
        dbcMsg::ProcessMessages();
    });
    dbcMsg::ProcessMessages();
    EXPECT_EQ(outer, 1);
    dbcMsg::ProcessMessages();
    // The inner timer may fire in the nested call or in this later one, so it is checked only now.
    EXPECT_EQ(inner, 1);
}

} // namespace
