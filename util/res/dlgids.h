/* Control ids of the display-option and password dialogs, shared by the
 * dialog code and the templates of the resource libraries. */
#pragma once

/* DIALOG_OPTION: the font dialog's own controls plus these. */
#define IDC_OPTION_HELP        8900
#define IDC_OPTION_NUMBER      8940
#define IDC_OPTION_FIRST       8941
#define IDC_OPTION_SECOND      8942

/* DIALOG_PASSWORD, DIALOG_CHKPWD, DIALOG_CHKPWDFILE */
#define IDC_PASSWORD_ENTRY     8930
#define IDC_PASSWORD_CONFIRM   8931
#define IDC_PASSWORD_FILE      8932

/* Help context of the display-option dialog in [Help Path] DbsHelp. */
#define HELP_CONTEXT_OPTION    1222
