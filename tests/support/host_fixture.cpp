/*
 * Binds the fixture to the add-in linked into the test program and checks after each test that
 * nothing was left behind. SetUp clears the recording add-in's journal, resets its shared answer
 * to true and takes a ledger snapshot. TearDown then compares host references, DllCanUnloadNow and
 * the ledger against that snapshot. CreateConnection and Connected build connections the way a
 * host does and report failures through EXPECT rather than ending the test.
 */
#include "tests/support/host_fixture.h"

#include "probe-addin/addin_entry.h"
#include "probe-addin/module/exports.h"
#include "probe-addin/module_globals.h"
#include "tests/support/recording_addin.h"

HostFixture::HostFixture()
    : getClassObject(&DllGetClassObject),
      canUnloadNow(&DllCanUnloadNow),
      classId(ProbeAddInClassId) {
    host.systemStrings[u"InstrumentType"] = u"LogicAnalyzer";
}

void HostFixture::SetUp() {
    RecordingAddIn::Journal().clear();
    // Answer is shared by all instances and a test may have changed it, so each test starts from
    // true.
    RecordingAddIn::Answer() = true;
    before_ = platform::ReadAllocationLedger();
}

void HostFixture::TearDown() {
    EXPECT_EQ(host.References(), 0) << "references on the host object left";
    EXPECT_EQ(canUnloadNow(), S_OK) << "an object or server lock is still alive";
    const platform::AllocationLedger after = platform::ReadAllocationLedger();
    // Only where the ledger is kept; the reference and unload checks above always run.
    if (after.available) {
        EXPECT_EQ(after.liveBstrs, before_.liveBstrs) << "BSTRs leaked";
        EXPECT_EQ(after.liveTaskMemBlocks, before_.liveTaskMemBlocks) << "task memory leaked";
        EXPECT_EQ(after.invalidFrees, before_.invalidFrees) << "freed twice or never allocated";
    }
}

platform::com_ptr<IcvProbeAddIn> HostFixture::CreateConnection() {
    platform::com_ptr<IClassFactory> factory;
    EXPECT_EQ(getClassObject(classId, IID_IClassFactory, factory.put_void()), S_OK);
    platform::com_ptr<IcvProbeAddIn> connection;
    if (factory) {
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IcvProbeAddIn, connection.put_void()), S_OK);
    }
    return connection;
}

platform::com_ptr<IcvProbeAddIn> HostFixture::Connected(LONG module) {
    platform::com_ptr<IcvProbeAddIn> connection = CreateConnection();
    // Starts at -5 so a Connect that never writes the flag fails the check below.
    LONG ok = -5;
    EXPECT_EQ(connection->Connect(&ok, host.Object(), module), S_OK);
    EXPECT_EQ(ok, 1);
    return connection;
}

std::vector<std::string>& AddInJournal() {
    return RecordingAddIn::Journal();
}
