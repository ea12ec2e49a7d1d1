// Slot order is the binary contract: a host written in C calls the connection by vtable index, and
// the add-in's service calls must land at the host's slot of the same number.
#include <cstring>
#include <typeinfo>

#include "probe-addin/system_connection.h"
#include "tests/support/host_fixture.h"

namespace {

using SlotOrder = HostFixture;

// The function at slot `index` of a COM interface, called the way C code calls it.
template <class... A>
HRESULT CallSlot(void* object, int index, A... args) {
    using Fn = HRESULT(STDMETHODCALLTYPE*)(void*, A...);
    void** vtable = *static_cast<void***>(object);
    return reinterpret_cast<Fn>(vtable[index])(object, args...);
}

// The first slot after QueryInterface, AddRef and Release.
constexpr int Op(int number) {
    return 2 + number;
}

TEST_F(SlotOrder, HostCallsEveryConnectionOperationByIndex) {
    platform::com_ptr<IcvProbeAddIn> c = CreateConnection();
    platform::com_ptr<IcvProbeAddIn2> c2;
    ASSERT_EQ(c->QueryInterface(IID_IcvProbeAddIn2, c2.put_void()), S_OK);
    void* p = c.get();
    LONG flag = -1;
    BSTR value = nullptr;
    ASSERT_EQ(CallSlot(p, Op(1), &flag, host.Object(), LONG{5}), S_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(CallSlot(p, Op(2), LONG{1}), S_OK);
    EXPECT_EQ(CallSlot(p, Op(4), LONG{1004}), S_OK);
    EXPECT_EQ(CallSlot(p, Op(5), HostText(u"Name")), S_OK);
    EXPECT_EQ(CallSlot(p, Op(6), &flag, LONG{6}), S_OK);
    EXPECT_EQ(CallSlot(p, Op(7), &flag, LONG{7}), S_OK);
    EXPECT_EQ(CallSlot(p, Op(8), &flag, LONG{8}), S_OK);
    EXPECT_EQ(CallSlot(p, Op(9), LONG{9}), S_OK);
    EXPECT_EQ(CallSlot(p, Op(10), LONG{10}), S_OK);
    EXPECT_EQ(CallSlot(p, Op(11), &flag, HostText(u"<s/>")), S_OK);
    EXPECT_EQ(CallSlot(p, Op(12), &flag, HostText(u"N"), HostText(u"V")), S_OK);
    EXPECT_EQ(CallSlot(p, Op(13), &flag, HostText(u"Echo"), &value), S_OK);
    EXPECT_EQ(platform::BstrText(value), u"<s/>");
    platform::unique_bstr owned(value);
    EXPECT_EQ(CallSlot(p, Op(14), &flag), S_OK);
    EXPECT_EQ(CallSlot(c2.get(), Op(1), LONG{21}), S_OK);
    EXPECT_EQ(CallSlot(c2.get(), Op(2)), S_OK);
    EXPECT_EQ(CallSlot(p, Op(3)), S_OK);
    EXPECT_EQ(CallSlot(p, Op(15), &flag, host.Object()), E_UNEXPECTED) << "started once already";
    EXPECT_EQ(AddInJournal(),
              (std::vector<std::string>{"created kind 0 system2 1", "Connect 5", "Activate 1",
                                        "OnMenuCommand 1004", "SetInstanceName Name",
                                        "QueryOption 6", "QueryOption2 7", "AttachModule 8",
                                        "DetachModule 9", "NotifyValue 10", "SetSetup <s/>",
                                        "SetProperty N=V", "GetProperty Echo", "SaveState",
                                        "NotifyValue2 21", "NotifyEvent", "Destroy", "destroyed"}));

    platform::com_ptr<IcvProbeAddIn> restored = CreateConnection();
    EXPECT_EQ(CallSlot(restored.get(), Op(15), &flag, host.Object()), S_OK);
    EXPECT_EQ(AddInJournal().back(), "RestoreState");
    EXPECT_EQ(CallSlot(restored.get(), Op(3)), S_OK);
}

#if !defined(_WIN32)
// A host in the C style: every slot records its interface and index and succeeds. Natively the
// arguments after the flag may be ignored (the caller cleans up); the flag is always the first.
struct RawHost {
    struct Table {
        std::ptrdiff_t offsetToTop;  // the layout the compiler expects before the slots
        const std::type_info* type;
        void* slots[3 + 61];
    };
    const void* const* vptr;
    static inline std::vector<std::string> hits;

    template <int Interface, int Index>
    static HRESULT Slot(RawHost*, LONG* flag) {
        hits.push_back((Interface == 1 ? "System " : "System2 ") + std::to_string(Index - 2));
        *flag = 1;
        return S_OK;
    }
    template <int Interface, int... I>
    static Table MakeTable(std::integer_sequence<int, I...>, const std::type_info& type) {
        return Table{0, &type, {reinterpret_cast<void*>(&Slot<Interface, I>)...}};
    }
};

struct RawConnection : CcvProbeSystemConnection {
    RawConnection(RawHost* system, RawHost* system2)
        : system2_(reinterpret_cast<IcvProbeSystem2*>(system2)) {
        state_->system = reinterpret_cast<IcvProbeSystem*>(system);
    }
    ~RawConnection() override { state_->system = nullptr; }
    IcvProbeSystem2* System2() const override { return system2_; }
    IcvProbeSystem2* system2_;
};

// The raw host frees nothing it is given, so this test keeps no ledger.
TEST(SlotOrderRaw, EveryServiceReachesTheHostSlotOfItsNumber) {
    static RawHost::Table systemTable =
        RawHost::MakeTable<1>(std::make_integer_sequence<int, 3 + 61>{}, typeid(IcvProbeSystem));
    static RawHost::Table system2Table =
        RawHost::MakeTable<2>(std::make_integer_sequence<int, 3 + 12>{}, typeid(IcvProbeSystem2));
    RawHost rawSystem{const_cast<const void* const*>(systemTable.slots)};
    RawHost rawSystem2{const_cast<const void* const*>(system2Table.slots)};
    RawConnection connection(&rawSystem, &rawSystem2);
    RawHost::hits.clear();
    {
        RecordingAddIn addIn(&connection);
        EXPECT_EQ(RawHost::hits, std::vector<std::string>{"System 25"}) << "GetSystemString";
        RawHost::hits.clear();
        RunServiceSweep(addIn);  // every service once, in slot order
    }
    std::vector<std::string> expected;
    for (int slot = 1; slot <= 61; ++slot)
        expected.push_back("System " + std::to_string(slot));
    expected.push_back("System 61");  // the second form of op 61
    for (int slot = 1; slot <= 12; ++slot)
        expected.push_back("System2 " + std::to_string(slot));
    EXPECT_EQ(RawHost::hits, expected);
}
#endif

}  // namespace
