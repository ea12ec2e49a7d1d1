// The dialog toolkit as a user meets it: a test dialog with both kinds of check-list box, radio
// buttons and a combo box, run modally and driven through the dialog user. On Windows these are
// real windows, driven from the user's thread through the input messages a person's mouse and
// keyboard produce; natively the headless controls. The same cases hold for both.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host/dialog/dialog_user.h"
#include "platform/module_state.h"
#include "tests/ui/test_dialog.h"
#include "ui/check_list_box.h"
#include "ui/dialog.h"
#include "ui/dialog_template.h"

#ifndef _WIN32
// Defined by the headless resource table in test_resources_native.cpp; off Windows there is no
// resource compiler, so the fixture points its module state at this table instead.
extern const ui::ModuleResources kTestResources;
#endif

namespace {

using probehost::DialogUser;

// A dialog built from the IDD_TEST template whose handlers only record what they receive, so each
// test can compare the notifications with what the user did.
class TestDialog : public ui::Dialog {
public:
    // IDD_NOT_THERE is passed here to run a dialog whose template cannot be found.
    explicit TestDialog(int templateId = IDD_TEST) : ui::Dialog(templateId) {}

    // Attached to the template's list boxes in OnInitDialog; once the run has ended they answer as
    // empty lists.
    ui::CheckListBox twoState, threeState;
    // Sets the combo's pick from the dialog's own code rather than through the user, run on the
    // host thread by the combo test.
    void PickClock(int index) { ComboSetCurSel(IDC_COMBO, index); }
    // Set only by OnInitDialog, so it stays false when the template is missing and the dialog is
    // never created.
    bool initialised = false;
    // What the dialog heard, in order: "<id> <code> selected <index> check <state>" for a check
    // change, "<id> <code>" otherwise; and whether its module state was current.
    std::vector<std::string> heard;
    // Starts true and is only ever cleared, so it ends true only if every handler ran with the
    // module state that OnInitDialog captured.
    bool inModule = true;
    // Captured in OnInitDialog; the Windows-only test checks that it is the fixture's state.
    platform::ModuleState* module = nullptr;

protected:
    // The tables are function statics, built once and shared by every instance, including
    // StubbornDialog. IDC_AUTO_A, IDC_AUTO_B and IDC_PLAIN_A have no entry, so clicks on them
    // never reach `heard`.
    const ui::CommandMap& GetCommandMap() const override {
        static const ui::CommandEntry entries[] = {
            ui::OnCommand(IDC_TWO_STATE, CLBN_CHKCHANGE, &TestDialog::OnTwoState),
            ui::OnCommand(IDC_THREE_STATE, CLBN_CHKCHANGE, &TestDialog::OnThreeState),
            ui::OnCommand(IDC_PLAIN_B, BN_CLICKED, &TestDialog::OnPlainB),
            ui::OnCommand(IDC_COMBO, CBN_SELCHANGE, &TestDialog::OnComboPick),
            ui::OnCommand(IDC_COMBO, CBN_EDITCHANGE, &TestDialog::OnComboEdit),
        };
        // Holds a pointer to `entries` and its count; both are static, so the returned reference
        // stays valid after the call.
        static const ui::CommandMap map{entries, std::size(entries)};
        return map;
    }

    // Each list is attached before any call on it: a CheckListBox without its control answers 0,
    // empty or -1, as the after-the-run test shows.
    bool OnInitDialog() override {
        initialised = true;
        module = platform::CurrentModuleState();
        twoState.SubclassDlgItem(IDC_TWO_STATE, *this);
        threeState.SubclassDlgItem(IDC_THREE_STATE, *this);
        twoState.SetCheckStyle(BS_AUTOCHECKBOX);
        threeState.SetCheckStyle(BS_AUTO3STATE);
        // Added in this order to a list with LBS_SORT, yet the tests expect indices to follow
        // adding order: 1 is alpha, 2 is gamma, 3 is delta.
        for (const char16_t* text : {u"beta", u"alpha", u"gamma", u"delta"})
            twoState.AddString(text);
        // Greys out alpha, which the greyed-item test relies on: clicks on it are ignored, but its
        // check can still be set from code.
        twoState.Enable(1, false);
        // Puts delta into the indeterminate state 2 even though this is a two-state list; a click
        // must then turn it to 1.
        twoState.SetCheck(3, 2);
        // A single item, so the three-state cycle test can use index 0.
        threeState.AddString(u"one");
        // Checks the last argument and clears the other buttons in the range, so each radio group
        // starts with its A button checked.
        CheckRadioButton(IDC_AUTO_A, IDC_AUTO_B, IDC_AUTO_A);
        CheckRadioButton(IDC_PLAIN_A, IDC_PLAIN_B, IDC_PLAIN_A);
        // The combo has CBS_SORT, so these end up as Clk2, Clk3, Clk4 at indices 0, 1 and 2, and
        // picking index 1 shows Clk3.
        for (const char16_t* text : {u"Clk4", u"Clk2", u"Clk3"})
            ComboAddString(IDC_COMBO, text);
        return true;
    }

private:
    // Uses && so that one handler running under the wrong module state leaves inModule false for
    // the rest of the run.
    void Heard(const std::string& what) {
        heard.push_back(what);
        inModule = inModule && platform::CurrentModuleState() == module;
    }
    // A click selects the item before it toggles, so the current selection is the item that
    // changed; toggling item 2 of the two-state list gives "201 chk selected 2 check 1".
    void OnCheck(int id, const ui::CheckListBox& list) {
        const int selected = list.GetCurSel();
        Heard(std::to_string(id) + " chk selected " + std::to_string(selected) + " check " +
              std::to_string(list.GetCheck(selected)));
    }
    void OnTwoState() { OnCheck(IDC_TWO_STATE, twoState); }
    void OnThreeState() { OnCheck(IDC_THREE_STATE, threeState); }
    void OnPlainB() { Heard("plain-b clicked"); }
    void OnComboPick() { Heard("combo pick " + std::to_string(ComboGetCurSel(IDC_COMBO))); }
    void OnComboEdit() { Heard("combo edit"); }
};

// Returns the first control with this id; for a missing id it records a non-fatal failure and
// returns a default-built control, so the test can go on reading fields.
const platform::DialogControlView& Control(const platform::DialogView& view, int id) {
    for (const platform::DialogControlView& control : view.controls)
        if (control.id == id) return control;
    static const platform::DialogControlView none;
    ADD_FAILURE() << "no control " << id;
    return none;
}

class ToolkitDialog : public ::testing::Test {
protected:
#ifndef _WIN32
    // The module state's instance is a non-const pointer, hence the cast to store the constant
    // table.
    ToolkitDialog() {
        state.instance = const_cast<ui::ModuleResources*>(&kTestResources);
    }
#endif

    // Runs `dialog` modally from this program's own resources and hands it to `use`; answers
    // DoModal's result.
    std::intptr_t Run(TestDialog& dialog, const std::function<void(DialogUser&)>& use,
                      int expectedOpened = 1) {
        // Makes `state` current for the whole run, so DoModal loads the template from its
        // resources and OnInitDialog captures &state.
        platform::ModuleStateGuard guard(state);
        std::intptr_t result = 0;
        // DoModal's result is written into `result` through the capture; `opened` counts the
        // dialogs seen, which is 0 when the template is missing.
        const int opened = probehost::WatchDialogs([&] { result = dialog.DoModal(); }, use);
        EXPECT_EQ(opened, expectedOpened);
        return result;
    }

    platform::ModuleState state;  // on Windows no instance: the program's own resources
    TestDialog dialog;
};

// Each ToggleItem selects the item, flips its check and produces exactly one notification.
TEST_F(ToolkitDialog, AClickOnACheckBoxSelectsTheItemThenTogglesAndNotifiesOnce) {
    Run(dialog, [&](DialogUser& user) {
        ASSERT_TRUE(user.ToggleItem(IDC_TWO_STATE, 2));
        platform::DialogControlView list = Control(user.View(), IDC_TWO_STATE);
        EXPECT_EQ(list.selection, 2);
        EXPECT_EQ(list.items[2].check, 1);
        EXPECT_EQ(dialog.heard, std::vector<std::string>{"201 chk selected 2 check 1"});

        ASSERT_TRUE(user.ToggleItem(IDC_TWO_STATE, 2));
        EXPECT_EQ(Control(user.View(), IDC_TWO_STATE).items[2].check, 0);
        // An indeterminate item of a two-state list turns checked, as its button would.
        ASSERT_TRUE(user.ToggleItem(IDC_TWO_STATE, 3));
        EXPECT_EQ(Control(user.View(), IDC_TWO_STATE).items[3].check, 1);

        std::vector<int> cycle;
        // Starting from 0, three clicks on a three-state item give 1, 2 and then back to 0.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(user.ToggleItem(IDC_THREE_STATE, 0));
            cycle.push_back(Control(user.View(), IDC_THREE_STATE).items[0].check);
        }
        EXPECT_EQ(cycle, (std::vector<int>{1, 2, 0}));
        // Six notifications: three toggles on the two-state list and three on the three-state
        // list.
        EXPECT_EQ(dialog.heard.size(), 6u);
        // The two-state list has items 0 to 3, so index 4 is refused, and IDC_AUTO_A is a button,
        // not a list.
        EXPECT_FALSE(user.ToggleItem(IDC_TWO_STATE, 4)) << "no such item";
        EXPECT_FALSE(user.ToggleItem(IDC_AUTO_A, 0)) << "not a list";
    });
    EXPECT_TRUE(dialog.inModule);
}

// Only the click on item 0 is heard; the click on greyed item 1 still returns true but selects
// nothing and checks nothing.
TEST_F(ToolkitDialog, AGreyedItemTakesNoClickButItsStateCanBeSet) {
    Run(dialog, [&](DialogUser& user) {
        ASSERT_TRUE(user.ToggleItem(IDC_TWO_STATE, 0));
        ASSERT_TRUE(user.ToggleItem(IDC_TWO_STATE, 1)) << "ignored, not refused";
        platform::DialogControlView list = Control(user.View(), IDC_TWO_STATE);
        EXPECT_EQ(list.selection, 0) << "the greyed item was not selected";
        EXPECT_EQ(list.items[1].check, 0);
        EXPECT_FALSE(list.items[1].enabled);
        EXPECT_EQ(dialog.heard.size(), 1u);

        // Space on it: the click on its text selects it, the key changes nothing.
        ASSERT_TRUE(user.KeyToggleItem(IDC_TWO_STATE, 1));
        list = Control(user.View(), IDC_TWO_STATE);
        EXPECT_EQ(list.selection, 1);
        EXPECT_EQ(list.items[1].check, 0);
        EXPECT_EQ(dialog.heard.size(), 1u);

        // The lambda runs on the thread that runs the dialog; the greyed item takes a check from
        // code and stays greyed until Enable is called with its default argument.
        user.RunOnHostThread([&] { dialog.twoState.SetCheck(1, 1); });
        list = Control(user.View(), IDC_TWO_STATE);
        EXPECT_EQ(list.items[1].check, 1);
        EXPECT_FALSE(list.items[1].enabled);
        user.RunOnHostThread([&] { dialog.twoState.Enable(1); });
        EXPECT_TRUE(Control(user.View(), IDC_TWO_STATE).items[1].enabled);
    });
}

// KeyToggleItem clicks the item's text, which only selects it, then presses Space, which toggles
// it and produces a single notification.
TEST_F(ToolkitDialog, SpaceTogglesTheItemWhoseTextWasClicked) {
    Run(dialog, [&](DialogUser& user) {
        ASSERT_TRUE(user.KeyToggleItem(IDC_TWO_STATE, 2));
        const platform::DialogControlView list = Control(user.View(), IDC_TWO_STATE);
        EXPECT_EQ(list.selection, 2);
        EXPECT_EQ(list.items[2].check, 1) << "the click on the text toggled nothing itself";
        EXPECT_EQ(dialog.heard, std::vector<std::string>{"201 chk selected 2 check 1"});
    });
}

// The ten controls come from TEST_DIALOG_CONTROLS in template order, so index 6 is the combo box
// and index 7 the group box, whose id is -1.
TEST_F(ToolkitDialog, TheViewReadsTheTemplateBack) {
    Run(dialog, [&](DialogUser& user) {
        const platform::DialogView view = user.View();
        EXPECT_EQ(view.title, u"Toolkit test");
        EXPECT_EQ(view.cx, 240);
        EXPECT_EQ(view.cy, 150);
        ASSERT_EQ(view.controls.size(), 10u);
        const platform::DialogControlView& list = view.controls[0];
        EXPECT_EQ(list.className, u"ListBox");
        EXPECT_TRUE(list.style & WS_BORDER);
        EXPECT_TRUE(list.style & LBS_SORT);
        EXPECT_EQ(std::vector<int>({list.x, list.y, list.cx}), std::vector<int>({7, 7, 100}));
        std::vector<std::u16string> texts;
        for (const platform::DialogItemView& item : list.items)
            texts.push_back(item.text);
        EXPECT_EQ(texts, (std::vector<std::u16string>{u"beta", u"alpha", u"gamma", u"delta"}))
            << "the list sorts, but items keep the order of adding";
        const platform::DialogControlView& combo = view.controls[6];
        EXPECT_EQ(combo.className, u"ComboBox");
        EXPECT_EQ(std::vector<int>({combo.x, combo.y, combo.cx, combo.cy}),
                  std::vector<int>({120, 40, 60, 50}));
        EXPECT_EQ(combo.items.size(), 3u);
        EXPECT_EQ(combo.items[0].text, u"Clk2");
        const platform::DialogControlView& group = view.controls[7];
        EXPECT_EQ(group.id, -1);
        EXPECT_EQ(group.caption, u"Group");
        EXPECT_EQ(std::vector<int>({group.x, group.y, group.cx, group.cy}),
                  std::vector<int>({115, 60, 118, 30}));
        // Odd positions and sizes fall between pixels: each is scaled back on its own.
        const platform::DialogControlView& ok = Control(view, IDOK);
        EXPECT_EQ(std::vector<int>({ok.x, ok.y, ok.cx, ok.cy}),
                  std::vector<int>({121, 129, 49, 13}));
        EXPECT_EQ(Control(view, IDC_AUTO_A).check, BST_CHECKED);
    });
}

// Clicking an automatic radio button moves the check within its group; clicking a plain one only
// sends BN_CLICKED, and OnPlainB does not check it.
TEST_F(ToolkitDialog, AutomaticRadioButtonsCheckThemselvesPlainOnesOnlyNotify) {
    Run(dialog, [&](DialogUser& user) {
        ASSERT_TRUE(user.Click(IDC_AUTO_B));
        platform::DialogView view = user.View();
        EXPECT_EQ(Control(view, IDC_AUTO_A).check, BST_UNCHECKED);
        EXPECT_EQ(Control(view, IDC_AUTO_B).check, BST_CHECKED);

        ASSERT_TRUE(user.Click(IDC_PLAIN_B));
        view = user.View();
        EXPECT_EQ(Control(view, IDC_PLAIN_A).check, BST_CHECKED);
        EXPECT_EQ(Control(view, IDC_PLAIN_B).check, BST_UNCHECKED);
        EXPECT_EQ(dialog.heard, std::vector<std::string>{"plain-b clicked"});
        EXPECT_FALSE(user.Click(IDC_TWO_STATE)) << "not a button";
        // 4711 is not the id of any control in the template.
        EXPECT_FALSE(user.Click(4711));
    });
}

// The combo has three entries, so SelectEntry(3) is refused; typing clears the selection to -1 and
// is heard as an edit.
TEST_F(ToolkitDialog, ComboPicksAndTyping) {
    Run(dialog, [&](DialogUser& user) {
        ASSERT_TRUE(user.SelectEntry(IDC_COMBO, 1));
        platform::DialogControlView combo = Control(user.View(), IDC_COMBO);
        EXPECT_EQ(combo.selection, 1);
        EXPECT_EQ(combo.editText, u"Clk3");
        EXPECT_EQ(dialog.heard, std::vector<std::string>{"combo pick 1"});

        ASSERT_TRUE(user.TypeText(IDC_COMBO, u"Clk9"));
        combo = Control(user.View(), IDC_COMBO);
        EXPECT_EQ(combo.editText, u"Clk9");
        EXPECT_EQ(combo.selection, -1);
        EXPECT_EQ(dialog.heard.back(), "combo edit");
        ASSERT_TRUE(user.TypeText(IDC_COMBO, u""));
        EXPECT_EQ(Control(user.View(), IDC_COMBO).editText, u"");
        EXPECT_FALSE(user.SelectEntry(IDC_COMBO, 3));

        // From the dialog's code: a bad index changes nothing, -1 clears the pick and the text.
        user.RunOnHostThread([&] { dialog.PickClock(2); });
        user.RunOnHostThread([&] { dialog.PickClock(3); });
        // PickClock(3) was ignored, so the pick from PickClock(2), Clk4, remains.
        combo = Control(user.View(), IDC_COMBO);
        EXPECT_EQ(combo.selection, 2);
        EXPECT_EQ(combo.editText, u"Clk4");
        user.RunOnHostThread([&] { dialog.PickClock(-1); });
        combo = Control(user.View(), IDC_COMBO);
        EXPECT_EQ(combo.selection, -1);
        EXPECT_EQ(combo.editText, u"");
    });
}

#ifdef _WIN32
// Sends the command under a different module state; the handler still sees the dialog's own state,
// so dispatch must switch to it. GetActiveWindow finds the dialog because the lambda runs on the
// dialog's thread.
TEST_F(ToolkitDialog, HandlersRunInTheDialogsModuleStateWhateverIsCurrent) {
    Run(dialog, [&](DialogUser& user) {
        user.RunOnHostThread([] {
            platform::ModuleState other;
            platform::ModuleStateGuard guard(other);
            SendMessageW(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDC_PLAIN_B, BN_CLICKED), 0);
        });
    });
    EXPECT_EQ(dialog.heard.size(), 1u);
    EXPECT_EQ(dialog.module, &state);
    EXPECT_TRUE(dialog.inModule);
}
#endif

// Escape ends the run with IDCANCEL and the dialog is closed afterwards; a click on OK ends it
// with IDOK.
TEST_F(ToolkitDialog, EscapeAndOkEndTheRun) {
    bool openAfter = true;
    EXPECT_EQ(Run(dialog,
                  [&](DialogUser& user) {
                      user.PressEscape();
                      openAfter = user.Open();
                  }),
              IDCANCEL);
    EXPECT_FALSE(openAfter);
    EXPECT_FALSE(dialog.IsRunning());

    TestDialog again;
    EXPECT_EQ(Run(again, [](DialogUser& user) { EXPECT_TRUE(user.Click(IDOK)); }), IDOK);
    // Left open by its user: closed with Escape.
    TestDialog left;
    EXPECT_EQ(Run(left, [](DialogUser&) {}), IDCANCEL);
}

// Its user's Escape does not end it, nor does the dialog manager's IDCANCEL: the driver ends it
// as a modal run that refuses Cancel ends, instead of leaving the host waiting for ever.
class StubbornDialog : public TestDialog {
protected:
    void OnCancel() override {}
};

// The run still ends, with IDCANCEL, even though OnCancel does nothing.
TEST_F(ToolkitDialog, ADialogThatRefusesCancelIsEndedAllTheSame) {
    StubbornDialog stubborn;
    EXPECT_EQ(Run(stubborn, [](DialogUser&) {}), IDCANCEL);
}

// Once the run has ended the list has no control: its reads answer 0, empty, false or -1,
// AddString refuses, and the list cannot be attached again to the closed dialog.
TEST_F(ToolkitDialog, AfterTheRunTheListsAnswerEmpty) {
    Run(dialog, [](DialogUser& user) { user.ToggleItem(IDC_TWO_STATE, 0); });
    ui::CheckListBox& list = dialog.twoState;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetText(0), u"");
    EXPECT_EQ(list.GetCheck(0), 0);
    EXPECT_FALSE(list.IsEnabled(0));
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_EQ(list.AddString(u"late"), -1);
    list.SetCheck(0, 1);
    list.Enable(0, false);
    EXPECT_FALSE(list.SubclassDlgItem(IDC_TWO_STATE, dialog));
}

// The run returns -1, no dialog opens and OnInitDialog never runs.
TEST_F(ToolkitDialog, AMissingTemplateAnswersMinusOneAndRunsNothing) {
    TestDialog missing(IDD_NOT_THERE);
    EXPECT_EQ(Run(
                  missing, [](DialogUser&) { ADD_FAILURE() << "no dialog should open"; }, 0),
              -1);
    EXPECT_FALSE(missing.initialised);
    EXPECT_FALSE(missing.IsRunning());
}

}  // namespace
