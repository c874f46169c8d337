// Column layouts of grids kept in "Config/qzClient.xml" of a temporary home
// folder, and the dialogs that edit them, offscreen.
#include "Actions/qzGridColumnController.h"
#include "fuDoubleGridCustomize.h"
#include "fuGridCustomize.h"
#include "qzClientClasses.h"
#include "qzHomeFolder.h"
#include "qzXml.h"

#include "ModalAnswers.h"
#include "Raised.h"
#include "TestFolders.h"

#include "DADataTable.h"
#include "cxGrid.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QHeaderView>

#include <gtest/gtest.h>

namespace qzGridColumnControllerTest {

// A home folder of its own, and the client configuration read from it.
class GridLayouts : public ::testing::Test
{
protected:
    // home is a member, so its folder exists before this body runs. The instance is dropped last,
    // so the next ClientConfig() is made under the new home folder and not under that of an
    // earlier test.
    GridLayouts()
    {
        SetHomeFolder(home.path());
        // QFile creates no folders, so writeConfig could not open its file without this.
        QDir(home.path()).mkpath(QStringLiteral("Config"));
        TqzClientConfig::DestroyInstance();
    }
    // Runs before home is destroyed, so no configuration of this test is left over for the next
    // one.
    ~GridLayouts() override { TqzClientConfig::DestroyInstance(); }

    QString configFile() const { return TqzClientConfig::GetConfigFileName(); }
    // Gives empty bytes when the file is missing or cannot be opened; stored() then ends in a null
    // element.
    QByteArray configBytes() const
    {
        QFile file(configFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A failed ASSERT_TRUE leaves only this helper, not the calling test. The instance is dropped
    // after the file is closed, so the next ClientConfig() meets the new text.
    void writeConfig(const QString &text)
    {
        QFile file(configFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        TqzClientConfig::DestroyInstance();
    }
    // The stored element of a column (by its name in the file).
    QDomElement stored(const QString &object, const QString &column) const
    {
        // A missing link in the chain yields a null element, and its text() is empty, so a
        // comparison fails without a crash. Names are asked for unescaped: "折扣率(%)" is found
        // although the bytes hold "_x0028__x0025__x0029_".
        const QDomDocument d = qzXml::XmlFromBytes(configBytes());
        return d.documentElement().firstChildElement(QStringLiteral("GridColumnConfig")).firstChildElement(object).firstChildElement(column);
    }

    TestSupport::TempDir home{QStringLiteral("grid-layouts")};
};

// A bill's line grid: the captions given, the owner named "销售单".
struct LineGrid
{
    // All columns show the one field F0, so only the caption tells them apart. The owner's object
    // name becomes the element under GridColumnConfig, and the width 50 is the mark of a column no
    // layout has touched.
    explicit LineGrid(const QStringList &captions)
    {
        owner.setObjectName(QStringLiteral("销售单"));
        table.AddField(TDAFieldDef(QStringLiteral("F0"), TDADataType::String, 10));
        view = grid.CreateView();
        view->SetDataTable(&table);
        for (const QString &caption : captions) {
            TcxGridDBColumn *column = view->CreateColumn(QStringLiteral("F0"), caption);
            column->SetWidth(50);
        }
        grid.resize(800, 200);
        grid.show();
    }
    // Goes by the caption shown now, so a column renamed by a layout is found under its display
    // text only. The result is nullptr when nothing matches, and the tests dereference it at once.
    TcxGridDBColumn *column(const QString &caption) const
    {
        for (int i = 0; i < view->ColumnCount(); ++i) {
            if (view->Column(i)->Caption() == caption)
                return view->Column(i);
        }
        return nullptr;
    }
    // Follows the view's column index, so it reads out the order a layout has produced, hidden
    // columns included.
    QStringList captions() const
    {
        QStringList out;
        for (int i = 0; i < view->ColumnCount(); ++i)
            out << view->Column(i)->Caption();
        return out;
    }
    QObject owner;
    // Declared before grid and so destroyed after it: the view never outlives the table it shows.
    TDADataTable table;
    TcxGrid grid;
    TcxGridDBTableView *view;
};

// The space, the brackets and the percent sign cannot stand in an XML element name, so these
// captions put the name encoding to work.
const QStringList kLines = {QStringLiteral("商品 名称"), QStringLiteral("数量"), QStringLiteral("折扣率(%)"),
                            QStringLiteral("单价")};

TEST_F(GridLayouts, FirstUseWritesNothingAndHidesTaggedColumns)
{
    LineGrid g(kLines);
    // Tag and visibility have to be set before the controller is built, because its constructor
    // reads them. Tag 1 keeps the column managed but hidden by default, while a column already
    // invisible gets no property at all.
    g.column(QStringLiteral("单价"))->Tag = 1;
    TcxGridDBColumn *hidden = g.view->CreateColumn(QStringLiteral("F0"), QStringLiteral("备注"));
    hidden->SetVisible(false);
    TqzGridColumnController controller(&g.owner, g.view);
    EXPECT_TRUE(controller.NeverConfigured());
    // Five columns, but "备注" was hidden beforehand, so four are managed.
    EXPECT_EQ(controller.Properties().size(), 4);
    EXPECT_FALSE(g.column(QStringLiteral("单价"))->Visible());
    EXPECT_FALSE(controller.GetProperty(QStringLiteral("单价"))->DefaultVisible);
    EXPECT_EQ(controller.GetProperty(QStringLiteral("数量"))->Position, 1);
    EXPECT_FALSE(QFile::exists(configFile()));

    // A column without a property changes nothing when resized or moved.
    hidden->SetVisible(true);
    g.view->horizontalHeader()->resizeSection(hidden->Index(), 77);
    g.view->horizontalHeader()->moveSection(hidden->Index(), 0);
    EXPECT_FALSE(QFile::exists(configFile()));

    // Resizing writes the width at once.
    g.view->horizontalHeader()->resizeSection(g.column(QStringLiteral("数量"))->Index(), 123);
    EXPECT_EQ(stored(QStringLiteral("销售单"), QStringLiteral("数量")).firstChildElement(QStringLiteral("Width")).text(),
              QStringLiteral("123"));
    EXPECT_EQ(ClientConfig()->XmlDocument.documentElement().tagName(), QStringLiteral("qzClient"));
}

TEST_F(GridLayouts, TwoVisibleColumnsCaptionedAlikeAreRefused)
{
    LineGrid g({QStringLiteral("商品名称"), QStringLiteral("数量"), QStringLiteral("商品名称")});
    // The message starts with the caption that occurs twice, here at columns 0 and 2.
    EXPECT_EQ(TestSupport::Raised([&] { TqzGridColumnController controller(&g.owner, g.view); }),
              QStringLiteral("商品名称 网格中有相同标题的列!"));
    // Hidden at design, the second one is no managed column.
    g.view->Column(2)->SetVisible(false);
    // An empty string means that nothing was raised.
    EXPECT_EQ(TestSupport::Raised([&] { TqzGridColumnController controller(&g.owner, g.view); }), QString());
}

TEST_F(GridLayouts, ALayoutRoundTripsThroughTheFileAndTheClientConfiguration)
{
    // Saved first, so the layout is later written into a configuration that already holds
    // something; the check of Server below shows that neither displaces the other.
    ClientConfig()->Server = QStringLiteral("10.0.0.9");
    ClientConfig()->SaveXMLConfig();
    {
        LineGrid g(kLines);
        TqzGridColumnController controller(&g.owner, g.view);
        // Changes the caption shown, not the key: the file still names this column after "商品 名称".
        controller.GetProperty(QStringLiteral("商品 名称"))->SetDisplayText(QStringLiteral("品 名"));
        controller.GetProperty(QStringLiteral("折扣率(%)"))->SetWidth(88);
        controller.GetProperty(QStringLiteral("折扣率(%)"))->SetAlignMent(2);
        controller.GetProperty(QStringLiteral("单价"))->SetVisible(false);
        // Moves "数量" from index 1 to the end, which gives 商品 名称, 折扣率(%), 单价, 数量. OnPosChanged then
        // takes the new order into the stored positions.
        g.column(QStringLiteral("数量"))->SetIndex(3);
        controller.OnPosChanged();
    }
    const QByteArray bytes = configBytes();
    // Spaces become "~~"; what a reader refuses of a name is escaped.
    EXPECT_TRUE(bytes.contains("_x007E__x007E_"));
    // The numbers are the characters' hexadecimal codes: 28 for "(", 25 for "%", 29 for ")". In
    // the same way each "~" becomes _x007E_.
    EXPECT_TRUE(bytes.contains("_x0028__x0025__x0029_"));
    EXPECT_FALSE(stored(QStringLiteral("销售单"), QStringLiteral("商品~~名称")).isNull());
    EXPECT_EQ(stored(QStringLiteral("销售单"), QStringLiteral("折扣率(%)")).firstChildElement(QStringLiteral("Alignment")).text(),
              QStringLiteral("2"));
    // The login's load of the configuration reads it and keeps the layout.
    TqzClientConfig::DestroyInstance();
    ClientConfig()->LoadXMLConfig(true);
    EXPECT_EQ(ClientConfig()->Server, QStringLiteral("10.0.0.9"));
    EXPECT_FALSE(ClientConfig()->XmlDocument.documentElement().firstChildElement(QStringLiteral("GridColumnConfig")).isNull());

    // A fresh grid with the design captions, order and width 50, so every difference found below
    // comes from the file.
    LineGrid again(kLines);
    TqzGridColumnController controller(&again.owner, again.view);
    // The file holds four columns and the grid shows four, so the layout fits, although one of
    // them is stored as hidden.
    EXPECT_FALSE(controller.NeverConfigured());
    EXPECT_EQ(again.captions(), QStringList({"品 名", "折扣率(%)", "单价", "数量"}));
    EXPECT_EQ(again.column(QStringLiteral("折扣率(%)"))->Width(), 88);
    EXPECT_EQ(again.column(QStringLiteral("折扣率(%)"))->Alignment(), TcxAlignmentHorz::Right);
    EXPECT_FALSE(again.column(QStringLiteral("单价"))->Visible());
    // The search is by the caption shown; KeyCaption keeps the design caption that ties the
    // property to its element.
    EXPECT_EQ(controller.GetPropertyByCaption(QStringLiteral("品 名"))->KeyCaption, QStringLiteral("商品 名称"));
}

TEST_F(GridLayouts, StoredLayoutsThatNoLongerFitOrHoldBadValues)
{
    // One column fewer than the grid shows: never configured; the next
    // change writes the whole layout anew.
    writeConfig(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><qzClient><GridColumnConfig><销售单>"
                               "<数量><Width>99</Width></数量><单价><Width>99</Width></单价>"
                               "<商品_x007E__x007E_名称><Width>99</Width></商品_x007E__x007E_名称></销售单></GridColumnConfig></qzClient>"));
    {
        LineGrid g(kLines);
        TqzGridColumnController controller(&g.owner, g.view);
        EXPECT_TRUE(controller.NeverConfigured());
        // The stored 99 is not taken even for a column the file does name: a layout is used as a
        // whole or not at all.
        EXPECT_EQ(g.column(QStringLiteral("数量"))->Width(), 50);
        // One resize is enough to store all columns, not just the resized one.
        g.view->horizontalHeader()->resizeSection(0, 70);
        const QDomDocument d = qzXml::XmlFromBytes(configBytes());
        const QDomElement holder =
            d.documentElement().firstChildElement(QStringLiteral("GridColumnConfig")).firstChildElement(QStringLiteral("销售单"));
        ASSERT_FALSE(holder.isNull());
        // Four, not seven: the three old elements are replaced, not added to.
        EXPECT_EQ(holder.childNodes().count(), 4);
    }
    // Without Position: 0, 1, 2 in document order; a width that is no
    // number takes 60, a position that is none the running number; the
    // case of element names does not matter.
    writeConfig(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><qzClient><GridColumnConfig><销售单>"
                               "<单价><Width>wide</Width></单价><数量/>"
                               "<折扣率_x0028__x0025__x0029_><Position>x</Position></折扣率_x0028__x0025__x0029_>"
                               "<商品_x007E__x007E_名称><visible>false</visible><Position>-1</Position></商品_x007E__x007E_名称>"
                               "</销售单></GridColumnConfig></qzClient>"));
    LineGrid g(kLines);
    TqzGridColumnController controller(&g.owner, g.view);
    ASSERT_FALSE(controller.NeverConfigured());
    // The elements stand in the order 单价 0, 数量 1, 折扣率(%) 2, 商品 名称 3. "x" and -1 are both unusable
    // positions, so those two keep their running numbers 2 and 3.
    EXPECT_EQ(g.captions(), QStringList({"单价", "数量", "折扣率(%)", "商品 名称"}));
    EXPECT_EQ(g.column(QStringLiteral("单价"))->Width(), 60);
    EXPECT_FALSE(g.column(QStringLiteral("商品 名称"))->Visible());
    EXPECT_EQ(controller.GetProperty(QStringLiteral("商品 名称"))->Position, 3);
}

TEST_F(GridLayouts, CustomCaptionsThatSwapNamesFindTheirOwnColumns)
{
    // Each column takes the other's name. If stored names were matched against captions already
    // changed, "单价" would find column 0, just renamed from "数量", and both widths would land there.
    // Matching by key caption gives 71 to column 0 and 72 to column 1.
    writeConfig(QStringLiteral("<qzClient><GridColumnConfig><销售单>"
                               "<数量><DisplayText>单价</DisplayText><Width>71</Width></数量>"
                               "<单价><DisplayText>数量</DisplayText><Width>72</Width></单价>"
                               "</销售单></GridColumnConfig></qzClient>"));
    LineGrid g({QStringLiteral("数量"), QStringLiteral("单价")});
    TqzGridColumnController controller(&g.owner, g.view);
    ASSERT_EQ(controller.Properties().size(), 2);
    EXPECT_EQ(g.view->Column(0)->Caption(), QStringLiteral("单价"));
    EXPECT_EQ(g.view->Column(0)->Width(), 71);
    EXPECT_EQ(g.view->Column(1)->Width(), 72);
}

// The dialogs ---------------------------------------------------------------

const QStringList kPrices = {QStringLiteral("商品名称"), QStringLiteral("折扣率(%)"), QStringLiteral("折后单价"),
                             QStringLiteral("税率(%)"),  QStringLiteral("含税单价"),  QStringLiteral("税额")};

// In the editor's table value 0 is the key name, 3 the visibility and 4 the position. A name that
// is not there also gives false.
bool rowVisible(TqzGridCustomizeEditor *editor, const QString &name)
{
    TDADataTable *table = editor->Table();
    for (int row = 0; row < table->RecordCount(); ++row) {
        if (table->RowValues(row).value(0).toString() == name)
            return table->RowValues(row).value(3).toBool();
    }
    return false;
}

// Rows change places with MoveUp and MoveDown, so a row number is looked up afresh for each use;
// -1 means no such name.
int rowOf(TqzGridCustomizeEditor *editor, const QString &name)
{
    for (int row = 0; row < editor->Table()->RecordCount(); ++row) {
        if (editor->Table()->RowValues(row).value(0).toString() == name)
            return row;
    }
    return -1;
}

// The user's click on a row's "是否显示" check box.
void clickVisible(TqzGridCustomizeEditor *editor, const QString &name, bool visible)
{
    // Goes through the view's model with the check state role, as a real click does, so the
    // editor's coupling and read-only rules run. Writing to the table directly would be another
    // path.
    const QModelIndex cell = editor->View()->model()->index(rowOf(editor, name), 3);
    editor->View()->model()->setData(cell, visible ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

TEST_F(GridLayouts, CoupledColumnsFollowAndPositionsStayInOrder)
{
    LineGrid g(kPrices);
    TqzGridColumnController controller(&g.owner, g.view);
    TfmGridCustomize dialog(&controller);
    TqzGridCustomizeEditor *editor = dialog.Editor();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("列配置"));
    // Hiding the tax amount takes the tax rate and the price with tax along, while the discount
    // columns are a group of their own. The coupling works both ways: showing "折后单价" again brings
    // "折扣率(%)" back.
    clickVisible(editor, QStringLiteral("税额"), false);
    EXPECT_FALSE(rowVisible(editor, QStringLiteral("税率(%)")));
    EXPECT_FALSE(rowVisible(editor, QStringLiteral("含税单价")));
    EXPECT_TRUE(rowVisible(editor, QStringLiteral("折扣率(%)")));
    clickVisible(editor, QStringLiteral("折后单价"), false);
    EXPECT_FALSE(rowVisible(editor, QStringLiteral("折扣率(%)")));
    clickVisible(editor, QStringLiteral("折后单价"), true);
    EXPECT_TRUE(rowVisible(editor, QStringLiteral("折扣率(%)")));
    EXPECT_FALSE(rowVisible(editor, QStringLiteral("税额")));

    // The focus goes with the moved row, so two clicks carry "商品名称" from row 0 to row 2.
    editor->View()->SetFocusedRowIndex(0);
    dialog.btnDown->click();
    dialog.btnDown->click();
    editor->View()->SetFocusedRowIndex(5);
    dialog.btnUp->click();
    // "税额" was just moved up from row 5 to 4. The first MoveDown brings it back to 5, the second
    // returns false at the end, and the third is not called.
    EXPECT_FALSE(editor->MoveDown() && editor->MoveDown() && editor->MoveDown());
    QList<int> positions;
    QStringList names;
    for (int row = 0; row < editor->Table()->RecordCount(); ++row) {
        positions << editor->Table()->RowValues(row).value(4).toInt();
        names << editor->Table()->RowValues(row).value(0).toString();
    }
    EXPECT_EQ(positions, QList<int>({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(names, QStringList({"折扣率(%)", "折后单价", "商品名称", "税率(%)", "含税单价", "税额"}));

    // Apply saves; exit afterwards keeps what apply saved.
    QList<bool> changed;
    controller.OnChangeVisible = [&](bool visible, TcxGridDBColumn *) { changed << visible; };
    dialog.btnApply->click();
    // One call for each of the six columns, also for those whose visibility stayed the same.
    EXPECT_EQ(changed.size(), 6);
    // Made after Apply, so it lives only in the editor's table, and Exit drops it.
    clickVisible(editor, QStringLiteral("商品名称"), false);
    dialog.btnExit->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(g.captions(), QStringList({"折扣率(%)", "折后单价", "商品名称", "税率(%)", "含税单价", "税额"}));
    EXPECT_TRUE(g.column(QStringLiteral("商品名称"))->Visible());
    EXPECT_FALSE(g.column(QStringLiteral("税额"))->Visible());
    EXPECT_EQ(stored(QStringLiteral("销售单"), QStringLiteral("税额")).firstChildElement(QStringLiteral("Visible")).text(),
              QStringLiteral("False"));
    EXPECT_EQ(stored(QStringLiteral("销售单"), QStringLiteral("商品名称")).firstChildElement(QStringLiteral("Position")).text(),
              QStringLiteral("2"));
}

TEST_F(GridLayouts, ASystemColumnKeepsItsVisibility)
{
    LineGrid g(kPrices);
    TqzGridColumnController controller(&g.owner, g.view);
    // The table handed in stands on the row being changed, so the handler can decide by its Name
    // field and answer through the reference.
    controller.OnGetColumnReadOnly = [](TDADataTable *table, bool &readOnly) {
        readOnly = table->FieldByName(QStringLiteral("Name")).AsString() == QStringLiteral("商品名称");
    };
    TfmGridCustomize dialog(&controller);
    {
        // Has to exist before the click, as the message opens modally inside it and something must
        // answer. The block ends the answers before the next click, which is to raise no message.
        ModalAnswers answers({ModalAnswers::Button(0)});
        clickVisible(dialog.Editor(), QStringLiteral("商品名称"), false);
        EXPECT_EQ(answers.texts, QStringList({"此列是系统列，不能修改其可见性!"}));
    }
    EXPECT_TRUE(rowVisible(dialog.Editor(), QStringLiteral("商品名称")));
    clickVisible(dialog.Editor(), QStringLiteral("税额"), false);
    EXPECT_FALSE(rowVisible(dialog.Editor(), QStringLiteral("税额")));
    dialog.btnOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(g.column(QStringLiteral("商品名称"))->Visible());
    // Never clicked itself; it was hidden by its coupling to "税额".
    EXPECT_FALSE(g.column(QStringLiteral("含税单价"))->Visible());
}

TEST_F(GridLayouts, TheDoubleDialogSavesBothGrids)
{
    LineGrid upper(kPrices);
    LineGrid lower({QStringLiteral("批号"), QStringLiteral("数量")});
    // Both owners are named "销售单", so the third argument keeps the two layouts apart as child
    // elements below it.
    TqzGridColumnController top(&upper.owner, upper.view, QStringLiteral("上表"));
    TqzGridColumnController bottom(&lower.owner, lower.view, QStringLiteral("下表"));
    TfmDoubleGridCustomize dialog(&top, &bottom);
    // Record numbers count from 1, so this is "折扣率(%)", the column at index 1 below. The focused
    // row index used for the lower grid counts from 0.
    dialog.UpperEditor()->Table()->SetRecNo(2);
    dialog.UpperEditor()->Table()->Edit();
    dialog.UpperEditor()->Table()->FieldByName(QStringLiteral("DisplayText")).SetValue(QStringLiteral("折扣"));
    dialog.UpperEditor()->Table()->Post();
    dialog.LowerEditor()->View()->SetFocusedRowIndex(1);
    dialog.btnLowerUp->click();
    dialog.btnOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(upper.view->Column(1)->Caption(), QStringLiteral("折扣"));
    EXPECT_EQ(lower.captions(), QStringList({"数量", "批号"}));
    const QDomDocument d = qzXml::XmlFromBytes(configBytes());
    const QDomElement owner = d.documentElement().firstChildElement(QStringLiteral("GridColumnConfig")).firstChildElement(QStringLiteral("销售单"));
    // Names are unescaped when the bytes are read, so the escaped spelling finds nothing while the
    // plain one on the next line does.
    EXPECT_EQ(owner.firstChildElement(QStringLiteral("上表")).firstChildElement(QStringLiteral("折扣率_x0028__x0025__x0029_")).isNull(), true);
    EXPECT_EQ(owner.firstChildElement(QStringLiteral("上表")).firstChildElement(QStringLiteral("折扣率(%)")).firstChildElement(QStringLiteral("DisplayText")).text(),
              QStringLiteral("折扣"));
    EXPECT_EQ(owner.firstChildElement(QStringLiteral("下表")).firstChildElement(QStringLiteral("数量")).firstChildElement(QStringLiteral("Position")).text(),
              QStringLiteral("0"));
}

} // namespace qzGridColumnControllerTest
