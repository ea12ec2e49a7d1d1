// The headless dialog: controls in memory, built from the module's template, changed by the
// dialog's code and by its user (platform/native/desktop.h) as the Win32 controls would be.
#include <algorithm>
#include <utility>

#include "platform/module_state.h"
#include "ui/headless/model.h"

namespace ui {

namespace {

// Treats the current module state's instance as its ModuleResources and answers the first template
// with `id`; null when there is no module state, no resources or no match.
const DialogTemplate* FindTemplate(int id) {
    const platform::ModuleState* state = platform::CurrentModuleState();
    const auto* resources = state ? static_cast<const ModuleResources*>(state->instance) : nullptr;
    if (!resources) return nullptr;
    for (std::size_t i = 0; i < resources->count; ++i)
        if (resources->dialogs[i]->id == id) return resources->dialogs[i];
    return nullptr;
}

char16_t Folded(char16_t c) {
    // Folds only ASCII capitals; every other code unit compares by its value, so non-ASCII
    // capitals stay distinct from their lower case.
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Sorted combo boxes order their entries without regard to case.
bool LessIgnoringCase(std::u16string_view a, std::u16string_view b) {
    // Example: "apple" sorts before "Banana" because 'a' < 'b' after folding, while a plain
    // comparison would put "Banana" first.
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char16_t x, char16_t y) { return Folded(x) < Folded(y); });
}

// Runs one piece of the user's input in the dialog's module state, as its window procedure would.
template <class Body>
auto InModule(platform::ModuleState* state, Body&& body) {
    // Without a module state the body runs as is; otherwise the guard is held for exactly the
    // body's run.
    if (!state) return body();
    platform::ModuleStateGuard guard(*state);
    return body();
}

}  // namespace

Dialog::Impl::Impl(Dialog& owner, const DialogTemplate& dialogTemplate)
    : owner(owner), dialogTemplate(dialogTemplate), moduleState(platform::CurrentModuleState()) {
    controls.reserve(dialogTemplate.count);  // never grows again: check lists point into it
    for (std::size_t i = 0; i < dialogTemplate.count; ++i) {
        const ControlTemplate& t = dialogTemplate.controls[i];
        headless::Control control;
        control.view.id = t.id;
        control.view.className = t.className;
        control.view.style = t.style | WS_CHILD | WS_VISIBLE;
        control.view.caption = t.caption;
        control.view.x = t.x;
        control.view.y = t.y;
        control.view.cx = t.cx;
        control.view.cy = t.cy;
        // WS_DISABLED in the template starts the control disabled; Click then swallows clicks on
        // it.
        control.view.enabled = (t.style & WS_DISABLED) == 0;
        controls.push_back(std::move(control));
    }
}

Dialog::Impl::~Impl() {
    // Attached check-list boxes keep a pointer to this Impl; nulling it makes their accessors
    // answer defaults after DoModal destroys it.
    for (headless::Control& control : controls)
        if (control.checkList) control.checkList->dialog = nullptr;
}

headless::Control* Dialog::Impl::Find(int id) {
    // The first control with `id` wins; -1 never matches, so controls sharing -1 cannot be found.
    for (headless::Control& control : controls)
        if (control.view.id == id && id != -1) return &control;
    return nullptr;
}

const headless::Control* Dialog::Impl::Find(int id) const {
    return const_cast<Impl*>(this)->Find(id);
}

platform::DialogView Dialog::Impl::View() const {
    platform::DialogView view;
    view.title = dialogTemplate.title;
    view.style = dialogTemplate.style;
    view.cx = dialogTemplate.cx;
    view.cy = dialogTemplate.cy;
    // Copies each control's view in template order; later changes to the controls do not reach the
    // copy.
    for (const headless::Control& control : controls)
        view.controls.push_back(control.view);
    return view;
}

bool Dialog::Impl::Click(int id) {
    headless::Control* button = Find(id);
    // False when the dialog has ended or `id` is no button; a disabled button is found, so it
    // answers true with no state change and no notification.
    if (ended || !button || !button->IsButton()) return false;
    if (!button->view.enabled) return true;
    InModule(moduleState, [&] {
        switch (button->ButtonType()) {
            case BS_AUTORADIOBUTTON: {
                // Checks itself and unchecks the other automatic radio buttons of its group.
                const auto self = button - controls.data();
                auto first = self;
                while (first > 0 && !(controls[first].view.style & WS_GROUP))
                    --first;
                // Stops at the next WS_GROUP. Example: radios A(WS_GROUP), B, C then D(WS_GROUP);
                // clicking C checks C, unchecks A and B and leaves D alone.
                for (auto i = first; i < static_cast<decltype(i)>(controls.size()); ++i) {
                    if (i != first && (controls[i].view.style & WS_GROUP)) break;
                    if (controls[i].IsButton() && controls[i].ButtonType() == BS_AUTORADIOBUTTON)
                        controls[i].view.check = i == self ? BST_CHECKED : BST_UNCHECKED;
                }
                break;
            }
            case BS_AUTOCHECKBOX:
                button->view.check =
                    button->view.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
                break;
            case BS_AUTO3STATE:
                // Cycles unchecked, checked, indeterminate: 0 to 1 to 2 to 0.
                button->view.check = (button->view.check + 1) % 3;
                break;
            default:
                break;  // push buttons and plain radio buttons and check boxes only notify
        }
        // Sent after the state change, so a handler reading IsDlgButtonChecked sees the new state.
        owner.DispatchCommand(id, BN_CLICKED);
    });
    return true;
}

void Dialog::Impl::SelectItem(headless::Control& list, int index) {
    // Reselecting the same item neither changes nor notifies.
    if (list.view.selection == index) return;
    list.view.selection = index;
    if (list.view.style & LBS_NOTIFY) owner.DispatchCommand(list.view.id, LBN_SELCHANGE);
}

void Dialog::Impl::ToggleSelected(headless::Control& list) {
    // Callers select first, so selection is a valid index here.
    platform::DialogItemView& item = list.view.items[static_cast<std::size_t>(list.view.selection)];
    const bool threeState = list.checkStyle == BS_3STATE || list.checkStyle == BS_AUTO3STATE;
    // Three-state cycles 0, 1, 2, 0; two-state sets 1 to 0 and anything else, indeterminate
    // included, to 1.
    item.check = threeState ? (item.check + 1) % 3 : (item.check == 1 ? 0 : 1);
    owner.DispatchCommand(list.view.id, CLBN_CHKCHANGE);
}

headless::Control* Dialog::Impl::ListWithItem(int id, int index) {
    headless::Control* list = Find(id);
    if (ended || !list || !list->IsList() || index < 0 ||
        index >= static_cast<int>(list->view.items.size()))
        return nullptr;
    return list;
}

bool Dialog::Impl::ToggleItem(int id, int index) {
    headless::Control* list = ListWithItem(id, index);
    if (!list) return false;
    // Without a check-list box there is no check box: the click lands on the item.
    const bool checkable = list->checkList != nullptr;
    // A greyed item of a check-list box takes the click without selecting or toggling; the answer
    // is still true with nothing changed.
    if (checkable && !list->view.items[static_cast<std::size_t>(index)].enabled) return true;
    InModule(moduleState, [&] {
        SelectItem(*list, index);
        if (checkable) ToggleSelected(*list);
    });
    return true;
}

bool Dialog::Impl::KeyToggleItem(int id, int index) {
    headless::Control* list = ListWithItem(id, index);
    if (!list) return false;
    InModule(moduleState, [&] {
        SelectItem(*list, index);
        // Unlike a click, the key moves the selection even to a greyed item; only the toggle is
        // skipped.
        if (list->checkList && list->view.items[static_cast<std::size_t>(index)].enabled)
            ToggleSelected(*list);
    });
    return true;
}

bool Dialog::Impl::SelectEntry(int id, int index) {
    headless::Control* combo = Find(id);
    // Fails when ended, not a combo, or the index is out of range, so -1 cannot be chosen this
    // way.
    if (ended || !combo || !combo->IsCombo() || index < 0 ||
        index >= static_cast<int>(combo->view.items.size()))
        return false;
    InModule(moduleState, [&] {
        combo->view.selection = index;
        combo->view.editText = combo->view.items[static_cast<std::size_t>(index)].text;
        // Notifies even when the same entry was already selected.
        owner.DispatchCommand(id, CBN_SELCHANGE);
    });
    return true;
}

bool Dialog::Impl::TypeText(int id, std::u16string_view text) {
    headless::Control* combo = Find(id);
    // Only CBS_DROPDOWN has an edit field to type into: masking with CBS_DROPDOWNLIST's bits
    // rejects drop-down lists and every other combo type.
    if (ended || !combo || !combo->IsCombo() ||
        (combo->view.style & CBS_DROPDOWNLIST) != CBS_DROPDOWN)
        return false;
    InModule(moduleState, [&] {
        // Typing into the edit field of a closed drop-down list leaves no entry selected.
        combo->view.editText = text;
        combo->view.selection = -1;
        owner.DispatchCommand(id, CBN_EDITCHANGE);
    });
    return true;
}

void Dialog::Impl::PressEscape() {
    if (ended) return;
    // Goes through the command map like a Cancel click; without an IDCANCEL entry OnCancel ends
    // the dialog.
    InModule(moduleState, [&] { owner.DispatchCommand(IDCANCEL, BN_CLICKED); });
}

// ---- Dialog ----

Dialog::Dialog(int templateId) : templateId_(templateId) {}

Dialog::~Dialog() = default;

std::intptr_t Dialog::DoModal() {
    // A dialog already in DoModal cannot be run again from inside it.
    if (impl_) return -1;  // already running
    const DialogTemplate* found = FindTemplate(templateId_);
    if (!found) return -1;
    // Controls exist from here, before OnInitDialog; its answer about the focus is not used
    // headless.
    impl_ = std::make_unique<Impl>(*this, *found);
    OnInitDialog();
    // An OnInitDialog that called EndDialog skips the user; when HandDialogToUser answers false,
    // Escape is pressed on the user's behalf.
    if (!impl_->ended && !platform::HandDialogToUser(*impl_)) impl_->PressEscape();
    // However the user left it, a modal run ends here; a dialog that refuses Cancel is closed.
    if (!impl_->ended) EndDialog(IDCANCEL);
    // IDCANCEL unless EndDialog was given another result; read before reset destroys the controls.
    const int result = impl_->result;
    impl_.reset();
    return result;
}

void Dialog::EndDialog(int result) {
    // Only the first call counts: later results, and calls outside a run, are ignored.
    if (!impl_ || impl_->ended) return;
    impl_->ended = true;
    impl_->result = result;
}

bool Dialog::IsRunning() const {
    // True from the Impl's creation until DoModal resets it, so also after EndDialog while DoModal
    // finishes.
    return impl_ != nullptr;
}

void Dialog::CheckRadioButton(int first, int last, int check) {
    if (!impl_) return;
    // Unlike a click on an automatic radio button, this ignores groups and button types: every
    // button with an id in first..last is set.
    for (headless::Control& control : impl_->controls)
        if (control.IsButton() && control.view.id >= first && control.view.id <= last)
            control.view.check = control.view.id == check ? BST_CHECKED : BST_UNCHECKED;
}

int Dialog::IsDlgButtonChecked(int id) const {
    const headless::Control* button = impl_ ? impl_->Find(id) : nullptr;
    // Also BST_UNCHECKED when the dialog is not running or `id` is no button.
    return button && button->IsButton() ? button->view.check : BST_UNCHECKED;
}

void Dialog::ComboResetContent(int id) {
    headless::Control* combo = impl_ ? impl_->Find(id) : nullptr;
    if (!combo || !combo->IsCombo()) return;
    combo->view.items.clear();
    combo->view.selection = -1;
    combo->view.editText.clear();
}

int Dialog::ComboAddString(int id, std::u16string_view text) {
    headless::Control* combo = impl_ ? impl_->Find(id) : nullptr;
    if (!combo || !combo->IsCombo()) return -1;
    auto& items = combo->view.items;
    auto at = items.end();
    // upper_bound places `text` after entries equal to it ignoring case. Example: entries apple,
    // Cherry with selection 1; adding banana lands at 1 and the selection moves to 2, staying on
    // Cherry.
    if (combo->view.style & CBS_SORT)
        at = std::upper_bound(items.begin(), items.end(), text,
                              [](std::u16string_view t, const platform::DialogItemView& item) {
                                  return LessIgnoringCase(t, item.text);
                              });
    const auto index = static_cast<int>(at - items.begin());
    items.insert(at, platform::DialogItemView{std::u16string(text), 0, true});
    // A selection at or after the insert point shifts with its entry; -1 stays -1.
    if (combo->view.selection >= index) ++combo->view.selection;
    return index;
}

void Dialog::ComboSetCurSel(int id, int index) {
    headless::Control* combo = impl_ ? impl_->Find(id) : nullptr;
    if (!combo || !combo->IsCombo()) return;
    // As CB_SETCURSEL: -1 clears the selection and the edit field; other bad indexes change
    // nothing.
    if (index == -1) {
        combo->view.selection = -1;
        combo->view.editText.clear();
    } else if (index >= 0 && index < static_cast<int>(combo->view.items.size())) {
        combo->view.selection = index;
        combo->view.editText = combo->view.items[static_cast<std::size_t>(index)].text;
    }
}

int Dialog::ComboGetCurSel(int id) const {
    const headless::Control* combo = impl_ ? impl_->Find(id) : nullptr;
    // -1 when nothing is selected, the dialog is not running or `id` is no combo.
    return combo && combo->IsCombo() ? combo->view.selection : -1;
}

}  // namespace ui
