/* Numbers of the print engine's texts in QvRes: 30xxx window texts, 40xxx
 * and 41xxx messages, 60xxx labeller and driver messages. */
#pragma once

#define IDS_QVE_SHIFT_COUNT       40116  /* a shift count from an item is out of range */
#define IDS_QVE_BAD_ITEM_NO       40117  /* an item number in an item's definition names no item */
#define IDS_QVE_BASE_DATE_TEXT    40278  /* the base-date item holds no date */
#define IDS_QVE_BASE_DATE_INVALID 40279  /* the base-date item's date is not a calendar date */
#define IDS_QVE_NO_CHECK_CHAR     40416  /* no check character can be made of the source */
#define IDS_QVE_NEAR_END          40994  /* a labeller is running out of labels */
#define IDS_QVE_MACHINE_WORKING   60636  /* a labeller's notice while the machine works */

/* Loading formats and setting up their values. */
#define IDS_QVE_GENERAL           1      /* a problem named by the extra text */
#define IDS_QVE_RECORD_NUMBER     30111  /* the record-number column's name */
#define IDS_QVE_NO_CANVAS         40003  /* no memory for a canvas */
#define IDS_QVE_DATA_TOO_LARGE    40013  /* item data or values beyond their areas */
#define IDS_QVE_FMT_LOAD_FAILED   40015  /* a format file cannot be read */
#define IDS_QVE_FMT_BROKEN        40017  /* not a format file, or its sizes disagree */
#define IDS_QVE_TOO_MANY_ITEMS    40021  /* more items than the table holds */
#define IDS_QVE_PICTURE_TEMP      40044  /* a temporary file cannot be made (histlist has it too) */
#define IDS_QVE_NO_COLUMN         40104  /* a database has no such column */
#define IDS_QVE_BAD_KEY_ITEM      IDS_QVE_BAD_ITEM_NO  /* a look-up key names no item */
#define IDS_QVE_NO_KEY_COLUMN     40121  /* a look-up key has no column */
#define IDS_QVE_WRONG_PRINTER     40199  /* the format is for another printer */
#define IDS_QVE_FMT_VERSION1      40285  /* a format of version 1 */
#define IDS_QVE_FMT_VERSION2      40294  /* a format of version 2 */
#define IDS_QVE_WIDTH_RANGE       40881
#define IDS_QVE_LENGTH_RANGE      40882
#define IDS_QVE_PREPRINT_RANGE    40883
#define IDS_QVE_SIDE84_RANGE      40884
#define IDS_QVE_LOOKUP_KEY_HIGH   40996  /* a look-up's second key number is too large */
#define IDS_QVE_NO_PREPRINT       41012  /* liner-less pre-print without a pre-print area */
#define IDS_QVE_SIZE_DIFFERS      50066  /* width and length of another format (two %f) */
#define IDS_QVE_WIDTH_RANGE_4IN   60640
#define IDS_QVE_LENGTH_RANGE_4IN  60641
#define IDS_QVE_MACHINE_REFUSED   60642  /* the format needs another machine */
#define IDS_QVE_SUBFMT_NESTED     41013  /* a sub-format includes itself or nests too deep */

/* Events, controller notices, the print state and the history. */
#define IDS_QVE_NO_ROW_SELECTED   40830  /* a database has no selected row */
#define IDS_QVE_NOTHING_LEFT      40851  /* nothing left to print */
#define IDS_QVE_HISTORY_DEF       40991  /* link items without a history definition */
#define IDS_QVE_HISTORY_WRITE     41060  /* a history file cannot take the job's row: the path */
#define IDS_QVE_HISTORY_UNRECORDED 41061 /* rows still wait as print mode is left: their count (%d) */
#define IDS_QVE_HISTORY_LIMIT     41062  /* the waiting rows reached their limit (%d): no more are kept */
#define IDS_QVE_SHUTDOWN          40995  /* the labeller was shut down */
#define IDS_QVE_FEED_FIRST        60142  /* a labeller must feed first: its number */
#define IDS_QVE_LINERLESS_STOP    60151  /* the liner-less labeller stopped */
#define IDS_QVE_CTRL_FAULT_0      60990  /* controller faults */
#define IDS_QVE_CTRL_FAULT_1      60991
#define IDS_QVE_CTRL_FAULT_2      60992
#define IDS_QVE_CLEAR_REASON1     61000  /* why printing stopped */
#define IDS_QVE_CLEAR_REASON2     61001
#define IDS_QVE_CLEAR_REASON3     61002
#define IDS_QVE_CLEAR_REASON4     61010
#define IDS_QVE_QUEUE_FULL        60141  /* too many labels await their reports */
#define IDS_QVE_NO_QUANTITY       61003  /* continuous printing needs a quantity */

/* External data and linked databases. */
#define IDS_QVE_WAIT_EXTDATA      30053  /* wait text while a data source is read */
#define IDS_QVE_DBS_FILE_BROKEN   40018  /* not a database file, or its sizes disagree: the path */
#define IDS_QVE_NO_DBS_NAME       40102  /* no database file named */
#define IDS_QVE_SQL_TOO_LONG      40350  /* the statement of a linked file is too long */
#define IDS_QVE_EXT_PARAM_REFUSED 40351  /* a name or id cannot be passed to the data source */
/* 40990, the labellers naming different databases: labellersres.h */

/* Database look-ups, reference columns and the row fill. */
#define IDS_QVE_NO_MEMORY         IDS_QVE_NO_CANVAS  /* no memory for a record buffer */
#define IDS_QVE_DB_OPEN_FAILED    40047  /* a look-up's record file cannot be opened (render-lb's text) */
#define IDS_QVE_NO_DB_ROW         40105  /* no row matches, or a value has no translation */
#define IDS_QVE_REF_TEXT_CUT      40435  /* a text of reference columns was cut at the item's length */
/* Opening formats and format lists. */
#define IDS_QVE_FMT_SIZE_WARNING  40160  /* the new format's size differs: the size text follows */
#define IDS_QVE_LIST_NO_LABELLER  40992  /* a format list that serves no labeller */
#define IDS_QVE_HEADER_FIELDS_DIFFER 61005  /* the open formats disagree in their date settings */
