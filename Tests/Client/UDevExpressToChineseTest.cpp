// The kit's built-in texts put into Chinese, and the client's language.
#include "UDevExpressToChinese.h"
#include "fMain.h"
#include "qzClientAppInit.h"

#include "GuardedApplication.h"
#include "MessageDlg.h"

#include "TestText.h"

#include "DADataTable.h"
#include "cxGrid.h"
#include "cxResourceStrings.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QCoreApplication>
#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtGui/QImage>

#include <gtest/gtest.h>

using TestSupport::Text;

namespace {

// Searches the table from the front, so a name held twice would give its first text. An unknown
// name yields a visible marker, so a comparison fails with "<missing>" in its output and no null
// text reaches it.
QString textOf(const char *name)
{
    for (const auto &row : UDevExpressToChinese::Texts())
        if (qstrcmp(row.Name, name) == 0)
            return QString::fromUtf8(row.Text);
    return QStringLiteral("<missing>");
}

} // namespace

TEST(UDevExpressToChinese, HoldsEachOf398NamesOnceAndTwentyEnglishRows)
{
    // The set drops repeated names while the table's own size counts every row. Only when both
    // come to 398 is each name held exactly once; one duplicate would leave the size at 398 and
    // the set at 397.
    QSet<QString> names;
    QStringList english, barred;
    // One ideograph anywhere is enough to count a row as Chinese. Full-width punctuation such as ！
    // lies outside this range, so a row made of punctuation and Latin letters alone would be
    // listed as English.
    const QRegularExpression chinese(QStringLiteral("[\\x{4E00}-\\x{9FFF}]"));
    for (const auto &row : UDevExpressToChinese::Texts()) {
        names.insert(QString::fromLatin1(row.Name));
        const QString text = QString::fromUtf8(row.Text);
        // The two tests are independent, so a row can land in both lists. The repository editors
        // do: 20 rows are barred and English, and one more is barred and Chinese, which makes the
        // 21 barred rows expected below.
        if (text.contains(QLatin1Char('|')))
            barred << QString::fromLatin1(row.Name);
        if (!text.contains(chinese))
            english << QString::fromLatin1(row.Name);
    }
    EXPECT_EQ(UDevExpressToChinese::Texts().size(), 398u);
    EXPECT_EQ(names.size(), 398);
    // The editors of the repository keep their English "editor|description".
    ASSERT_EQ(english.size(), 20);
    // Checks both directions for the English rows: each name belongs to the repository editors,
    // and each text carries the bar. An untranslated row from elsewhere fails here by name, even
    // if the count still came to 20.
    for (const QString &name : english) {
        EXPECT_TRUE(name.startsWith(QStringLiteral("scxSEditRepository")) ||
                    name == QStringLiteral("cxSEditRepositoryExtLookupComboBoxItem"))
            << name.toStdString();
        EXPECT_TRUE(barred.contains(name)) << name.toStdString();
    }
    // And the filter dialog's file filter, the one Chinese row with a bar.
    EXPECT_EQ(barred.size(), 21);
    EXPECT_TRUE(barred.contains(QStringLiteral("cxSFilterControlDialogFileFilter")));
}

TEST(UDevExpressToChinese, QuotedRowsAreExact)
{
    // A sample of rows compared character by character. It keeps oddities a tidy-up might remove:
    // half-width "?" beside full-width "？", the blanks around "   行   ", the "\r\n" inside a
    // message and the placeholders %s, %d and %1, whose number and order matter to whoever fills
    // them in.
    const struct
    {
        const char *name;
        const char *text;
    } rows[] = {
        {"scxGridDeletingConfirmationCaption", "提示"},
        {"scxTreeListDeletingConfirmationCaption", "提示"},
        {"scxGridDeletingFocusedConfirmationText", "删除记录吗?"},
        {"scxGridDeletingSelectedConfirmationText", "删除所有选定的记录吗?"},
        {"scxTreeListDeletingFocusedConfirmationText", "确定要删除记录吗？"},
        {"cxNavigator_DeleteRecordQuestion", "删除这条数据吗？"},
        {"scxGridNoDataInfoText", "<没有任何记录>"},
        {"scxGridFilterRowInfoText", "点击定义一新过滤条件"},
        {"scxGridNewItemRowInfoText", "点击添加一新行"},
        {"scxGridGroupByBoxCaption", "把列标题拖放到此处使记录按此列进行分组"},
        {"scxGridNextYear", "出年"},
        {"cxSFilterOperatorNextYear", "出年"},
        {"scxGridLast30Days", "30日之前"},
        {"cxSFilterOperatorLastTwoWeeks", "2周之前"},
        {"scxBoolTrue", "真"},
        {"cxSEditCheckBoxChecked", "真"},
        {"cxSTextTrue", "真"},
        {"scxBoolFalse", "假"},
        {"cxSEditCheckBoxUnchecked", "假"},
        {"cxSTextFalse", "假"},
        {"scxUnsupportedExport", "不提供的输出类型: %1"},
        {"scxInvalidColumnIndex", "列标 %d 超出范围"},
        {"scxPCPageIndexError", "%d 是一个无效的页索引值。页索引必须在 0 和 %d 之间"},
        {"scxExportToExcel", "输出到 MS Excel文件 (*.xls)"},
        {"scxGridChartValueHintFormat", "%s (%s) 值为 %s"},
        {"scxGridConverterIntermediaryMissing", "缺少一个中间组件！\r\n请添加一个 %s 组件到窗体。"},
        {"scxCantCreateRegistryKey", "不能创建注册码(registry key): \\%s"},
        {"cxSFilterOperatorEqual", "等于(=)"},
        {"cxSFilterOperatorLike", "相似(like)"},
        {"cxSFilterOperatorBetween", "在...之间(between)"},
        {"cxSFilterOperatorInList", "包含(in)"},
        {"cxSFilterBoxAllCaption", "(全部显示)"},
        {"cxSFilterAddCondition", "添加条件(&C)"},
        {"cxSFilterControlDialogNewFile", "未命名.flt"},
        {"cxSGridBestFitAllColumns", "适合列宽 (所有列)"},
        {"cxSEditValidateErrorText", "不正确的输入值。使用ESC键放弃修改"},
        {"cxSBlobMemoEmpty", "(空文本)"},
        {"cxSMenuItemCaptionLoad", "装载(&L)..."},
        {"cxSDatePopupClear", "清除"},
        {"cxSDateSunday", "星期日"},
        {"cxSDateMonday", "星期一"},
        {"cxSDateTuesday", "星期二"},
        {"cxSDateWednesday", "星期三"},
        {"cxSDateThursday", "星期四"},
        {"cxSDateFriday", "星期五"},
        {"cxSDateSaturday", "星期六"},
        {"scxColumnsCaption", "   行   "},
        {"scxBandsCaption", "   带   "},
        {"scxDesignerCaption", "TreeListDesigner 编辑中 - "},
        {"cxSFilterControlDialogFileFilter", "过滤文件 (*.flt)|*.flt"},
        {"scxSEditRepositoryTextItem", "TextEdit|Represents a single line text editor"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(textOf(row.name), Text(row.text)) << row.name;
}

TEST(UDevExpressToChinese, AnEmptyGridSaysItHasNoRecords)
{
    // The resource strings are shared by the whole process, so the texts are set here and the test
    // does not depend on an earlier one having done it.
    UDevExpressToChinese::SetChineseTexts();
    EXPECT_EQ(cxGetResourceString(QStringLiteral("scxGridDeletingFocusedConfirmationText")), Text("删除记录吗?"));
    EXPECT_EQ(TcxGridDBTableView::NoDataText(), Text("<没有任何记录>"));

    // Drawn where the rows would be: the empty view has ink, the same view
    // with a row and no text drawn has other ink.
    TDADataTable table;
    // The table is opened with one field and no rows, which is the state in which the view shows
    // its no-data text.
    table.SetFieldDefs({TDAFieldDef(QStringLiteral("NAME_"), TDADataType::String, 20)});
    table.Open();
    TcxGrid grid;
    TcxGridDBTableView *view = grid.CreateView();
    view->SetDataTable(&table);
    view->CreateColumn(QStringLiteral("NAME_"), Text("名称"));
    grid.resize(300, 200);
    grid.show();
    // Lets the shown grid be laid out before it is grabbed, so that the two pictures cannot differ
    // merely because the first was taken too early.
    QCoreApplication::processEvents();
    const QImage empty = view->viewport()->grab().toImage();
    // Only this string changes between the two grabs; table, column and size stay the same. Any
    // difference in the pictures therefore comes from the text.
    cxSetResourceString(QStringLiteral("scxGridNoDataInfoText"), QString());
    const QImage blank = view->viewport()->grab().toImage();
    // Puts the Chinese texts back before the check, so the blanked string does not leak into later
    // tests of the same process.
    UDevExpressToChinese::SetChineseTexts();
    EXPECT_NE(empty, blank) << "the no-data text is drawn";
}

// Qt's own dialogs speak Chinese from Qt's translations, dates and numbers
// follow the zh_CN locale, and message boxes carry the program's name.
TEST(qzClientLanguage, QtDialogsDatesAndMessageBoxesAreChinese)
{
    // A default-constructed QLocale takes the current default, which makes this the value to
    // restore at the end. It has to be read before the language is initialised.
    const QLocale saved;
    qzClientAppInit::InitLanguage();
    qzClientAppInit::InitEventFailures();
    EXPECT_EQ(QLocale().name(), QStringLiteral("zh_CN"));
    // A short date pins the locale's own format, year first with slashes: 16 December 2026 reads
    // 2026/12/16.
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 16), QLocale::ShortFormat), QStringLiteral("2026/12/16"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("另存为"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
    EXPECT_EQ(ApplicationTitle(), TfmMain::ProductCaption);
    // Title, handler and default locale are process-wide, so they are reset by hand. The checks
    // above are EXPECTs, which do not leave the test, and these lines are reached even when one of
    // them fails.
    SetApplicationTitle(QString());
    SetEventExceptionHandler(nullptr);
    QLocale::setDefault(saved);
}
