/* Texts of the engine's labeller operations and input items (QvRes). */
#pragma once
#define IDS_QVE_INPUT_COLUMN      30203  /* + slot 0 to 3: a database column, its name follows */
#define IDS_QVE_INPUT_CALLOUT     30207  /* a call-out item, its name follows */
#define IDS_QVE_INPUT_GLOBAL1     30208  /* counter subtypes 0 to 3 */
#define IDS_QVE_INPUT_GLOBAL2     30209
#define IDS_QVE_INPUT_FMT_A       30210  /* the format's file name follows */
#define IDS_QVE_INPUT_FMT_B       30211
#define IDS_QVE_INPUT_SLOT1       30213  /* counter subtypes 4 to 6 */
#define IDS_QVE_INPUT_SLOT2       30214
#define IDS_QVE_INPUT_SLOT3       30215
#define IDS_QVE_CALL_CODE_FAILED  40052  /* the label could not be handed to the labeller */
#define IDS_QVE_DBS_NAMES_DIFFER  40990  /* the labellers name different databases */
#define IDS_QVE_PREPRINT_FEED     50065  /* a pre-print feed on labeller %d */
