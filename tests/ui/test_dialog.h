// The test dialog's template ids, read by the resource compiler too: preprocessor lines only.
#ifndef VANTREL_TEST_DIALOG_H
#define VANTREL_TEST_DIALOG_H

#define IDD_TEST 200
#define IDD_NOT_THERE 299

#define IDC_TWO_STATE 201
#define IDC_THREE_STATE 202
#define IDC_AUTO_A 203
#define IDC_AUTO_B 204
#define IDC_PLAIN_A 205
#define IDC_PLAIN_B 206
#define IDC_COMBO 207

#define TEST_LIST_STYLE \
    (LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_BORDER | WS_VSCROLL | WS_TABSTOP)

#define TEST_DIALOG_STYLE (DS_MODALFRAME | WS_POPUP | WS_CAPTION)
#define TEST_DIALOG_TITLE "Toolkit test"

// X(caption, id, class, style, x, y, width, height): the controls in template and tab order. The
// first list sorts: items must still keep the order in which they were added.
#define TEST_DIALOG_CONTROLS(X)                                                                    \
    X("", IDC_TWO_STATE, "ListBox", TEST_LIST_STYLE | LBS_SORT, 7, 7, 100, 40)                     \
    X("", IDC_THREE_STATE, "ListBox", TEST_LIST_STYLE, 7, 52, 100, 40)                             \
    X("Auto A", IDC_AUTO_A, "Button", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 120, 7, 50, 10)  \
    X("Auto B", IDC_AUTO_B, "Button", BS_AUTORADIOBUTTON, 120, 20, 50, 10)                         \
    X("Plain A", IDC_PLAIN_A, "Button", BS_RADIOBUTTON | WS_GROUP | WS_TABSTOP, 180, 7, 50, 10)    \
    X("Plain B", IDC_PLAIN_B, "Button", BS_RADIOBUTTON, 180, 20, 50, 10)                           \
    X("", IDC_COMBO, "ComboBox", CBS_DROPDOWN | CBS_SORT | WS_TABSTOP | WS_GROUP, 120, 40, 60, 50) \
    X("Group", -1, "Button", BS_GROUPBOX, 115, 60, 118, 30)                                        \
    X("OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 121, 129, 49, 13)            \
    X("Cancel", IDCANCEL, "Button", BS_PUSHBUTTON | WS_TABSTOP, 183, 129, 50, 14)

#endif
