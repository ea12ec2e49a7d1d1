// soak LIBRARY CYCLES LOADS: the add-in's whole life over and over in one process, then the
// library loaded and unloaded again and again. After the run nothing may be left: no reference on
// the host, no live BSTR or task memory (native ledger), DllCanUnloadNow S_OK; resident memory
// may grow by less than 1 MB between cycle 1,000 and the last. Prints the figures; exit 1 when a
// check fails.
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
// psapi.h needs the types windows.h declares.
#include <psapi.h>
#else
#include <unistd.h>
#endif

#include "host/recording_host.h"
#include "platform/library.h"
#include "platform/unique.h"

namespace {

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();

// The class identifier Create passes to DllGetClassObject. A library that does not serve it leaves
// Create empty, and the first cycle then fails with "a cycle did not connect".
constexpr CLSID kClass = {
    0xC23D3FD0, 0x584D, 0x405D, {0xA9, 0x7E, 0xDB, 0x57, 0x8A, 0x43, 0x7C, 0x53}};
// Setup text sent with SetSetup in every cycle. Its label names DATA0 and ADDR are the two labels
// main gives the host for module 7, the module Cycle connects with.
constexpr char16_t kSetup[] =
    u"<Properties><SpecialTurboModeInfo TurboTriggerMode='1'><DataSideLabelsList><DataLabel "
    u"DataLabelName='DATA0'/></DataSideLabelsList><SDRLabelsList SDRClockEdge='1'><SDRLabel "
    u"SDRLabelName='ADDR'/></SDRLabelsList><ClockGood Clock='3' QualValue='2'/>"
    u"</SpecialTurboModeInfo></Properties>";

// Returns kilobytes, or -1 when the figure can't be read. On Windows it is the working set.
// Elsewhere it takes the second field of /proc/self/statm, which counts resident pages, and
// multiplies by the page size in kB: 3000 pages of 4096 bytes give 12000 kB.
long ResidentKilobytes() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    return static_cast<long>(counters.WorkingSetSize / 1024);
#else
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return -1;
    const bool read = std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
    std::fclose(statm);
    return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
#endif
}

// Set by any failed Require and never cleared, so one failure anywhere makes main return 1.
bool failed = false;
// Records a failure without stopping the run, so every later check still runs and prints.
void Require(bool held, const char* what) {
    if (held) return;
    std::printf("soak: FAILED: %s\n", what);
    failed = true;
}

// Returns an empty pointer when either the class object or the instance can't be had. Cycle tests
// it with !c.
platform::com_ptr<IcvProbeAddIn> Create(GetClassObjectFn getClassObject) {
    platform::com_ptr<IClassFactory> factory;
    platform::com_ptr<IcvProbeAddIn> connection;
    // The HRESULT is not examined here. A failed CreateInstance leaves connection empty, which the
    // caller sees.
    if (SUCCEEDED(getClassObject(kClass, IID_IClassFactory, factory.put_void())))
        factory->CreateInstance(nullptr, IID_IcvProbeAddIn, connection.put_void());
    return connection;
}

// One life: connect, exchange the setup, save, go; then a new add-in restored from that state.
bool Cycle(GetClassObjectFn getClassObject, probehost::RecordingHost& host) {
    // One flag serves every call. Only Connect and ConnectAndRestore must set it to 1; the flags
    // of the other calls are not checked.
    LONG flag = 0;
    platform::com_ptr<IcvProbeAddIn> c = Create(getClassObject);
    if (!c || FAILED(c->Connect(&flag, host.Object(), 7)) || flag != 1) return false;
    // The BSTR is handed to the connection, which frees it. Otherwise the ledger after the run
    // would count it alive.
    c->SetSetup(&flag, platform::AllocBstr(kSetup));
    platform::unique_bstr text;
    // The returned text is held in unique_bstr and freed when the cycle returns. Its content is
    // not checked: only its allocation and release show in the ledger.
    c->GetProperty(&flag, platform::AllocBstr(u"GetAllSetup"), text.put());
    c->SaveState(&flag);
    c->Disconnect();
    // Drops this cycle's first instance before the second is created, so the restore starts with
    // that instance released.
    c.reset();
    c = Create(getClassObject);
    // The second instance is connected through ConnectAndRestore after the first ran SaveState, so
    // each cycle exercises both the save and the restore path.
    if (!c || FAILED(c->ConnectAndRestore(&flag, host.Object())) || flag != 1) return false;
    c->Disconnect();
    // The host's own logs would grow with every cycle: only the add-in is measured.
    host.ClearCalls();
    host.menuItems.clear();
    host.queried.clear();
    host.messages.clear();
    return true;
}

}  // namespace

// Exit 2 for wrong arguments or a first load that fails, 1 when any Require failed, 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: soak LIBRARY CYCLES LOADS\n");
        return 2;
    }
    const std::string path = argv[1];
    // atol gives 0 for text that is not a number, which runs no cycles or loads rather than
    // stopping.
    const long cycles = std::atol(argv[2]);
    const long loads = std::atol(argv[3]);
    std::string error;
    // Read before the library loads, so only what the run leaves behind differs from it.
    const platform::AllocationLedger before = platform::ReadAllocationLedger();
    long residentAt1000 = -1, residentAtEnd = -1;
    {
        platform::Library library = platform::Library::Load(path, error);
        if (!library) {
            std::fprintf(stderr, "soak: %s\n", error.c_str());
            return 2;
        }
        auto getClassObject =
            reinterpret_cast<GetClassObjectFn>(library.Export("DllGetClassObject"));
        auto canUnloadNow = reinterpret_cast<CanUnloadNowFn>(library.Export("DllCanUnloadNow"));
        probehost::RecordingHost host;
        host.systemStrings[u"InstrumentType"] = u"LogicAnalyzer";
        // Two labels for module 7, the handle Cycle connects with, matching the names in kSetup.
        host.moduleLabels[7] = {{u"DATA0", u"", {}, 0}, {u"ADDR", u"", {}, 0}};
        for (long i = 1; i <= cycles; ++i) {
            if (!Cycle(getClassObject, host)) {
                Require(false, "a cycle did not connect");
                break;
            }
            // Sampled at cycle 1000, so growth during the first cycles is kept out of the 1 MB
            // bound.
            if (i == 1000) residentAt1000 = ResidentKilobytes();
        }
        residentAtEnd = ResidentKilobytes();
        Require(host.References() == 0, "references on the host left");
        Require(canUnloadNow() == S_OK, "DllCanUnloadNow does not answer S_OK after the cycles");
    }
    const platform::AllocationLedger after = platform::ReadAllocationLedger();
    // When the ledger is not available, as the summary line says on Windows, only the reference,
    // unload and memory checks apply.
    if (after.available) {
        Require(after.liveBstrs == before.liveBstrs, "BSTRs left alive");
        Require(after.liveTaskMemBlocks == before.liveTaskMemBlocks, "task memory left alive");
        Require(after.invalidFrees == before.invalidFrees, "invalid or double frees");
    }
    // Skipped when cycle 1000 was never reached, since residentAt1000 stays -1. 1024 kB is 1 MB:
    // 52000 kB at cycle 1000 and 52900 kB at the end pass, with 900 below 1024.
    if (residentAt1000 >= 0 && cycles > 1000)
        Require(residentAtEnd - residentAt1000 < 1024, "resident memory grew by 1 MB or more");

    // Each pass loads the library anew and releases it at the end of the iteration. A fresh load
    // has created nothing, so DllCanUnloadNow must answer S_OK at once.
    for (long i = 0; i < loads; ++i) {
        platform::Library library = platform::Library::Load(path, error);
        if (!library) {
            Require(false, "the library did not load again");
            break;
        }
        auto canUnloadNow = reinterpret_cast<CanUnloadNowFn>(library.Export("DllCanUnloadNow"));
        Require(canUnloadNow() == S_OK, "a fresh load is in use");
    }
    // The summary compares only live BSTRs and task memory blocks; invalid frees show only through
    // the Require above.
    std::printf(
        "soak: %ld cycles, %ld loads; resident %ld kB at cycle 1000, %ld kB at the end; "
        "ledger %s\n",
        cycles, loads, residentAt1000, residentAtEnd,
        after.available ? (after.liveBstrs == before.liveBstrs &&
                                   after.liveTaskMemBlocks == before.liveTaskMemBlocks
                               ? "back at its start"
                               : "NOT back at its start")
                        : "not kept on Windows");
    std::printf("soak: %s\n", failed ? "FAILED" : "ok");
    return failed ? 1 : 0;
}
