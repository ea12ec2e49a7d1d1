// A dialog template as data: what the resource compiler makes of a DIALOG statement. The headless
// backend builds its controls from it; natively a module's instance handle points at the
// module's resources (ModuleResources), as a Windows module's handle leads to its resource section.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ui {

struct ControlTemplate {
    const char16_t* caption;
    int id;
    const char16_t* className;  // "Button", "ListBox", "ComboBox", "Static"
    std::uint32_t style;        // as written; WS_CHILD | WS_VISIBLE are added, as rc does
    int x, y, cx, cy;           // dialog units
};

struct DialogTemplate {
    int id;
    std::uint32_t style;
    const char16_t* title;
    const char16_t* font;
    int pointSize;
    int cx, cy;
    const ControlTemplate* controls;  // in tab order
    std::size_t count;
};

struct ModuleResources {
    const DialogTemplate* const* dialogs;
    std::size_t count;
};

}  // namespace ui
