// The designer's commands beyond moving and dropping fields: the file menu
// (open, save as, page settings), pages, groups, find and replace, the
// report menu, the tool bars and the object inspector, lines and pictures,
// rulers and guides. Every entry of the designer window's menu is a
// command the designer has.

#include "ModalAnswers.h"
#include "ReportFixture.h"
#include "TestFolders.h"
#include "frxDesign.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QtCore/QBuffer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QUndoStack>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QWidgetAction>

using namespace ReportFixture;

namespace {

class frxDesign : public testing::Test
{
protected:
    frxDesign() : goods(3), report(goods.DataSet) {}
    TfrxMemoView *Memo(const QString &name) { return dynamic_cast<TfrxMemoView *>(report.Doc.FindComponent(name)); }
    // The text objects of the data band, by name: the bound name and the
    // amount.
    QStringList DataMemos()
    {
        QStringList names;
        for (const auto &object : report.Data->Objects())
            names << object->Name;
        return names;
    }
    Goods goods;
    Report report;
    QTemporaryDir dir;
};

} // namespace

TEST_F(frxDesign, EveryMenuEntryIsACommand)
{
    TfrxDesigner designer(&report.Doc);
    for (const char *name :
         {"Open...", "Save", "Save as...", "Page settings...", "Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Delete Page",
          "Select All", "Group", "Ungroup", "Edit", "Find", "Replace", "Find Next", "Bring to Front", "Send to Back", "Data...",
          "Variables...", "Styles...", "Report Options...", "Standard", "Text", "Frame", "Alignment Palette",
          "Object Inspector", "Data Tree", "Report Tree", "Rulers", "Guides", "Delete Guides", "Options..."}) {
        QAction *command = designer.Command(QString::fromLatin1(name));
        ASSERT_TRUE(command) << name;
        EXPECT_TRUE(command->isEnabled()) << name;
    }
    // The view menu's entries show and hide what they name.
    EXPECT_TRUE(designer.ReportTree()->isHidden());
    designer.Command(QStringLiteral("Report Tree"))->trigger();
    EXPECT_FALSE(designer.ReportTree()->isHidden());
    EXPECT_GT(designer.ReportTree()->topLevelItem(0)->child(0)->childCount(), 3) << "the page's bands";
    designer.Command(QStringLiteral("Alignment Palette"))->trigger();
    EXPECT_TRUE(designer.ToolBar(QStringLiteral("Alignment Palette"))->isHidden());
    designer.Command(QStringLiteral("Rulers"))->trigger();
    EXPECT_TRUE(designer.RulersShown());
}

// The tool bars speak Chinese: their titles, the buttons' captions and tips
// and the view menu's entries that show them.
TEST_F(frxDesign, ToolBarsAndTheirButtonsAreCaptionedInChinese)
{
    TfrxDesigner designer(&report.Doc);
    const auto latin = [](const QString &text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter() && c.unicode() < 0x80; });
    };
    const QList<QToolBar *> bars = designer.findChildren<QToolBar *>();
    ASSERT_GE(bars.size(), 5);
    for (QToolBar *bar : bars) {
        SCOPED_TRACE(bar->objectName().toStdString());
        EXPECT_FALSE(bar->windowTitle().isEmpty());
        EXPECT_FALSE(latin(bar->windowTitle())) << bar->windowTitle().toStdString();
        int buttons = 0;
        for (QAction *action : bar->actions()) {
            if (action->isSeparator() || qobject_cast<QWidgetAction *>(action))
                continue;
            ++buttons;
            EXPECT_FALSE(action->text().isEmpty()) << action->objectName().toStdString();
            EXPECT_FALSE(latin(action->text())) << action->text().toStdString();
            EXPECT_FALSE(latin(action->toolTip())) << action->toolTip().toStdString();
        }
        EXPECT_GT(buttons, 0);
    }
    for (const char *name : {"Standard", "Text", "Frame", "Alignment Palette"})
        EXPECT_FALSE(latin(designer.Command(QString::fromLatin1(name))->text())) << name;
}

TEST_F(frxDesign, OpenSaveAsPageSettingsAndPages)
{
    report.Doc.FileName = dir.filePath(QStringLiteral("style.rpt"));
    report.Doc.SaveToFile(report.Doc.FileName);
    const QByteArray original = report.Doc.SaveToBytes();
    TfrxDesigner designer(&report.Doc);

    // A copy saved elsewhere; the report's own file stays the one saved.
    const QString copy = dir.filePath(QStringLiteral("copy.rpt"));
    designer.SaveCopyAs(copy);
    EXPECT_EQ(report.Doc.FileName, dir.filePath(QStringLiteral("style.rpt")));
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), original);

    // Page settings through the dialog: A5 sets its size, landscape, a
    // margin; undo puts the page back.
    {
        ModalAnswers answers({[](QWidget *w) {
            auto *paper = w->findChild<QComboBox *>(QStringLiteral("PaperSize"));
            ASSERT_TRUE(paper);
            paper->setCurrentIndex(paper->findText(QStringLiteral("A5")));
            w->findChild<QCheckBox *>(QStringLiteral("Landscape"))->setChecked(true);
            w->findChild<QDoubleSpinBox *>(QStringLiteral("LeftMargin"))->setValue(20);
            qobject_cast<QDialog *>(w)->accept();
        }});
        designer.Command(QStringLiteral("Page settings..."))->trigger();
    }
    EXPECT_EQ(report.Page->PaperSize, 11);
    EXPECT_EQ(report.Page->PaperWidth, 148);
    EXPECT_EQ(report.Page->PaperHeight, 210);
    EXPECT_TRUE(report.Page->Landscape);
    EXPECT_EQ(report.Page->LeftMargin, 20);
    designer.UndoStack()->undo();
    EXPECT_EQ(report.Doc.SaveToBytes(), original);

    // A template of two pages opened: the second page shows on its own and
    // can be deleted; the first cannot.
    TfrxReport twoPages;
    twoPages.LoadFromBytes(original);
    auto second = std::make_unique<TfrxReportPage>();
    second->Name = QStringLiteral("Page2");
    second->Add(std::make_unique<TfrxReportSummary>())->Name = QStringLiteral("Summary2");
    twoPages.AddPage(std::move(second));
    twoPages.SaveToFile(dir.filePath(QStringLiteral("two.rpt")));
    ASSERT_TRUE(designer.OpenFile(dir.filePath(QStringLiteral("two.rpt"))));
    ASSERT_EQ(report.Doc.Pages().size(), 2u);
    EXPECT_EQ(report.Doc.FileName, dir.filePath(QStringLiteral("style.rpt"))) << "saving still stores the style";
    designer.SetPageIndex(1);
    EXPECT_EQ(designer.CurrentPage()->Name, QStringLiteral("Page2"));
    designer.Command(QStringLiteral("Delete Page"))->trigger();
    ASSERT_EQ(report.Doc.Pages().size(), 1u);
    designer.Command(QStringLiteral("Delete Page"))->trigger();
    EXPECT_EQ(report.Doc.Pages().size(), 1u);

    // What is no template is refused, and nothing changes.
    QFile garbage(dir.filePath(QStringLiteral("garbage.rpt")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("<TfrxReport Version=\"4.9\"/>");
    garbage.close();
    const QByteArray before = report.Doc.SaveToBytes();
    QString error;
    EXPECT_FALSE(designer.OpenFile(garbage.fileName(), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("不是有效的报表模板："))) << error.toStdString();
    EXPECT_EQ(report.Doc.SaveToBytes(), before);
}

TEST_F(frxDesign, GroupsMoveTogetherAndFindReplaceWalkTheTexts)
{
    TfrxDesigner designer(&report.Doc);
    const QStringList data = DataMemos();
    ASSERT_EQ(data.size(), 2);
    designer.Select(data);
    designer.Command(QStringLiteral("Group"))->trigger();
    EXPECT_GT(Memo(data[0])->GroupIndex, 0);
    EXPECT_EQ(Memo(data[0])->GroupIndex, Memo(data[1])->GroupIndex);
    // Choosing one chooses the group; moving one moves both.
    designer.Select({data[1]});
    EXPECT_EQ(designer.Selection().size(), 2);
    const double left0 = Memo(data[0])->Left;
    designer.MoveObject(data[1], QPointF(Memo(data[1])->Left + 12, 4));
    EXPECT_EQ(Memo(data[0])->Left, left0 + 12);
    EXPECT_EQ(Memo(data[0])->Top, 4);
    designer.Command(QStringLiteral("Ungroup"))->trigger();
    designer.Select({data[1]});
    EXPECT_EQ(designer.Selection(), QStringList{data[1]});

    // Find selects each text holding the words in turn, then says none.
    ASSERT_TRUE(designer.FindText(QStringLiteral("页")));
    const QString first = designer.Selection().value(0);
    EXPECT_TRUE(Memo(first)->Text.contains(QStringLiteral("页")));
    EXPECT_FALSE(designer.FindNext()) << "one page-number text only";
    ASSERT_TRUE(designer.FindText(QStringLiteral("单据明细")));
    const QString amount = designer.Selection().value(0);
    EXPECT_TRUE(designer.FindNext()) << "the summary's sum";
    EXPECT_NE(designer.Selection().value(0), amount);

    const int count = designer.ReplaceText(QStringLiteral("单据明细"), QStringLiteral("明细"));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Memo(amount)->Text, QStringLiteral("[明细.\"金额\"]"));
    designer.UndoStack()->undo();
    EXPECT_EQ(Memo(amount)->Text, QStringLiteral("[单据明细.\"金额\"]"));
}

TEST_F(frxDesign, ReportMenuEditsWhatTheTemplateKeeps)
{
    TfrxDesigner designer(&report.Doc);
    // Variables through their dialog: a row added and filled.
    {
        ModalAnswers answers({[](QWidget *w) {
            auto *table = w->findChild<QTableWidget *>(QStringLiteral("Table"));
            ASSERT_TRUE(table);
            w->findChild<QPushButton *>(QStringLiteral("Add"))->click();
            table->item(0, 0)->setText(QStringLiteral("公司"));
            table->item(0, 1)->setText(QStringLiteral("'上海总部'"));
            qobject_cast<QDialog *>(w)->accept();
        }});
        designer.Command(QStringLiteral("Variables..."))->trigger();
    }
    ASSERT_EQ(report.Doc.Variables.size(), 1u);
    EXPECT_EQ(report.Doc.Variables[0].Name, QStringLiteral("公司"));
    designer.SetStyles({{QStringLiteral("表头"), QStringLiteral("黑体"), 12, true, fsAll}});
    designer.SetDataSetNames({goods.DataSet.UserName});
    designer.SetReportOptions(false, QStringLiteral("销售单"));

    TfrxReport stored;
    stored.LoadFromBytes(report.Doc.SaveToBytes());
    EXPECT_EQ(stored.Variables[0].Expression, QStringLiteral("'上海总部'"));
    ASSERT_EQ(stored.Styles.size(), 1u);
    EXPECT_EQ(stored.Styles[0].Frame, fsAll);
    EXPECT_FALSE(stored.TwoPass);
    EXPECT_EQ(stored.Description, QStringLiteral("销售单"));
    // Each was one step.
    for (int i = 0; i < 4; ++i)
        designer.UndoStack()->undo();
    EXPECT_TRUE(report.Doc.Variables.empty());
    EXPECT_TRUE(report.Doc.TwoPass);
    EXPECT_FALSE(designer.Modified());
}

TEST_F(frxDesign, ToolBarsAndInspectorChangeTheSelectedObjects)
{
    TfrxDesigner designer(&report.Doc);
    const QStringList data = DataMemos();
    designer.Select({data[0]});
    // The inspector lists the object's properties and takes a value; one
    // that does not fit is refused.
    QTableWidget *inspector = designer.Inspector();
    ASSERT_GT(inspector->rowCount(), 10);
    EXPECT_EQ(inspector->item(0, 1)->text(), data[0]);
    EXPECT_TRUE(designer.SetProperty(QStringLiteral("FontSize"), QStringLiteral("12")));
    EXPECT_EQ(Memo(data[0])->FontSize, 12);
    EXPECT_FALSE(designer.SetProperty(QStringLiteral("Frame"), QStringLiteral("Left,Middle")));
    EXPECT_FALSE(designer.SetProperty(QStringLiteral("Name"), data[1])) << "a name taken";
    EXPECT_TRUE(designer.SetProperty(QStringLiteral("Name"), QStringLiteral("NameMemo")));
    EXPECT_EQ(designer.Selection(), QStringList{QStringLiteral("NameMemo")});

    // Frame and alignment tool bars over two objects: the second follows
    // the first.
    designer.Select({QStringLiteral("NameMemo"), data[1]});
    designer.ToolBar(QStringLiteral("Frame"))->findChild<QAction *>(QStringLiteral("FrameNone"))->trigger();
    EXPECT_EQ(Memo(data[1])->Frame, 0);
    Memo(data[1])->Top = 7;
    designer.ToolBar(QStringLiteral("Alignment Palette"))->findChild<QAction *>(QStringLiteral("Align Top"))->trigger();
    EXPECT_EQ(Memo(data[1])->Top, Memo(QStringLiteral("NameMemo"))->Top);

    // Lines and pictures from the standard tool bar's commands, with
    // properties of their own; a guide pulls a new object to it.
    designer.Command(QStringLiteral("Guides"))->trigger();
    designer.AddGuide(Qt::Vertical, 103);
    const QString line = designer.InsertObject(QStringLiteral("Line"), report.Summary, QPointF(101, 0));
    auto *lineView = dynamic_cast<TfrxLineView *>(report.Doc.FindComponent(line));
    ASSERT_TRUE(lineView);
    EXPECT_EQ(lineView->Left, 103);
    designer.Select({line});
    EXPECT_TRUE(designer.SetProperty(QStringLiteral("LineWidth"), QStringLiteral("2")));
    designer.DeleteGuides();
    EXPECT_TRUE(designer.Guides(Qt::Vertical).isEmpty());
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString picture = designer.InsertObject(QStringLiteral("Picture"), report.Summary, QPointF(300, 0), png);
    EXPECT_EQ(dynamic_cast<TfrxPictureView *>(report.Doc.FindComponent(picture))->Picture, png);
    // Both print: the line as a line, the picture as its image.
    report.Doc.PrepareReport();
    bool lineShown = false, pictureShown = false;
    for (const TfrxPreparedItem &item : report.Doc.PreparedPages().Pages.back().Items) {
        lineShown |= item.ObjectName == line && item.IsLine && item.FrameWidth == 2;
        pictureShown |= item.ObjectName == picture && !item.Picture.isNull();
    }
    EXPECT_TRUE(lineShown);
    EXPECT_TRUE(pictureShown);
}

// A style chosen in the text tool bar gives its look to the selected texts
// and is remembered by them; a changed style changes them again.
TEST_F(frxDesign, StylesGiveTheirLookToTheTextsThatNameThem)
{
    report.Doc.Styles = {{QStringLiteral("表头"), QStringLiteral("黑体"), 12, true, fsAll},
                         {QStringLiteral("正文"), QStringLiteral("宋体"), 9, false, 0}};
    TfrxDesigner designer(&report.Doc);
    const QStringList data = DataMemos();
    designer.Select({data[0], data[1]});
    auto *styles = designer.ToolBar(QStringLiteral("Text"))->findChild<QComboBox *>(QStringLiteral("Style"));
    ASSERT_TRUE(styles);
    EXPECT_EQ(styles->count(), 3) << "none and the report's two";
    EXPECT_TRUE(designer.ApplyStyle(QStringLiteral("表头")));
    for (const QString &name : data.mid(0, 2)) {
        EXPECT_EQ(Memo(name)->Style, QStringLiteral("表头"));
        EXPECT_EQ(Memo(name)->FontName, QStringLiteral("黑体"));
        EXPECT_EQ(Memo(name)->FontSize, 12);
        EXPECT_TRUE(Memo(name)->Bold);
        EXPECT_EQ(Memo(name)->Frame, fsAll);
    }
    EXPECT_EQ(styles->currentText(), QStringLiteral("表头"));
    EXPECT_FALSE(designer.ApplyStyle(QStringLiteral("没有")));
    // The inspector names a style too.
    designer.Select({data[1]});
    EXPECT_TRUE(designer.SetProperty(QStringLiteral("Style"), QStringLiteral("正文")));
    EXPECT_EQ(Memo(data[1])->FontSize, 9);
    EXPECT_FALSE(designer.SetProperty(QStringLiteral("Style"), QStringLiteral("没有")));
    // The report's styles change: their texts follow.
    designer.SetStyles({{QStringLiteral("表头"), QStringLiteral("楷体"), 14, false, fsBottom}});
    EXPECT_EQ(Memo(data[0])->FontName, QStringLiteral("楷体"));
    EXPECT_EQ(Memo(data[0])->Frame, fsBottom);
    EXPECT_EQ(Memo(data[1])->FontSize, 9) << "a style gone changes nothing";
    TfrxReport stored;
    stored.LoadFromBytes(report.Doc.SaveToBytes());
    EXPECT_EQ(dynamic_cast<TfrxMemoView *>(stored.FindComponent(data[0]))->Style, QStringLiteral("表头"));
    // Each was one step.
    for (int i = 0; i < 3; ++i)
        designer.UndoStack()->undo();
    EXPECT_TRUE(Memo(data[0])->Style.isEmpty());
    EXPECT_FALSE(designer.Modified());
}

// The grid's options and the guides are the report's: saved with it and
// undone like any change; a template designed with guides shows them.
TEST_F(frxDesign, GuidesAndTheGridAreSavedWithTheReport)
{
    report.Doc.FileName = dir.filePath(QStringLiteral("guides.rpt"));
    {
        TfrxDesigner designer(&report.Doc);
        designer.SetGridOptions(10, false, true);
        designer.AddGuide(Qt::Vertical, 120);
        designer.AddGuide(Qt::Horizontal, 48);
        EXPECT_TRUE(designer.Command(QStringLiteral("Guides"))->isChecked()) << "a guide added shows";
        EXPECT_TRUE(designer.Modified());
        designer.Save();
    }
    TfrxReport stored;
    stored.LoadFromFile(report.Doc.FileName);
    EXPECT_EQ(stored.GridSize, 10);
    EXPECT_FALSE(stored.SnapToGrid);
    EXPECT_TRUE(stored.ShowGrid);
    EXPECT_EQ(stored.Pages()[0]->VGuides, QList<double>{120});
    EXPECT_EQ(stored.Pages()[0]->HGuides, QList<double>{48});

    TfrxDesigner designer(&stored);
    EXPECT_TRUE(designer.Command(QStringLiteral("Guides"))->isChecked());
    EXPECT_EQ(designer.GridSize(), 10);
    // Without snapping to the grid, a guide still pulls what comes near.
    const QString memo = designer.InsertObject(QStringLiteral("Text"), stored.Pages()[0]->FindBand(TfrxBandType::ReportSummary),
                                               QPointF(117, 0));
    EXPECT_EQ(dynamic_cast<TfrxMemoView *>(stored.FindComponent(memo))->Left, 120);
    designer.DeleteGuides();
    EXPECT_TRUE(stored.Pages()[0]->VGuides.isEmpty());
    designer.UndoStack()->undo();
    EXPECT_EQ(stored.Pages()[0]->VGuides, QList<double>{120});
}

// A dialog page shows as its window after the report's pages: its controls
// are chosen, moved, edited and deleted, and the page itself is deleted.
TEST_F(frxDesign, DialogPagesAreDesignedLikeThePages)
{
    TfrxDialogPage *dialog = AddDialogPage(report.Doc);
    AddControl(dialog, TfrxDialogControlKind::Edit, "Edit1");
    AddControl(dialog, TfrxDialogControlKind::Button, "Button1");
    TfrxDesigner designer(&report.Doc);
    designer.Command(QStringLiteral("Report Tree"))->trigger();
    EXPECT_EQ(designer.ReportTree()->topLevelItem(0)->childCount(), 2) << "the page and the dialog page";
    QToolBar *controls = designer.ToolBar(QStringLiteral("Dialog Controls"));
    EXPECT_TRUE(controls->isHidden()) << "with a page of bands";
    EXPECT_TRUE(designer.InsertControl(TfrxDialogControlKind::Edit, QPointF()).isEmpty());
    designer.SetPageIndex(1);
    EXPECT_EQ(designer.CurrentPage(), nullptr);
    EXPECT_EQ(designer.CurrentDialogPage(), dialog);
    EXPECT_FALSE(controls->isHidden());
    // A check box from the tool bar: named, captioned and chosen.
    controls->findChild<QAction *>(QStringLiteral("InsertCheckBox"))->trigger();
    ASSERT_EQ(dialog->Controls().size(), 3u);
    EXPECT_EQ(dialog->Controls()[2]->Kind, TfrxDialogControlKind::CheckBox);
    EXPECT_EQ(dialog->Controls()[2]->Caption, QStringLiteral("CheckBox1"));
    EXPECT_EQ(designer.Selection(), QStringList{QStringLiteral("CheckBox1")});
    designer.UndoStack()->undo(); // the report read again: its pages are new
    dialog = report.Doc.DialogPages().at(0).get();
    ASSERT_EQ(dialog->Controls().size(), 2u);
    designer.Command(QStringLiteral("Select All"))->trigger();
    EXPECT_EQ(designer.Selection(), (QStringList{QStringLiteral("Edit1"), QStringLiteral("Button1")}));
    // Moved together, snapped to the grid.
    designer.MoveObject(QStringLiteral("Edit1"), QPointF(16, 9));
    EXPECT_EQ(dialog->Controls()[1]->Left, 16);
    EXPECT_EQ(dialog->Controls()[1]->Top, 33);
    designer.Select({QStringLiteral("Button1")});
    EXPECT_TRUE(designer.SetProperty(QStringLiteral("Caption"), QStringLiteral("确定")));
    EXPECT_TRUE(designer.SetProperty(QStringLiteral("ModalResult"), QStringLiteral("OK")));
    EXPECT_FALSE(designer.SetProperty(QStringLiteral("ModalResult"), QStringLiteral("Yes")));
    EXPECT_EQ(dialog->Controls()[1]->ModalResult, TfrxModalResult::OK);
    designer.Select({QStringLiteral("DialogPage1")});
    EXPECT_TRUE(designer.SetProperty(QStringLiteral("Caption"), QStringLiteral("条件")));
    EXPECT_EQ(dialog->Caption, QStringLiteral("条件"));
    designer.Select({QStringLiteral("Edit1")});
    designer.Command(QStringLiteral("Delete"))->trigger();
    ASSERT_EQ(dialog->Controls().size(), 1u);

    TfrxReport stored;
    stored.LoadFromBytes(report.Doc.SaveToBytes());
    ASSERT_EQ(stored.DialogPages().size(), 1u);
    EXPECT_EQ(stored.DialogPages()[0]->Controls()[0]->Caption, QStringLiteral("确定"));
    designer.DeletePage();
    EXPECT_TRUE(report.Doc.DialogPages().empty());
    EXPECT_EQ(report.Doc.Pages().size(), 1u);
    designer.UndoStack()->undo();
    EXPECT_EQ(report.Doc.DialogPages().size(), 1u);
}
