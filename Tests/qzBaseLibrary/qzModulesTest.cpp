/*
 * Tests the catalogue of loadable modules against a folder of prepared files. The fixture points
 * the global program path at that folder, and the catalogue reads versions from there to decide
 * whether a module may be loaded. Each descriptor carries loaded and refused flags that change
 * later answers, so the order of calls within a test matters.
 */
#include "qzModules.h"

#include "qzExceptions.h"
#include "qzUtils.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

namespace {

// The test folder holds "qzSystem.so" of the program's version and
// "qzBaseInfo.so" of version 5.10.2.11; the other modules are missing.
class qzModules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The path is global to the program, so TearDown puts it back for the tests that follow.
        m_savedPath = GlobClientAppPath;
        GlobClientAppPath = TestSupport::BuildFile(QStringLiteral("testdata/modules/"));
    }
    void TearDown() override { GlobClientAppPath = m_savedPath; }

    // Turns the error of a refusal into text that can be compared. "(no error)" means that the
    // call returned, whether with true or false.
    static QString refusal(TqzModuleCatalog &catalog, TqzModuleType type)
    {
        try {
            catalog.CanLoadModule(type);
        } catch (const EqzError &e) {
            return e.message();
        }
        return QStringLiteral("(no error)");
    }

private:
    QString m_savedPath;
};

TEST_F(qzModules, TheCatalogueListsSevenModules)
{
    TqzModuleCatalog *catalog = qzModuleCatalog();
    // Repeated calls hand out the same shared catalogue.
    ASSERT_EQ(catalog, qzModuleCatalog());
    ASSERT_EQ(catalog->GetModuleCount(), 7);
    const std::tuple<const char *, TqzModuleType, const char *> entries[] = {
        {"qzSystem.so", mtSystem, "系统模块"},
        {"qzBaseInfo.so", mtBaseInfo, "基本信息模块"},
        {"qzBillActions.so", mtBill, "进销存单据模块"},
        {"qzQueries.so", mtQuery, "基本查询报表模块"},
        {"qzRetail.so", mtRetail, "零售管理模块"},
        {"qzSequence.so", mtSequence, "序列号及报表模块"},
        {"qzRepair.so", mtRepair, "维修服务模块"},
    };
    // The position in the list is not the kind's ordinal: mtRepair is ordinal 8 but stands at
    // index 6.
    for (int i = 0; i < 7; ++i) {
        const auto &[file, type, caption] = entries[i];
        const TqzModuleDescriptor *d = catalog->GetModule(i);
        EXPECT_EQ(d->FileName(), QLatin1StringView(file));
        EXPECT_EQ(d->ModuleType(), type);
        EXPECT_EQ(d->Caption(), QString::fromUtf8(caption));
        EXPECT_EQ(catalog->FindModule(int(type)), d);
    }
    EXPECT_EQ(catalog->FindModule(mtMaterialFlow), nullptr);
    EXPECT_TRUE(catalog->GetModule(4)->MustLoad()) << "the retail module loads at start";
    EXPECT_FALSE(catalog->GetModule(6)->MustLoad()) << "the repair module loads after login";
    // Index 7 is one past the end and raises, while looking up a kind without an entry gives null.
    EXPECT_THROW(catalog->GetModule(7), EqzError);
}

TEST_F(qzModules, LoadsOnlyPresentModulesOfTheProgramsVersion)
{
    // An instance of its own, so the flags set below do not reach the shared catalogue.
    auto catalog = TqzModuleCatalog::CreateInstance();
    EXPECT_EQ(catalog->FindModule(mtSystem)->GetModuleVersion(), QStringLiteral(QZ_VERSION_TEXT));
    EXPECT_EQ(catalog->FindModule(mtBaseInfo)->GetModuleVersion(), QStringLiteral("5.10.2.11"));
    // A missing file gives an empty version, not an error.
    EXPECT_EQ(catalog->FindModule(mtBill)->GetModuleVersion(), QString());

    EXPECT_TRUE(catalog->CanLoadModule(mtSystem));
    // This file exists but has another version. The text is the same as for a missing file.
    EXPECT_EQ(refusal(*catalog, mtBaseInfo),
              QStringLiteral("模块qzBaseInfo.so不存在或版本不正确，不能加载, 该模块的功能将无法使用！"));
    EXPECT_EQ(refusal(*catalog, mtBill),
              QStringLiteral("模块qzBillActions.so不存在或版本不正确，不能加载, 该模块的功能将无法使用！"));
    // Refused once, refused quietly after.
    EXPECT_TRUE(catalog->FindModule(mtBaseInfo)->Refused());
    // The first refusal raised and set the flag; from then on the answer is a plain false.
    EXPECT_FALSE(catalog->CanLoadModule(mtBaseInfo));
    EXPECT_FALSE(catalog->CanLoadModule(mtBill));
    // The retail module must load, and is missing here; a kind without
    // an entry is never loaded.
    EXPECT_TRUE(catalog->FindModule(mtRetail)->MustLoad());
    EXPECT_EQ(refusal(*catalog, mtRetail),
              QStringLiteral("模块qzRetail.so不存在或版本不正确，不能加载, 该模块的功能将无法使用！"));
    // Without an entry there is nothing to report, so even the first call returns false and raises
    // nothing.
    EXPECT_FALSE(catalog->CanLoadModule(mtPushMoney));
    EXPECT_FALSE(catalog->FindModule(mtSequence)->MustLoad());
    // Loaded modules are not loaded again.
    catalog->SetModuleLoaded(mtSystem, true);
    EXPECT_TRUE(catalog->GetModuleLoaded(mtSystem));
    // The file still fits, but the loaded flag alone now makes the answer false.
    EXPECT_FALSE(catalog->CanLoadModule(mtSystem));
    EXPECT_FALSE(catalog->GetModuleLoaded(mtRetail));
    // Reset, the catalogue is as at the program's start: the refusal is
    // told again.
    catalog->Reset();
    EXPECT_FALSE(catalog->GetModuleLoaded(mtSystem));
    EXPECT_FALSE(catalog->FindModule(mtBaseInfo)->Refused());
    EXPECT_TRUE(catalog->CanLoadModule(mtSystem));
    EXPECT_EQ(refusal(*catalog, mtBaseInfo),
              QStringLiteral("模块qzBaseInfo.so不存在或版本不正确，不能加载, 该模块的功能将无法使用！"));
}

TEST_F(qzModules, AddsOneDescriptorPerKind)
{
    // Built directly, the catalogue starts empty, unlike the one from CreateInstance.
    TqzModuleCatalog catalog;
    // The 5 is the ordinal of mtSequence, so the second descriptor below is for the same kind and
    // is turned away.
    EXPECT_TRUE(catalog.AddModule(std::make_unique<TqzModuleDescriptor>(QStringLiteral("a.so"), QStringLiteral("甲"), 5)));
    EXPECT_FALSE(catalog.AddModule(std::make_unique<TqzModuleDescriptor>(QStringLiteral("b.so"), QStringLiteral("乙"), mtSequence)));
    ASSERT_EQ(catalog.GetModuleCount(), 1);
    EXPECT_EQ(catalog.FindModule(mtSequence)->FileName(), QStringLiteral("a.so"));
}

} // namespace
