// Repair management and its control dialog over 127.0.0.1 on a copy of the
// demo profile, with take-in bills of 东方便利店 made as the take-in form
// leaves them: the states and bill buttons of the list, the repair bill
// built by the server only for posted tasks and refused for stopped ones,
// two tasks dispatched to 李四 in one record, the dialog's refusals, a
// visit stored, listed in its history and deleted on the server, and a
// failed apply that keeps the dialog open.

#include "RepairClient.h"

#include "fuRepairControl.h"
#include "fuRepairManage.h"

#include "ModalAnswers.h"
#include "RepairTasks.h"

#include "Actions/qzQueryActions.h"
#include "qzClientClasses.h"
#include "qzClientClock.h"
#include "ybKeyValueEdit.h"

#include "cxGrid.h"

#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabWidget>

// Runs the management list and its control dialog against one server and one database that all
// tests of the suite share. The suite's setup creates the take-in bills, and the helpers then find
// tasks by their id, never by a fixed row. Tests reach the dialog either through the list's
// actions, answering it from ModalAnswers, or by constructing it with task ids and a control type:
// 0 dispatch, 1 stop or restart, 2 visit. Results are read back from REPAIRCONTROL, from the list
// or from a newly built dialog. The constant itself exists for its initializer, which sets the
// server environment during static initialization.
[[maybe_unused]] static const bool serverEnvironmentRepairManage = ServerTest::UseServerEnvironment("qzRepairTest");

using namespace RepairTest;
using RepairTasks::Task;

namespace {

constexpr qint64 kPartner = 10803;  // 东方便利店
constexpr qint64 kVisitor = 10101;  // 张三

// Grid rows and dataset records are numbered separately here. The helpers go from a task id to a
// grid row and, where the data is touched, on to the record through RecordIndex, so sorting the
// grid does not break them.
class qzRepairManage : public RepairClient
{
protected:
    // Runs once before the first test, so whatever one test stores stays visible to those after
    // it. An ASSERT that fails here ends only this function.
    static void SetUpTestSuite()
    {
        StartRepairClient(QStringLiteral("RepairManage.WDB"));
        // The bills management opens refuse to show before the business is
        // opened: the demo is open.
        ASSERT_TRUE(ClientConfig()->BusinessOpened);
        // Bills open through the bill module; the repair bill forms are
        // registered by their own rows of the module.
        const QString bills = folder->filePath(QStringLiteral("qzBillActions.so"));
        TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("qzBillActions.so")), bills);
        ASSERT_NE(host->LoadModule(bills), nullptr);
        TestSupport::Database db(database);
        // Nine hours after the start of the current day, which keeps the bills inside the list's
        // preset period, the current year.
        const QDateTime today = QDate::currentDate().startOfDay().addSecs(9 * 3600);
        // A draft; a posted bill with two tasks; posted tasks for the
        // dispatch, the stop and the visits.
        RepairTasks::AddTakeIn(db, 97000, today, kPartner, {{.id = 97001, .serial = QStringLiteral("SN-M1")}});
        // Two tasks on one bill, so that a task id and its bill id cannot be mixed up unnoticed.
        RepairTasks::AddTakeIn(db, 97010, today, kPartner,
                               {{.id = 97011, .serial = QStringLiteral("SN-M2")},
                                {.id = 97012, .serial = QStringLiteral("SN-M3")}});
        RepairTasks::AddTakeIn(db, 97020, today, kPartner, {{.id = 97021, .serial = QStringLiteral("SN-M4")}});
        RepairTasks::AddTakeIn(db, 97030, today, kPartner, {{.id = 97031, .serial = QStringLiteral("SN-M5")}});
        // Bill 97000 is left out and stays the draft. Post answers with an error text, which is
        // empty on success.
        for (qint64 bill : {97010, 97020, 97030})
            ASSERT_EQ(RepairTasks::Post(db, bill), QString()) << bill;
    }
    static void TearDownTestSuite() { StopRepairClient(); }

    // The tab shown (its first showing prepares the form and queries).
    static TfmRepairManage *Manage()
    {
        window->show();
        EXPECT_TRUE(ActionController()->ExecuteAction(TestSupport::Text("维修管理")));
        // The cast gives null if the action has no query handler. Manage then returns null, which
        // is why each caller asserts on the form first.
        auto *handler = qobject_cast<TqzQueryActionHandler *>(
            ActionRepository()->GetActionHandler(TestSupport::Text("维修管理")));
        IqzQueryForm *form = handler ? handler->GetFormIntf() : nullptr;
        // Made by the module from the same sources.
        QApplication::processEvents();
        // The interface pointer is first cast to the class that implements it and from there to
        // the concrete form. Neither step is checked at run time, so the action name above must
        // belong to this form.
        return form ? static_cast<TfmRepairManage *>(static_cast<TfmQueryAction *>(form)) : nullptr;
    }
    // Answers the grid row of the task, or -1 if the list does not show it. The field position is
    // looked up once, and the values are read by record index without moving the current record.
    static int RowOf(TfmRepairManage *form, qint64 task)
    {
        const int field = form->cdsQuery.Fields().IndexOf(QStringLiteral("REPAIRINBILLDETAILID"));
        for (int row = 0; row < form->cvQuery->RecordCount(); ++row) {
            if (form->cdsQuery.RowValues(form->cvQuery->RecordIndex(row)).at(field).toLongLong() == task)
                return row;
        }
        return -1;
    }
    static void Focus(TfmRepairManage *form, qint64 task)
    {
        const int row = RowOf(form, task);
        // A failed ASSERT leaves this helper but not the calling test, which goes on with the old
        // focus.
        ASSERT_GE(row, 0) << task;
        form->cvQuery->SetFocusedRowIndex(row);
        // Brings the buttons up to date at once, so a test can check their state and captions
        // right after focusing.
        form->UpdateActions();
    }
    // Ticks the tasks as the check column does.
    static void Tick(TfmRepairManage *form, const QList<qint64> &tasks)
    {
        for (qint64 task : tasks) {
            const int row = RowOf(form, task);
            ASSERT_GE(row, 0) << task;
            // RecNo counts from 1 and RecordIndex from 0, so record index 0 is RecNo 1. This moves
            // the dataset's current record, so tests that need a certain task current call Focus
            // after Tick.
            form->cdsQuery.SetRecNo(form->cvQuery->RecordIndex(row) + 1);
            form->cdsQuery.Edit();
            form->cdsQuery.FieldByName(QStringLiteral("selected")).SetValue(1);
            form->cdsQuery.Post();
        }
    }
    // Focuses the task as a side effect; the button checks that follow a call of State rely on it.
    static QString State(TfmRepairManage *form, qint64 task)
    {
        Focus(form, task);
        return form->CurrentValue(QStringLiteral("state")).toString();
    }
    static TfmRepairControl *Control(QWidget *modal)
    {
        auto *dialog = dynamic_cast<TqzDialogActionForm *>(modal);
        // The form is recognized by its object name, because the static cast below does not check
        // the type. A null dialog gives an empty name and fails here.
        EXPECT_EQ(modal ? modal->objectName() : QString(), QStringLiteral("fmRepairControl"));
        return static_cast<TfmRepairControl *>(dialog);
    }
    // OK of the dialog once the answer has returned.
    static void OkLater(TfmRepairControl *dialog) { QTimer::singleShot(0, dialog->actOk, &QAction::trigger); }
    static qint64 Count(const QString &sql) { return Value(sql).toLongLong(); }
};

} // namespace

// Follows the buttons through three situations: a draft task, a posted one before and after its
// repair bill exists, and a stopped one.
TEST_F(qzRepairManage, StatesDecideTheBillButtonsAndTheServerBuildsTheRepairBill)
{
    TfmRepairManage *form = Manage();
    ASSERT_NE(form, nullptr);
    // The preset period has to cover today, otherwise the bills made by the setup would not be
    // listed.
    EXPECT_EQ(form->edFastDate->currentText(), QStringLiteral("本年"));
    Shot(window, "RepairManage");
    EXPECT_EQ(State(form, 97001), QStringLiteral("接件待审核"));
    ASSERT_TRUE(form->actRepairIn->isEnabled());
    form->actRepairIn->trigger();
    EXPECT_EQ(ActionController()->GetActiveActionName(), QStringLiteral("维修接件单"));
    // Opening the bill made its own tab the active one, so the test returns to the list before
    // going on.
    ActionController()->SwitchToAction(QStringLiteral("维修管理"));
    EXPECT_FALSE(form->actDoRepair->isEnabled());
    EXPECT_EQ(form->actDoRepair->text(), QStringLiteral("维修单"));
    EXPECT_FALSE(form->actRepairOver->isEnabled());
    EXPECT_EQ(form->actRepairOver->text(), QStringLiteral("取件单"));

    // Posted: the repair bill can be made; the server builds it once.
    EXPECT_NE(State(form, 97012), QStringLiteral("接件待审核"));
    ASSERT_TRUE(form->actDoRepair->isEnabled());
    EXPECT_EQ(form->actDoRepair->text(), QStringLiteral("维修单（新建）"));
    form->actDoRepair->trigger();
    EXPECT_EQ(ActionController()->GetActiveActionName(), QStringLiteral("维修单"));
    const QString built = QStringLiteral("SELECT COUNT(*) FROM BILL WHERE BILLTYPE_ID = 1677 AND REFORDERBILL_ID = 97012");
    EXPECT_EQ(Count(built), 1);
    // The list learns of the new bill only by querying again; the caption then changes from new to
    // view.
    form->actQuery->trigger();
    Focus(form, 97012);
    EXPECT_EQ(form->actDoRepair->text(), QStringLiteral("维修单（查看）"));
    form->actDoRepair->trigger();
    // The second trigger opens the existing bill, so the count stays at 1.
    EXPECT_EQ(Count(built), 1);

    // A stopped task: the server's refusal as a tip, no bill.
    TestSupport::Database db(database);
    // The stop is written through the procedure, not the dialog. The task ids are passed in the
    // same tilde form that BuildControls produces.
    db.Exec(QStringLiteral("EXECUTE PROCEDURE P_REPAIRCONTROLS (1, '~97021~', 1, 0, 0, 0, 0, 0, NULL, 0, 0, 1, '缺件', "
                           "NULL, 0, 0, NULL, NULL, NULL, NULL, 0, NULL)"));
    form->actQuery->trigger();
    Focus(form, 97021);
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        form->actDoRepair->trigger();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("维修任务已终止，无法生成和查看维修单，请刷新再执行")});
    }
    // The refusal has to leave nothing behind, so the table is checked as well as the message.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE REFORDERBILL_ID = 97021")), 0);
}

TEST_F(qzRepairManage, TwoTasksGoToLisiInOneRecordAndTheFocusStays)
{
    TfmRepairManage *form = Manage();
    ASSERT_NE(form, nullptr);
    form->actQuery->trigger();
    {
        // Nothing is ticked after the query, so the action answers with a tip and the dialog does
        // not open.
        ModalAnswers answers({ModalAnswers::Button(0)});
        form->actModifyRepairMan->trigger();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("请勾选需要派工的维修明细！")});
    }
    Tick(form, {97011, 97031});
    // Ticking left the current record on the last ticked task. The focus is set explicitly because
    // the end of the test checks that it survives the reload.
    Focus(form, 97031);
    QString sent;
    {
        ModalAnswers answers({[&](QWidget *modal) {
            TfmRepairControl *dialog = Control(modal);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("维修管理--派工"));
            // With more than one task there is no single goods name to show, so a fixed text takes
            // its place.
            EXPECT_EQ(dialog->lbGoodsName->text(), QStringLiteral("选择了多个维修任务"));
            EXPECT_TRUE(dialog->pcControl->isTabVisible(0));
            EXPECT_FALSE(dialog->pcControl->isTabVisible(1));
            EXPECT_FALSE(dialog->pcControl->isTabVisible(2));
            EXPECT_EQ(dialog->edRepairStartDate->Date(), qzClientToday());
            dialog->edRepairMan->SetEditValue(QVariant::fromValue<qlonglong>(RepairTasks::kLisi));
            Shot(dialog, "RepairControlDispatch");
            // Taken from the dialog before OK, to see the task list exactly as it will be sent.
            sent = dialog->BuildControls()->REPAIRINDETIALIDLISTS;
            OkLater(dialog);
        }});
        form->actModifyRepairMan->trigger();
    }
    // Each id stands between tildes and the ids are joined by semicolons: 97011 and 97031 become
    // ~97011~;~97031~.
    EXPECT_EQ(sent, QStringLiteral("~97011~;~97031~"));
    // One OK for two ticked tasks stores one row per task, hence 2.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAIRCONTROL WHERE CONTROLTYPE = 0 AND REPAIRMANID = 10102 "
                                   "AND REPAIRINDETIALID IN (97011, 97031)")),
              2);
    // The list read again, the focus still on the current task.
    EXPECT_EQ(form->CurrentValue(QStringLiteral("REPAIRINBILLDETAILID")).toLongLong(), 97031);
    EXPECT_EQ(form->CurrentValue(QStringLiteral("REPAIRMAN")).toString(), QStringLiteral("李四"));
    // Reading the list again drops the ticks, so a following action cannot reach the same tasks by
    // accident.
    EXPECT_TRUE(form->SelectedTasks().isEmpty());
}

// Each refused case breaks a single rule and leaves the other inputs valid, so its tip can be put
// down to that rule. The last two number pairs mark the boundary: a warning of 3 days with a limit
// of 2 is refused, 2 with 2 is stored.
TEST_F(qzRepairManage, TheDispatchChecksComeInTheirOrder)
{
    struct Case
    {
        const char *what;
        bool repairMan;
        double limit;
        double warning;
        bool date;
        const char *tip; // nullptr: stored
    };
    const Case cases[] = {
        {"no repair man", false, 2, 1, true, "请选择维修人"},
        {"warning over the limit", true, 2, 3, true, "提前预警天数不能超过时限天数"},
        {"no dispatch date", true, 2, 1, false, "派工日期不能为空！"},
        {"warning equal to the limit", true, 2, 2, true, nullptr},
    };
    // A fixed today makes the preset dispatch date predictable. It has to be set before the
    // dialogs are constructed, as they take the date over then.
    qzSetClientToday([] { return QDate(2026, 12, 10); });
    for (const Case &c : cases) {
        TfmRepairControl dialog(QStringLiteral("智能手机"), {QStringLiteral("97011")}, 0);
        EXPECT_EQ(dialog.edRepairStartDate->Date(), QDate(2026, 12, 10)) << c.what;
        if (c.repairMan)
            dialog.edRepairMan->SetEditValue(QVariant::fromValue<qlonglong>(RepairTasks::kLisi));
        else
            dialog.edRepairMan->SetEditValue(QVariant());
        dialog.ckCompleteLimit->setChecked(true);
        dialog.edLimitDays->setValue(c.limit);
        dialog.edPreDays->setValue(c.warning);
        // An invalid QDate empties the field, replacing the date that the dialog had preset.
        if (!c.date)
            dialog.edRepairStartDate->SetDate(QDate());
        // The stored case expects no message and so gets no answer; the comparison of texts below
        // then requires an empty list.
        ModalAnswers answers(c.tip ? QList<ModalAnswers::Answer>{ModalAnswers::Button(0)} : QList<ModalAnswers::Answer>{});
        dialog.actOk->trigger();
        EXPECT_EQ(answers.texts, c.tip ? QStringList{TestSupport::Text(c.tip)} : QStringList()) << c.what;
        // The dialog is never shown, so its result tells the outcome: Accepted once the dispatch
        // is stored, and the initial value after a refusal.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.tip == nullptr) << c.what;
    }
    // The real clock is back before the dialog is loaded again, so the date found there comes from
    // the stored record and not from the fixed today.
    qzSetClientToday(nullptr);
    // Joined into one text, the day numbers appear with their fifteen decimals, so 2 reads
    // 2.000000000000000.
    EXPECT_EQ(Value(QStringLiteral("SELECT LIMITDAYS || ' ' || PREDAYS || ' ' || CAST(REPAIRSTARTDATE AS DATE) FROM "
                                   "REPAIRCONTROL WHERE CONTROLTYPE = 0 AND REPAIRINDETIALID = 97011"))
                  .toString(),
              QStringLiteral("2.000000000000000 2.000000000000000 2026-12-10"));

    // Loaded again for the one task: the stored settings come back.
    TfmRepairControl again(QStringLiteral("智能手机"), {QStringLiteral("97011")}, 0);
    EXPECT_EQ(again.edRepairMan->EditValue().toLongLong(), RepairTasks::kLisi);
    EXPECT_TRUE(again.ckCompleteLimit->isChecked());
    EXPECT_EQ(again.edPreDays->value(), 2);
    EXPECT_EQ(again.edRepairStartDate->Date(), QDate(2026, 12, 10));
}

TEST_F(qzRepairManage, StoppingAndRestartingSendTheReasonOnlyWithTheStop)
{
    TfmRepairControl stop(QStringLiteral("智能手机"), {QStringLiteral("97012")}, 1);
    EXPECT_EQ(stop.windowTitle(), QStringLiteral("维修管理--维修终止/重启"));
    // Index 1 means stopped and index 0 running; the same numbers end up in the STOPED column.
    stop.edStoped->setCurrentIndex(1);
    stop.edStopWhy->setPlainText(QStringLiteral("缺件"));
    Shot(&stop, "RepairControlStop");
    stop.actOk->trigger();
    ASSERT_EQ(stop.result(), QDialog::Accepted);

    // Constructed only after the stop was accepted, because the dialog loads the stored state when
    // it is built.
    TfmRepairControl restart(QStringLiteral("智能手机"), {QStringLiteral("97012")}, 1);
    EXPECT_EQ(restart.edStoped->currentIndex(), 1) << "the stored stop is preset";
    EXPECT_EQ(restart.edStopWhy->toPlainText(), QStringLiteral("缺件"));
    restart.edStoped->setCurrentIndex(0);
    // The reason is still in the text box, but BuildControls leaves it out as soon as the task is
    // set to running.
    EXPECT_EQ(restart.BuildControls()->STOPWHY, QString());
    restart.actOk->trigger();
    // The task ends up running again, so the stop does not carry over to other tests that use
    // 97012.
    EXPECT_EQ(Value(QStringLiteral("SELECT STOPED FROM REPAIRCONTROL WHERE CONTROLTYPE = 1 AND REPAIRINDETIALID = "
                                   "97012"))
                  .toInt(),
              0);
}

TEST_F(qzRepairManage, OneVisitIsStoredListedAndDeletedOnTheServer)
{
    TfmRepairManage *form = Manage();
    ASSERT_NE(form, nullptr);
    form->actQuery->trigger();
    Tick(form, {97011, 97012});
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        form->actFeedBack->trigger();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("回访只能勾选一条维修明细！")});
    }
    // Querying again clears the two ticks, so that exactly one task is ticked for the visit.
    form->actQuery->trigger();
    Tick(form, {97011});
    Focus(form, 97011);
    {
        // One answer for the dialog: its OK refused first (the tip is
        // answered in between), then stored.
        ModalAnswers answers({[&](QWidget *modal) {
                                  TfmRepairControl *dialog = Control(modal);
                                  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("维修管理--客户回访"));
                                  EXPECT_EQ(dialog->lbGoodsName->text(), QStringLiteral("智能手机"));
                                  EXPECT_EQ(dialog->lbPartnerName->text(), QStringLiteral("东方便利店"));
                                  // The contact of the visit is preset from the task's own
                                  // contact.
                                  EXPECT_EQ(dialog->edFBLinkMan->Text(), dialog->lbLinkMan->text());
                                  EXPECT_EQ(dialog->edFBDate->Date(), qzClientToday());
                                  EXPECT_TRUE(dialog->cdsFeedBack.IsEmpty());
                                  // The administrator is no employee: the operator is asked for.
                                  dialog->edFBOperator->SetEditValue(QVariant());
                                  // Refused for want of an operator. The nested tip takes the
                                  // second answer, Button(0), while this callback is still
                                  // running.
                                  dialog->actOk->trigger();
                                  EXPECT_TRUE(dialog->isVisible());
                                  dialog->edFBOperator->SetEditValue(QVariant::fromValue<qlonglong>(kVisitor));
                                  dialog->edFBType->setCurrentIndex(2);
                                  dialog->edSatisfaction->setCurrentIndex(1);
                                  dialog->edFeedBack->setPlainText(QStringLiteral("已告知取件时间"));
                                  Shot(dialog, "RepairControlVisit");
                                  // With the operator filled in, the same OK stores the visit and
                                  // closes the dialog.
                                  dialog->actOk->trigger();
                              },
                              ModalAnswers::Button(0)});
        form->actFeedBack->trigger();
        // Only the tip leaves a text here; the dialog answered by the callback adds none.
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("请选择回访员")});
    }
    // Type and satisfaction are stored as the index chosen in their boxes, so entries 2 and 1 read
    // back as 2 1.
    EXPECT_EQ(Value(QStringLiteral("SELECT FBTYPE || ' ' || SATISFACTION || ' ' || FEEDBACK FROM REPAIRCONTROL WHERE "
                                   "CONTROLTYPE = 2 AND REPAIRINDETIALID = 97011"))
                  .toString(),
              QStringLiteral("2 1 已告知取件时间"));
    // The test runs no query of its own after the dialog, so the list must have picked up the
    // visit by itself.
    EXPECT_FALSE(form->CurrentValue(QStringLiteral("FBDate")).isNull());

    // The history lists it; its deletion reaches the server.
    TfmRepairControl history(QStringLiteral("智能手机"), {QStringLiteral("97011")}, 2);
    history.pcFeedBack->setCurrentWidget(history.tsFeedBackHistory);
    EXPECT_EQ(history.pcFeedBack->tabText(1), QStringLiteral("回访历史"));
    // The history page has nothing to confirm: deleting works at once, without OK.
    EXPECT_FALSE(history.actOk->isVisible());
    // An ASSERT, because the lines below read row 0 and delete the current record.
    ASSERT_EQ(history.cdsFeedBack.RecordCount(), 1);
    history.show();
    Shot(&history, "RepairControlVisitHistory");
    EXPECT_EQ(history.cvFeedBack->Value(0, history.cvFeedBack->GetColumnByFieldName(QStringLiteral("FBOperatorName")))
                  .toString(),
              QStringLiteral("张三"));
    ASSERT_TRUE(history.actDeleteFeedBack->isEnabled());
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        history.actDeleteFeedBack->trigger();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("确定要删除当前回访记录吗？")});
    }
    // Read from the table directly, since an emptied grid alone would not prove that the server
    // deleted the row.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAIRCONTROL WHERE CONTROLTYPE = 2 AND REPAIRINDETIALID = "
                                   "97011")),
              0);
    EXPECT_TRUE(history.cdsFeedBack.IsEmpty());
    // With no record left there is nothing to delete, so the action has to switch itself off.
    EXPECT_FALSE(history.actDeleteFeedBack->isEnabled());
}

// Task 97999 is not among those the setup creates. The dialog still opens for it, and the error
// comes up only when OK sends the settings to the server.
TEST_F(qzRepairManage, AFailedApplyKeepsTheDialogWithTheServersText)
{
    TfmRepairControl dialog(QStringLiteral("智能手机"), {QStringLiteral("97999")}, 1);
    ModalAnswers answers({ModalAnswers::Button(0)});
    dialog.actOk->trigger();
    // Stops the test if there is no text, because first() on an empty list is not allowed.
    ASSERT_EQ(answers.texts.size(), 1);
    // Just the beginning and the server's own message are compared, so any wording around them
    // does not matter.
    EXPECT_TRUE(answers.texts.first().startsWith(QStringLiteral("发生错误："))) << answers.texts.first().toStdString();
    EXPECT_TRUE(answers.texts.first().contains(QStringLiteral("维修任务不存在：97999")))
        << answers.texts.first().toStdString();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}
