// The dialog's Help button: the help file is found through the add-in's own class key, and the
// host is asked to display the dialog's topic in it.
#include "platform/file_status.h"
#include "platform/registry.h"
#include "vantrel/probe_addin_vantrel.h"
#include "vantrel/turbo_dialog.h"

namespace {

constexpr std::size_t kMaxHelpPath = 260;
constexpr char16_t kTopic[] = u"Riradade_Zerar_Udodeza_Duvo_Dialog.htm";
constexpr char16_t kNoPath[] =
    u"Help file information not found in registry.\nCan not display help.\n";
constexpr char16_t kNoFile[] = u"Help file not found, can not display help.\n\n";

}  // namespace

void CcvTurboDialog::OnHelp() {
    // Read on every press: an installer may have changed it while the dialog was open.
    const std::u16string path =
        platform::ReadRegistryString(
            HKEY_CLASSES_ROOT, u"CLSID\\" + platform::GuidText(CLSID_Vantrel) + u"\\HelpFileName",
            u"", kMaxHelpPath)
            .value_or(u"");
    if (path.empty()) {
        addIn_->ReportMessage(1, kNoPath);
        return;
    }
    if (!platform::PathExists(path)) {
        addIn_->ReportMessage(1, kNoFile);
        return;
    }
    // "%s::/%s"; the host's answer does not matter.
    addIn_->ExecuteCommand(u"DisplayHelp", path + u"::/" + kTopic);
}
