// The designer: a field dropped from the data tree becomes a bound text
// object, which moves, and undo and redo take the steps back and again;
// through the printer, saving in the designer window stores the template
// and answering "no" at the closing question leaves the style as it was.
#include "PrintingFixture.h"

#include "fuDesign.h"

#include "frxDesign.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QUndoStack>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QTreeWidget>

namespace {

class fuDesign : public PrintingFixture
{
protected:
    static void SetUpTestSuite() { LogInAs(QStringLiteral("Design.WDB")); }
    static void TearDownTestSuite() { LogOut(); }

    // The designer window answered: a field dropped on the data band, then
    // the commands named run, then the window closed.
    static ModalAnswers::Answer Designing(QStringList commands)
    {
        return [commands](QWidget *w) {
            auto *form = Expected<TfmDesign>(w);
            if (!form)
                return;
            TfrxReport *report = form->Designer()->Report();
            TfrxBand *master = report->Pages().front()->FindBand(TfrxBandType::MasterData);
            const QString dropped =
                form->Designer()->DropField(TPrintTestAction::Name(), QStringLiteral("商品编号"), master, QPointF(600, 0))->Name;
            for (const QString &command : commands)
                form->Designer()->Command(command)->trigger();
            // The panes the view menu shows, for the look at the window.
            for (const char *pane : {"Object Inspector", "Report Tree", "Rulers"})
                form->Designer()->Command(QString::fromLatin1(pane))->setChecked(true);
            form->Designer()->Select({dropped});
            Shoot(form, QStringLiteral("fmDesign"));
            form->close();
        };
    }
};

TEST_F(fuDesign, DroppedFieldIsBoundMovesAndUndoes)
{
    AddStyle(QStringLiteral("样式一"));
    DesignUnchanged();
    printer->LoadCurrentStyle();
    printer->InitReportDataSets();
    TfrxDesigner designer(&report);
    QTreeWidget *tree = designer.DataTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), TPrintTestAction::Name());
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 4);
    EXPECT_FALSE(designer.Modified());

    // Undo and redo put the whole report back: bands are found again by
    // name after each.
    const QString masterName = printer->GetMasterBand()->Name;
    auto master = [&] { return dynamic_cast<TfrxBand *>(report.FindComponent(masterName)); };
    auto left = [&](const QString &name) { return dynamic_cast<TfrxMemoView *>(report.FindComponent(name))->Left; };
    const size_t before = master()->Objects().size();
    TfrxMemoView *memo = designer.DropField(TPrintTestAction::Name(), QStringLiteral("单位"), master(), QPointF(41, 3));
    ASSERT_TRUE(memo);
    const QString name = memo->Name;
    EXPECT_EQ(memo->DataSetName, TPrintTestAction::Name());
    EXPECT_EQ(memo->DataField, QStringLiteral("单位"));
    EXPECT_EQ(memo->Left, 40) << "on the grid";
    EXPECT_EQ(master()->Objects().size(), before + 1);
    EXPECT_TRUE(designer.Modified());

    designer.MoveObject(name, QPointF(200, 0));
    EXPECT_EQ(left(name), 200);
    designer.Command(QStringLiteral("Undo"))->trigger();
    EXPECT_EQ(left(name), 40);
    designer.Command(QStringLiteral("Redo"))->trigger();
    EXPECT_EQ(left(name), 200);
    designer.Command(QStringLiteral("Undo"))->trigger();
    designer.Command(QStringLiteral("Undo"))->trigger();
    EXPECT_EQ(report.FindComponent(name), nullptr);
    EXPECT_FALSE(designer.Modified());

    // Delete and its undo; copy and paste give a new name.
    designer.Command(QStringLiteral("Redo"))->trigger();
    designer.Select({name});
    designer.Command(QStringLiteral("Copy"))->trigger();
    designer.Command(QStringLiteral("Paste"))->trigger();
    EXPECT_EQ(master()->Objects().size(), before + 2);
    designer.Select({name});
    designer.Command(QStringLiteral("Delete"))->trigger();
    EXPECT_EQ(report.FindComponent(name), nullptr);
    designer.Command(QStringLiteral("Undo"))->trigger();
    EXPECT_NE(report.FindComponent(name), nullptr);
}

TEST_F(fuDesign, SavingStoresTheTemplateAndNoLeavesItUnchanged)
{
    const qint64 id = AddStyle(QStringLiteral("样式一"));
    DesignUnchanged();
    const QByteArray designed = StyleValue(id, QStringLiteral("STYLE")).toByteArray();

    // "No" at the question: the style stays as it was.
    {
        ModalAnswers answers({Designing({}), ModalAnswers::Button(1)});
        printer->Design();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("报表模板已更改，是否保存?")});
    }
    EXPECT_EQ(StyleValue(id, QStringLiteral("STYLE")).toByteArray(), designed);

    // Saved in the designer: the template holds the new object.
    {
        ModalAnswers answers({Designing({QStringLiteral("Save")})});
        printer->Design();
    }
    const QByteArray saved = StyleValue(id, QStringLiteral("STYLE")).toByteArray();
    EXPECT_NE(saved, designed);
    TfrxReport stored;
    stored.LoadFromBytes(saved);
    const TfrxBand *master = stored.Pages().front()->FindBand(TfrxBandType::MasterData);
    ASSERT_TRUE(master);
    EXPECT_EQ(master->Objects().size(), 5u);
}

TEST_F(fuDesign, EveryMenuEntryRunsACommand)
{
    TfrxReport blank;
    TfmDesign form(&blank);
    QStringList entries;
    std::function<void(QMenu *)> walk = [&](QMenu *menu) {
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            if (action->menu()) {
                walk(action->menu());
                continue;
            }
            entries << action->objectName();
            EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
            // Every entry shows a Chinese caption.
            EXPECT_TRUE(action->text().contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))))
                << action->text().toStdString();
        }
    };
    for (QAction *top : form.MainMenu()->actions())
        walk(top->menu());
    EXPECT_EQ(entries.size(), 4 + 1 + 16 + 4 + 4 + 7);
    EXPECT_EQ(entries.count(QStringLiteral("Options...")), 1) << "the designer's";
    EXPECT_EQ(entries.count(QStringLiteral("Report Options...")), 1) << "the report's";
}

} // namespace
