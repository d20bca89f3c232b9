/* Control ids of the general settings dialog DIALOG_SETTING_G, shared by
 * the dialog's code and its template. */
#pragma once

#define IDC_SET_BROWSE_DIR      1402  /* folder picker for the storage directory */
#define IDC_SET_DIRECTORY       1403  /* storage directory */
#define IDC_SET_SLOT_COUNT      1405  /* number of printer slots */
#define IDC_SET_PORT            1409  /* TCP port */
#define IDC_SET_COMMON_POLLING  1412  /* import drop files for the common folder */
#define IDC_SET_LOG             1414  /* thread logs on */
#define IDC_SET_DELETE_LOGS     1415  /* delete the log files */
#define IDC_SET_EXT_TIME        1417  /* seconds between drop-folder imports */
#define IDC_SET_SLOT            1421  /* printer slot combo */
#define IDC_SET_IP_PLACE        1424  /* placeholder of the address control */
#define IDC_SET_REGISTRATION    1425  /* the slot accepts UDP registration */
#define IDC_SET_EXT_POLLING     1426  /* import drop files for the slot */
#define IDC_SET_IPADDRESS       1427  /* the address control made over 1424 */
#define IDC_SET_HST_REPLACE     1428  /* uploads replace the history database */
#define IDC_SET_HST_APPEND      1429  /* uploads are appended */
#define IDC_SET_HST_TEXT        1431  /* export uploaded histories as text */
#define IDC_SET_BROWSE_HST      1432  /* folder picker for the history folder */
#define IDC_SET_HSTDIR          1433  /* history text folder of the slot */
#define IDC_SET_TEXT_OVERWRITE  1435  /* the text export overwrites */
#define IDC_SET_TEXT_APPEND     1436  /* the text export appends */
#define IDC_SET_GROUP_SERVER    1440  /* labels, named so that language files re-text them */
#define IDC_SET_LABEL_DIRECTORY 1441
#define IDC_SET_LABEL_COUNT     1442
#define IDC_SET_LABEL_PORT      1443
#define IDC_SET_LABEL_EXT_TIME  1444
#define IDC_SET_GROUP_PRINTER   1445
#define IDC_SET_LABEL_SLOT      1446
#define IDC_SET_LABEL_IP        1447
#define IDC_SET_LABEL_HISTORY   1448
#define IDC_SET_LABEL_HSTDIR    1449
#define IDC_SET_HELP            9900
#define IDC_SET_SLOT_SPIN       29016
#define IDC_SET_PORT_SPIN       29017

#define HELP_CONTEXT_SETTINGS   1018
