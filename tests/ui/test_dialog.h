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

#endif
