// The base fixture of every test above the XML engine: a recording host, connections made the way
// a host makes them, and the ledger check after each test (no BSTR or task memory left alive that
// was alive before, nothing freed twice, no connection or factory alive, no reference on the host
// left, DllCanUnloadNow answering S_OK).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/recording_host.h"
#include "platform/unique.h"
#include "probe-addin/interfaces.h"
#include "tests/support/recording_addin.h"

using probehost::Behaviour;
using probehost::Service;

// The export every add-in library has; tests bind it to the library under test.
using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();

class HostFixture : public ::testing::Test {
protected:
    HostFixture();
    void SetUp() override;
    void TearDown() override;

    // The library under test; by default the add-in linked into the test program.
    GetClassObjectFn getClassObject;
    CanUnloadNowFn canUnloadNow;
    CLSID classId;

    // A new connection through DllGetClassObject and CreateInstance (one reference, owned).
    platform::com_ptr<IcvProbeAddIn> CreateConnection();
    // A connection that Connect accepted with module handle `module`.
    platform::com_ptr<IcvProbeAddIn> Connected(LONG module = 7);

    // A host BSTR passed to the connection, which frees it.
    static BSTR HostText(std::u16string_view text) { return platform::AllocBstr(text); }

    probehost::RecordingHost host;

private:
    platform::AllocationLedger before_;
};

// The journal of the recording add-in linked into this program.
std::vector<std::string>& AddInJournal();
