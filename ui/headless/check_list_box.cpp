// The headless check-list box: its items live in the dialog's list box control.
#include "ui/check_list_box.h"

#include "ui/headless/model.h"

namespace ui {

namespace {
// False for a detached box (null list) and for any index outside 0..size-1, so every accessor
// below answers its default instead of indexing.
bool InRange(const headless::Control* list, int index) {
    return list && index >= 0 && index < static_cast<int>(list->view.items.size());
}
}  // namespace

CheckListBox::CheckListBox() : impl_(std::make_unique<Impl>()) {}

CheckListBox::~CheckListBox() {
    // Clears the control's back-pointer and style so the dialog stops treating that list as
    // checkable once this Impl is gone; nothing to do when detached or the dialog has ended.
    if (headless::Control* list = impl_->Control()) {
        list->checkList = nullptr;
        list->checkStyle = 0;
    }
}

bool CheckListBox::SubclassDlgItem(int id, Dialog& parent) {
    // Fails when the dialog is not running, the id names no control or no list box, or another
    // check-list box already holds it.
    if (!parent.impl_) return false;
    headless::Control* list = parent.impl_->Find(id);
    if (!list || !list->IsList() || list->checkList) return false;
    impl_->dialog = parent.impl_.get();
    impl_->id = id;
    list->checkList = impl_.get();
    // A style set before attaching reaches the control here; later ones go through SetCheckStyle.
    list->checkStyle = impl_->style;
    return true;
}

void CheckListBox::SetCheckStyle(unsigned style) {
    impl_->style = style;
    if (headless::Control* list = impl_->Control()) list->checkStyle = style;
}

unsigned CheckListBox::GetCheckStyle() const {
    return impl_->style;
}

int CheckListBox::AddString(std::u16string_view text) {
    headless::Control* list = impl_->Control();
    if (!list) return -1;
    // Appended unchecked and enabled, whatever the list's sort style; answers -1 when detached or
    // after the dialog ended.
    list->view.items.push_back(platform::DialogItemView{std::u16string(text), 0, true});
    return static_cast<int>(list->view.items.size()) - 1;
}

int CheckListBox::GetCount() const {
    const headless::Control* list = impl_->Control();
    return list ? static_cast<int>(list->view.items.size()) : 0;
}

std::u16string CheckListBox::GetText(int index) const {
    const headless::Control* list = impl_->Control();
    return InRange(list, index) ? list->view.items[static_cast<std::size_t>(index)].text
                                : std::u16string();
}

int CheckListBox::GetCheck(int index) const {
    const headless::Control* list = impl_->Control();
    return InRange(list, index) ? list->view.items[static_cast<std::size_t>(index)].check : 0;
}

void CheckListBox::SetCheck(int index, int state) {
    // States outside 0..2 are ignored, as is an index the list does not have.
    headless::Control* list = impl_->Control();
    if (InRange(list, index) && state >= 0 && state <= 2)
        list->view.items[static_cast<std::size_t>(index)].check = state;
}

void CheckListBox::Enable(int index, bool enabled) {
    headless::Control* list = impl_->Control();
    if (InRange(list, index)) list->view.items[static_cast<std::size_t>(index)].enabled = enabled;
}

bool CheckListBox::IsEnabled(int index) const {
    const headless::Control* list = impl_->Control();
    return InRange(list, index) && list->view.items[static_cast<std::size_t>(index)].enabled;
}

int CheckListBox::GetCurSel() const {
    const headless::Control* list = impl_->Control();
    // The list's own selection, which ToggleItem and KeyToggleItem move before toggling; -1 when
    // detached.
    return list ? list->view.selection : -1;
}

}  // namespace ui
