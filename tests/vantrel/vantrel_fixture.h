// Tests of the turbo-trigger add-in: a recording host, connections made as the host makes them,
// the ledger checked after each test, and the add-in object itself for its own operations.
#pragma once

#include "platform/registry.h"
#include "platform/text.h"
#include "tests/support/host_fixture.h"
#include "vantrel/probe_addin_vantrel.h"

inline constexpr char16_t kDefaultSetup[] =
    u"<Properties>\r\n<SpecialTurboModeInfo TurboTriggerMode='0'>\r\n<DataSideLabelsList/>\r\n"
    u"<SDRLabelsList SDRClockEdge='0'/>\r\n<ClockGood Clock='2' QualValue='0'/>\r\n"
    u"</SpecialTurboModeInfo>\r\n</Properties>\r\n";

class VantrelFixture : public HostFixture {
public:
    static CcvProbeAddInVantrel* created;  // the add-in of the last connection

protected:
    ~VantrelFixture() override { platform::DeleteRegistryKey(HKEY_CLASSES_ROOT, ClassKey()); }

    static std::u16string ClassKey() { return u"CLSID\\" + platform::GuidText(CLSID_Vantrel); }

    // A property text read through the connection, or "(not found)".
    static std::u16string Property(IcvProbeAddIn* connection, std::u16string_view name) {
        LONG flag = 0;
        platform::unique_bstr value;
        EXPECT_EQ(connection->GetProperty(&flag, HostText(name), value.put()), S_OK);
        return flag ? platform::BstrText(value.get()) : u"(not found)";
    }
    static LONG SetSetup(IcvProbeAddIn* connection, std::u16string_view text) {
        LONG flag = -1;
        EXPECT_EQ(connection->SetSetup(&flag, HostText(text)), S_OK);
        return flag;
    }
    std::u16string ModuleString(LONG module, std::u16string_view name) {
        auto it = host.moduleStrings.find({module, std::u16string(name)});
        return it == host.moduleStrings.end() ? u"(none)" : it->second;
    }
    std::vector<std::u16string> Messages() const {
        std::vector<std::u16string> texts;
        for (const probehost::HostMessage& m : host.messages)
            texts.push_back(m.text);
        return texts;
    }
};

inline std::vector<std::u16string> Names(const LabelList& list) {
    return std::vector<std::u16string>(list.begin(), list.end());
}
