// The toolkit test's dialog for the headless backend: what test_dialog.rc gives the Windows build.
#include <iterator>

#include "tests/ui/test_dialog.h"
#include "ui/dialog_template.h"
#include "ui/styles.h"

namespace {

// Turns each X entry into a ControlTemplate initializer, prefixing u to the caption and class
// literals so they become char16_t strings.
#define TEST_CONTROL(caption, id, cls, style, x, y, cx, cy) \
    {u##caption, id, u##cls, static_cast<std::uint32_t>(style), x, y, cx, cy},
constexpr ui::ControlTemplate kControls[] = {TEST_DIALOG_CONTROLS(TEST_CONTROL)};
#undef TEST_CONTROL

// DS_SETFONT is added because the template names a font and a point size.
constexpr ui::DialogTemplate kTestDialog = {
    IDD_TEST,
    static_cast<std::uint32_t>(TEST_DIALOG_STYLE | DS_SETFONT),
    u"Toolkit test",
    u"MS Sans Serif",
    8,
    240,
    150,
    kControls,
    std::size(kControls)};
constexpr const ui::DialogTemplate* kDialogs[] = {&kTestDialog};

}  // namespace

// The extern gives this const object external linkage so that dialog_toolkit_test.cpp can refer to
// it.
extern const ui::ModuleResources kTestResources;
const ui::ModuleResources kTestResources = {kDialogs, std::size(kDialogs)};
