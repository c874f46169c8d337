// The printer over 127.0.0.1 on a copy of the demo profile: the first style
// of an action, designing an empty style, printing to a PDF file and the
// print log with its history, the local default followed by name, renaming,
// import and export, the blank-row and margin steps and cost masking.
#include "PrintingFixture.h"

#include "fuPrintHistory.h"
#include "qzClientClasses.h"

#include "qzXml.h"

#include "cxGrid.h"
#include "frxClass.h"

#include <QtCore/QFile>
#include <QtPrintSupport/QPrinter>

namespace {

// Runs a printer against a server database and checks three sides of it: the rows it leaves in
// PRINTSTYLES and PRINTLOG, the pages or PDF it produces, and the messages it shows. Dialogs are
// answered from a script that is set up before the call that opens them. Some tests change
// PRINTSTYLES by SQL behind the printer's back, and then call LoadStyles or make another printer
// so that the change is seen. One login serves the whole suite, opened before the first test and
// closed after the last.
class qzPrinter : public PrintingFixture
{
protected:
    static void SetUpTestSuite() { LogInAs(QStringLiteral("Printer.WDB")); }
    static void TearDownTestSuite() { LogOut(); }

    // The style designed from its default layout, closing the designer.
    qint64 DesignedStyle(const QString &name)
    {
        // DesignUnchanged takes no id, so it relies on AddStyle leaving the new style as the
        // current one.
        const qint64 id = AddStyle(name);
        DesignUnchanged();
        return id;
    }
    QString PrintToPdf(const QString &name)
    {
        const QString pdf = folder->filePath(name);
        // QPrinter switches to PDF output by the .pdf suffix, so the name passed in must carry it.
        // The full path also ends up as PRINTERNAME in the print log.
        printer->PrintDevice().setOutputFileName(pdf);
        printer->Print();
        return pdf;
    }
};

TEST_F(qzPrinter, FirstStyleBecomesDefaultIsDesignedAndPrintsWithItsLog)
{
    // No style yet: the print says so and stops.
    {
        // The scripted answer has to exist before Print, which would otherwise wait at its message
        // box. The texts list keeps what the box said.
        ModalAnswers answers({ModalAnswers::Button(0)});
        EXPECT_THROW(printer->Print(), EqzAbort);
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("设定的打印样式不存在，请先增加打印样式！")});
    }
    const qint64 id = AddStyle(QStringLiteral("样式一"));
    // Nobody called SetAsDefault: being the first style of the action is enough, both in the
    // printer and in the stored row.
    EXPECT_EQ(printer->DefaultStyleId, id);
    EXPECT_EQ(StyleValue(id, QStringLiteral("ISDEFAULT")).toInt(), 1);
    EXPECT_EQ(StyleValue(id, QStringLiteral("OWNER")).toLongLong(), TPrintTestAction::kId);
    {
        // A style now exists but has no layout, which gives a different message from the missing
        // style. This has to run before the style is designed further down.
        ModalAnswers answers({ModalAnswers::Button(0)});
        EXPECT_THROW(printer->Print(), EqzAbort);
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("设定的打印样式无内容，请先设计打印样式！")});
    }
    // A second style is no default.
    const qint64 second = AddStyle(QStringLiteral("样式二"));
    EXPECT_EQ(StyleValue(second, QStringLiteral("ISDEFAULT")).toInt(), 0);
    // The second style was added last, so the table is moved back to the first. Without this the
    // designer would open on the wrong style and the first would stay empty.
    ASSERT_TRUE(printer->Styles->Locate(QStringLiteral("ID_"), {id}));

    // Designing the empty style stores the generated layout though the
    // designer was closed unsaved.
    DesignUnchanged();
    // Read from the database and not from the printer, so the check proves that the layout was
    // really saved.
    const QByteArray stored = StyleValue(id, QStringLiteral("STYLE")).toByteArray();
    ASSERT_FALSE(stored.isEmpty());
    TfrxReport layout;
    // Loading the bytes into a separate report shows that they form a complete template,
    // independent of the report the printer works on.
    layout.LoadFromBytes(stored);
    const TfrxBand *master = layout.Pages().front()->FindBand(TfrxBandType::MasterData);
    ASSERT_TRUE(master);
    EXPECT_EQ(master->DataSetName, TPrintTestAction::Name());
    EXPECT_EQ(master->Objects().size(), 4u);

    const QString pdf = PrintToPdf(QStringLiteral("goods.pdf"));
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(TPrintTestAction::Name())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("商品名称")));
    // The text stops before the total, so the check holds however many pages the goods fill.
    EXPECT_TRUE(text.contains(QStringLiteral("第1页 共"))) << text.toStdString();
    // An ASSERT, because the next check reads row 0 and must not run on an empty table.
    ASSERT_GT(printer->Goods().RecordCount(), 0);
    EXPECT_TRUE(text.contains(printer->Goods().RowValues(0).value(printer->Goods().Fields().IndexOf(QStringLiteral("NAME_"))).toString()));

    // Print was called three times by now, but the two calls that aborted must leave no row.
    EXPECT_EQ(ServerTest::Value(database, QStringLiteral("select count(*) from PRINTLOG")).toInt(), 1);
    EXPECT_EQ(ServerTest::Value(database, QStringLiteral("select PRINTERNAME from PRINTLOG")).toString(), pdf);
    EXPECT_EQ(ServerTest::Value(database, QStringLiteral("select ACTIONNAME from PRINTLOG")).toString(), TPrintTestAction::Name());
    EXPECT_EQ(ServerTest::Value(database, QStringLiteral("select BILL_ID from PRINTLOG")).toLongLong(), 987654);

    TfmPrintHistory history;
    // The history is looked up by the bill id just found in the log, so it must show that one
    // print and count it in the footer.
    history.LoadPrintHistory(987654);
    ASSERT_EQ(history.tvHistory->RecordCount(), 1);
    EXPECT_EQ(history.tvHistory->FooterText(history.tvHistory->Column(0)), QStringLiteral("总共打印1次"));
    EXPECT_EQ(history.tvHistory->Value(0, history.tvHistory->GetColumnByFieldName(QStringLiteral("PRINTERNAME"))).toString(), pdf);
}

TEST_F(qzPrinter, LocalDefaultIsFollowedByNameAndFallsBackWhenGone)
{
    const qint64 first = DesignedStyle(QStringLiteral("系统样式"));
    const qint64 local = AddStyle(QStringLiteral("本机样式"));
    // Both defaults are given by name, first the one for the system, then the one for this
    // machine. The local one wins in GetCurrentStyleId while DefaultStyleId stays on the first.
    printer->SetAsDefault(QStringLiteral("系统样式"), QStringLiteral("本机样式"));
    EXPECT_EQ(printer->LocalStyleId, local);
    EXPECT_EQ(printer->DefaultStyleId, first);
    EXPECT_EQ(printer->GetCurrentStyleId(), local);

    // The server gave the style another id: found by name, the file follows.
    const qint64 moved = local + 1000000;
    ServerTest::ExecSQL(database, QStringLiteral("UPDATE PRINTSTYLES SET ID_ = %1 WHERE ID_ = %2").arg(moved).arg(local));
    // A new printer resolves the local default afresh, while the existing one still holds the old
    // id.
    auto again = NewPrinter<GoodsPrinter>(action.get(), &report);
    EXPECT_EQ(again->LocalStyleId, moved);
    // The config file is checked as well as the object: had only LocalStyleId been corrected, the
    // file would still hold the dead id.
    const QByteArray file = TestSupport::ReadFile(TqzClientObject::GetLocalConfigFileName());
    const QDomDocument document = qzXml::XmlFromBytes(file);
    // The entry sits under PrintFormats in an element named after the action's id, so each action
    // keeps its own local default.
    const QDomElement element = qzXml::ChildElementNoCase(
        qzXml::ChildElementNoCase(document.documentElement(), QStringLiteral("PrintFormats")),
        QString::number(TPrintTestAction::kId));
    EXPECT_EQ(qzXml::ChildElementNoCase(element, QStringLiteral("StyleId")).text(), QString::number(moved));
    EXPECT_EQ(qzXml::ChildElementNoCase(element, QStringLiteral("ActionName")).text(), TPrintTestAction::Name());

    // Neither id nor name: the system default prints.
    ServerTest::ExecSQL(database, QStringLiteral("UPDATE PRINTSTYLES SET ID_ = %1, NAME_ = '别的' WHERE ID_ = %2")
                                      .arg(moved + 1)
                                      .arg(moved));
    auto third = NewPrinter<GoodsPrinter>(action.get(), &report);
    // -1 means that a local default is on file but matches no style, unlike the 0 below, which
    // means that none was chosen.
    EXPECT_EQ(third->LocalStyleId, -1);
    EXPECT_EQ(third->GetCurrentStyleId(), first);

    // No local default chosen: the element goes.
    third->SetAsDefault(QStringLiteral("系统样式"), QString());
    EXPECT_EQ(third->LocalStyleId, 0);
    const QDomDocument after = qzXml::XmlFromBytes(TestSupport::ReadFile(TqzClientObject::GetLocalConfigFileName()));
    EXPECT_TRUE(qzXml::ChildElementNoCase(
                    qzXml::ChildElementNoCase(after.documentElement(), QStringLiteral("PrintFormats")),
                    QString::number(TPrintTestAction::kId))
                    .isNull());
}

TEST_F(qzPrinter, RenamingRefusesDuplicatesAndStandardNames)
{
    const qint64 id = AddStyle(QStringLiteral("样式一"));
    {
        // The style is offered its own current name, and that too counts as a duplicate. The first
        // answer fills the name dialog, the second closes the refusal.
        ModalAnswers answers({Named(QStringLiteral("样式一")), ModalAnswers::Button(0)});
        printer->RenameStyle();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("已经有一个名为<样式一>的打印样式！")});
    }
    {
        // A single answer is scripted because an accepted name brings no message.
        ModalAnswers answers({Named(QStringLiteral("样式甲"))});
        printer->RenameStyle();
    }
    EXPECT_EQ(StyleValue(id, QStringLiteral("NAME_")).toString(), QStringLiteral("样式甲"));
    {
        ModalAnswers answers({Named(QStringLiteral("样式甲")), ModalAnswers::Button(0)});
        printer->AddStyle();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("已经有一个名为<样式甲>的打印样式！")});
    }
    // The reserved name is set by SQL, and LoadStyles then brings it into the printer's own copy
    // of the styles.
    ServerTest::ExecSQL(database, QStringLiteral("UPDATE PRINTSTYLES SET NAME_ = '标准样式' WHERE ID_ = %1").arg(id));
    printer->LoadStyles();
    {
        // No name is scripted: the refusal comes before the name dialog would open.
        ModalAnswers answers({ModalAnswers::Button(0)});
        printer->RenameStyle();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("标准样式不允许修改名称!")});
    }
    EXPECT_EQ(StyleValue(id, QStringLiteral("NAME_")).toString(), QStringLiteral("标准样式"));
}

TEST_F(qzPrinter, ExportAddsRptAndImportRefusesWhatIsNoTemplate)
{
    const qint64 id = DesignedStyle(QStringLiteral("样式一"));
    const QByteArray stored = StyleValue(id, QStringLiteral("STYLE")).toByteArray();
    {
        // The name is given without a suffix, and the file is then expected as a.rpt with exactly
        // the stored bytes.
        ModalAnswers answers({File(folder->filePath(QStringLiteral("a")))});
        printer->ExportStyle();
    }
    EXPECT_EQ(TestSupport::ReadFile(folder->filePath(QStringLiteral("a.rpt"))), stored);

    const QString garbage = TestSupport::WriteFile(folder->filePath(QStringLiteral("bad.rpt")), QByteArray("PK\x03\x04 not a report"));
    {
        ModalAnswers answers({File(garbage)});
        // A try block instead of EXPECT_THROW, since the message has to be read too. ADD_FAILURE
        // is reached only when nothing was thrown.
        try {
            printer->ImportStyle();
            ADD_FAILURE() << "imported";
        } catch (const EqzError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("样式一"))) << e.message().toStdString();
        }
    }
    // A refused import must leave the stored template as it was, byte for byte.
    EXPECT_EQ(StyleValue(id, QStringLiteral("STYLE")).toByteArray(), stored);

    // A stored blob that is no template: the print names the style.
    ServerTest::ExecSQL(database, QStringLiteral("UPDATE PRINTSTYLES SET STYLE = 'garbage' WHERE ID_ = %1").arg(id));
    // There is no LoadStyles after the update, so this passes only if printing picks up the
    // template as it now stands in the table.
    try {
        PrintToPdf(QStringLiteral("bad.pdf"));
        ADD_FAILURE() << "printed";
    } catch (const EqzError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("样式一"))) << e.message().toStdString();
    }
    // The one print tried in this test failed, so nothing may be logged.
    EXPECT_EQ(ServerTest::Value(database, QStringLiteral("select count(*) from PRINTLOG")).toInt(), 0);
}

TEST_F(qzPrinter, EndlessStylesFillNoBlankRows)
{
    const qint64 id = DesignedStyle(QStringLiteral("样式一"));
    struct Case
    {
        int endless;
        int blank;
        bool filled;
    };
    // Rows are filled only when the style wants blank lines and is not endless. With endless 1 and
    // blank 1, endless wins.
    for (const Case c : {Case{0, 1, true}, Case{1, 1, false}, Case{0, 0, false}}) {
        SCOPED_TRACE(testing::Message() << "endless " << c.endless << " blank " << c.blank);
        ServerTest::ExecSQL(database, QStringLiteral("UPDATE PRINTSTYLES SET ISENDLESS = %1, PRINTBLANKLINE = %2 WHERE ID_ = %3")
                                          .arg(c.endless)
                                          .arg(c.blank)
                                          .arg(id));
        printer->LoadStyles();
        EXPECT_EQ(printer->IsEndless, c.endless == 1);
        // Two steps share a name: the printer's PrepareReport loads the layout and sets
        // FillBlankRows on the band, the report's own then builds the pages from it.
        printer->PrepareReport(-1);
        const TfrxBand *master = printer->GetMasterBand();
        EXPECT_EQ(master->FillBlankRows, c.filled);
        report.PrepareReport();
        // Filled: the last page's rows reach down to the page footer.
        const TfrxPreparedPage &last = report.PreparedPages().Pages.back();
        // A blank cell is known by its empty text and full frame, and 0 means none was found. A
        // goods cell with an empty value would match too, so the unfilled cases rely on the last
        // page having none.
        double lowest = 0;
        for (const TfrxPreparedItem &item : last.Items)
            if (item.Text.isEmpty() && item.Frame == int(fsAll))
                lowest = qMax(lowest, item.Rect.bottom());
        if (c.filled)
            EXPECT_GT(lowest, 0) << "blank rows";
        else
            EXPECT_EQ(lowest, 0) << "no blank rows";
    }

}

TEST_F(qzPrinter, MarginBelow13IsRaisedAndCostFieldsPrintStars)
{
    const qint64 id = DesignedStyle(QStringLiteral("样式一"));
    Q_UNUSED(id)
    printer->PrepareReport(-1);
    const struct
    {
        double margin;
        double printed;
    } margins[] = {{12.9, 13}, {13, 13}, {20, 20}};
    // 13 is a floor, not a fixed value: 12.9 is raised to 13, while 13 and 20 pass unchanged.
    for (const auto &m : margins) {
        printer->GetMainPage()->BottomMargin = m.margin;
        printer->ProcessReportMargin();
        EXPECT_EQ(printer->GetMainPage()->BottomMargin, m.printed);
    }

    // The mask is applied while the report is prepared, so the flag must be set first and the
    // report prepared again.
    printer->MaskPrices = true;
    printer->PrepareReport(-1);
    report.PrepareReport();
    const QStringList texts = report.PreparedPages().Texts();
    // The stars may carry a line break from the memo's text, so both forms are accepted.
    EXPECT_TRUE(texts.contains(QStringLiteral("***\r\n")) || texts.contains(QStringLiteral("***")))
        << texts.mid(0, 20).join(u'|').toStdString();
    const TfrxMemoView *price = printer->GetMemoByFieldName(QStringLiteral("零售价"), true);
    EXPECT_EQ(price, nullptr) << "the masked object lost its field";
}

TEST_F(qzPrinter, SortFollowsTheGridColumnByColumnEachInItsDirection)
{
    printer->PrepareReportData();
    TDADataTable &goods = printer->Goods();
    ASSERT_GT(goods.RecordCount(), 3);
    TcxGridDBTableView view;
    view.SetDataTable(&goods);
    // UNIT is created first and is the main key; CODE_ only orders rows that share a unit.
    view.CreateColumn(QStringLiteral("UNIT"))->SetSortOrder(TcxSortOrder::Ascending);
    view.CreateColumn(QStringLiteral("CODE_"))->SetSortOrder(TcxSortOrder::Descending);
    // The printer gets a plain pointer to a local view, which must stay alive while ProcessSort
    // reads its columns.
    printer->SortView = &view;
    printer->ProcessSort();
    const int unit = goods.Fields().IndexOf(QStringLiteral("UNIT"));
    const int code = goods.Fields().IndexOf(QStringLiteral("CODE_"));
    int sameUnit = 0;
    for (int i = 1; i < goods.RecordCount(); ++i) {
        const QList<QVariant> &before = goods.RowValues(i - 1);
        const QList<QVariant> &row = goods.RowValues(i);
        SCOPED_TRACE(row.value(code).toString().toStdString());
        // QString compares by character code and not by locale, so the sorted table has to agree
        // with that order.
        const int byUnit = before.value(unit).toString().compare(row.value(unit).toString());
        ASSERT_LE(byUnit, 0) << "units ascending";
        if (byUnit == 0) {
            ++sameUnit;
            // Strictly greater, so two goods with the same unit and the same code would fail as
            // well.
            EXPECT_GT(before.value(code).toString(), row.value(code).toString()) << "codes descending within a unit";
        }
    }
    // If every unit occurred once, the check on descending codes would never have run.
    EXPECT_GT(sameUnit, 0) << "the demo goods share units";
}

} // namespace
