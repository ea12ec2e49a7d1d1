// The system connection: identity, forwarding with converted arguments, the start and end of a
// connection, and what it does with calls outside the contract.
#include <algorithm>

#include "platform/module_state.h"
#include "probe-addin/module_globals.h"
#include "tests/support/host_fixture.h"

namespace {

using Journal = std::vector<std::string>;
using Connection = HostFixture;

// Counts journal lines that equal line exactly, for checks where the order of other entries does
// not matter.
long CountOf(const Journal& journal, const std::string& line) {
    return std::count(journal.begin(), journal.end(), line);
}

// Both interfaces sit on one object with one reference count: after the query two references
// exist, so AddRef answers 3 and Release 2. Querying back for the first interface or for IUnknown
// yields the first pointer.
TEST_F(Connection, BothInterfacesShareOneObject) {
    platform::com_ptr<IcvProbeAddIn> first = CreateConnection();
    platform::com_ptr<IcvProbeAddIn2> second;
    ASSERT_EQ(first->QueryInterface(IID_IcvProbeAddIn2, second.put_void()), S_OK);
    EXPECT_NE(static_cast<void*>(second.get()), static_cast<void*>(first.get()));
    EXPECT_EQ(first->AddRef(), 3u);  // one count behind both interfaces
    EXPECT_EQ(second->Release(), 2u);
    void* back = nullptr;
    ASSERT_EQ(second->QueryInterface(IID_IcvProbeAddIn, &back), S_OK);
    EXPECT_EQ(back, static_cast<void*>(first.get()));
    static_cast<IUnknown*>(back)->Release();
    ASSERT_EQ(second->QueryInterface(IID_IUnknown, &back), S_OK);
    EXPECT_EQ(back, static_cast<void*>(first.get()));
    static_cast<IUnknown*>(back)->Release();
    // Setting back to a non-null value shows that a refused query clears the out pointer.
    back = &host;
    EXPECT_EQ(second->QueryInterface(IID_IcvProbeSystem, &back), E_NOINTERFACE);
    EXPECT_EQ(back, nullptr);
}

// Every operation must reach the add-in once and in order, with converted arguments, as the
// expected journal spells out; Connected(7) shows up as "Connect 7".
TEST_F(Connection, ForwardsEveryOperationWithConvertedArguments) {
    platform::com_ptr<IcvProbeAddIn> c = Connected(7);
    platform::com_ptr<IcvProbeAddIn2> c2;
    ASSERT_EQ(c->QueryInterface(IID_IcvProbeAddIn2, c2.put_void()), S_OK);
    LONG flag = -1;
    // Only 1 arrives as true: -1 and 2 both reach the add-in as "Activate 0".
    EXPECT_EQ(c->Activate(1), S_OK);
    EXPECT_EQ(c->Activate(-1), S_OK);
    EXPECT_EQ(c->Activate(2), S_OK);
    EXPECT_EQ(c->OnMenuCommand(1001), S_OK);
    EXPECT_EQ(c->SetInstanceName(HostText(u"Probe 1")), S_OK);
    // A null name arrives as the empty string, logged as "SetInstanceName " with nothing after the
    // space.
    EXPECT_EQ(c->SetInstanceName(nullptr), S_OK);
    EXPECT_EQ(c->QueryOption(&flag, 4), S_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(c->QueryOption2(&flag, -4), S_OK);
    EXPECT_EQ(c->AttachModule(&flag, 8), S_OK);
    EXPECT_EQ(c->DetachModule(8), S_OK);
    EXPECT_EQ(c->NotifyValue(-9), S_OK);
    EXPECT_EQ(c->SetSetup(&flag, HostText(u"<Setup/>")), S_OK);
    EXPECT_EQ(c->SetProperty(&flag, HostText(u"Answer"), HostText(u"0")), S_OK);
    EXPECT_EQ(flag, 0);  // the add-in's answer travels in the flag
    EXPECT_EQ(c->SaveState(&flag), S_OK);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(c2->NotifyValue2(12), S_OK);
    EXPECT_EQ(c2->NotifyEvent(), S_OK);
    // Disconnect ends the add-in, so the journal closes with "Destroy" and then "destroyed".
    EXPECT_EQ(c->Disconnect(), S_OK);
    const Journal expected = {"created kind 0 system2 1",
                              "Connect 7",
                              "Activate 1",
                              "Activate 0",
                              "Activate 0",
                              "OnMenuCommand 1001",
                              "SetInstanceName Probe 1",
                              "SetInstanceName ",
                              "QueryOption 4",
                              "QueryOption2 -4",
                              "AttachModule 8",
                              "DetachModule 8",
                              "NotifyValue -9",
                              "SetSetup <Setup/>",
                              "SetProperty Answer=0",
                              "SaveState",
                              "NotifyValue2 12",
                              "NotifyEvent",
                              "Destroy",
                              "destroyed"};
    EXPECT_EQ(AddInJournal(), expected);
    EXPECT_EQ(platform::CurrentModuleState(), nullptr) << "the caller's module state is restored";
}

// The connection answers ProbeSystemConnectionUseNewMemAlloc itself, with flag 1 and "true", and
// never forwards it. The match is case-sensitive, so the all-lower-case spelling goes to the
// add-in.
TEST_F(Connection, GetPropertyAnswersItsOwnPropertyAndForwardsTheRest) {
    platform::com_ptr<IcvProbeAddIn> c = Connected();
    LONG flag = -1;
    platform::unique_bstr value;
    EXPECT_EQ(c->GetProperty(&flag, HostText(u"ProbeSystemConnectionUseNewMemAlloc"), value.put()),
              S_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(platform::BstrText(value.get()), u"true");
    EXPECT_EQ(CountOf(AddInJournal(), "GetProperty ProbeSystemConnectionUseNewMemAlloc"), 0);

    // out starts as a caller-owned string. A forwarded lookup that finds nothing must leave the
    // pointer as it was, and owned frees that string afterwards.
    BSTR untouched = HostText(u"mine");
    BSTR out = untouched;
    EXPECT_EQ(c->GetProperty(&flag, HostText(u"probesystemconnectionusenewmemalloc"), &out), S_OK);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(out, untouched) << "not found: *value left as it was";
    EXPECT_EQ(CountOf(AddInJournal(), "GetProperty probesystemconnectionusenewmemalloc"), 1);
    platform::unique_bstr owned(untouched);

    // Only the part before the literal's embedded zero comes back through the add-in's Echo
    // property.
    c->SetSetup(&flag, HostText(u"text with \0 inside"));
    EXPECT_EQ(c->GetProperty(&flag, HostText(u"Echo"), value.put()), S_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(platform::BstrText(value.get()), u"text with ");
    c->Disconnect();
}

// Connect queries the host for IcvProbeSystem2 before IcvProbeSystem, and ConnectAndRestore
// queries the other way round. Both keep the two interfaces, so the host holds 2 references until
// Disconnect releases both.
TEST_F(Connection, ConnectAsksForSystem2FirstAndRestoreAsksForSystemFirst) {
    platform::com_ptr<IcvProbeAddIn> c = Connected();
    EXPECT_EQ(host.queried, (std::vector<std::string>{"IcvProbeSystem2", "IcvProbeSystem"}));
    EXPECT_EQ(host.References(), 2);
    c->Disconnect();
    EXPECT_EQ(host.References(), 0);

    host.queried.clear();
    c = CreateConnection();
    LONG flag = -1;
    EXPECT_EQ(c->ConnectAndRestore(&flag, host.Object()), S_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(host.queried, (std::vector<std::string>{"IcvProbeSystem", "IcvProbeSystem2"}));
    // ConnectAndRestore calls the add-in's RestoreState exactly once.
    EXPECT_EQ(CountOf(AddInJournal(), "RestoreState"), 1);
    c->Disconnect();
}

// With no IcvProbeSystem on offer, both starts return E_FAIL with flag 0, keep no host reference
// and never create the add-in. Connect stops after its two queries, while ConnectAndRestore stops
// after its first, which already asks for the missing interface.
TEST_F(Connection, HostWithoutSystemIsRefusedAndKeepsNothing) {
    host.offerSystem = false;
    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "ConnectAndRestore" : "Connect");
        host.queried.clear();
        platform::com_ptr<IcvProbeAddIn> c = CreateConnection();
        LONG flag = -1;
        EXPECT_EQ(restore ? c->ConnectAndRestore(&flag, host.Object())
                          : c->Connect(&flag, host.Object(), 7),
                  E_FAIL);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(host.References(), 0) << "IcvProbeSystem2 taken before the refusal is released";
        EXPECT_EQ(host.queried.size(), restore ? 1u : 2u);
    }
    EXPECT_TRUE(AddInJournal().empty());
}

// Without IcvProbeSystem2 the add-in is created with "system2 0", and the second interface's calls
// still return S_OK, with NotifyEvent reaching the add-in.
TEST_F(Connection, HostWithoutSystem2StillConnects) {
    host.offerSystem2 = false;
    platform::com_ptr<IcvProbeAddIn> c = Connected();
    platform::com_ptr<IcvProbeAddIn2> c2;
    ASSERT_EQ(c->QueryInterface(IID_IcvProbeAddIn2, c2.put_void()), S_OK);
    EXPECT_EQ(c2->NotifyValue2(3), S_OK);
    EXPECT_EQ(c2->NotifyEvent(), S_OK);
    EXPECT_EQ(AddInJournal().front(), "created kind 0 system2 0");
    EXPECT_EQ(CountOf(AddInJournal(), "NotifyEvent"), 1);
    c->Disconnect();
}

// Whether the connection ends through Disconnect, called twice, or only through the final Release,
// the add-in's end appears exactly once in the journal.
TEST_F(Connection, AddInIsDestroyedExactlyOnce) {
    {
        platform::com_ptr<IcvProbeAddIn> c = Connected();
        EXPECT_EQ(c->Disconnect(), S_OK);
        EXPECT_EQ(c->Disconnect(), S_OK);  // a second Disconnect has nothing left to do
    }
    EXPECT_EQ(CountOf(AddInJournal(), "destroyed"), 1);
    // Cleared so that the second block's counts cover only its own connection.
    AddInJournal().clear();
    {
        platform::com_ptr<IcvProbeAddIn> c = Connected();  // final Release without Disconnect
    }
    EXPECT_EQ(CountOf(AddInJournal(), "Destroy"), 1);
    EXPECT_EQ(CountOf(AddInJournal(), "destroyed"), 1);
    // The fixture checks that the host's services were released as well.
}

// The same refusals hold before Connect and after Disconnect. Each forwarded call returns
// E_UNEXPECTED, writes 0 to any flag and leaves out strings null, and the journal shows the add-in
// only for the one Connect in between.
TEST_F(Connection, CallsOutsideTheConnectedStateAreRefused) {
    platform::com_ptr<IcvProbeAddIn> c = CreateConnection();
    platform::com_ptr<IcvProbeAddIn2> c2;
    ASSERT_EQ(c->QueryInterface(IID_IcvProbeAddIn2, c2.put_void()), S_OK);
    for (const char* phase : {"before Connect", "after Disconnect"}) {
        SCOPED_TRACE(phase);
        // flag goes back to -1 before each call, so a 0 afterwards shows the refusal wrote it.
        LONG flag = -1;
        BSTR out = nullptr;
        EXPECT_EQ(c->Activate(1), E_UNEXPECTED);
        EXPECT_EQ(c->OnMenuCommand(1), E_UNEXPECTED);
        EXPECT_EQ(c->SetInstanceName(HostText(u"n")), E_UNEXPECTED);
        EXPECT_EQ(c->QueryOption(&flag, 1), E_UNEXPECTED);
        EXPECT_EQ(flag, 0);
        flag = -1;
        EXPECT_EQ(c->QueryOption2(&flag, 1), E_UNEXPECTED);
        EXPECT_EQ(flag, 0);
        flag = -1;
        EXPECT_EQ(c->AttachModule(&flag, 1), E_UNEXPECTED);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(c->DetachModule(1), E_UNEXPECTED);
        EXPECT_EQ(c->NotifyValue(1), E_UNEXPECTED);
        flag = -1;
        EXPECT_EQ(c->SetSetup(&flag, HostText(u"<a/>")), E_UNEXPECTED);
        EXPECT_EQ(flag, 0);
        flag = -1;
        EXPECT_EQ(c->SetProperty(&flag, HostText(u"a"), HostText(u"b")), E_UNEXPECTED);
        EXPECT_EQ(flag, 0);
        flag = -1;
        EXPECT_EQ(c->GetProperty(&flag, HostText(u"a"), &out), E_UNEXPECTED);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(out, nullptr);
        flag = -1;
        EXPECT_EQ(c->SaveState(&flag), E_UNEXPECTED);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(c2->NotifyValue2(1), E_UNEXPECTED);
        EXPECT_EQ(c2->NotifyEvent(), E_UNEXPECTED);
        // The connection's own property needs no add-in.
        platform::unique_bstr value;
        EXPECT_EQ(
            c->GetProperty(&flag, HostText(u"ProbeSystemConnectionUseNewMemAlloc"), value.put()),
            S_OK);
        EXPECT_EQ(flag, 1);
        // The first phase starts and ends a real connection, so the second phase runs after a real
        // Disconnect.
        if (std::string(phase) == "before Connect") {
            ASSERT_EQ(c->Connect(&flag, host.Object(), 7), S_OK);
            EXPECT_EQ(c->Disconnect(), S_OK);
        }
    }
    EXPECT_EQ(AddInJournal(),
              (Journal{"created kind 0 system2 1", "Connect 7", "Destroy", "destroyed"}));
}

// A second Connect or ConnectAndRestore on a live connection returns E_UNEXPECTED, writes 0 to the
// flag and takes no further host references, while the first connection keeps working. Once
// disconnected, it cannot start again.
TEST_F(Connection, SecondStartIsRefusedAndKeepsTheFirst) {
    platform::com_ptr<IcvProbeAddIn> c = Connected(7);
    LONG flag = -1;
    EXPECT_EQ(c->Connect(&flag, host.Object(), 8), E_UNEXPECTED);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(c->ConnectAndRestore(&flag, host.Object()), E_UNEXPECTED);
    EXPECT_EQ(host.References(), 2);
    EXPECT_EQ(c->NotifyValue(5), S_OK);
    EXPECT_EQ(AddInJournal(), (Journal{"created kind 0 system2 1", "Connect 7", "NotifyValue 5"}));
    c->Disconnect();
    EXPECT_EQ(c->Connect(&flag, host.Object(), 9), E_UNEXPECTED) << "a connection starts once";
}

// A null out pointer returns E_POINTER before anything else happens. No host reference is left
// after the refused starts, the add-in is not called, and a flag passed alongside a null value
// pointer stays -1.
TEST_F(Connection, NullOutPointersAreRefusedAndInputsStillFreed) {
    platform::com_ptr<IcvProbeAddIn> c = CreateConnection();
    EXPECT_EQ(c->Connect(nullptr, host.Object(), 7), E_POINTER);
    EXPECT_EQ(c->ConnectAndRestore(nullptr, host.Object()), E_POINTER);
    EXPECT_EQ(c->QueryInterface(IID_IcvProbeAddIn2, nullptr), E_POINTER);
    EXPECT_EQ(host.References(), 0);
    c = Connected();
    LONG flag = -1;
    EXPECT_EQ(c->SetSetup(nullptr, HostText(u"<a/>")), E_POINTER);
    EXPECT_EQ(c->SetProperty(nullptr, HostText(u"a"), HostText(u"b")), E_POINTER);
    EXPECT_EQ(c->GetProperty(nullptr, HostText(u"Echo"), nullptr), E_POINTER);
    EXPECT_EQ(c->GetProperty(&flag, HostText(u"Echo"), nullptr), E_POINTER);
    EXPECT_EQ(flag, -1) << "nothing written";
    EXPECT_EQ(c->QueryOption(nullptr, 1), E_POINTER);
    EXPECT_EQ(c->QueryOption2(nullptr, 1), E_POINTER);
    EXPECT_EQ(c->AttachModule(nullptr, 1), E_POINTER);
    EXPECT_EQ(c->SaveState(nullptr), E_POINTER);
    // The two entries are the creation and the Connect made by Connected().
    EXPECT_EQ(AddInJournal().size(), 2u) << "the add-in was not called";
    c->Disconnect();
}

// With the add-in answering false to Connect, the call still returns S_OK. The refusal shows only
// as flag 0, and the connection keeps both host references.
TEST_F(Connection, ConnectAnswerTravelsInTheFlag) {
    RecordingAddIn::Answer() = false;
    platform::com_ptr<IcvProbeAddIn> c = CreateConnection();
    LONG flag = -1;
    EXPECT_EQ(c->Connect(&flag, host.Object(), 3), S_OK);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(host.References(), 2) << "the connection holds the host despite the add-in's no";
}

}  // namespace
