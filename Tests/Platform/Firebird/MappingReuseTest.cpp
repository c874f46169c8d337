// The library every test process loads to keep the engine's small mappings
// for reuse (Tests/Support/MappingReuse.c): whatever it keeps, a process must
// see the address space it would see without it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <errno.h>
#include <sys/mman.h>

#include <cstring>

namespace {

constexpr size_t kExtent = 64 * 1024;
constexpr size_t kPage = 4096;

void *MapExtent()
{
    void *p = mmap(nullptr, kExtent, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(p, MAP_FAILED) << std::strerror(errno);
    return p;
}

bool AllZero(const void *p, size_t length)
{
    const auto *bytes = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < length; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// Maps a few extents, writes to every page of each (a page that is not the
// process's any more ends the test with a fault) and gives them back.
void ExpectFreshExtentsUsable()
{
    void *extents[8];
    for (void *&p : extents) {
        p = MapExtent();
        ASSERT_NE(p, MAP_FAILED);
        EXPECT_TRUE(AllZero(p, kExtent));
        std::memset(p, 0x5A, kExtent);
    }
    for (void *p : extents)
        EXPECT_EQ(munmap(p, kExtent), 0);
}

class MappingReuse : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dl_info info{};
        void *mmapSeen = dlsym(RTLD_DEFAULT, "mmap");
        if (!mmapSeen || !dladdr(mmapSeen, &info) || !info.dli_fname || !std::strstr(info.dli_fname, "MappingReuse"))
            GTEST_SKIP() << "the mapping reuse library is not loaded into this process";
    }
};

TEST_F(MappingReuse, AnExtentGivenBackComesBackClearedAndWritable)
{
    for (int round = 0; round < 3; ++round) {
        void *p = MapExtent();
        ASSERT_NE(p, MAP_FAILED);
        EXPECT_TRUE(AllZero(p, kExtent)) << "round " << round;
        std::memset(p, 0xAB, kExtent);
        ASSERT_EQ(munmap(p, kExtent), 0);
    }
    ExpectFreshExtentsUsable();
}

TEST_F(MappingReuse, AnExtentUnmappedInPartsIsNeverHandedOutAgain)
{
    void *p = MapExtent();
    ASSERT_NE(p, MAP_FAILED);
    ASSERT_EQ(munmap(p, kPage), 0);
    // The rest given back as a whole range, the hole included.
    ASSERT_EQ(munmap(p, kExtent), 0);
    ExpectFreshExtentsUsable();

    void *q = MapExtent();
    ASSERT_NE(q, MAP_FAILED);
    ASSERT_EQ(munmap(static_cast<char *>(q) + kExtent - kPage, kPage), 0);
    ASSERT_EQ(munmap(q, kExtent - kPage), 0);
    ExpectFreshExtentsUsable();
}

TEST_F(MappingReuse, AProtectionChangedOnAnExtentIsNotCarriedOver)
{
    void *p = MapExtent();
    ASSERT_NE(p, MAP_FAILED);
    ASSERT_EQ(mprotect(p, kPage, PROT_READ), 0);
    ASSERT_EQ(munmap(p, kExtent), 0);
    ExpectFreshExtentsUsable();
}

TEST_F(MappingReuse, AnExtentGivenBackIsUnmappedForEveryOtherCall)
{
    const int fixed = MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE;

    // A change of protection: the kernel's answer for a range not mapped.
    void *p = MapExtent();
    ASSERT_NE(p, MAP_FAILED);
    ASSERT_EQ(munmap(p, kExtent), 0);
    errno = 0;
    EXPECT_EQ(mprotect(p, kExtent, PROT_READ), -1);
    EXPECT_EQ(errno, ENOMEM);

    // A mapping at its address that must not replace another.
    void *q = MapExtent();
    ASSERT_NE(q, MAP_FAILED);
    ASSERT_EQ(munmap(q, kExtent), 0);
    EXPECT_EQ(mmap(q, kExtent, PROT_READ | PROT_WRITE, fixed, -1, 0), q) << std::strerror(errno);
    ASSERT_EQ(munmap(q, kExtent), 0);

    // A range from the page before it to the page after it, given back by a
    // caller that owns all of it.
    void *r = MapExtent();
    ASSERT_NE(r, MAP_FAILED);
    ASSERT_EQ(munmap(r, kExtent), 0);
    char *before = static_cast<char *>(r) - kPage;
    char *after = static_cast<char *>(r) + kExtent;
    if (mmap(before, kPage, PROT_READ, fixed, -1, 0) != before || mmap(after, kPage, PROT_READ, fixed, -1, 0) != after)
        GTEST_SKIP() << "the pages around the extent are taken";
    ASSERT_EQ(munmap(before, kExtent + 2 * kPage), 0);
    errno = 0;
    EXPECT_EQ(mprotect(r, kExtent, PROT_READ), -1);
    EXPECT_EQ(errno, ENOMEM);

    ExpectFreshExtentsUsable();
}

TEST_F(MappingReuse, AFixedMappingOverAKeptExtentWins)
{
    void *p = MapExtent();
    ASSERT_NE(p, MAP_FAILED);
    ASSERT_EQ(munmap(p, kExtent), 0);
    void *fixed = mmap(p, kExtent, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    ASSERT_EQ(fixed, p);
    // Not handed out again while the fixed mapping, read-only, holds the range.
    ExpectFreshExtentsUsable();
    EXPECT_TRUE(AllZero(fixed, kExtent));
    ASSERT_EQ(munmap(fixed, kExtent), 0);
}

} // namespace
