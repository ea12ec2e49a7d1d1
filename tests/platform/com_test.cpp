// BSTRs, task memory and the ledger that proves their ownership in the native build.
#include <gtest/gtest.h>

#include "platform/unique.h"

namespace {

// With an explicit length of 3, the zero at index 1 counts as part of the text, and a terminating
// zero still follows the last unit.
TEST(Bstr, KeepsLengthAndEmbeddedZeros) {
    const char16_t text[] = u"a\0b";
    platform::unique_bstr bstr(SysAllocStringLen(platform::AsOle(text), 3));
    ASSERT_TRUE(bstr);
    EXPECT_EQ(SysStringLen(bstr.get()), 3u);
    EXPECT_EQ(platform::BstrText(bstr.get()), std::u16string(text, 3));
    EXPECT_EQ(bstr.get()[3], 0) << "terminated after its length";
    // A null BSTR counts as empty both for BstrText and for SysStringLen, while MakeBstr of empty
    // text still yields a non-null BSTR.
    EXPECT_EQ(platform::BstrText(nullptr), u"") << "a null BSTR is the empty string";
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    platform::unique_bstr empty = platform::MakeBstr(u"");
    EXPECT_TRUE(empty) << "an empty text is still a BSTR";
}

// Skipped where ReadAllocationLedger reports no ledger. Otherwise every count is compared with the
// one taken before, so blocks that are already live do not matter.
TEST(Ledger, CountsLiveBlocksAndRefusesDoubleFrees) {
    const platform::AllocationLedger before = platform::ReadAllocationLedger();
    if (!before.available) GTEST_SKIP() << "the system allocators keep no ledger";
    BSTR text = SysAllocString(platform::AsOle(u"x"));
    void* block = CoTaskMemAlloc(16);
    platform::AllocationLedger during = platform::ReadAllocationLedger();
    EXPECT_EQ(during.liveBstrs, before.liveBstrs + 1);
    EXPECT_EQ(during.liveTaskMemBlocks, before.liveTaskMemBlocks + 1);
    SysFreeString(text);
    CoTaskMemFree(block);
    SysFreeString(text);  // counted, not performed
    CoTaskMemFree(block);
    const platform::AllocationLedger after = platform::ReadAllocationLedger();
    EXPECT_EQ(after.liveBstrs, before.liveBstrs);
    EXPECT_EQ(after.liveTaskMemBlocks, before.liveTaskMemBlocks);
    // The two invalid frees are the second SysFreeString and the second CoTaskMemFree; neither
    // changes the live counts.
    EXPECT_EQ(after.invalidFrees, before.invalidFrees + 2);
}

// put() frees the held string before handing out its slot, and release() gives up ownership
// without freeing. Where a ledger exists, it must show no leaked string and no invalid free across
// the test.
TEST(UniqueAny, ReleaseHandsOverAndPutFreesFirst) {
    const platform::AllocationLedger before = platform::ReadAllocationLedger();
    platform::unique_bstr owner = platform::MakeBstr(u"one");
    BSTR* slot = owner.put();  // frees "one"
    *slot = platform::AllocBstr(u"two");
    BSTR handed = owner.release();
    EXPECT_FALSE(owner);
    SysFreeString(handed);
    const platform::AllocationLedger after = platform::ReadAllocationLedger();
    if (after.available) {
        EXPECT_EQ(after.liveBstrs, before.liveBstrs);
        EXPECT_EQ(after.invalidFrees, before.invalidFrees);
    }
}

}  // namespace
