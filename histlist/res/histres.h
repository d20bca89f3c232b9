/* Resource ids of the history list window: its two dialogs, their
 * controls, and its texts and messages in QvRes. */
#pragma once

/* ---- the list dialog "DIALOG_LIST_HISTORY" ---- */
#define IDC_HL_NOTE            1000  /* mode note above the grid */
#define IDC_HL_DETAILS         1019  /* show the records between subtotals */
#define IDC_HL_PRINT           10501
#define IDC_HL_SELECT          10505 /* kept disabled */
#define IDC_HL_CELL_TEXT       10902
#define IDC_HL_CLOSE           12701
#define IDC_HL_SAVE_VIEW       12708
#define IDC_HL_ROW_LIMIT       12711
#define IDC_HL_SUBTOTAL        12712
#define IDC_HL_SORT            12713
#define IDC_HL_LOAD_VIEW       12716
#define IDC_HL_EXPORT          12718
#define IDC_HL_LOWER_FIRST     12719 /* lower bounds of condition rows 1-5 */
#define IDC_HL_UPPER_FIRST     12724 /* upper bounds of condition rows 1-5 */
#define IDC_HL_COLUMN_NAME     29017
#define IDC_HL_GROUP_FIRST     29024 /* subtotal switches of condition rows 1-5 */
#define IDC_HL_COND_LABEL      29030 /* captions of the bound columns */

/* ---- the sort dialog "DIALOG_SORT2" ---- */
#define IDC_HS_KEY_FIRST       12801 /* key combos 1-5 */
#define IDC_HS_HELP            9
/* Radio pairs of key k (0-4): kind text/numeric, direction up/down. */
#define IDC_HS_ORDER_UP(k)     (12806 + 4 * (k))
#define IDC_HS_ORDER_DOWN(k)   (12807 + 4 * (k))
#define IDC_HS_TYPE_TEXT(k)    (12808 + 4 * (k))
#define IDC_HS_TYPE_NUMBER(k)  (12809 + 4 * (k))
#define HELP_CONTEXT_SORT2     813

/* ---- texts ---- */
#define IDS_HL_PRINT_TITLE     30012 /* default printed title */
#define IDS_HL_PRINT_NUMBER    30018 /* heading of the row-number column when printed */
#define IDS_HL_NUMBER          30027 /* heading of the row-number column */
#define IDS_HL_COLUMN          30034 /* prefix of the current column's name */
#define IDS_HL_SORT_NONE       30035
#define IDS_HL_LIMIT_ALL       30036 /* items of the row limit combo */
#define IDS_HL_LIMIT_10        30037
#define IDS_HL_LIMIT_50        30038
#define IDS_HL_LIMIT_100       30039
#define IDS_HL_SUBTOTAL        30040 /* subtotal row label, and the button while the mode is off */
#define IDS_HL_SUBTOTAL_ON     30041 /* the button while the mode is on */
#define IDS_HL_TOTAL           30042
#define IDS_HL_NOTE_SUBTOTAL   30043
#define IDS_HL_NOTE_LIST       30044
#define IDS_HL_TITLE           30069
#define IDS_HL_KEY_COLUMN      30133 /* ODBC column that keys history rows */
#define IDS_HL_VIEW_FILTER     30135
#define IDS_HL_TEXT_FILTER     30136
#define IDS_HL_CELL_SOURCE     30137 /* a value or name the update cannot take */

#define MSG_HL_NO_MEMORY       40003
#define MSG_HL_WRITE_FAILED    40016
#define MSG_HL_NO_TEMP_FILE    40044
#define MSG_HL_CREATE_FAILED   40048
#define MSG_HL_FIELD_MISSING   40397
#define MSG_HL_LOAD_VIEW       40415
#define MSG_HL_VIEW_WRITE      40989
#define MSG_HL_OVERWRITE       50002
