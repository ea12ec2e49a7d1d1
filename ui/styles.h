// The window styles, notification codes and command ids the toolkit and its dialogs use: the
// system's own on Windows, the same values elsewhere (the resource script and the headless
// backend read the same names).
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
// Window styles.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_VSCROLL 0x00200000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
// Buttons.
#define BS_PUSHBUTTON 0x0L
#define BS_DEFPUSHBUTTON 0x1L
#define BS_CHECKBOX 0x2L
#define BS_AUTOCHECKBOX 0x3L
#define BS_RADIOBUTTON 0x4L
#define BS_3STATE 0x5L
#define BS_AUTO3STATE 0x6L
#define BS_GROUPBOX 0x7L
#define BS_AUTORADIOBUTTON 0x9L
#define BS_TYPEMASK 0xFL
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BST_INDETERMINATE 2
#define BN_CLICKED 0
// List boxes.
#define LBS_NOTIFY 0x1L
#define LBS_SORT 0x2L
#define LBS_OWNERDRAWFIXED 0x10L
#define LBS_HASSTRINGS 0x40L
#define LBS_NOINTEGRALHEIGHT 0x100L
#define LBN_SELCHANGE 1
// Combo boxes.
#define CBS_DROPDOWN 0x2L
#define CBS_DROPDOWNLIST 0x3L
#define CBS_AUTOHSCROLL 0x40L
#define CBS_SORT 0x100L
#define CBS_HASSTRINGS 0x200L
#define CBN_SELCHANGE 1
#define CBN_EDITCHANGE 5
// Static controls.
#define SS_LEFT 0x0L
// Dialog command ids.
#define IDOK 1
#define IDCANCEL 2
#define IDHELP 9
#endif

// A check-list box tells its parent that the user changed an item's check mark.
#ifndef CLBN_CHKCHANGE
#define CLBN_CHKCHANGE 40
#endif
