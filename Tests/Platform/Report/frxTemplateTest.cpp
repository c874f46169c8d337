// Templates as bytes: what is written reads back to the same bytes, and what
// is not a template of ours is refused with a clear error and no crash.

#include "ReportFixture.h"
#include "TestApplication.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <QtCore/QRandomGenerator>

#include <tuple>

using namespace ReportFixture;

// One widget application for the program: fonts need it.
[[maybe_unused]] const bool application =
    TestSupport::UseApplication(TestSupport::ApplicationKind::Widgets, "PlatformReportTest");

namespace {

class frxTemplate : public testing::Test
{
};

// Builds a report that sets many kinds of property to values that are hard to write and read back,
// and returns it saved. The tests below use these bytes as their good template and change them by
// searching for attribute texts, so a change here can reach their cases.
QByteArray SampleBytes()
{
    Goods goods(1);
    Report report(goods.DataSet);
    // The expression carries quotes, & and angle brackets, which XML has to escape.
    report.Doc.Variables.push_back({QStringLiteral("公司"), QStringLiteral("'上海 & <总部>'")});
    report.Doc.Styles.push_back({QStringLiteral("表头"), QStringLiteral("宋体"), 9, true, fsAll});
    // The script mixes LF with one CR LF. An XML reader turns a bare CR LF into LF, so the CR
    // comes back only if it was written as an escape.
    report.Doc.ScriptText = QStringLiteral("procedure BandOnAfterPrint(Sender: TfrxComponent);\nbegin\n  Line := \"x\";\r\nend;\n");
    report.Data->FillBlankRows = true;
    // 77.7 has no exact binary form and is compared with plain equality later, so the number must
    // be written with enough digits to give the same double.
    report.Data->BlankReserve = 77.7;
    report.Data->OnAfterPrint = QStringLiteral("BandOnAfterPrint");
    // The cast is unchecked: it relies on the fixture having put a memo last in the data band. The
    // loading test finds the same memo by the same position.
    auto *memo = static_cast<TfrxMemoView *>(report.Data->Objects().back().get());
    memo->FormatKind = TfrxFormatKind::Numeric;
    memo->Format = QStringLiteral("#,##0.00");
    memo->HAlign = TfrxHAlign::Right;
    memo->VAlign = TfrxVAlign::Center;
    memo->StretchMode = TfrxStretchMode::ActualHeight;
    memo->FontCharset = 134;
    memo->GroupIndex = 2;
    auto line = std::make_unique<TfrxLineView>();
    line->Name = QStringLiteral("Line1");
    line->Width = 700;
    line->LineWidth = 2;
    line->GroupIndex = 2;
    // The band takes ownership and the local pointer is empty afterwards, so the properties are
    // set before this call.
    report.Summary->Add(std::move(line));
    auto picture = std::make_unique<TfrxPictureView>();
    picture->Name = QStringLiteral("Picture1");
    picture->Width = 80;
    picture->Height = 40;
    // The length is given because the bytes contain a zero, at which a plain C string would end
    // after 8 bytes. The 32 are 8 bytes, the zero, 22 characters of text and the literal's own
    // closing zero.
    picture->Picture = QByteArray("\x89PNG\r\n\x1a\n\0bytes kept as they are", 32);
    picture->KeepAspectRatio = false;
    report.Summary->Add(std::move(picture));
    return report.Doc.SaveToBytes();
}

} // namespace

TEST_F(frxTemplate, LoadThenSaveGivesTheSameBytes)
{
    const QByteArray bytes = SampleBytes();
    TfrxReport report;
    report.LoadFromBytes(bytes);
    // Equal bytes prove that reading and writing agree, but a property the writer left out would
    // be missing on both sides. That is why single properties are checked below as well.
    EXPECT_EQ(report.SaveToBytes(), bytes);

    ASSERT_EQ(report.Pages().size(), 1u);
    const auto *data = report.Pages()[0]->FindBand(TfrxBandType::MasterData);
    // The pointer is asserted, not just expected, because the lines after it dereference it.
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->FillBlankRows);
    EXPECT_EQ(data->BlankReserve, 77.7);
    EXPECT_EQ(data->Height, 25.9);
    const auto *memo = dynamic_cast<const TfrxMemoView *>(data->Objects().back().get());
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->Format, QStringLiteral("#,##0.00"));
    EXPECT_EQ(memo->StretchMode, TfrxStretchMode::ActualHeight);
    // Shows that the CR of the script outlived the XML.
    EXPECT_TRUE(report.ScriptText.contains(QStringLiteral("\r\nend;")));
    EXPECT_EQ(report.Variables.at(0).Expression, QStringLiteral("'上海 & <总部>'"));
    EXPECT_EQ(memo->GroupIndex, 2);
    const auto *summary = report.Pages()[0]->FindBand(TfrxBandType::ReportSummary);
    // Position 0 is taken by an object the fixture put in the summary band. The line and the
    // picture were added after it, in this order.
    const auto *line = dynamic_cast<const TfrxLineView *>(summary->Objects().at(1).get());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->LineWidth, 2);
    EXPECT_EQ(line->GroupIndex, 2);
    const auto *picture = dynamic_cast<const TfrxPictureView *>(summary->Objects().at(2).get());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Picture, QByteArray("\x89PNG\r\n\x1a\n\0bytes kept as they are", 32));
    EXPECT_FALSE(picture->KeepAspectRatio);
}

// A report with a dialog page of every kind of control, a styled text,
// guides on its page and a grid of its own.
QByteArray DesignedBytes()
{
    // The goods come first because the report reads from their data set.
    Goods goods(1);
    Report report(goods.DataSet);
    report.Doc.Styles.push_back({QStringLiteral("表头"), QStringLiteral("黑体"), 12, true, fsAll});
    // The memo takes the style from the end of the list, so the style has to be pushed before.
    // Afterwards the memo carries the style's name as well as its font, and both are checked after
    // loading.
    static_cast<TfrxMemoView *>(report.Data->Objects().back().get())->ApplyStyle(report.Doc.Styles.back());
    // Guides are written as one list, "12.5,300", a text the refusal cases below search for.
    report.Page->VGuides = {12.5, 300};
    report.Page->HGuides = {40};
    report.Doc.GridSize = 8;
    report.Doc.SnapToGrid = false;
    report.Doc.ShowGrid = true;
    TfrxDialogPage *dialog = AddDialogPage(report.Doc);
    // Returns the new control, so that a property only some kinds use, such as Checked or Items,
    // can be set in the same statement.
    const auto add = [dialog](TfrxDialogControlKind kind, const char *name, const QString &caption, const QString &text) {
        TfrxDialogControl *control = AddControl(dialog, kind, name);
        control->Caption = caption;
        control->Text = text;
        return control;
    };
    add(TfrxDialogControlKind::Label, "Label1", QStringLiteral("客户 \"A&B\""), QString());
    add(TfrxDialogControlKind::Edit, "Edit1", QString(), QStringLiteral("东方"));
    // The line break inside the text has to come back as a line break, not as a space.
    add(TfrxDialogControlKind::Memo, "Memo1", QString(), QStringLiteral("一行\n二行"));
    add(TfrxDialogControlKind::CheckBox, "CheckBox1", QStringLiteral("含税"), QString())->Checked = true;
    add(TfrxDialogControlKind::ComboBox, "ComboBox1", QString(), QStringLiteral("乙"))->Items = {QStringLiteral("甲"), QStringLiteral("乙")};
    add(TfrxDialogControlKind::DateEdit, "DateEdit1", QString(), QStringLiteral("2024-02-29"));
    add(TfrxDialogControlKind::Button, "Button1", QStringLiteral("确定"), QString())->ModalResult = TfrxModalResult::OK;
    add(TfrxDialogControlKind::Button, "Button2", QStringLiteral("取消"), QString())->ModalResult = TfrxModalResult::Cancel;
    return report.Doc.SaveToBytes();
}

TEST_F(frxTemplate, DialogPagesStylesGuidesAndTheGridAreKept)
{
    const QByteArray bytes = DesignedBytes();
    TfrxReport report;
    report.LoadFromBytes(bytes);
    EXPECT_EQ(report.SaveToBytes(), bytes);

    EXPECT_EQ(report.GridSize, 8);
    EXPECT_FALSE(report.SnapToGrid);
    EXPECT_TRUE(report.ShowGrid);
    ASSERT_EQ(report.Pages().size(), 1u);
    EXPECT_EQ(report.Pages()[0]->VGuides, (QList<double>{12.5, 300}));
    EXPECT_EQ(report.Pages()[0]->HGuides, QList<double>{40});
    const auto *memo = dynamic_cast<const TfrxMemoView *>(
        report.Pages()[0]->FindBand(TfrxBandType::MasterData)->Objects().back().get());
    EXPECT_EQ(memo->Style, QStringLiteral("表头"));
    EXPECT_EQ(memo->FontName, QStringLiteral("黑体"));
    EXPECT_TRUE(memo->Bold);
    ASSERT_EQ(report.DialogPages().size(), 1u);
    const TfrxDialogPage &dialog = *report.DialogPages()[0];
    EXPECT_EQ(dialog.Caption, QStringLiteral("打印条件"));
    EXPECT_EQ(dialog.Width, 320);
    // The count is asserted before the controls are read by index. They come back in the order
    // they were added, so index 1 is Edit1 and index 7 is Button2.
    ASSERT_EQ(dialog.Controls().size(), 8u);
    EXPECT_EQ(dialog.Controls()[0]->Caption, QStringLiteral("客户 \"A&B\""));
    EXPECT_EQ(dialog.Controls()[2]->Text, QStringLiteral("一行\n二行"));
    EXPECT_TRUE(dialog.Controls()[3]->Checked);
    EXPECT_EQ(dialog.Controls()[4]->Items, (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    EXPECT_EQ(dialog.Controls()[5]->Kind, TfrxDialogControlKind::DateEdit);
    EXPECT_EQ(dialog.Controls()[6]->ModalResult, TfrxModalResult::OK);
    EXPECT_EQ(dialog.Controls()[7]->ModalResult, TfrxModalResult::Cancel);
    // The name is asked for in lower case though the control is called Edit1, so the lookup
    // ignores case. Comparing addresses shows that it answers the control itself.
    EXPECT_EQ(report.FindComponent(QStringLiteral("edit1")), dialog.Controls()[1].get()) << "controls are components";
    // The link back to the page must point to the loaded dialog.
    EXPECT_EQ(dialog.Controls()[1]->Page, &dialog);

    // A template designed without them writes none of them: its bytes stay.
    for (const char *attribute : {"GridSize", "SnapToGrid", "ShowGrid", "Guides", " Style=", "DialogPage"})
        EXPECT_FALSE(SampleBytes().contains(attribute)) << attribute;

    // Each case swaps one attribute value for one the reader must refuse, and leaves the rest of
    // the template valid.
    for (const auto &[what, from, to] :
         {std::tuple{"an unknown control", "Kind=\"Edit\"", "Kind=\"Grid\""},
          std::tuple{"an unknown modal result", "ModalResult=\"OK\"", "ModalResult=\"Yes\""},
          std::tuple{"a guide that is no number", "VGuides=\"12.5,300\"", "VGuides=\"12.5,x\""},
          std::tuple{"a grid below one unit", "GridSize=\"8\"", "GridSize=\"0\""},
          std::tuple{"a dialog without room", "Height=\"160\"", "Height=\"0\""}}) {
        SCOPED_TRACE(what);
        QByteArray bad = bytes;
        // Without this check a search text that no longer occurs would leave the bytes unchanged,
        // and the case would test a valid template.
        ASSERT_TRUE(bad.contains(from));
        bad.replace(from, to);
        EXPECT_THROW(report.LoadFromBytes(bad), EfrxError);
        // A refused load has to leave the earlier content whole. The same report goes through all
        // the cases, so anything a failed load changed would show here.
        EXPECT_EQ(report.SaveToBytes(), bytes) << "the report stays";
    }
}

// Each case starts from a freshly loaded good report, tries to load bad bytes over it, and then
// checks both the error's message and that the old content is still there.
TEST_F(frxTemplate, RefusesWhatIsNotATemplateAndKeepsTheReport)
{
    const QByteArray good = SampleBytes();
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // A replacement whose search text is not found would give the good bytes again. Those load
    // without an error and are reported as "accepted", so an outdated case shows itself. The
    // garbage has its length given because its first byte is a zero.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("\x00\x01\xffPK\x03\x04", 8)},
        {"another engine's file", QByteArray("<?xml version=\"1.0\"?><TfrxReport Version=\"4.9\"/>")},
        {"a later format", QByteArray(good).replace("FormatVersion=\"1\"", "FormatVersion=\"2\"")},
        {"no format", QByteArray(good).replace("FormatVersion=\"1\"", "X=\"1\"")},
        {"a bad number", QByteArray(good).replace("Height=\"25.9\"", "Height=\"abc\"")},
        {"an unknown band", QByteArray(good).replace("Type=\"MasterData\"", "Type=\"Cross\"")},
        {"an unknown object", QByteArray(good).replace("<Memo ", "<Chart ")},
        {"a picture that is no base64", QByteArray(good).replace(" Picture=\"", " Picture=\"*")},
        {"a bad frame", QByteArray(good).replace("Frame=\"Left,Top,Right,Bottom\"", "Frame=\"Left,Middle\"")},
        {"truncated", good.left(good.size() / 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TfrxReport report;
        report.LoadFromBytes(good);
        // Written out instead of EXPECT_THROW because the message is checked too. An exception of
        // another type leaves the test body and fails the test.
        try {
            report.LoadFromBytes(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const EfrxError &e) {
            // Only the fixed opening is compared; the particular reason may follow it.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("不是有效的报表模板："))) << e.Message().toStdString();
        }
        EXPECT_EQ(report.SaveToBytes(), good);
    }
}

TEST_F(frxTemplate, MangledBytesNeverCrashTheReader)
{
    const QByteArray good = SampleBytes();
    // A fixed seed gives the same 2000 templates on each run, so a failure can be repeated.
    QRandomGenerator random(60);
    int accepted = 0;
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes = good;
        // bounded(4) gives 0 to 3, so a round makes one to four edits.
        const int edits = 1 + random.bounded(4);
        for (int i = 0; i < edits; ++i) {
            // The size is asked for again at each edit, because removing and inserting change it.
            // A round removes at most 4 × 8 = 32 bytes, so the template does not run empty.
            const int at = random.bounded(int(bytes.size()));
            // Overwrites one byte, removes 1 to 8, or inserts a copy of up to 16 bytes from
            // elsewhere in the template. The copies can repeat pieces of markup, which random
            // bytes would hardly produce. Near the end, remove and mid take what is left.
            switch (random.bounded(3)) {
            case 0: bytes[at] = char(random.bounded(256)); break;
            case 1: bytes.remove(at, 1 + random.bounded(8)); break;
            default: bytes.insert(at, bytes.mid(random.bounded(int(bytes.size())), 1 + random.bounded(16))); break;
            }
        }
        TfrxReport report;
        try {
            report.LoadFromBytes(bytes);
            ++accepted;
            // What was accepted can be saved, read and prepared again.
            TfrxReport again;
            again.LoadFromBytes(report.SaveToBytes());
            again.PrepareReport();
        } catch (const EfrxError &) {
        }
    }
    // The number is information only. How many mangled templates still load is not a requirement.
    SUCCEED() << accepted << " of 2000 mangled templates were still templates";
}

TEST_F(frxTemplate, TheBlankReportIsAnEmptyA4PageWithTheMinimumBottomMargin)
{
    const QByteArray bytes = TestSupport::ReadFile(TestSupport::BinFile(QStringLiteral("blank.fr3")));
    ASSERT_FALSE(bytes.isEmpty());
    TfrxReport report;
    report.LoadFromBytes(bytes);
    // The file must be in exactly the form the writer produces, so that loading and saving it
    // changes nothing.
    EXPECT_EQ(report.SaveToBytes(), bytes);
    ASSERT_EQ(report.Pages().size(), 1u);
    const TfrxReportPage &page = *report.Pages()[0];
    EXPECT_EQ(page.PaperSize, 9);
    // 210 by 297 millimetres is A4 in portrait.
    EXPECT_EQ(QSizeF(page.PaperWidth, page.PaperHeight), QSizeF(210, 297));
    // Compared as one list, so a failure prints all four margins together.
    EXPECT_EQ((QList<double>{page.LeftMargin, page.TopMargin, page.RightMargin, page.BottomMargin}),
              (QList<double>{10, 10, 10, 13}));
    EXPECT_TRUE(page.Bands().empty());
}

// Bands run, and show in the designer, from the top of the page down, whatever
// the order they were added in; equal tops keep that order.
TEST_F(frxTemplate, BandsByTopOrderThePageFromTheTopDown)
{
    // The header is added second but lies highest, at 20, so it comes first. The data band and the
    // footer both lie at 100 and stay in the order they were added. An unstable sort could swap
    // those two.
    TfrxReport report;
    auto *page = report.AddPage(std::make_unique<TfrxReportPage>());
    auto *data = ReportFixture::AddBand<TfrxMasterData>(report, page, "MasterData", 100, 20);
    auto *header = ReportFixture::AddBand<TfrxHeader>(report, page, "Header", 20, 20);
    auto *footer = ReportFixture::AddBand<TfrxFooter>(report, page, "Footer", 100, 20);
    EXPECT_EQ(page->BandsByTop(), (std::vector<TfrxBand *>{header, data, footer}));
}
