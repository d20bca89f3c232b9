/* Control and string ids shared by the utility library's code and its
 * resource scripts. */
#pragma once

/* DIALOG_ABOUT */
#define IDC_ABOUT_VERSION          8922
#define IDC_ABOUT_SYSTEM           8923
#define IDC_ABOUT_NOTE             8924
#define IDC_ABOUT_VERSION_ZS       1001
#define IDC_ABOUT_NOTE_ZS          1004
#define IDC_ABOUT_PRODUCT_ZS       1032

/* DIALOG_CONFIRMSELT */
#define IDC_SELECT_SECOND_BUTTON   2000
#define IDC_SELECT_TEXT            2001
#define IDC_SELECT_SECOND          2002

/* DIALOG_WAIT */
#define IDC_WAIT_TEXT_TQ           8950
#define IDC_WAIT_TEXT_ZS           1005

/* DIALOG_GETTEXTFILE: the option panel of the file dialogs */
#define IDC_TEXTFILE_FORMAT_TQ     8920
#define IDC_TEXTFILE_OVERWRITE_TQ  8921
#define IDC_TEXTFILE_OVERWRITE_ZS  1200
#define IDC_TEXTFILE_FORMAT_ZS     1201

#if defined(UTIL_BUILD_ZSLIB)
#define IDC_WAIT_TEXT              IDC_WAIT_TEXT_ZS
#define IDC_TEXTFILE_FORMAT        IDC_TEXTFILE_FORMAT_ZS
#define IDC_TEXTFILE_OVERWRITE     IDC_TEXTFILE_OVERWRITE_ZS
#else
#define IDC_WAIT_TEXT              IDC_WAIT_TEXT_TQ
#define IDC_TEXTFILE_FORMAT        IDC_TEXTFILE_FORMAT_TQ
#define IDC_TEXTFILE_OVERWRITE     IDC_TEXTFILE_OVERWRITE_TQ
#endif

/* Help contexts */
#define HELP_CONTEXT_TEXTFILE      1205
