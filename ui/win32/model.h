// The Win32 backend's side of the toolkit's objects: a dialog is a system dialog box run by
// DialogBoxParamW, a check-list box is its list box control with a window procedure in front.
#pragma once

#include <windows.h>

#include "ui/check_list_box.h"
#include "ui/dialog.h"

namespace platform {
struct ModuleState;
}

namespace ui {

struct Dialog::Impl {
    Impl(Dialog& owner, platform::ModuleState* moduleState)
        : owner(owner), moduleState(moduleState) {}

    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    // The control `id` when its window class is `className`, else null.
    HWND Control(int id, const wchar_t* className) const;

    // The dialog whose DialogBoxParamW call is under way on this thread: its first messages
    // (WM_SETFONT, WM_MEASUREITEM) come before WM_INITDIALOG names it.
    static thread_local Impl* creating;

    Dialog& owner;
    platform::ModuleState* moduleState;  // current at DoModal; every message runs in it
    HWND window = nullptr;               // null before the first message and once destroyed
    bool initialised = false;            // WM_INITDIALOG arrived: the dialog was created
    bool ended = false;
};

struct CheckListBox::Impl {
    // The attached check-list box of list box `list`, or null.
    static Impl* Of(HWND list);

    bool Attach(HWND list, platform::ModuleState* state);
    void Detach();

    bool Has(int index) const;
    std::uintptr_t Data(int index) const;
    void SetData(int index, std::uintptr_t data);
    void Repaint(int index) const;
    // A click or Space on an enabled item: the next check state for the style, then the parent
    // hears CLBN_CHKCHANGE.
    void Toggle(int index);
    // Answers true when the click hit an item's check box and is consumed.
    bool OnButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT CallPrevious(UINT message, WPARAM wParam, LPARAM lParam) const;

    HWND window = nullptr;  // null while detached and once the list box is destroyed
    WNDPROC previous = nullptr;
    platform::ModuleState* moduleState = nullptr;
    unsigned style = BS_CHECKBOX;
};

// Draws item `item` of an owner-drawn list box of a dialog; with a check box in front when the
// list box is an attached check-list box.
void DrawListItem(const DRAWITEMSTRUCT& item);
// The dpi the check box layout is computed for, by the drawing code and any reader alike.
int ScreenDpi();

}  // namespace ui
