// The library's resources in the native build: what vantrel.rc gives the Windows build. The
// module's instance handle points at them, as a Windows module's handle leads to its resources.
#include <iterator>

#include "probe-addin/module_globals.h"
#include "ui/dialog_template.h"
#include "ui/styles.h"
#include "vantrel/resource.h"

namespace {

#define VANTREL_CONTROL(caption, id, cls, style, x, y, cx, cy) \
    {u##caption, id, u##cls, static_cast<std::uint32_t>(style), x, y, cx, cy},
constexpr ui::ControlTemplate kTurboControls[] = {TURBO_DIALOG_CONTROLS(VANTREL_CONTROL)};
#undef VANTREL_CONTROL

#define VANTREL_WIDEN_(text) u##text
#define VANTREL_WIDEN(text) VANTREL_WIDEN_(text)
constexpr ui::DialogTemplate kTurboDialog = {
    IDD_TURBO_DIALOG,
    static_cast<std::uint32_t>(TURBO_DIALOG_STYLE | DS_SETFONT),
    VANTREL_WIDEN(TURBO_DIALOG_TITLE),
    VANTREL_WIDEN(TURBO_DIALOG_FONT),
    TURBO_DIALOG_POINT_SIZE,
    TURBO_DIALOG_WIDTH,
    TURBO_DIALOG_HEIGHT,
    kTurboControls,
    std::size(kTurboControls)};
#undef VANTREL_WIDEN
#undef VANTREL_WIDEN_

constexpr const ui::DialogTemplate* kDialogs[] = {&kTurboDialog};
constexpr ui::ModuleResources kResources = {kDialogs, std::size(kDialogs)};

// Set while the library loads, before anything can ask for a resource.
const bool registered =
    (ThisModuleState().instance = const_cast<ui::ModuleResources*>(&kResources), true);

}  // namespace
