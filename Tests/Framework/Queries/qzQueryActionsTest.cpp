// The three queries of the built qzQueries.so run over 127.0.0.1 on a
// copy of the demo profile with a purchase and a sale of cola posted: the
// conditions bound anew for every run, the messages to the main window,
// the bands of the result view, the class picture, the goods-class tree
// and the account tree, and the query operations that do not fit.

#include "QueryClientFixture.h"

#include "Raised.h"

#include <QtCore/QRegularExpression>

#include "qzClientIntf.h"
#include "qzProgressBar.h"

#include "DARemoteDataAdapter.h"
#include "TRODefinition.h"
#include "TRORemoteService.h"
#include "cxImageList.h"

using namespace QueryTest;

namespace {

// The tests share one running client, with a data copy of its own. Most of them open a query by
// its caption, set the date range, run it, and then compare the handler's table, the view and the
// messages that the main window received.
class qzQueryActions : public QueryClientFixture
{
protected:
    static void SetUpTestSuite() { StartClient(QStringLiteral("QueryActions.WDB")); }
    static void TearDownTestSuite() { StopClient(); }

    // A clock that answers the readings in turn.
    static std::function<qint64()> Clock(QList<qint64> readings)
    {
        // The lambda keeps its own copy of the list and is mutable, because each call takes one
        // reading off the front. Once the list is used up it answers 0.
        return [readings]() mutable { return readings.isEmpty() ? 0 : readings.takeFirst(); };
    }
    // Looks through all bands, inner ones included, and returns the first with this caption. A
    // missing band is recorded as a failure naming the caption.
    static TcxGridBand *BandOf(TcxGridDBBandedTableView *view, const char *caption)
    {
        for (int b = 0; b < view->BandCount(); ++b)
            if (view->Band(b)->Caption() == TestSupport::Text(caption))
                return view->Band(b);
        ADD_FAILURE() << "no band " << caption;
        return nullptr;
    }
};

TEST_F(qzQueryActions, EachRunBindsTheEditorsAgainAndTellsTheMainWindow)
{
    auto *action = Open("单据搜索");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->MethodName, QStringLiteral("ExecuteQuery"));
    SetRange(action, Day(7), Day(0));
    // Take hands over the messages collected so far and empties the list. Called before a run, it
    // keeps the messages of opening the tab out of the comparison.
    window->Take();
    action->TickCount = Clock({1000, 3347});
    action->DoQuery();
    // 1132 marks the start and 1131 carries the time taken. The readings 1000 and 3347 are 2347 ms
    // apart, sent as 2 whole seconds and 34 hundredths, with the last 7 ms cut off.
    EXPECT_EQ(window->Take(), (QList<Message>{{1132, 0, 0}, {1131, 2, 34}}));
    QStringList codes = Column(action->QueryDataTable, "CODE_");
    EXPECT_TRUE(codes.contains(QStringLiteral("Q95000"))) << codes.join(u',').toStdString();
    EXPECT_TRUE(codes.contains(QStringLiteral("Q95010")));

    // The tool bar's command runs the query with the editors as they are
    // now: only the day of the sale.
    SetRange(action, Day(2), Day(2));
    action->GetFormIntf()->FindAction(QStringLiteral("actQuery"))->trigger();
    codes = Column(action->QueryDataTable, "CODE_");
    // Exactly one: the rows of the second run replace those of the first. If they were added
    // instead, the sale would be listed twice and the purchase would still be there.
    EXPECT_EQ(codes.count(QStringLiteral("Q95010")), 1) << codes.join(u',').toStdString();
    EXPECT_FALSE(codes.contains(QStringLiteral("Q95000")));
    EXPECT_EQ(action->ParamObject->GetParamCount(), 1) << "the items of the first run are gone";
    TcxGridDBTableView *view = action->GetFormIntf()->GetQueryView();
    EXPECT_EQ(view->RecordCount(), action->QueryDataTable->RecordCount());

    // A double click on a bill found opens it: here, without the bill
    // module, the user is told that it is missing.
    view->SetFocusedRowIndex(0);
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        ASSERT_TRUE(view->OnCellDblClick);
        // The handler is called directly in place of a real double click, so the row it works on
        // is the one focused just before.
        view->OnCellDblClick(view);
        EXPECT_EQ(answers.texts, QStringList{TestSupport::Text("单据模块没有载入，系统不能运行！")});
    }
}

TEST_F(qzQueryActions, QueriesThatDoNotFitStopCleanlyWithoutATime)
{
    auto *action = Open("单据搜索");
    ASSERT_NE(action, nullptr);
    TDADataTable *table = action->QueryDataTable;
    // Checks what has to hold after every failed run: the start was announced but no time, the
    // table's controls are enabled again, and no progress window is left showing. Take empties the
    // list, so each call sees only the messages of its own run.
    const auto expectStopped = [&](const QString &text, const QString &expected) {
        EXPECT_EQ(text, expected);
        EXPECT_EQ(window->Take(), (QList<Message>{{1132, 0, 0}})) << "no time is reported";
        EXPECT_FALSE(table->ControlsDisabled());
        EXPECT_FALSE(SimpleProgressBarObject()->Window() && SimpleProgressBarObject()->Window()->isVisible());
    };
    window->Take();

    action->MethodName = QStringLiteral("GetTreeDataSet");
    expectStopped(TestSupport::Raised([&] { action->DoQuery(); }),
                  TestSupport::Text("服务器上的方法定义不正确！方法名：GetTreeDataSet"));

    // An operation whose data set name is a number.
    const auto definition = TRODefinition::Parse(R"(<?xml version="1.0" encoding="utf-8"?>
<Library Name="QueryTestLib" UID="{7A0C7E3E-3E55-4C1B-9C1E-1D5E4A1B2C3D}" Version="3.0">
  <Services>
    <Service Name="qzQueryService" UID="{7A0C7E3E-3E55-4C1B-9C1E-1D5E4A1B2C3E}">
      <Interface UID="{7A0C7E3E-3E55-4C1B-9C1E-1D5E4A1B2C3F}">
        <Operation Name="GetData">
          <Parameter Name="Result" DataType="Binary" Flag="Result"/>
        </Operation>
        <Operation Name="UpdateData">
          <Parameter Name="Result" DataType="Binary" Flag="Result"/>
          <Parameter Name="aDelta" DataType="Binary" Flag="In"/>
        </Operation>
        <Operation Name="ExecuteQueryByNumber">
          <Parameter Name="Result" DataType="Binary" Flag="Result"/>
          <Parameter Name="ADataSetName" DataType="Integer" Flag="In"/>
          <Parameter Name="AParamList" DataType="Binary" Flag="In"/>
        </Operation>
      </Interface>
    </Service>
  </Services>
</Library>)");
    // The adapter takes its method definitions from the XML above, in which ADataSetName is an
    // Integer. That makes the parameter types wrong for a query without any change to the server.
    TDARemoteDataAdapter numbered(std::make_shared<TRORemoteService>(QStringLiteral("qzQueryService"),
                                                                      Framework()->GetChannel(), definition));
    // The handler only borrows this local adapter. Its own one is kept and put back before the
    // test goes on, as the local one ends with the test.
    TDARemoteDataAdapter *own = std::exchange(action->QueryDataAdapter, &numbered);
    action->MethodName = QStringLiteral("ExecuteQueryByNumber");
    expectStopped(TestSupport::Raised([&] { action->DoQuery(); }),
                  TestSupport::Text("查询方法的参数类型不正确！方法名：ExecuteQueryByNumber"));
    action->QueryDataAdapter = own;

    action->MethodName = QStringLiteral("ExecuteQuery");
    // Kept because the following cases overwrite the name; it is put back after each of them.
    const QString name = table->LogicalName();
    table->SetLogicalName(QString());
    expectStopped(TestSupport::Raised([&] { action->DoQuery(); }), TestSupport::Text("查询数据集没有指定！"));
    table->SetLogicalName(name);

    // The server's refusal passes through unchanged.
    table->SetLogicalName(QStringLiteral("NoSuchQuery"));
    QString refusal;
    try {
        action->DoQuery();
    } catch (const std::exception &e) {
        // Caught here and not through Raised because the server's text has to go through
        // GetErrorMessage before it can be compared with the plain message.
        refusal = TqzClientUtils::GetErrorMessage(QString::fromUtf8(e.what()));
    }
    expectStopped(refusal, TestSupport::Text("找不到名为NoSuchQuery的数据集！"));
    table->SetLogicalName(name);
}

TEST_F(qzQueryActions, StoredProcedureQueriesSumTheirFiguresUnderBandsThatFollowTheirColumns)
{
    auto *action = Open("商品销售汇总");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->MethodName, QStringLiteral("ExecuteQueryBySP"));
    // The range ends on the very day of the sale, so the quantity of 100 below is found only if
    // the end day counts in full.
    SetRange(action, Day(7), Day(2));
    action->DoQuery();
    TDADataTable *table = action->QueryDataTable;
    // Locate also makes the found row the current one. The field values below, and RecNo further
    // down, are read from that row.
    ASSERT_TRUE(table->Locate(QStringLiteral("CODE_"), {QStringLiteral("YL001")}))
        << Column(table, "CODE_").join(u',').toStdString();
    EXPECT_DOUBLE_EQ(table->FieldByName(QStringLiteral("QTY")).AsFloat(), 100) << "the end day is inside the range";
    EXPECT_DOUBLE_EQ(table->FieldByName(QStringLiteral("TOTALMONEY")).AsFloat(), 500);
    TcxGridDBBandedTableView *view = View(action);
    ASSERT_NE(view, nullptr);
    // Money to the cent and the rate as its style says.
    {
        // RecNo counts from 1 and the rows of the model from 0.
        const int row = table->RecNo() - 1;
        const auto shown = [&](const char *field) {
            // Reads the text that the view displays, not the value in the table, since the number
            // formats are applied only there.
            return view->model()
                ->data(view->model()->index(row, view->GetColumnByFieldName(QLatin1String(field))->Index()))
                .toString();
        };
        EXPECT_EQ(shown("TOTALMONEY"), QStringLiteral("500.00"));
        // Only the form is checked, not the amount: an optional minus, digits with thousands
        // separators and two decimals. The rate below has one decimal and no separators.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?[0-9,]+\\.[0-9]{2}$")).match(shown("PROFIT")).hasMatch())
            << shown("PROFIT").toStdString();
        // The profit rate in the cost styles' one decimal.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?[0-9]+\\.[0-9]$")).match(shown("PROFITRATE")).hasMatch())
            << shown("PROFITRATE").toStdString();
    }
    EXPECT_TRUE(view->ShowFooter());
    // The expected footer is added up from all rows of the result, so the check does not depend on
    // which other goods were sold in the range.
    double qty = 0;
    for (const QString &value : Column(table, "QTY"))
        qty += value.toDouble();
    EXPECT_DOUBLE_EQ(view->FooterValue(view->GetColumnByFieldName(QStringLiteral("QTY"))).toDouble(), qty);

    // A band whose columns are all hidden is hidden, and shows again with
    // one of them.
    for (const char *field : {"COSTSUM", "PROFIT", "PROFITRATE"})
        view->GetColumnByFieldName(QLatin1String(field))->SetVisible(false);
    // The test calls BandLayout itself after changing the columns, and only then looks at the
    // bands. One visible column is enough to bring the band back.
    action->BandLayout();
    EXPECT_FALSE(BandOf(view, "成本")->Visible());
    EXPECT_TRUE(BandOf(view, "销售")->Visible());
    view->GetColumnByFieldName(QStringLiteral("PROFIT"))->SetVisible(true);
    action->BandLayout();
    EXPECT_TRUE(BandOf(view, "成本")->Visible());
}

TEST_F(qzQueryActions, AParentBandHidesWithItsInnerBandsAndAnEmptyBandKeepsItsState)
{
    auto *action = Open<TqzTreeQueryActionHandler>("库存收发汇总");
    ASSERT_NE(action, nullptr);
    TcxGridDBBandedTableView *view = View(action);
    // These are the columns of the two inner bands, so after the layout the band around them has
    // nothing left to show.
    for (const char *field : {"INQTY", "INCOSTSUM", "OUTQTY", "OUTCOSTSUM"})
        view->GetColumnByFieldName(QLatin1String(field))->SetVisible(false);
    // Two bands without columns, one visible and one hidden. The layout must leave both as they
    // are: treating "no visible column" as a reason to hide would wrongly hide the first.
    TcxGridBand *shown = view->CreateBand(QStringLiteral("备用"));
    TcxGridBand *hidden = view->CreateBand(QStringLiteral("隐藏"));
    hidden->SetVisible(false);
    action->BandLayout();
    EXPECT_FALSE(BandOf(view, "入库")->Visible());
    EXPECT_FALSE(BandOf(view, "出库")->Visible());
    EXPECT_FALSE(BandOf(view, "收发")->Visible()) << "nothing under it shows";
    EXPECT_TRUE(BandOf(view, "期初")->Visible());
    EXPECT_TRUE(shown->Visible());
    EXPECT_FALSE(hidden->Visible());

    // One column brings back its own band and the parent, while the other inner band stays hidden:
    // visibility passes upwards, not sideways.
    view->GetColumnByFieldName(QStringLiteral("OUTQTY"))->SetVisible(true);
    action->BandLayout();
    EXPECT_TRUE(BandOf(view, "出库")->Visible());
    EXPECT_TRUE(BandOf(view, "收发")->Visible());
    EXPECT_FALSE(BandOf(view, "入库")->Visible());
}

TEST_F(qzQueryActions, TheClassMarkerColumnShowsTheClassPicture)
{
    auto *action = Open("单据搜索");
    TcxGridDBTableView *view = action->GetFormIntf()->GetQueryView();
    // Two marker columns with the same caption, one hidden and one visible, show that visibility
    // decides which of them gets the picture.
    TcxGridDBColumn *hiddenMarker = view->CreateColumn(QStringLiteral("ISCLASS"), TestSupport::Text("类标识"));
    hiddenMarker->SetVisible(false);
    TcxGridDBColumn *marker = view->CreateColumn(QStringLiteral("CLASSFLAG"), TestSupport::Text("类标识"));
    // Called by hand because the two columns were added after the tab had been opened.
    action->BeforeCreateGridColumnController();
    EXPECT_EQ(hiddenMarker->PropertiesClassName(), QString()) << "only a visible column";
    ASSERT_EQ(marker->PropertiesClassName(), QStringLiteral("TcxImageComboBoxProperties"));
    auto *properties = qobject_cast<TcxImageComboBoxProperties *>(marker->Properties());
    // One item is enough: the value "类" is shown as picture 11 of the application's small images.
    // Any other value has no item, and with descriptions off no text stands beside the picture.
    ASSERT_EQ(properties->Items.size(), 1);
    EXPECT_EQ(properties->Items[0].Value.toString(), TestSupport::Text("类"));
    EXPECT_EQ(properties->Items[0].ImageIndex, 11);
    EXPECT_FALSE(properties->ShowDescriptions);
    EXPECT_EQ(properties->Images, Framework()->GetAppHost()->GetSmallImageList());
    EXPECT_FALSE(properties->Image(TestSupport::Text("类")).isNull());
}

TEST_F(qzQueryActions, TheClassTreeGetsItsRootOnceAndAChosenClassRunsTheQuery)
{
    auto *action = Open<TqzTreeQueryActionHandler>("库存收发汇总");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->TreeType, ttGoods);
    TDADataTable *tree = action->TreeDataSet;
    // The root is an added row with the key -1. Counting it, and not just looking for it, is what
    // reveals a second one after the tree is read again.
    const auto roots = [&] { return Column(tree, "ID_").count(QStringLiteral("-1")); };
    EXPECT_EQ(roots(), 1);
    EXPECT_TRUE(tree->Locate(QStringLiteral("ID_"), {-1}));
    EXPECT_EQ(tree->FieldByName(QStringLiteral("NAME_")).AsString(), TestSupport::Text("所有类别"));
    EXPECT_TRUE(tree->Locate(QStringLiteral("ID_"), {kColaClass}));
    action->InitTree();
    EXPECT_EQ(roots(), 1) << "read again, the tree keeps one root";
    EXPECT_FALSE(action->IsUpdating);

    SetRange(action, Day(7), Day(0));
    window->Take();
    auto *treeList = qobject_cast<TcxDBTreeList *>(Control(action, "tlTree"));
    ASSERT_NE(treeList, nullptr);
    // Focusing the class is the whole trigger: the test never calls DoQuery here, yet the result
    // is filled afterwards.
    ASSERT_TRUE(treeList->SetFocusedKey(kColaClass));
    const QList<Message> messages = window->Take();
    // A run started from the tree sends only the time, unlike DoQuery on the search above, which
    // sends 1132 first.
    ASSERT_EQ(messages.size(), 1) << "the time, and no start of a query";
    EXPECT_EQ(std::get<0>(messages[0]), 1131u);
    TDADataTable *result = action->QueryDataTable;
    ASSERT_TRUE(result->Locate(QStringLiteral("GOODSID"), {kCola})) << Column(result, "CODE_").join(u',').toStdString();
    EXPECT_DOUBLE_EQ(result->FieldByName(QStringLiteral("INQTY")).AsFloat(), 160);
    EXPECT_DOUBLE_EQ(result->FieldByName(QStringLiteral("OUTQTY")).AsFloat(), 100);
    // Checked over every row, as finding cola alone would not show that the goods of other classes
    // were left out.
    for (const QString &classId : Column(result, "GOODSCLASS_ID"))
        EXPECT_EQ(classId.toLongLong(), kColaClass) << "only goods of the class chosen";
    Shot(action->GetActionForm(), "query-tab");
}

TEST_F(qzQueryActions, TheAccountTreeAsksForTheShopsAccountsWithoutLeaves)
{
    auto *action = Open<TqzTreeQueryActionHandler>("库存收发汇总");
    ASSERT_NE(action, nullptr);
    // Setting the type does not reload the tree in this test's order of steps; InitTree comes
    // after it and reads the accounts.
    action->SetTreeType(ttAccount);
    action->InitTree();
    TDARemoteDataAdapter *adapter = action->AccountAdapter();
    ASSERT_NE(adapter, nullptr);
    // The parameters are read back from the adapter's own request after the load, so this checks
    // what was asked for and not what the server answered.
    TRODynamicRequest &request = adapter->GetDataCall();
    EXPECT_EQ(request.MethodName(), QStringLiteral("GetChildAccountsByParentCodeList"));
    EXPECT_EQ(request.ParamByName(u"AShopId").Value().toLongLong(), 2);
    EXPECT_EQ(request.ParamByName(u"AExcludeLeaf").Value().toBool(), true);
    EXPECT_EQ(request.ParamByName(u"AHistoryId").Value().toLongLong(), 0);
    EXPECT_EQ(action->TreeList->ParentField, QStringLiteral("Parent_Id"));
    // The account tree is given the same root row with the key -1 as the goods tree.
    EXPECT_TRUE(action->TreeDataSet->Locate(QStringLiteral("ID_"), {-1}));
    // Puts back the type that this action has when it is opened.
    action->SetTreeType(ttGoods);
}

} // namespace
