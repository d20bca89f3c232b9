/* Control ids of the drop-folder settings dialog DIALOG_SETTING_EXTDATA,
 * shared by the dialog's code and its template. */
#pragma once

#define IDC_EXT_DIRECTORY       1601  /* drop-folder root, read-only */
#define IDC_EXT_AUTOTYPE        1602  /* patterns of database drops */
#define IDC_EXT_AUTOTYPE1       1603  /* patterns of schedule drops */
#define IDC_EXT_AUTOTYPE2       1604  /* patterns of preset drops */
#define IDC_EXT_DATABASE        1605  /* a database path, kept and shown */
#define IDC_EXT_BROWSE          1606  /* file dialog for the database path */
#define IDC_EXT_DB_REPLACE      1607  /* database drops replace the records */
#define IDC_EXT_DB_APPEND       1608
#define IDC_EXT_SCH_REPLACE     1609  /* schedule drops */
#define IDC_EXT_SCH_APPEND      1610
#define IDC_EXT_PRE_REPLACE     1611  /* preset drops */
#define IDC_EXT_PRE_APPEND      1612
#define IDC_EXT_LABEL_DIRECTORY 1620  /* labels, named so that language files re-text them */
#define IDC_EXT_LABEL_AUTOTYPE  1621
#define IDC_EXT_LABEL_AUTOTYPE1 1622
#define IDC_EXT_LABEL_AUTOTYPE2 1623
#define IDC_EXT_LABEL_DATABASE  1624
#define IDC_EXT_GROUP_DB        1625
#define IDC_EXT_GROUP_SCH       1626
#define IDC_EXT_GROUP_PRE       1627
#define IDC_EXT_HELP            9900

#define EXT_PATTERN_MAX         1024  /* characters of a pattern field */
