/* Message numbers of the server build that its file and conversion routines
 * leave in the process-wide last error (QvSetLastError) or show. */
#pragma once

#define ZS_MSG_NO_MEMORY            20072  /* no working memory */
#define ZS_MSG_OVERFLOW             20075  /* items or data beyond the buffers */
#define ZS_MSG_SHORT_READ           20077  /* short read or header out of bounds */
#define ZS_MSG_SHORT_WRITE          20078  /* short write */
#define ZS_MSG_BAD_FORMAT_HEADER    20079  /* format header not acceptable */
#define ZS_MSG_CANNOT_OPEN          20081  /* file cannot be opened */
#define ZS_MSG_WRONG_KIND           20085  /* not a file of the expected kind */
#define ZS_MSG_FIXED_TEXT_CUT       20090  /* a fixed text cut at the end of the item data */
#define ZS_MSG_DBS_SHORT_WRITE      20074  /* a database record file not written whole */
#define ZS_MSG_BAD_TSF              20093  /* a stored label format of no accepted version */
#define ZS_MSG_BAD_DBS              20094  /* a stored database of no accepted version */
#define ZS_MSG_REF_NOT_FULLWIDTH    20118  /* a printer file reference not in full-width characters */
#define ZS_MSG_PRINTER_NAME_LONG    20119  /* a printer file name of more than 20 characters */

/* Settings dialog, protocol server and status panel. */
#define ZS_MSG_CONFIRM_DELETE_LOGS  20032  /* delete the log files? */
#define ZS_MSG_DUPLICATE_ADDRESS_AT 20033  /* format: two slots (1-based), four address bytes */
#define ZS_MSG_SERVER_START_FAILED  20036  /* format: socket error code */
#define ZS_MSG_PUSH_REFUSED         20040  /* a printer refused a pushed file: go on? */
#define ZS_STR_PUSH_CAPTION         20041  /* caption of that question */
#define ZS_MSG_WORD_UF              20051  /* word texts of the slot rows */
#define ZS_MSG_WORD_UD              20052
#define ZS_MSG_WORD_UP              20053
#define ZS_MSG_WORD_UH              20054
#define ZS_MSG_WORD_DF              20055
#define ZS_MSG_WORD_DD              20056
#define ZS_MSG_WORD_DP              20057
#define ZS_MSG_WORD_DS              20058
#define ZS_MSG_WORD_DA              20059
#define ZS_MSG_WORD_LF              20060
#define ZS_MSG_WORD_LD              20061
#define ZS_MSG_WORD_LP              20062
#define ZS_MSG_WORD_LS              20063
#define ZS_MSG_WORD_LA              20064
#define ZS_MSG_WORD_U2              20065
#define ZS_MSG_WORD_D2              20066
#define ZS_MSG_WORD_L2              20067
#define ZS_MSG_STATUS_RUNNING       20068  /* a request is running */
#define ZS_MSG_STATUS_FAILED        20069  /* format: step tag, error code */
#define ZS_MSG_STATUS_DONE          20070  /* the request finished */
#define ZS_MSG_DUPLICATE_ADDRESS    20117  /* two printers with one address */
#define ZS_MSG_WORD_IDLE            20123  /* word text once a session has ended */
#define ZS_MSG_CAPTION_WARNING      20098  /* caption of warning boxes */

/* The shell: window titles, the panel layout button, start-up failures, the
 * start/stop button and the question before closing. */
#define ZS_STR_PRODUCT              20003  /* product caption: title, tip and about box */
#define ZS_STR_TITLE_RUNNING        20005  /* appended to 20003 while the server runs */
#define ZS_STR_TITLE_STOPPED        20006  /* appended to 20003 while it is stopped */
#define ZS_STR_LAYOUT_COMPACT       20034  /* layout button in the compact layout */
#define ZS_STR_LAYOUT_EXPANDED      20035  /* layout button in the expanded layout */
#define ZS_MSG_NO_MAIN_WINDOW       20037  /* the main window cannot be made */
#define ZS_MSG_INIT_FAILED          20038  /* Winsock or the settings failed */
#define ZS_STR_INIT_FAILED_CAPTION  20039
#define ZS_STR_BUTTON_RUNNING       20049  /* start/stop button while the server runs */
#define ZS_STR_BUTTON_STOPPED       20050  /* start/stop button while it is stopped */
#define ZS_MSG_CONFIRM_EXIT         20128  /* close the server? */
