// Resource ids of the add-in library, and its settings dialog as one list of controls that both
// the resource script (vantrel.rc) and the native build's resources expand. Read by the resource
// compiler too: preprocessor lines only.
#ifndef VANTREL_RESOURCE_H
#define VANTREL_RESOURCE_H

// The native build gives kTurboDialog this id; DoModal passes it through MAKEINTRESOURCEW to find
// the template in the module's resources.
#define IDD_TURBO_DIALOG 106

// The ids of each radio group are consecutive (1000 to 1001, 1002 to 1003, 1006 to 1008), so a
// CheckRadioButton call over one group's first and last id touches no other group.
#define IDC_ENHANCED_TRIGGER 1000
#define IDC_REGULAR_TRIGGER 1001
// Both edge buttons are plain BS_RADIOBUTTON in the control list, so a click does not move the
// check; code has to set it.
#define IDC_RISING_EDGE 1002
#define IDC_FALLING_EDGE 1003
#define IDC_DDR_LABELS 1004
#define IDC_SDR_LABELS 1005
#define IDC_QUALIFY_DONT_CARE 1006
#define IDC_QUALIFY_LOW 1007
#define IDC_QUALIFY_HIGH 1008
#define IDC_QUALIFY_CLOCK_TEXT 1009
#define IDC_QUALIFY_CLOCK 1010

// The native build adds DS_SETFONT, which makes the template's font name and point size take
// effect.
#define TURBO_DIALOG_STYLE (DS_MODALFRAME | WS_POPUP | WS_CAPTION)
#define TURBO_DIALOG_TITLE "Riradade Zerar Udodeza Duvo"
#define TURBO_DIALOG_FONT "MS Sans Serif"
#define TURBO_DIALOG_POINT_SIZE 8
// Sizes are dialog units, so they scale with the font; the controls fit inside: the buttons at y
// 274, 14 high, end at 288 of 293, and the Clock Good box spans x 11 to 290 of 301.
#define TURBO_DIALOG_WIDTH 301
#define TURBO_DIALOG_HEIGHT 293

// Owner-drawn fixed: each list brings one WM_MEASUREITEM, answered by ItemHeight, and a
// WM_DRAWITEM per item. LBS_HASSTRINGS keeps the text for drawing, and LBS_NOTIFY reports
// selection changes to the dialog as WM_COMMAND.
#define TURBO_LABEL_LIST_STYLE \
    (LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_BORDER | WS_VSCROLL | WS_TABSTOP)

// X(caption, id, class, style, x, y, width, height): the controls in template and tab order.
#define TURBO_DIALOG_CONTROLS(X)                                                                   \
    X("Enhanced Turbo Trigger", IDC_ENHANCED_TRIGGER, "Button",                                    \
      BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 17, 22, 93, 10)                                  \
    X("Regular Turbo Trigger", IDC_REGULAR_TRIGGER, "Button", BS_AUTORADIOBUTTON | WS_TABSTOP, 17, \
      39, 85, 10)                                                                                  \
    X("Rising Edge", IDC_RISING_EDGE, "Button", BS_RADIOBUTTON | WS_GROUP | WS_TABSTOP, 163, 22,   \
      54, 10)                                                                                      \
    X("Falling Edge", IDC_FALLING_EDGE, "Button", BS_RADIOBUTTON | WS_TABSTOP, 163, 39, 55, 10)    \
    X("", IDC_DDR_LABELS, "ListBox", TURBO_LABEL_LIST_STYLE, 17, 86, 119, 133)                     \
    X("", IDC_SDR_LABELS, "ListBox", TURBO_LABEL_LIST_STYLE, 163, 86, 119, 133)                    \
    X("Don't Care", IDC_QUALIFY_DONT_CARE, "Button", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,   \
      149, 248, 49, 10)                                                                            \
    X("Low", IDC_QUALIFY_LOW, "Button", BS_AUTORADIOBUTTON | WS_TABSTOP, 202, 248, 29, 10)         \
    X("High", IDC_QUALIFY_HIGH, "Button", BS_AUTORADIOBUTTON | WS_TABSTOP, 235, 248, 31, 10)       \
    X("OK", IDOK, "Button", BS_PUSHBUTTON | WS_TABSTOP, 126, 274, 50, 14)                          \
    X("Cancel", IDCANCEL, "Button", BS_PUSHBUTTON | WS_TABSTOP, 183, 274, 50, 14)                  \
    X("Help", IDHELP, "Button", BS_PUSHBUTTON | WS_TABSTOP, 240, 274, 50, 14)                      \
    X("Trigger Mode", -1, "Button", BS_GROUPBOX, 11, 7, 133, 53)                                   \
    X("Double Data Rate Labels", -1, "Button", BS_GROUPBOX, 11, 66, 133, 162)                      \
    X("Single Data Rate Labels", -1, "Button", BS_GROUPBOX, 157, 66, 133, 162)                     \
    X("Single Data Rate Clock Edge", -1, "Button", BS_GROUPBOX, 157, 7, 133, 53)                   \
    X("Clock Good", -1, "Button", BS_GROUPBOX, 11, 232, 279, 37)                                   \
    X("Qualify with Clock:", IDC_QUALIFY_CLOCK_TEXT, "Static", SS_LEFT | WS_GROUP, 24, 248, 59, 8) \
    X("", IDC_QUALIFY_CLOCK, "ComboBox", CBS_DROPDOWN | CBS_SORT | WS_TABSTOP, 86, 246, 48, 30)

#endif
