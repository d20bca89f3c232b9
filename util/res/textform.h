/* Control ids of the text-format dialog "DIALOG_STOP", in each build. */
#pragma once

#define IDC_TEXTFORM_HELP_TQ        8900
#define IDC_TEXTFORM_SEP_FIRST_TQ   8901   /* 8901-8907: separator choices 0-6 */
#define IDC_TEXTFORM_SEP_USER_TQ    8908
#define IDC_TEXTFORM_QUOTE_FIRST_TQ 8910   /* 8910-8914: quote choices 0-4 */
#define IDC_TEXTFORM_QUOTE_USER_TQ  8915
#define IDC_TEXTFORM_HEADING_TQ     8916

#define IDC_TEXTFORM_HELP_ZS        9900
#define IDC_TEXTFORM_SEP_FIRST_ZS   1501
#define IDC_TEXTFORM_SEP_USER_ZS    1508
#define IDC_TEXTFORM_QUOTE_FIRST_ZS 1510
#define IDC_TEXTFORM_QUOTE_USER_ZS  1515
#define IDC_TEXTFORM_HEADING_ZS     1516

#define HELP_CONTEXT_TEXTFORM       1221
