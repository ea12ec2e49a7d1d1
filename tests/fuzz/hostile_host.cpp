// Fuzz target: a host that answers every service call as the input says (any HRESULT, flags 0, 1,
// -1 and others, out texts null, empty, with U+0000 inside or very long, record arrays null with a
// count, empty, with negative or huge counts, strings or pairs missing), against the add-in's
// operations in any order, Disconnect and the final Release included at any point. However the
// host behaves, the run must end with the native ledger at zero: every BSTR and task-memory block
// freed once, no reference on the host, the module unloadable.
//
// Input: bytes taken in turn by the next operation and by each host call's answer.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include <vantrel/xml/xml_document.h>
#include "tests/fuzz/addin_support.h"

using probehost::ScriptedAnswer;

namespace {

constexpr HRESULT kResults[] = {S_OK,          S_FALSE,       E_FAIL, E_POINTER,
                                E_OUTOFMEMORY, E_NOINTERFACE, 2,      INT_MIN};
constexpr LONG kFlags[] = {1, 0, -1, 2, INT_MAX, INT_MIN};
constexpr LONG kLongs[] = {0, 1, -1, 7, 1001, INT_MAX, INT_MIN, 0x10000};
constexpr LONG kCounts[] = {0, 1, 3, -1, -7, INT_MAX, INT_MIN, 0x10000000, 2};

std::u16string Text(fuzz::Reader& in) {
    switch (in.Byte() % 6) {
        case 0:
            return u"";
        case 1:
            return std::u16string(u"a\0b", 3);
        case 2:
            return std::u16string(100000, u'x');
        case 3:
            return u"LogicAnalyzer";
        case 4:
            return u"<Properties><SpecialTurboModeInfo TurboTriggerMode='1'/></Properties>";
        default:
            return xml::Utf8ToU16(in.Bytes(300));
    }
}

// One host answer from the input; none (the host's own behaviour) for a 0 selector.
std::optional<ScriptedAnswer> Answer(fuzz::Reader& in) {
    const uint8_t select = in.Byte();
    if (select % 4 == 0) return std::nullopt;
    ScriptedAnswer a;
    a.result = kResults[in.Byte() % std::size(kResults)];
    a.flag = kFlags[in.Byte() % std::size(kFlags)];
    a.longs = {kLongs[in.Byte() % std::size(kLongs)], kLongs[in.Byte() % std::size(kLongs)]};
    if (select & 4) a.text = Text(in);
    a.count = kCounts[in.Byte() % std::size(kCounts)];
    // The array's size never exceeds the count written: a host that lies about an array's size
    // cannot be read safely by anyone. Null with any count, or fewer entries under a negative one.
    const uint8_t shape = in.Byte();
    if (shape & 1 || a.count > 64)
        a.records = -1;
    else
        a.records = a.count >= 0 ? a.count : shape >> 4 & 1;
    a.missingStrings = shape & 2;
    a.recordText =
        shape & 4 ? std::u16string(u"L\0x", 3) : u"DATA" + std::u16string(1, u'0' + (shape >> 5));
    const uint8_t pairs = in.Byte();
    a.nullPairs = pairs & 1;
    a.pairCount = pairs & 2 ? -1 - (pairs >> 4) : (pairs >> 2) % 4;
    if (a.nullPairs && pairs & 0x80) a.pairCount = INT_MAX;
    // Under a negative count nobody can tell how many entries there are: only the array itself is
    // the add-in's to free, so its entries own nothing.
    if (a.count < 0) {
        a.missingStrings = true;
        a.nullPairs = true;
    }
    return a;
}

BSTR Bstr(const std::u16string& text) {
    return platform::AllocBstr(text);
}

// Runs operations until the input ends or the add-in is released.
void Play(probehost::RecordingHost& host, fuzz::Reader& in) {
    platform::com_ptr<IcvProbeAddIn> addIn = fuzz::CreateAddIn();
    for (int n = 0; n < 48 && !in.Empty(); ++n) {
        LONG ok = -5;
        const uint8_t op = in.Byte();
        if (std::getenv("FUZZ_TRACE")) std::fprintf(stderr, "op %d\n", op % 20);
        const LONG value = kLongs[in.Byte() % std::size(kLongs)];
        switch (op % 20) {
            case 0:
                addIn->Connect(&ok, host.Object(), value);
                break;
            case 1:
                addIn->ConnectAndRestore(&ok, host.Object());
                break;
            case 2:
                addIn->Disconnect();
                break;
            case 3:
                addIn->Activate(value);
                break;
            case 4:
                addIn->OnMenuCommand(value);
                break;
            case 5:
                addIn->SetInstanceName(Bstr(Text(in)));
                break;
            case 6:
                addIn->QueryOption(&ok, value);
                break;
            case 7:
                addIn->QueryOption2(&ok, value);
                break;
            case 8:
                addIn->AttachModule(&ok, value);
                break;
            case 9:
                addIn->DetachModule(value);
                break;
            case 10:
                addIn->NotifyValue(value);
                break;
            case 11:
                addIn->SetSetup(&ok, Bstr(Text(in)));
                break;
            case 12: {
                static const char16_t* const kNames[] = {u"GetAllSetup", u"GetProperties",
                                                         u"SpecialTurboMode", u""};
                BSTR name = Bstr(in.Byte() & 1 ? kNames[in.Byte() % 4] : Text(in));
                addIn->SetProperty(&ok, name, Bstr(Text(in)));
                break;
            }
            case 13: {
                static const char16_t* const kNames[] = {u"GetAllSetup", u"GetProperties",
                                                         u"TurboModeInstanceName", u""};
                platform::unique_bstr out;
                addIn->GetProperty(&ok, Bstr(in.Byte() & 1 ? kNames[in.Byte() % 4] : Text(in)),
                                   out.put());
                break;
            }
            case 14:
                addIn->SaveState(&ok);
                break;
            case 15: {
                platform::com_ptr<IcvProbeAddIn2> second;
                if (addIn->QueryInterface(IID_IcvProbeAddIn2, second.put_void()) == S_OK) {
                    second->NotifyValue2(value);
                    second->NotifyEvent();
                }
                break;
            }
            case 16:
                host.offerSystem2 = !host.offerSystem2;
                break;
            case 17:
                addIn->GetProperty(&ok, nullptr, nullptr);
                break;
            case 18:
                addIn->SetSetup(nullptr, nullptr);
                break;
            default:
                return;  // the final Release, wherever it falls
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const platform::AllocationLedger before = platform::ReadAllocationLedger();
    {
        probehost::RecordingHost host;
        host.systemStrings[u"InstrumentType"] = u"LogicAnalyzer";
        host.moduleLabels[1] = {{u"CLK", u"", {}, 0}, {u"DATA0", u"", {{1, 2}}, 3}};
        host.moduleLabels[7] = {{u"ADDR", u"", {}, 0}};
        fuzz::Reader in(data, size);
        host.scripted = [&in](const probehost::HostCall&) { return Answer(in); };
        // FUZZ_TRACE=1 with one input shows the calls it makes.
        static const bool trace = std::getenv("FUZZ_TRACE") != nullptr;
        if (trace)
            host.onCall = [](const probehost::HostCall& call) {
                std::fprintf(stderr, "  host %s\n", call.Line().c_str());
            };
        Play(host, in);
        fuzz::RequireAllReleased(host, before);
    }
    return 0;
}
