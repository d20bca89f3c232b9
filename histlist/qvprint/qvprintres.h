/* Controls of the list printer's set-up dialog. */
#pragma once
#define IDC_QP_TITLE   101
#define IDC_QP_INDEX   102
#define IDC_QP_PRINTER 103
#define IDC_QP_CHOOSE  104

/* Texts */
#define IDS_QP_CAPTION 201
#define IDS_QP_NO_ROOM 202
