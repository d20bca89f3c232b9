/* Numbers of the batch files' texts in QvRes. */
#pragma once

#define IDS_QVE_BATCH_BROKEN      41002  /* a batch file that cannot be read or checked: its path */
#define IDS_QVE_BATCH_NAME_LONG   41003  /* a format name too long for a batch: the name */
#define IDS_QVE_BATCH_NO_COLUMN   41004  /* an input item without a batch column: "format [item]" */
#define IDS_QVE_BATCH_PRINTING    41005  /* a row call-up while a batch prints */
#define IDS_QVE_BATCH_FINISHED    41007  /* a print request after the batch could not load its next row */
#define IDS_QVE_BATCH_WRITE       41008  /* the batch file refused a write of its progress: its path */
