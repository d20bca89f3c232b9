/* Numbers of the row call-up's texts in QvRes. A slot's message is the
 * first number plus the slot (0 to 4); 40835 stands for both ranges, since
 * the fifth slot never names a database. */
#pragma once

#define IDS_QVE_CALL_KEY_NOT_FOUND 40831  /* no row holds the key in the slot's database: the key */
#define IDS_QVE_CALL_NO_DATABASE   40835  /* the slot names no database */
#define IDS_QVE_ROW_FORMATS_FAILED 40999  /* a format of the called row or its external data did not open */
