// Fuzz target: the add-in gets any setup document through SetSetup; what GetAllSetup then
// answers, set again, must come back unchanged: the exchange reaches a fixed point in one round.
//
// Input: a byte choosing UTF-8 or UTF-16 units, a module label count and names, then the document.
#include <cstddef>
#include <cstdint>
#include <string>

#include <vantrel/xml/xml_document.h>
#include "platform/text.h"
#include "tests/fuzz/addin_support.h"

namespace {

constexpr LONG kModule = 7;

std::u16string AllSetup(IcvProbeAddIn* addIn, bool& found) {
    LONG flag = -5;
    platform::unique_bstr value;
    fuzz::Require(
        addIn->GetProperty(&flag, platform::AllocBstr(u"GetAllSetup"), value.put()) == S_OK,
        "GetProperty answers S_OK");
    found = flag != 0;
    return platform::BstrText(value.get());
}

void Exchange(probehost::RecordingHost& host, fuzz::Reader& in) {
    const uint8_t mode = in.Byte();
    std::vector<LabelRecord> labels;
    for (int n = in.Byte() % 10; n > 0; --n)
        labels.push_back({xml::Utf8ToU16(in.Bytes(12)), u"", {}, 0});
    host.moduleLabels[kModule] = labels;
    const std::string body = in.Rest();
    const std::u16string setup = mode & 1 ? fuzz::Utf16Units(body) : xml::Utf8ToU16(body);

    platform::com_ptr<IcvProbeAddIn> addIn = fuzz::CreateAddIn();
    LONG ok = -5;
    fuzz::Require(addIn->Connect(&ok, host.Object(), kModule) == S_OK && ok == 1, "connected");
    LONG flag = -5;
    fuzz::Require(addIn->SetSetup(&flag, platform::AllocBstr(setup)) == S_OK, "SetSetup S_OK");

    bool found = false;
    const std::u16string first = AllSetup(addIn.get(), found);
    fuzz::Require(found, "GetAllSetup after any SetSetup");
    flag = -5;
    fuzz::Require(addIn->SetSetup(&flag, platform::AllocBstr(first)) == S_OK && flag == 1,
                  "the add-in's own setup is taken back");
    const std::u16string second = AllSetup(addIn.get(), found);
    if (second != first) {
        std::fprintf(stderr, "first:\n%s\nsecond:\n%s\n", xml::U16ToUtf8(first).c_str(),
                     xml::U16ToUtf8(second).c_str());
        std::abort();
    }
    fuzz::Require(addIn->Disconnect() == S_OK, "disconnected");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const platform::AllocationLedger before = platform::ReadAllocationLedger();
    {
        probehost::RecordingHost host;
        host.systemStrings[u"InstrumentType"] = u"LogicAnalyzer";
        fuzz::Reader in(data, size);
        Exchange(host, in);
        fuzz::RequireAllReleased(host, before);
    }
    return 0;
}
