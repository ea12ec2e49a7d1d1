// The properties command: one modal run of the settings dialog.
#include "probe-addin/module_globals.h"
#include "vantrel/probe_addin_vantrel.h"
#include "vantrel/turbo_dialog.h"

namespace {

// While the dialog runs the add-in knows it, and the library counts as in use: a host that lets
// go of everything from inside the dialog's message loop cannot unload the code it is running in.
class DialogRun {
public:
    DialogRun(CcvTurboDialog*& slot, CcvTurboDialog& dialog) : slot_(slot) {
        slot_ = &dialog;
        InterlockedIncrement(&ObjectCount);
    }
    ~DialogRun() {
        slot_ = nullptr;
        InterlockedDecrement(&ObjectCount);
    }
    DialogRun(const DialogRun&) = delete;
    DialogRun& operator=(const DialogRun&) = delete;

private:
    CcvTurboDialog*& slot_;
};

}  // namespace

void CcvProbeAddInVantrel::RunSettingsDialog() {
    // A second command while the dialog is open (the host's own loop re-entering the add-in) opens
    // no second dialog: its OK would overwrite the first one's.
    if (dialog_) return;
    {
        CcvTurboDialog dialog(this);
        DialogRun run(dialog_, dialog);
        // The result does not matter: OK has written everything before the run ends.
        dialog.DoModal();
    }
    if (destroyAfterDialog_) delete this;
}
