// The query form of the plug-in modules and its locate dialog, on a sales
// query registered by the test, over 127.0.0.1 on a copy of the demo
// profile with a purchase and a sale of cola posted, offscreen: the fast
// dates on a set day, the date checks, Esc while a query runs, the header
// fields of "Config/qzQueryHeaderFooter.xml", and the locator's three
// directions with and without case.

#include "QueryClientFixture.h"

#include "fuQueryAction.h"
#include "fuQueryResultLocator.h"

#include "Raised.h"

#include "qzClientClock.h"
#include "qzHomeFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>

using namespace QueryTest;
using TestSupport::Text;

namespace {

constexpr qint64 kTestQueryId = 990101;

// The goods sold in the date range (the sales report of the demo profile).
class TfmTestSaleQuery : public TfmQueryAction
{
    Q_OBJECT
public:
    // Q_INVOKABLE is what allows QMetaObject::newInstance to call this constructor. RegisterSelf
    // hands over only the form's staticMetaObject, so the form can be created without its type
    // being named there.
    Q_INVOKABLE explicit TfmTestSaleQuery(QWidget *parent = nullptr) : TfmQueryAction(parent)
    {
        cdsQuery.SetLogicalName(QStringLiteral("P_REPORT_SALE_GOODS"));
        cvQuery->CreateColumn(QStringLiteral("CODE_"), Text("商品编号"));
        cvQuery->CreateColumn(QStringLiteral("NAME_"), Text("商品名称"));
        cvQuery->CreateColumn(QStringLiteral("QTY"), Text("数量"));
        edNote = new QLineEdit();
        // The object name is the link to the header configuration: a Field with ControlName
        // "edNote" is resolved through it, so renaming the editor here means changing the XML in
        // the header test too.
        edNote->setObjectName(QStringLiteral("edNote"));
        AddCondition(Text("备注"), edNote);
    }
    void BindParams() override
    {
        // The two dates are bound to the editors themselves and the five switches below to the
        // constant 1. The parameter names have to match those of the report named in the
        // constructor.
        TqzQueryParamObject &params = *ParamObject();
        params.AddParamMap(QStringLiteral("STARTDATE"), pcEqual, edBeginDate, false);
        params.AddParamMap(QStringLiteral("ENDDATE"), pcEqual, edEndDate, true);
        for (const char *kind : {"INCLUDESALEBILL", "INCLUDESALERETURNBILL", "INCLUDERETAILBILL",
                                 "INCLUDERETAILRETURNBILL", "LINEMODE"})
            params.AddParamMap(QLatin1String(kind), pcEqual, QVariant(1));
    }
    void InitToolBar() override { AddBarButtons({actQuery, actLocate, actExit}, false); }
    QLineEdit *edNote;
};

// Stands between the form and the inherited query run so that a test can count runs and step into
// the middle of one. The class name matters as well: the header configuration finds its Form entry
// by it.
class TTestSaleQueryAction : public TqzQueryActionHandler
{
    Q_OBJECT
public:
    using TqzQueryActionHandler::TqzQueryActionHandler;
    static void RegisterSelf(const TqzActionClass &cls)
    {
        // The caption is the key for everything that follows: Open finds the action by it, the
        // form shows it in lbCaption, and TearDownTestSuite unregisters by it. All these places
        // need the same text.
        ActionRepository()->RegisterAction(kTestQueryId, Text("测试销售查询"), cls,
                                           &TfmTestSaleQuery::staticMetaObject, atSaleReport);
    }
    void OnInit() override
    {
        TqzQueryActionHandler::OnInit();
        // Assigned after the inherited OnInit, so that this name stands whatever the base class
        // has set.
        MethodName = QStringLiteral("ExecuteQueryBySP");
    }
    void DoQuery() override
    {
        // Counted before anything can fail, so Runs tells how often control got as far as the
        // handler. A query refused by the form's date checks leaves it unchanged.
        ++Runs;
        // The hook runs after the form has entered its querying state and before the inherited
        // query starts, which lets a test look at the form in mid-run.
        if (DuringQuery)
            DuringQuery();
        TqzQueryActionHandler::DoQuery();
    }
    // Never set back to zero, and shared by the whole suite. Tests save the value first and
    // compare with it, rather than expecting an absolute count.
    static inline int Runs = 0;
    // Static, so a test can set it without holding the handler. A hook that captures locals by
    // reference must be cleared before it could run again after the test body has ended; TearDown
    // does this.
    static inline std::function<void()> DuringQuery;
};

class fuQueryAction : public QueryClientFixture
{
protected:
    static void SetUpTestSuite()
    {
        // The client and its copy of the data are started once for all tests of the suite, so what
        // one test changes in them is still there for the next.
        StartClient(QStringLiteral("QueryForm.WDB"));
        // A tab's form is made ready when it shows.
        window->show();
        const TqzActionClass &cls = ActionClassOf<TTestSaleQueryAction>();
        TTestSaleQueryAction::RegisterSelf(cls);
    }
    static void TearDownTestSuite()
    {
        ActionRepository()->UnRegisterAction(Text("测试销售查询"));
        StopClient();
    }
    void TearDown() override
    {
        // Drops the day set by a test, so that the next test does not inherit it. The hook is
        // cleared in the same way, both before the inherited TearDown does its work.
        qzSetClientToday(nullptr);
        TTestSaleQueryAction::DuringQuery = nullptr;
        QueryClientFixture::TearDown();
    }
    static TfmTestSaleQuery *OpenForm()
    {
        auto *action = Open<TTestSaleQueryAction>("测试销售查询");
        if (!action)
            return nullptr;
        // Null comes back both when the action does not open and when its form is of another
        // class, so callers assert on the result before using it.
        return dynamic_cast<TfmTestSaleQuery *>(action->GetFormIntf());
    }
    // Sets the dates without running a query. setCurrentIndex does not send QComboBox::activated,
    // which Qt keeps for a choice made by the user, so ApplyFastDate is called here directly.
    static void ChooseFastDate(TfmQueryAction *form, const char *item)
    {
        const int index = form->edFastDate->findText(Text(item));
        // The assertion leaves only this helper. With an unknown item the failure is recorded, the
        // dates stay as they were, and the caller goes on.
        ASSERT_GE(index, 0) << item;
        form->edFastDate->setCurrentIndex(index);
        form->ApplyFastDate();
    }
};

TEST_F(fuQueryAction, FastDatesFollowTheSetDayWithMondayWeeks)
{
    struct Case
    {
        const char *item;
        QDate today;
        QDate begin;
        QDate end;
    };
    const QDate wednesday(2026, 12, 16);
    // A period that contains today ends today, not on its own last day: this month on 16 December
    // is 1 to 16 December. A past period is complete: last week is Monday 7 to Sunday 13. The
    // last-month rows cross a year (20 January 2027 gives December 2026) and a shorter month (31
    // March gives 1 to 28 February).
    const Case cases[] = {
        {"今天", wednesday, wednesday, wednesday},
        {"昨天", wednesday, QDate(2026, 12, 15), QDate(2026, 12, 15)},
        {"本周", wednesday, QDate(2026, 12, 14), wednesday},
        {"本周", QDate(2026, 12, 20), QDate(2026, 12, 14), QDate(2026, 12, 20)}, // a Sunday
        {"上一周", wednesday, QDate(2026, 12, 7), QDate(2026, 12, 13)},
        {"本月", wednesday, QDate(2026, 12, 1), wednesday},
        {"上一月", QDate(2027, 1, 20), QDate(2026, 12, 1), QDate(2026, 12, 31)},
        {"上一月", QDate(2027, 3, 31), QDate(2027, 2, 1), QDate(2027, 2, 28)},
        {"本年", wednesday, QDate(2026, 1, 1), wednesday},
        {"全部", wednesday, QDate(1900, 1, 1), wednesday},
    };
    TfmTestSaleQuery *form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->lbCaption->text(), Text("测试销售查询"));
    for (const Case &c : cases) {
        // The day is captured by value because the clock stays installed after this pass of the
        // loop. It has to be set before the item is chosen, since the dates are worked out from it
        // at that moment.
        qzSetClientToday([day = c.today] { return day; });
        ChooseFastDate(form, c.item);
        EXPECT_EQ(form->edBeginDate->Date(), c.begin) << c.item << " on " << c.today.toString().toStdString();
        EXPECT_EQ(form->edEndDate->Date(), c.end) << c.item << " on " << c.today.toString().toStdString();
    }
}

TEST_F(fuQueryAction, TheFormOpensOnThisMonthAndClosingTheDropDownQueries)
{
    // The client's day is tied to the real date here, because the expected values below are taken
    // from QDate::currentDate too.
    qzSetClientToday([] { return QDate::currentDate(); });
    TfmTestSaleQuery *form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->edFastDate->currentText(), Text("本月"));
    EXPECT_EQ(form->edBeginDate->Date(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    EXPECT_EQ(form->edEndDate->Date(), QDate::currentDate());

    // The purchase and sale of cola were 3 and 2 days ago.
    const int runs = TTestSaleQueryAction::Runs;
    const int index = form->edFastDate->findText(Text("本年"));
    form->edFastDate->setCurrentIndex(index);
    // Stands for the user's pick in the list, which setCurrentIndex alone does not report.
    emit form->edFastDate->activated(index);
    // One run for both steps together: changing the index and activating the item must not each
    // start a query.
    EXPECT_EQ(TTestSaleQueryAction::Runs, runs + 1);
    EXPECT_FALSE(form->GetIsQuerying());
    // On 1 or 2 January the sale of two days ago belongs to last year; on 1 January, for example,
    // it is dated 30 December. "This year" then does not cover it, so the row is checked only when
    // the years agree.
    if (Day(2).year() == QDate::currentDate().year()) {
        ASSERT_EQ(form->cdsQuery.RecordCount(), 1);
        EXPECT_EQ(Column(&form->cdsQuery, "QTY"), QStringList{QStringLiteral("100")});
    }
    EXPECT_TRUE(form->actExit->isEnabled());
}

TEST_F(fuQueryAction, ABeginAfterTheEndOrAnEmptyDateStopsWithItsTip)
{
    TfmTestSaleQuery *form = OpenForm();
    ASSERT_NE(form, nullptr);
    const int runs = TTestSaleQueryAction::Runs;
    // The smallest wrong order: the begin is one day after the end.
    form->edBeginDate->SetDate(QDate(2026, 3, 2));
    form->edEndDate->SetDate(QDate(2026, 3, 1));
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        form->actQuery->trigger();
        QApplication::processEvents();
        // The whole list of texts is compared, so a second message box would fail the test as well
        // as a wrong text.
        EXPECT_EQ(answers.texts, QStringList{Text("结束日期不能大于起始日期！")});
    }
    // The check stops the command before the handler's DoQuery. The form must also be usable again
    // afterwards, with both commands enabled and no query marked as running.
    EXPECT_EQ(TTestSaleQueryAction::Runs, runs);
    EXPECT_FALSE(form->GetIsQuerying());
    EXPECT_TRUE(form->actExit->isEnabled());
    EXPECT_TRUE(form->actQuery->isEnabled());

    // The end date is still 1 March, so only the begin is missing. The next case turns this round:
    // a valid begin and no end.
    form->edBeginDate->SetDate(QDate());
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        form->actQuery->trigger();
        EXPECT_EQ(answers.texts, QStringList{Text("查询起始日期不能为空，请输入！")});
    }
    form->edBeginDate->SetDate(QDate(2026, 3, 1));
    form->edEndDate->SetDate(QDate());
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        form->actQuery->trigger();
        EXPECT_EQ(answers.texts, QStringList{Text("查询结束日期不能为空，请输入！")});
    }
    // Covers all three refusals, as runs was read before the first of them.
    EXPECT_EQ(TTestSaleQueryAction::Runs, runs);
}

TEST_F(fuQueryAction, EscWhileTheQueryRunsKeepsTheTabAndEscAfterwardsClosesIt)
{
    TfmTestSaleQuery *form = OpenForm();
    ASSERT_NE(form, nullptr);
    const int tabs = pages->count();
    // Both start with the opposite of what is expected later. If the hook were never called, the
    // two checks after the trigger would fail instead of passing by accident.
    bool exitEnabled = true;
    bool querying = false;
    TTestSaleQueryAction::DuringQuery = [&] {
        querying = form->GetIsQuerying();
        exitEnabled = form->actExit->isEnabled();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers the key at once, so Esc is handled while the query is still under
        // way, before the inherited DoQuery begins.
        QApplication::sendEvent(form->cvQuery, &escape);
    };
    form->actQuery->trigger();
    EXPECT_TRUE(querying);
    EXPECT_FALSE(exitEnabled);
    // Esc was pressed in mid-run and the tab is still there. Exit, disabled during the run, is
    // available again once the run has ended.
    EXPECT_EQ(pages->count(), tabs);
    EXPECT_TRUE(form->actExit->isEnabled());

    TTestSaleQueryAction::DuringQuery = nullptr;
    const QPointer<QWidget> alive(form);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form->cvQuery, &escape);
    // Lets queued events run before the tabs are counted, so a close that is posted and not done
    // immediately is seen too.
    QApplication::processEvents();
    EXPECT_EQ(pages->count(), tabs - 1);
}

TEST_F(fuQueryAction, HeaderFieldsComeFromTheConfigurationOfTheHandlersClass)
{
    TfmTestSaleQuery *form = OpenForm();
    ASSERT_NE(form, nullptr);
    form->edNote->setText(Text("月底盘点"));
    form->edBeginDate->SetDate(QDate(2026, 3, 1));
    const QString file = HomeFilePath(QStringLiteral("Config/qzQueryHeaderFooter.xml"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Replaces the whole file on each call, with the given control name in the NOTE field. Writing
    // it twice lets one test cover a control that exists and one that does not.
    auto write = [&](const QString &control) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The entry for TqzOther must be passed over: its field X would make four. The wanted Form
        // and its header element are written in lower case, so names have to match without regard
        // to case. The fields cover three data types: a prefixed one, an upper-case one and an
        // unknown one.
        out.write(QStringLiteral("<Forms><Form name=\"TqzOther\"><Header><Field name=\"X\" Caption=\"x\" "
                                 "ControlName=\"edNote\" ValueProperties=\"Text\"/></Header></Form>"
                                 "<Form name=\"ttestsalequeryaction\"><header>"
                                 "<Field name=\"NOTE\" Caption=\"备注\" Size=\"30\" DataType=\"ftString\" "
                                 "ControlName=\"%1\" ValueProperties=\"Text\"/>"
                                 "<Field name=\"BEGIN\" Caption=\"起始\" DataType=\"DATETIME\" "
                                 "ControlName=\"edBeginDate\" ValueProperties=\"EditValue\"/>"
                                 "<Field name=\"ODD\" Caption=\"怪\" DataType=\"NoSuchType\" "
                                 "ControlName=\"edNote\" ValueProperties=\"Text\"/>"
                                 "</header></Form></Forms>")
                      .arg(control)
                      .toUtf8());
    };
    write(QStringLiteral("edNote"));
    TqzQueryPagerFields header;
    TqzQueryPagerFields footer;
    form->InitHeaderFooter(&header, &footer);
    ASSERT_EQ(header.Count(), 3);
    EXPECT_EQ(header.Items(0)->Name, QStringLiteral("NOTE"));
    EXPECT_EQ(header.Items(0)->Caption, Text("备注"));
    EXPECT_EQ(header.Items(0)->Size, 30);
    // "ftString" is read as String and "DATETIME" as DateTime, while the unknown "NoSuchType" of
    // the third field falls back to String and raises no error.
    EXPECT_EQ(header.Items(0)->FieldType, TDADataType::String);
    EXPECT_EQ(header.Items(0)->Value.toString(), Text("月底盘点"));
    EXPECT_EQ(header.Items(1)->FieldType, TDADataType::DateTime);
    EXPECT_EQ(header.Items(1)->Value.toDate(), QDate(2026, 3, 1));
    EXPECT_EQ(header.Items(2)->FieldType, TDADataType::String);
    EXPECT_EQ(footer.Count(), 0);

    write(QStringLiteral("edGone"));
    TqzQueryPagerFields again;
    // A control that the form does not have stops the call with an error naming it. This also
    // shows that the configuration is read anew on each call, since the same form was filled
    // correctly just before.
    EXPECT_EQ(TestSupport::Raised([&] { form->InitHeaderFooter(&again, &footer); }), Text("找不到控件<edGone> ！"));
    // Having no file at all is a normal state: the call raises nothing and the list stays empty.
    // Removing the file also keeps this configuration from the tests that follow.
    QFile::remove(file);
    TqzQueryPagerFields none;
    form->InitHeaderFooter(&none, &footer);
    EXPECT_EQ(none.Count(), 0);
}

// Rows A1, b2, a3, B4, a5 in one column.
class QueryLocator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table.AddField(TDAFieldDef(QStringLiteral("CODE_"), TDADataType::String, 10));
        table.Open();
        // The row indexes 0 to 4 used in the cases follow this order. In "xA1" the letter stands
        // in the middle, so a hit there shows that the key is looked for anywhere in the text, not
        // only at its start.
        for (const char *code : {"xA1", "b2", "a3", "B4", "a5"})
            table.AddLoadedRow({QString::fromLatin1(code)});
        grid = new TcxGrid(&form);
        view = grid->CreateView();
        view->CreateColumn(QStringLiteral("CODE_"), QStringLiteral("code"));
        view->SetDataTable(&table);
    }
    void TearDown() override { view->SetDataTable(nullptr); }
    int Find(const char *key, TfmQueryResultLocator::TSearchDirection direction, int from, bool caseSensitive)
    {
        // The 0 is the only column of the view. FindRow needs no dialog, and it returns the row
        // instead of moving the focus.
        return TfmQueryResultLocator::FindRow(view, 0, QLatin1String(key), direction, from, caseSensitive);
    }
    // Declared before form and so destroyed after it: the grid, a child of form, goes while the
    // table still exists.
    TDADataTable table;
    QWidget form;
    TcxGrid *grid = nullptr;
    TcxGridDBTableView *view = nullptr;
};

TEST_F(QueryLocator, SearchesInThreeDirectionsWithAndWithoutCase)
{
    using L = TfmQueryResultLocator;
    struct Case
    {
        const char *key;
        L::TSearchDirection direction;
        int from;
        bool caseSensitive;
        int found;
    };
    // Forward starts at the row after from and backward at the row before it, and neither wraps.
    // "a" from 0 without case skips row 0 and finds "a3" in row 2, while "A" from 0 with case
    // gives -1, as its only hit is row 0; from -1 that row is reached. The circle begins at row 0
    // whatever from is: from 4, "a" gives 0 without case and 2 with it.
    const Case cases[] = {
        {"a", L::sdForward, 0, false, 2},   {"a", L::sdForward, 0, true, 2},    {"A", L::sdForward, 0, true, -1},
        {"A", L::sdForward, -1, true, 0},   {"b", L::sdForward, 1, false, 3},   {"b", L::sdForward, 1, true, -1},
        {"a", L::sdBackward, 4, false, 2},  {"A", L::sdBackward, 4, true, 0},   {"a", L::sdBackward, 0, false, -1},
        {"B", L::sdBackward, 4, true, 3},   {"b", L::sdBackward, 3, true, 1},   {"a", L::sdCircle, 4, false, 0},
        {"a", L::sdCircle, 4, true, 2},     {"z", L::sdCircle, 0, false, -1},   {"", L::sdCircle, 3, false, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Find(c.key, c.direction, c.from, c.caseSensitive), c.found)
            << c.key << " direction " << c.direction << " from " << c.from << " case " << c.caseSensitive;
}

TEST_F(fuQueryAction, TheLocatorMovesTheFocusAndFromTheTopFindsTheSameRowTwice)
{
    TfmTestSaleQuery *form = OpenForm();
    ASSERT_NE(form, nullptr);
    // The rows of the query are replaced by fixed ones, so the focus positions below do not depend
    // on the demo data. The field names are those of the form's columns.
    form->cdsQuery.Close();
    form->cdsQuery.SetFieldDefs({TDAFieldDef(QStringLiteral("CODE_"), TDADataType::String, 10),
                                 TDAFieldDef(QStringLiteral("NAME_"), TDADataType::String, 10),
                                 TDAFieldDef(QStringLiteral("QTY"), TDADataType::Float)});
    form->cdsQuery.Open();
    // Without case, "cola" is in rows 0 and 2; with case, "COLA" is only in row 2. The focus
    // starts between them, on row 1.
    for (const char *name : {"Cola", "tea", "COLA light", "juice"})
        form->cdsQuery.AddLoadedRow({QStringLiteral("C"), QString::fromLatin1(name), 1.0});
    form->cvQuery->SetFocusedRowIndex(1);

    TfmQueryResultLocator locator(form);
    QStringList columns;
    for (int i = 0; i < locator.cbGridColumn->count(); ++i)
        columns << locator.cbGridColumn->itemText(i);
    EXPECT_EQ(columns, (QStringList{Text("商品编号"), Text("商品名称"), Text("数量")}));
    EXPECT_TRUE(locator.rbByForward->isChecked());
    // Unchecked means that case is ignored, which is why "cola" can find "COLA light" below.
    EXPECT_FALSE(locator.ckCaseInsensitive->isChecked());
    {
        // No column is chosen when the dialog opens, so the search ends with this message.
        ModalAnswers answers({ModalAnswers::Button(0)});
        locator.actNext->trigger();
        EXPECT_EQ(answers.texts, QStringList{Text("请选择要定位的列！")});
    }
    locator.cbGridColumn->setCurrentIndex(1);
    locator.edKey->setText(QStringLiteral("cola"));
    locator.actNext->trigger();
    // Forward from row 1, the next name containing the key is "COLA light" in row 2.
    EXPECT_EQ(form->cvQuery->FocusedRowIndex(), 2);
    locator.rbByCircle->setChecked(true);
    locator.actNext->trigger();
    EXPECT_EQ(form->cvQuery->FocusedRowIndex(), 0);
    // The circle starts from the top again and not after the focused row, so a repeated search
    // stays on row 0 and does not go on to row 2.
    locator.actNext->trigger();
    EXPECT_EQ(form->cvQuery->FocusedRowIndex(), 0);
    locator.ckCaseInsensitive->setChecked(true); // case counts now
    locator.edKey->setText(QStringLiteral("COLA"));
    locator.actNext->trigger();
    // Still in a circle from the top: "Cola" in row 0 no longer matches, so the search goes on to
    // row 2.
    EXPECT_EQ(form->cvQuery->FocusedRowIndex(), 2);
    locator.rbByBackWard->setChecked(true);
    locator.ckCaseInsensitive->setChecked(false);
    locator.edKey->setText(QStringLiteral("cola"));
    // OK searches as Next does, then closes the dialog as accepted. Backward from row 2 it passes
    // "tea" and stops at "Cola" in row 0.
    locator.actOk->trigger();
    EXPECT_EQ(form->cvQuery->FocusedRowIndex(), 0);
    EXPECT_EQ(locator.result(), QDialog::Accepted);
    Shot(&locator, "fuQueryResultLocator");
    Shot(form, "fuQueryAction");
}

} // namespace

#include "fuQueryActionTest.moc"
