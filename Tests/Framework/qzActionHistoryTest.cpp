// The recent actions on a toolbar, kept in the home folder's file.
#include "qzActionHistory.h"

#include "TestFolders.h"

#include "qzFrameworkHooks.h"
#include "qzHomeFolder.h"
#include "qzXml.h"

#include "dxBar.h"

#include <QtCore/QFile>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace {

// Each test starts without a history file and with a fresh bar. The bar is created from the bar
// manager, so bars has to be declared before it.
class qzActionHistoryFile : public ::testing::Test
{
protected:
    void SetUp() override { QFile::remove(HomeFilePath(QStringLiteral("Config/qzActionHistory.xml"))); }

    // A history of the user on a bar of its own, as a login makes it.
    std::unique_ptr<TqzActionHistory> Open(qint64 userId)
    {
        // The history works on the fixture's bar and has to be gone before the bar is; as a local
        // of the test it is.
        return std::make_unique<TqzActionHistory>(bar, userId);
    }
    static QStringList Captions(const TdxBarItem *button)
    {
        QStringList captions;
        for (const QPointer<TdxBarItem> &item : button->SubItems())
            captions << item->Caption();
        return captions;
    }
    static QString FileText()
    {
        // Parsed and written out again, so the tests search the document's text and not the raw
        // bytes of the file.
        return qzXml::XmlToText(qzXml::XmlFromBytes(TestSupport::ReadFile(HomeFilePath(QStringLiteral("Config/qzActionHistory.xml")))));
    }

    TdxBarManager bars;
    TdxBar *bar = bars.AddBar(QStringLiteral("Bar2"));
};

TEST_F(qzActionHistoryFile, TheNewestNameIsTheButtonAndTheOlderOnesItsDropDown)
{
    auto history = Open(5);
    // Without any names the button shows this general caption; the first push replaces it.
    EXPECT_EQ(history->Button()->Caption(), QStringLiteral("最近的操作"));
    EXPECT_EQ(history->Button()->ImageIndex(), 245);
    EXPECT_TRUE(history->Button()->isVisible());
    EXPECT_EQ(bar->ItemLinks().size(), 1);

    history->PushActionName(QStringLiteral("A"), true);
    EXPECT_EQ(history->Button()->Caption(), QStringLiteral("A"));
    EXPECT_EQ(history->Button()->menu<QMenu *>(), nullptr) << "one name: no drop-down";

    history->PushActionName(QStringLiteral("B"), true);
    // A name pushed again moves to the end and is not doubled: A, B becomes B, A. The last name is
    // the newest and labels the button.
    history->PushActionName(QStringLiteral("A"), true);
    EXPECT_EQ(history->Names(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(history->Button()->Caption(), QStringLiteral("A"));
    EXPECT_EQ(Captions(history->Button()), QStringList{QStringLiteral("B")});
    EXPECT_NE(history->Button()->menu<QMenu *>(), nullptr);

    // Names match without regard to case, and the new spelling wins: B, A becomes A, b.
    history->PushActionName(QStringLiteral("b"), true);
    EXPECT_EQ(history->Names(), (QStringList{QStringLiteral("A"), QStringLiteral("b")}));

    // A click runs the clicked name.
    QStringList ran;
    // The hook is global and the replacement refers to the local list, so the old one is put back
    // before the test ends.
    const auto runs = std::exchange(FrameworkHooks().ExecuteAction, [&](const QString &name) { ran << name; });
    history->Button()->trigger();
    history->Button()->SubItems().first()->trigger();
    FrameworkHooks().ExecuteAction = runs;
    EXPECT_EQ(ran, (QStringList{QStringLiteral("b"), QStringLiteral("A")}));

    // The history takes its button off the bar when it is destroyed.
    history.reset();
    EXPECT_TRUE(bar->ItemLinks().isEmpty());
}

TEST_F(qzActionHistoryFile, KeepsTheLastTenNamesOfEachUserInOneFile)
{
    {
        auto first = Open(1);
        // Eleven names, N0 to N10, are one more than is kept: N0 drops out and the rest are saved
        // as L0 to L9, with the newest in L9.
        for (int i = 0; i < 11; ++i)
            first->PushActionName(QStringLiteral("N%1").arg(i), false);
        // Opened while the first history is still alive, so saving the second user's name must
        // leave the first user's entries in the file.
        auto second = Open(2);
        second->PushActionName(QStringLiteral("其它"), true);
    } // each saves as it goes
    const QString text = FileText();
    EXPECT_TRUE(text.contains(QStringLiteral("<L9>N10</L9>"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("<L10>")));
    EXPECT_FALSE(text.contains(QStringLiteral(">N0<")));

    auto first = Open(1);
    ASSERT_EQ(first->Names().size(), 10);
    EXPECT_EQ(first->Names().first(), QStringLiteral("N1"));
    EXPECT_EQ(first->Button()->Caption(), QStringLiteral("N10"));
    EXPECT_EQ(Open(2)->Names(), QStringList{QStringLiteral("其它")});
    // A user without an entry in the file starts with an empty history.
    EXPECT_TRUE(Open(3)->Names().isEmpty());
}

TEST_F(qzActionHistoryFile, AFileThatIsNoHistoryReadsAsEmptyOrAsItsLastTen)
{
    const QString file = HomeFilePath(QStringLiteral("Config/qzActionHistory.xml"));
    // Text that cannot be parsed must give an empty history and no error.
    TestSupport::WriteFile(file, "not < xml");
    EXPECT_TRUE(Open(7)->Names().isEmpty());

    QByteArray many = "<?xml version=\"1.0\"?><ActionHistory><User Id=\"7\">";
    // The oversized list is read from its end: of A0 to A9999 the ten from A9990 on remain, in
    // their order.
    for (int i = 0; i < 10000; ++i)
        many += "<L" + QByteArray::number(i) + ">A" + QByteArray::number(i) + "</L" + QByteArray::number(i) + ">";
    many += "</User></ActionHistory>";
    TestSupport::WriteFile(file, many);
    const auto history = Open(7);
    ASSERT_EQ(history->Names().size(), 10);
    EXPECT_EQ(history->Names().first(), QStringLiteral("A9990"));
    EXPECT_EQ(history->Names().last(), QStringLiteral("A9999"));
}

} // namespace
