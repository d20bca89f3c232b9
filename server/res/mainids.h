/* Ids of the main window "DIALOG_ZOSERVER_MAIN", its menu, accelerators,
 * icons and bitmap, shared by the shell's code and the resource script. */
#pragma once

/* Resources. */
#define IDI_ZOSERVER            100   /* program and notification-area icon */
#define IDI_STATUS_OFFLINE      101   /* slot status icons, 24 x 24 */
#define IDI_STATUS_ONLINE       102
#define IDI_STATUS_UNKNOWN      103
#define IDA_ZOSERVER            10084 /* accelerator table */

/* Controls of the main dialog. */
#define IDC_MAIN_COMPACT_FRAME  1006  /* the window's extent in the compact layout */
#define IDC_MAIN_START_STOP     1013  /* checked while the server runs */
#define IDC_MAIN_PANEL_FRAME    1014  /* frame around the slot rows */
#define IDC_MAIN_LABEL_SLOTS    1016  /* labels, named so that language files re-text them */
#define IDC_MAIN_LABEL_RUNNING  1017
#define IDC_MAIN_HEAD_SLOT      1020
#define IDC_MAIN_HEAD_STATUS    1021
#define IDC_MAIN_HEAD_PUSH      1022
#define IDC_MAIN_HEAD_WORD      1023
#define IDC_MAIN_HEAD_RESULT    1024
#define IDC_SLOT_WORD_BASE      1041  /* + slot: word text */
#define IDC_SLOT_RESULT_BASE    1061  /* + slot: result text */
#define IDC_MAIN_PUSH_ALL       1080  /* push all files to all printers */
#define IDC_SLOT_PUSH_BASE      1081  /* + slot: push all files to one printer */
#define IDC_SLOT_ICON_BASE      1101  /* + slot: status icon (click: status poll) */
#define IDC_MAIN_LAYOUT         1409  /* compact / expanded panel */
#define IDC_SLOT_FRAME_BASE     29000 /* + slot: the row's frame */
#define IDC_MAIN_SLOT_COUNT     29018
#define IDC_RUNNING_SESSIONS    29019
#define IDC_SLOT_PROGRESS_BASE  29020 /* + slot: progress bar */

/* Menu commands (besides the control ids above). */
#define IDM_CLOSE_BUTTON        3
#define IDM_EXIT                10000
#define IDM_SERVER_STOP         10001
#define IDM_POLLING_ON          10002
#define IDM_POLLING_OFF         10003
#define IDM_SETTINGS            10020
#define IDM_EXTDATA_SETTINGS    10021
#define IDM_TEXT_FORMAT         10022
#define IDM_TOOL_FMT            10040
#define IDM_TOOL_TQFMT          10041
#define IDM_TOOL_DBS            10042
#define IDM_TOOL_IMG            10043
#define IDM_TOOL_FONTCONV       10044
#define IDM_TOOL_HST            10045
#define IDM_LANGUAGE_FIRST      10060 /* + language index 0 to 9 */
#define IDM_LANGUAGE_LAST       10069
#define IDM_HELP                10080
#define IDM_ABOUT               10081
#define IDM_SERVER_START        10082
#define IDM_HELP_KEY            10083
#define IDM_TOOL_BTH            10085

/* Timers of the main dialog and the splash. */
#define IDT_POLLING             1010
#define IDT_SPLASH              2
