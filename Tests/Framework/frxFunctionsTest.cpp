// The client's report functions, as a report of the client calls them.
#include "frxFunctions.h"

#include "frxClass.h"
#include "frxFunctionList.h"

#include <gtest/gtest.h>

namespace {

// A report of one text object, prepared.
void Prepare(TfrxReport &report, const QString &text)
{
    // AddPage and Add take over the unique_ptr and hand back a plain pointer, so the page and
    // title can still be filled while the report owns them.
    TfrxReportPage *page = report.AddPage(std::make_unique<TfrxReportPage>());
    auto *title = page->Add(std::make_unique<TfrxReportTitle>());
    title->Height = 30;
    auto memo = std::make_unique<TfrxMemoView>();
    memo->Name = QStringLiteral("Memo1");
    memo->Width = 700;
    memo->Height = 30;
    // Bracketed expressions in the text are worked out by PrepareReport, so the text must be set
    // before that call.
    memo->Text = text;
    title->Add(std::move(memo));
    report.PrepareReport();
}

} // namespace

TEST(frxFunctions, ReportsOfTheClientCallThem)
{
    TfrxReport report;
    // One memo carries six expressions divided by bars, so a single prepared text splits into six
    // results. The lower-case spelling checks that function names are matched without regard to
    // case.
    Prepare(report, QStringLiteral("[MoneyToChinese(123.45)]|[moneytochinese(0)]|[MoneyToChinese(-5)]|"
                                   "[StrToFloatDef('12.5') + 1]|[StrToFloatDef('12,5元')]|[StrToFloatDef(' 7 ')]"));
    ASSERT_TRUE(report.Warnings().isEmpty()) << report.Warnings().join(u'\n').toStdString();
    const QStringList parts = report.PreparedPages().Texts().value(0).split(u'|');
    ASSERT_EQ(parts.size(), 6);
    EXPECT_EQ(parts[0], QStringLiteral("壹佰贰拾叁元肆角伍分"));
    EXPECT_EQ(parts[1], QStringLiteral("零元整"));
    EXPECT_EQ(parts[2], QStringLiteral("负") + MoneyToChinese(5));
    // 12.5 + 1 gives 13.5, the text with a comma and a unit is no number and gives 0, and the
    // blanks around 7 are ignored.
    EXPECT_EQ(parts.mid(3), (QStringList{QStringLiteral("13.5"), QStringLiteral("0"), QStringLiteral("7")}));

    // The designer lists them under their category, with their texts.
    QStringList listed;
    // The comparison covers the order of the two functions as well as their texts.
    for (const TfrxFunction &f : frxFunctionList()) {
        if (f.Category == u"qzFunctions")
            listed << f.Name() + u':' + f.Description;
    }
    EXPECT_EQ(listed, (QStringList{QStringLiteral("MoneyToChinese:把一个浮点数转换成中文大写"),
                                   QStringLiteral("StrToFloatDef:把一个字符串转换成浮点数，如果不成功，则返回0")}));
}

TEST(frxFunctions, AnAmountTooLargeForWordsPrintsAsWrittenWithAWarning)
{
    TfrxReport report;
    Prepare(report, QStringLiteral("[MoneyToChinese(10000000000000000)]"));
    // The failing expression stays in the output with its brackets, and the reason goes to the
    // warnings.
    EXPECT_EQ(report.PreparedPages().Texts(), QStringList{QStringLiteral("[MoneyToChinese(10000000000000000)]")});
    ASSERT_EQ(report.Warnings().size(), 1);
    EXPECT_TRUE(report.Warnings()[0].contains(QStringLiteral("金额无效"))) << report.Warnings()[0].toStdString();
}
