// The defaults of the add-in base classes, as a concrete add-in that overrides only what it must
// inherits them.
#include "probe-addin/addin_base.h"
#include "tests/support/host_fixture.h"

namespace {

// Gives trivial bodies to the operations it overrides; every call the test makes is left to the
// base classes.
class MinimalAddIn : public CcvProbeAddInBase2 {
public:
    using CcvProbeAddInBase2::CcvProbeAddInBase2;
    bool Connect(std::int32_t) override { return true; }
    void Activate(bool) override {}
    // Deleting itself means Destroy only suits heap instances; the test's stack instance never
    // calls it.
    void Destroy() override { delete this; }
    void OnMenuCommand(std::int32_t) override {}
    void SetInstanceName(const std::u16string&) override {}
    bool AttachModule(std::int32_t) override { return true; }
    void DetachModule(std::int32_t) override {}
    bool SaveState() override { return true; }
    bool RestoreState() override { return true; }
};

using AddInBase = HostFixture;

// The instance is built with a null connection. QueryOption3 is the one default answering true,
// GetProperty must clear its out value even when it answers false, and the notifications only have
// to return.
TEST_F(AddInBase, DefaultsOfTheOptionalOperations) {
    MinimalAddIn addIn(nullptr);
    std::u16string value = u"old";
    EXPECT_FALSE(addIn.GetProperty(u"Anything", value));
    EXPECT_EQ(value, u"") << "the default empties the value";
    EXPECT_FALSE(addIn.SetSetup(u"<a/>"));
    EXPECT_FALSE(addIn.SetProperty(u"a", u"b"));
    EXPECT_FALSE(addIn.QueryOption(1));
    EXPECT_FALSE(addIn.QueryOption2(1));
    EXPECT_TRUE(addIn.QueryOption3(1));
    addIn.NotifyValue(1);
    addIn.NotifyValue2(1);
    addIn.NotifyEvent();
    EXPECT_EQ(addIn.GetConnection(), nullptr);
    EXPECT_FALSE(addIn.System2Available());
    EXPECT_NE(addIn.GetInstrumentKind(), MSO) << "no host: not an MSO";
}

}  // namespace
