// The backend-independent part of a dialog: command dispatch through its map.
#include "ui/dialog.h"

namespace ui {

const CommandMap& Dialog::GetCommandMap() const {
    // An empty map: DispatchCommand then skips its loop and only the IDOK/IDCANCEL defaults apply.
    static constexpr CommandMap none{nullptr, 0};
    return none;
}

void Dialog::DispatchCommand(int id, unsigned code) {
    const CommandMap& map = GetCommandMap();
    for (std::size_t i = 0; i < map.count; ++i) {
        const CommandEntry& entry = map.entries[i];
        // Both id and code must match; the first matching entry wins and later duplicates never
        // run.
        if (entry.id != id || entry.code != code) continue;
        if (entry.handler)
            (this->*entry.handler)();
        else
            CheckRadioButton(entry.first, entry.last, id);
        return;
    }
    // Unmapped notifications are dropped, except BN_CLICKED from IDOK or IDCANCEL.
    if (code != BN_CLICKED) return;
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
}

}  // namespace ui
