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
#define ZS_MSG_DBS_SHORT_WRITE      20074  /* a database record file not written whole */
#define ZS_MSG_BAD_TSF              20093  /* a stored label format of no accepted version */
#define ZS_MSG_BAD_DBS              20094  /* a stored database of no accepted version */
#define ZS_MSG_REF_NOT_FULLWIDTH    20118  /* a printer file reference not in full-width characters */
#define ZS_MSG_PRINTER_NAME_LONG    20119  /* a printer file name of more than 20 characters */
