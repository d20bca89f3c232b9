/* Item body records: the bodies of label format items as they lie in the
 * item data area of a FmtFile (fmtfile.h) and as the drawing exports of the
 * two rendering libraries take them. Every offset is part of the file
 * format. Little-endian, byte-packed.
 *
 * Three kinds of user read the same bytes: the printer-family renderer
 * (TQ), the server's printer-format conversions, and the labeller-side
 * renderer and engine. Where they give a field or a bit different roles,
 * both names are here: as members of a union, or as two macros of the same
 * value.
 *
 * Units: positions and lengths in 0.1 mm (i16), module and bar widths in
 * micrometres, font sizes in 0.1 pt, angles in 0.1 degree, colours as
 * COLORREF. Direction 0 to 3 is quarter turns counter-clockwise. The
 * drawing exports write x, y back as dots and width, height as the drawn
 * extent in dots, signed by direction. */
#pragma once
#include "recordcheck.h"
#include <stddef.h>
#include <stdint.h>

#define TEXT_ITEM_SIZE      128
#define BARCODE_ITEM_SIZE   64
#define CODE2D_ITEM_SIZE    64
#define IMAGE_ITEM_SIZE     32
#define SHAPE_ITEM_SIZE     64
#define SHAPE_TEXT_SIZE     128
#define POLYGON_MAX_POINTS  30

/* ---- TextItemSt.dwFlags ---------------------------------------------- */
/* 0x02: TQ rendering doubles the size where there is room; the printer
 * conversions carry it as the kanji option; the labeller expands along the
 * line. */
#define TXF_DOUBLE_SIZE     0x00000002
#define TXF_KANJI_OPTION    0x00000002
#define TXF_EXPAND          0x00000002
#define TXF_ALIGN_MASK      0x0000001C  /* (flags >> 2) & 7: 0,1 left, 2 centre, 3 right, 4 spread */
#define TXF_ALIGN_SHIFT     2
#define TXF_KEEP_RIGHT_END  0x0000000C  /* with a text longer than its length */
/* 0x20: reversed, white on black (TQ); background fill (labeller). */
#define TXF_REVERSE         0x00000020
#define TXF_BACKGROUND      0x00000020
#define TXF_VERTICAL        0x00000040
#define TXF_BOLD            0x00000080
#define TXF_ITALIC          0x00000100
#define TXF_SHADOW          0x00000400  /* labeller */
#define TXF_PATTERN         0x00000800  /* labeller: pattern-filled text */
#define TXF_UNDERLINE       0x00001000
/* Bits 13-15: the operator of calculation items, two options of shifted
 * dates (bits 14-15); the labeller's text drawer reads 0x6000 as block
 * placement and 0x8000 as fit. */
#define TXF_CALC_OP_MASK    0x0000E000
#define TXF_CALC_OP_SHIFT   13
#define TXF_SHIFTDATE_OPT1  0x00004000
#define TXF_SHIFTDATE_OPT2  0x00008000
#define TXF_BLOCK_MASK      0x00006000
#define TXF_FIT             0x00008000
#define TXF_PRTVALUE_COLUMN 0x00004000  /* printer values: a column is named at 128 */
#define TXF_NUM_OPTION2     0x00020000
/* 0x40000: frame from the start (TQ rendering); the roman option that goes
 * with bOption in the conversions of numeric items. */
#define TXF_FRAME           0x00040000
#define TXF_ROMAN_OPTION    0x00040000
#define TXF_MIDDLE_LINE     0x00080000
/* Bits 30-31: device-font kind set by the caller (TQ rendering). */
#define TXF_DEVFONT_MASK    0xC0000000
#define TXF_DEVFONT_SHIFT   30
#define TXF_DEVFONT_ROMAN_P 0   /* also 3 */
#define TXF_DEVFONT_KANJI   1
#define TXF_DEVFONT_ROMAN_F 2
#define TXF_KEEP_TRAILING   0x80000000  /* bit 31 alone: keep trailing blanks */

/* TextItemSt.wDirection: bits 0-1 direction; the labeller reads bit 7 as
 * fixed pitch of device fonts. */
#define TXD_DIRECTION_MASK  0x0003
#define TXD_FIXED_PITCH     0x0080

/* TextItemSt.wPrtOptions (printer forms) */
#define TXP_BOX_MODE        0x0001
#define TXP_CHAR_FRAME      0x0002
#define TXP_CHAR_UNDERLINE  0x0004
#define TXP_CHAR_MIDDLE     0x0008
#define TXP_LAYOUT_MASK     0x0030  /* 0x10 lines by characters, 0x20 box from w and h */
#define TXP_LAYOUT_LINES    0x0010
#define TXP_LAYOUT_BOX      0x0020
#define TXP_VALIGN_MASK     0x00C0  /* 0 top, 1 centred, 2 bottom, 3 spread */
#define TXP_VALIGN_SHIFT    6
#define TXP_REVERSE_BOX     0x0100
#define TXP_BACKGROUND      0x0200
#define TXP_PROPORTIONAL    0x0400

/* Kind-specific values behind the 128-byte text body. */
#define TEXT_AT_VALUE            128  /* value text; date template of date items */
#define TEXT_AT_SHIFTDATE_TMPL   159  /* date template of shifted-date items */
#define TEXT_AT_LOOKUP_KEY       128  /* u16 key item number */
#define TEXT_AT_LOOKUP_REF       161  /* record file reference */
#define TEXT_AT_SERIAL_START     132  /* i32 */
#define TEXT_AT_SERIAL_STEP      136  /* i32 */
#define TEXT_AT_CALC_OPERAND1    128  /* u16 item number */
#define TEXT_AT_CALC_OPERAND2    130  /* u16 item number */
#define TEXT_AT_TOTAL_ITEM       128  /* u16 summed item */
/* The labeller engine's reading of the design text (offsets in the body). */
#define TEXT_AT_SHIFTDATE_OFFSET 128  /* shift count text (5 characters), or u16 item number */
#define TEXT_AT_SERIAL_START_ITEM 128 /* u16 item number */
#define TEXT_AT_SERIAL_STEP_ITEM 130  /* u16 item number */
#define TEXT_AT_CALC_CONST1      132  /* f64 */
#define TEXT_AT_CALC_CONST2      140  /* f64 */
#define TEXT_AT_CALC_EXPR        148  /* text with item references #n */
#define CALC_EXPR_SIZE           250
#define RETDATA_AT_KEY           2    /* returned data: the key */

/* Calculations: operator in TXF_CALC_OP_MASK; operands from items. */
#define CALC_OP_ADD          0
#define CALC_OP_SUB          1
#define CALC_OP_MUL          2
#define CALC_OP_DIV          3
#define CALC_OP_MOD          4
#define CALC_OP_POW          5
#define CALC_SRC_ITEM1       0x01
#define CALC_SRC_ITEM2       0x02
#define SERIAL_SRC_START     0x01
#define SERIAL_SRC_STEP      0x02
/* Rounding of calculations, totals and numeric functions. */
#define ROUND_HALF           0   /* half away from zero */
#define ROUND_DOWN           1   /* toward zero */
#define ROUND_UP             2   /* away from zero */
/* Shifted dates: the unit in bits 14-15 (ShiftDateTimeFnV modes). */
#define TXF_SHIFT_UNIT_SHIFT 14
/* Serials: the direction is the flags word shifted right by 15. */
#define TXF_SERIAL_DIR_SHIFT 15
#define SERIAL_UP            0
#define SERIAL_DOWN          1

/* ---- BarcodeItemSt.dwFlags ------------------------------------------- */
#define BCF_CHECK           0x01  /* add a check character */
#define BCF_TEXT_BELOW      0x02
#define BCF_TEXT_ABOVE      0x04
#define BCF_TRIM            0x08
/* 0x10: TQ rendering places the check character first; the conversions
 * carry it as the check-character variant; the labeller draws white bars
 * on black. */
#define BCF_CHECK_FIRST     0x10
#define BCF_CHECK_VARIANT   0x10
#define BCF_REVERSE         0x10
/* 0x20: TQ rendering lets GS1 DataBar text wrap; the conversions carry it
 * to TQC2 printers as an option. */
#define BCF_DATABAR_WRAP    0x20
#define BCF_TQC2_OPTION     0x20

#define BC_CHECK_METHOD_MASK 0x0F  /* bCheckMethod bits 0-3: CHKDGT_ */
#define BC_GS1_OPTION_MASK   0x30  /* bCheckMethod bits 4-5 */

/* ---- Code2DItemSt.dwFlags -------------------------------------------- */
#define C2F_CHECK           0x01  /* carried to FmtItemSt flag 0x40 by the conversions */
#define C2F_CHECK_VARIANT   0x10  /* read from a printer file: the check's variant */
#define C2F_QR_OPTION1      0x02
#define C2F_QR_OPTION2      0x04
/* 0x08: trim blanks (rendering); an option carried to TQC2 printers. */
#define C2F_TRIM            0x08
#define C2F_TQC2_OPTION     0x08

#define C2_ECC_H            0
#define C2_ECC_Q            1
#define C2_ECC_M            2
#define C2_ECC_L            3
#define C2_SYMBOL_PDF_FROM_PRINTER 255

/* ---- ImageItemSt.dwFlags --------------------------------------------- */
#define IMF_INVERT          0x01
#define IMF_FIT             0x06  /* 0 natural, 2 stretch, 4 keep proportions, 6 tile */
#define IMF_STRETCH         0x02
#define IMF_KEEP_ASPECT     0x04
#define IMF_MIRROR_H        0x08
#define IMF_MIRROR_V        0x10
#define IMF_EMBEDDED        0x20  /* the picture follows the item data area */
#define IMF_MONO            0x40  /* labeller: convert with bHalftone */
#define IMAGE_AT_PATH       32
#define IMAGE_HANDLE_MARK   0xFF  /* at IMAGE_AT_PATH: a bitmap handle follows */

/* ---- ShapeItemSt.dwFlags --------------------------------------------- */
#define SHF_KIND_MASK       0x03  /* lines and boxes */
#define SHF_LINE            0x00  /* straight line of parallel one-dot lines */
#define SHF_BOX             0x01
#define SHF_SLANTED         0x02  /* line of any direction with its pen */
#define SHF_FILLED_BOX      0x03
#define SHF_CIRCLE_EQUAL    0x01  /* circles: height follows width */
#define SHF_FILLED          0x02  /* circles and polygons */
#define SHF_CIRCLE_KIND     0x0C  /* 0x04 ellipse, 0x08 pie, else chord */
#define SHF_CIRCLE_ELLIPSE  0x04
#define SHF_CIRCLE_PIE      0x08
#define SHF_CAPTION         0x10
#define SHF_ARC_ONLY        0x20  /* labeller: circles */
#define SHAPE_AT_EXTRA      64    /* ShapeTextSt or the PolygonPointSt list */

/* ---- Link, jump, sub-format, select and end-marker items --------------- */
#define LINK_NAME_SIZE      32
/* JumpItemSt.wFlags: the low half of the u32 at body offset 0, whose high
 * half is the target item number. */
#define JPF_ALWAYS          0x0001  /* jump without a condition */
#define JPF_NUMERIC         0x0002  /* compare as numbers */
#define JPF_REL_MASK        0x003C  /* ITEM_REL_ value (fmtfile.h) */
#define JPF_A_ITEM          0x0100  /* operand A is an item */
#define JPF_B_ITEM          0x0200  /* operand B is an item */
#define JUMP_AT_TEXTS       24      /* text constant A, then B after A's NUL */
#define SELECT_AT_TEXTS     24
#define SUBFMT_DB_ITEMS     10
#define SUBFMT_AT_PATH      40      /* path of the included format */
/* EndItemSt.dwFlags: one more item number follows the counted ones. */
#define ENDF_EXTRA_ITEM     0x00000008
#define END_AT_ITEMS        280     /* u16 item numbers */

#pragma pack(push, 1)

/* TextItemSt bytes 68 to 87 belong to the item's kind. */
typedef struct TextOptionAreaSt {  /* texts, numerics, calculations, totals, printer values */
    uint8_t  bOption;              /* 68 bits 0-1 to the printer; class 0-4 of printer values */
    uint8_t  bDecimals;            /* 69 calculations, totals; parameter of printer values */
    uint8_t  bRounding;            /* 70 calculations 0-2; option byte of totals */
    uint8_t  bPrtValueOption;      /* 71 option byte of printer values */
    uint8_t  bReserved72;          /* 72 */
    uint8_t  bCalcOption;          /* 73 option byte of calculations */
    uint8_t  bReserved74[3];       /* 74 */
    uint8_t  bPrtValue77;          /* 77 printer values: a setting carried to TQC2 printers */
    uint8_t  bReserved78[10];      /* 78 */
} TextOptionAreaSt;

typedef struct TextDateAreaSt {    /* date and shifted-date items, server side */
    uint8_t  bOption;              /* 68 cleared */
    uint8_t  bReserved69;          /* 69 */
    uint8_t  bComposition;         /* 70 */
    uint8_t  bStyle;               /* 71 separator or numeral switch */
    uint8_t  bYearStyle;           /* 72 year style or leading zero */
    uint8_t  bOrder;               /* 73 order of the date parts */
    uint8_t  bMonthStyle;          /* 74 */
    uint8_t  bLatinYearStyle;      /* 75 */
    uint8_t  bYearZero;            /* 76 */
    uint8_t  bTimeItem;            /* 77 */
    uint8_t  bAmPm;                /* 78 */
    uint16_t wBaseYear;            /* 79 */
    char     cEra[4];              /* 81 */
    uint8_t  bShift85;             /* 85 shifted-date setting */
    uint8_t  bShift86;             /* 86 shifted-date setting */
    uint8_t  bReserved87;          /* 87 */
} TextDateAreaSt;

typedef struct TextQuantityAreaSt { /* version '4' quantity items */
    uint8_t  bOption;              /* 68 */
    uint8_t  bOperandType;         /* 69 */
    uint8_t  bOperandKindA;        /* 70 */
    uint8_t  bOperandKindB;        /* 71 */
    uint8_t  bReserved72[3];       /* 72 */
    uint32_t dwValueA;             /* 75 */
    uint32_t dwValueB;             /* 79 */
    uint16_t wItemA;               /* 83 */
    uint16_t wItemB;               /* 85 */
    uint8_t  bReserved87;          /* 87 */
} TextQuantityAreaSt;

typedef struct TextLabellerAreaSt { /* the labeller engine's reading */
    uint8_t  bMinuteStep;          /* 68 date items: minute step of rounding */
    uint8_t  bMinuteRound;         /* 69 date items: 1 up, 2 down */
    uint8_t  bBaseDateFormat;      /* 70 shifted dates: date layout code of the base-date item */
    uint8_t  bOperandSources;      /* 71 calculations and serials: CALC_SRC_, SERIAL_SRC_ */
    uint8_t  bEmptyAsZero;         /* 72 calculations: a blank operand item counts as 0 */
    uint8_t  bReserved73;          /* 73 */
    uint8_t  bExpression;          /* 74 calculations: the value is the expression's */
    uint8_t  bReserved75[9];       /* 75 */
    uint16_t wBaseDateItem;        /* 84 shifted dates: base-date item */
    uint8_t  bReserved86;          /* 86 */
    uint8_t  bRefColumnMark;       /* 87 '1': text item with reference columns */
} TextLabellerAreaSt;

typedef struct TextFromItemAreaSt { /* labeller: counters and quantities */
    uint8_t  bFromItem;            /* 68 the value comes from an item */
    uint16_t wItemNo;              /* 69 */
    uint8_t  bReserved71[17];      /* 71 */
} TextFromItemAreaSt;

/* TextItemSt bytes 94 to 101: the printer forms' option word and printer
 * type, or the labeller's four two-byte reference-column characters. */
typedef struct TextPrtFormSt {
    uint16_t wPrtOptions;          /* 94 TXP_ */
    uint16_t wPrtType;             /* 96 8, 9: box rules of the size measure */
    uint8_t  bReserved98[4];       /* 98 */
} TextPrtFormSt;

typedef struct TextItemSt {
    uint32_t dwFlags;              /*   0 TXF_ */
    int16_t  sX;                   /*   4 */
    int16_t  sY;                   /*   6 */
    int16_t  sWidth;               /*   8 drawn extent; TQ3K/TQ7K block size in 0.1 mm */
    int16_t  sHeight;              /*  10 */
    char     szFaceName[32];       /*  12 */
    uint16_t wSize;                /*  44 0.1 pt */
    uint16_t wDirection;           /*  46 TXD_ */
    uint32_t dwColor;              /*  48 labeller: COLORREF */
    uint32_t dwTextExtra;          /*  52 labeller: carried */
    uint16_t wWidthPercent;        /*  56 */
    uint16_t wHeightPercent;       /*  58 */
    int16_t  sCharPitch;           /*  60 0.1 mm */
    int16_t  sLinePitch;           /*  62 0.1 mm */
    uint16_t wCharsPerLine;        /*  64 0 = one line */
    uint16_t wLength;              /*  66 bytes of the text */
    union {                        /*  68 */
        uint8_t            bKindArea[20];
        TextOptionAreaSt   opt;
        TextDateAreaSt     date;
        TextQuantityAreaSt qty;
        TextLabellerAreaSt lbl;
        TextFromItemAreaSt from;
    };
    uint8_t  bPatternIndex;        /*  88 labeller: pattern of TXF_PATTERN */
    uint8_t  bCharset;             /*  89 character set of lead-byte tests */
    uint8_t  bReserved90[4];       /*  90 */
    union {                        /*  94 */
        TextPrtFormSt prt;
        uint16_t      wRefColumnChar[4]; /* labeller: reference columns */
    };
    uint8_t  bReserved102[26];     /* 102 */
} TextItemSt;

/* BarcodeItemSt offset 32: the conversions read a body offset of the Code
 * 128 human-readable string; the labeller an offset in the item data of
 * the control string; TQ rendering prints "*" around a Code 39 text when
 * the first byte is not 0. */
typedef union BarcodeAt32Un {
    uint16_t wHriOffset;
    uint16_t wControlOffset;
    uint8_t  bCode39Stars;
} BarcodeAt32Un;

typedef struct BarcodeItemSt {
    uint32_t dwFlags;              /*  0 BCF_ */
    int16_t  sX;                   /*  4 */
    int16_t  sY;                   /*  6 */
    int16_t  sWidth;               /*  8 */
    int16_t  sHeight;              /* 10 */
    uint16_t wDirection;           /* 12 */
    int16_t  sDataBarParam1;       /* 14 0.01 mm */
    uint8_t  bBarcodeType;         /* 16 symbology */
    uint8_t  bCheckMethod;         /* 17 CHKDGT_ in bits 0-3, GS1 options 4-5 */
    uint16_t wRatio;               /* 18 wide : narrow x 10 */
    uint16_t wNarrowWidth;         /* 20 micrometres */
    uint16_t wBarHeight;           /* 22 0.1 mm */
    uint16_t wDataLength;          /* 24 */
    uint8_t  bReserved26[6];       /* 26 */
    BarcodeAt32Un at32;            /* 32 */
    uint8_t  bReserved34[13];      /* 34 */
    uint8_t  bDataBarSetting;      /* 47 carried unchanged */
    int16_t  sDataBarParam2;       /* 48 0.01 mm */
    int16_t  sDataBarParam3;       /* 50 0.01 mm */
    uint16_t wDataBarSegments;     /* 52 Expanded segment setting */
    uint8_t  bGs1Parts;            /* 54 bits 0-3: GS1 parts present */
    int16_t  sGs1Ai[4];            /* 55 Application Identifiers */
    uint8_t  bReserved63;          /* 63 */
} BarcodeItemSt;

/* Code2DItemSt bytes 33 to 35: TQ rendering and the conversions pass them
 * to the PDF417 encoder (35: aspect ratio n to 1, row-height factor in the
 * conversions); the labeller reads a version, a margin and an include mode. */
typedef struct Code2DPdfSt {
    uint8_t  bPdfValue33;          /* 33 */
    uint8_t  bPdfValue34;          /* 34 */
    uint8_t  bAspectRatio;         /* 35 */
} Code2DPdfSt;

typedef struct Code2DLblSt {
    uint8_t  bVersion;             /* 33 QR version, PDF417/DataMatrix size */
    int8_t   cMargin;              /* 34 quiet zone in dots */
    uint8_t  bIncludeMode;         /* 35 0-2 for ^T, ^U, ^V */
} Code2DLblSt;

typedef struct Code2DItemSt {
    uint32_t dwFlags;              /*  0 C2F_ */
    int16_t  sX;                   /*  4 */
    int16_t  sY;                   /*  6 */
    int16_t  sWidth;               /*  8 */
    int16_t  sHeight;              /* 10 */
    uint16_t wDirection;           /* 12 bits 0-1 */
    uint8_t  bReserved14[2];       /* 14 */
    uint8_t  bSymbology;           /* 16 255 for PDF417 items from a printer file */
    uint8_t  bErrorLevel;          /* 17 C2_ECC_; PDF417 security level */
    uint16_t wModuleRatio;         /* 18 QR module ratio, PDF417 row setting */
    uint16_t wCellWidth;           /* 20 micrometres */
    uint16_t wRowHeight;           /* 22 QR height in 0.1 mm, PDF417 row height in micrometres */
    uint16_t wDataLength;          /* 24 */
    uint8_t  bReserved26[6];       /* 26 */
    uint8_t  bPdfOptions;          /* 32 */
    union {                        /* 33 */
        Code2DPdfSt pdf;
        Code2DLblSt lbl;
    };
    uint8_t  bParamA;              /* 36 QR option byte; PDF417 parameter */
    uint8_t  bParamB;              /* 37 PDF417 parameter */
    int8_t   cParamC;              /* 38 PDF417 parameter */
    uint8_t  bReserved39[15];      /* 39 */
    uint8_t  bJoinRaw[3];          /* 54 raw-part flags of joined values, two a byte */
    uint8_t  bReserved57[7];       /* 57 */
} Code2DItemSt;

typedef struct ImageItemSt {
    uint32_t dwFlags;              /*  0 IMF_ */
    int16_t  sX;                   /*  4 */
    int16_t  sY;                   /*  6 */
    int16_t  sWidth;               /*  8 */
    int16_t  sHeight;              /* 10 */
    int16_t  sBoxWidth;            /* 12 0.1 mm, 0 = natural */
    int16_t  sBoxHeight;           /* 14 */
    uint8_t  bHalftone;            /* 16 labeller: 0-3 */
    uint8_t  bReserved17[3];       /* 17 */
    uint16_t wDirection;           /* 20 */
    uint8_t  bReserved22[10];      /* 22 */
} ImageItemSt;

typedef struct ShapeItemSt {
    uint32_t dwFlags;              /*  0 SHF_ */
    int16_t  sX;                   /*  4 start corner */
    int16_t  sY;                   /*  6 */
    int16_t  sWidth;               /*  8 dx */
    int16_t  sHeight;              /* 10 dy */
    uint8_t  bPenStyle;            /* 12 0 solid, 1 dash, 2 dot, 3 dash-dot */
    uint8_t  bPattern;             /* 13 0-23 */
    uint16_t wLineWidth;           /* 14 0.1 mm, 0 draws nothing */
    uint16_t wParam1;              /* 16 corner radius, start angle or point count */
    uint16_t wEndAngle;            /* 18 0.1 degree */
    uint32_t dwColor;              /* 20 COLORREF */
    uint8_t  bReserved24[4];       /* 24 */
    int16_t  sArcX1;               /* 28 written by the circle drawer, dots */
    int16_t  sArcY1;               /* 30 */
    int16_t  sArcX2;               /* 32 */
    int16_t  sArcY2;               /* 34 */
    uint8_t  bReserved36[28];      /* 36 */
} ShapeItemSt;

/* Caption of a line, box or circle, right after its ShapeItemSt. */
typedef struct ShapeTextSt {
    uint8_t  bReserved0[2];        /*   0 */
    uint16_t wSize;                /*   2 0.1 pt */
    uint8_t  bCaptionOn;           /*   4 bit 7: drawn */
    uint8_t  bReserved5;           /*   5 */
    uint16_t wFlags;               /*   6 bold 0x80, italic 0x100, underline 0x1000, placement 0x1C */
    char     szFaceName[32];       /*   8 */
    uint32_t dwColor;              /*  40 */
    uint32_t dwTextExtra;          /*  44 */
    uint16_t wWidthPercent;        /*  48 */
    uint16_t wHeightPercent;       /*  50 */
    int16_t  sCharPitch;           /*  52 */
    uint16_t wLength;              /*  54 0 = no caption */
    uint8_t  bReserved56[20];      /*  56 */
    uint16_t wDirection;           /*  76 relative to the shape */
    uint8_t  bPatternIndex;        /*  78 */
    uint8_t  bCharset;             /*  79 */
    uint8_t  bReserved80[48];      /*  80 */
} ShapeTextSt;

typedef struct PolygonPointSt {
    int16_t sX;                    /* 0.1 mm, absolute */
    int16_t sY;
} PolygonPointSt;

/* Link item: names a history column; the value of item wItemNo goes there. */
typedef struct LinkItemSt {
    uint16_t wItemNo;              /*  0 1-based */
    char     szName[LINK_NAME_SIZE]; /* 2 */
} LinkItemSt;

/* Jump item: when its condition holds, the passes go on at the target. */
typedef struct JumpItemSt {
    uint16_t wFlags;               /*  0 JPF_ */
    uint16_t wTarget;              /*  2 1-based item number */
    uint16_t wOperandA;            /*  4 item number (JPF_A_ITEM) */
    uint16_t wOperandB;            /*  6 item number (JPF_B_ITEM) */
    double   dConstA;              /*  8 */
    double   dConstB;              /* 16 */
} JumpItemSt;                      /* texts from JUMP_AT_TEXTS */

/* Sub-format item: the items of another format placed at x, y. */
typedef struct SubFmtItemSt {
    uint32_t dwFlags;              /*  0 */
    int16_t  sX;                   /*  4 0.1 mm */
    int16_t  sY;                   /*  6 */
    int16_t  sWidth;               /*  8 */
    int16_t  sHeight;              /* 10 */
    uint8_t  bReserved12[4];       /* 12 */
    uint16_t wQuarterTurns;        /* 16 0 to 3 */
    uint16_t wReserved18;          /* 18 */
    uint16_t wDbItems[SUBFMT_DB_ITEMS]; /* 20 items feeding its database columns */
} SubFmtItemSt;                    /* path from SUBFMT_AT_PATH */

/* Select item: the then-item or the else-item, by a comparison of A and B
 * (flags in the entry: ITEM_FLAG_SEL_ and ITEM_FLAG_REL_MASK). */
typedef struct SelectItemSt {
    uint16_t wOperandA;            /*  0 */
    uint16_t wOperandB;            /*  2 */
    uint16_t wThenItem;            /*  4 */
    uint16_t wElseItem;            /*  6 */
    double   dConstA;              /*  8 */
    double   dConstB;              /* 16 */
} SelectItemSt;                    /* texts from SELECT_AT_TEXTS */

/* Function item (labeller): a value made from another item's. The group
 * is in the entry flags (ITEM_FLAG_FUNC_GROUP). */
#define FUNC_GROUP_NUMERIC   0x01
#define FUNC_GROUP_CHECK     0x02
typedef struct FuncItemSt {
    uint16_t wSourceItem;          /*  0 1-based item number */
    uint8_t  bCode;                /*  2 function code of the group */
    uint8_t  bReserved3;           /*  3 */
    uint8_t  bDecimals;            /*  4 numeric codes 0 and 1 */
    uint8_t  bRounding;            /*  5 numeric codes 0 and 1: ROUND_ */
} FuncItemSt;

/* End marker. */
typedef struct EndItemSt {
    uint32_t dwFlags;              /*   0 ENDF_ */
    uint8_t  bReserved4[2];        /*   4 */
    uint16_t wItemCount;           /*   6 item numbers at END_AT_ITEMS */
    uint8_t  bReserved8[272];      /*   8 */
} EndItemSt;                       /* u16 item numbers from END_AT_ITEMS */

#pragma pack(pop)

RECORD_SIZE(TextItemSt, TEXT_ITEM_SIZE);
RECORD_OFFSET(TextItemSt, sX, 4);
RECORD_OFFSET(TextItemSt, sWidth, 8);
RECORD_OFFSET(TextItemSt, szFaceName, 12);
RECORD_OFFSET(TextItemSt, wSize, 44);
RECORD_OFFSET(TextItemSt, wDirection, 46);
RECORD_OFFSET(TextItemSt, dwColor, 48);
RECORD_OFFSET(TextItemSt, dwTextExtra, 52);
RECORD_OFFSET(TextItemSt, wWidthPercent, 56);
RECORD_OFFSET(TextItemSt, wHeightPercent, 58);
RECORD_OFFSET(TextItemSt, sCharPitch, 60);
RECORD_OFFSET(TextItemSt, sLinePitch, 62);
RECORD_OFFSET(TextItemSt, wCharsPerLine, 64);
RECORD_OFFSET(TextItemSt, wLength, 66);
RECORD_OFFSET(TextItemSt, opt.bOption, 68);
RECORD_OFFSET(TextItemSt, opt.bDecimals, 69);
RECORD_OFFSET(TextItemSt, opt.bRounding, 70);
RECORD_OFFSET(TextItemSt, opt.bPrtValueOption, 71);
RECORD_OFFSET(TextItemSt, opt.bCalcOption, 73);
RECORD_OFFSET(TextItemSt, opt.bPrtValue77, 77);
RECORD_OFFSET(TextItemSt, date.bComposition, 70);
RECORD_OFFSET(TextItemSt, date.bStyle, 71);
RECORD_OFFSET(TextItemSt, date.bOrder, 73);
RECORD_OFFSET(TextItemSt, date.bLatinYearStyle, 75);
RECORD_OFFSET(TextItemSt, date.bAmPm, 78);
RECORD_OFFSET(TextItemSt, date.wBaseYear, 79);
RECORD_OFFSET(TextItemSt, date.cEra, 81);
RECORD_OFFSET(TextItemSt, date.bShift85, 85);
RECORD_OFFSET(TextItemSt, date.bShift86, 86);
RECORD_OFFSET(TextItemSt, qty.bOperandType, 69);
RECORD_OFFSET(TextItemSt, qty.bOperandKindB, 71);
RECORD_OFFSET(TextItemSt, qty.dwValueA, 75);
RECORD_OFFSET(TextItemSt, qty.dwValueB, 79);
RECORD_OFFSET(TextItemSt, qty.wItemA, 83);
RECORD_OFFSET(TextItemSt, qty.wItemB, 85);
RECORD_OFFSET(TextItemSt, lbl.bMinuteStep, 68);
RECORD_OFFSET(TextItemSt, lbl.bMinuteRound, 69);
RECORD_OFFSET(TextItemSt, lbl.bBaseDateFormat, 70);
RECORD_OFFSET(TextItemSt, lbl.bOperandSources, 71);
RECORD_OFFSET(TextItemSt, lbl.bEmptyAsZero, 72);
RECORD_OFFSET(TextItemSt, lbl.bExpression, 74);
RECORD_OFFSET(TextItemSt, lbl.wBaseDateItem, 84);
RECORD_OFFSET(TextItemSt, lbl.bRefColumnMark, 87);
RECORD_OFFSET(TextItemSt, from.bFromItem, 68);
RECORD_OFFSET(TextItemSt, from.wItemNo, 69);
RECORD_OFFSET(TextItemSt, bPatternIndex, 88);
RECORD_OFFSET(TextItemSt, bCharset, 89);
RECORD_OFFSET(TextItemSt, prt.wPrtOptions, 94);
RECORD_OFFSET(TextItemSt, prt.wPrtType, 96);
RECORD_OFFSET(TextItemSt, wRefColumnChar, 94);
RECORD_OFFSET(TextItemSt, bReserved102, 102);

RECORD_SIZE(BarcodeItemSt, BARCODE_ITEM_SIZE);
RECORD_OFFSET(BarcodeItemSt, wDirection, 12);
RECORD_OFFSET(BarcodeItemSt, sDataBarParam1, 14);
RECORD_OFFSET(BarcodeItemSt, bBarcodeType, 16);
RECORD_OFFSET(BarcodeItemSt, bCheckMethod, 17);
RECORD_OFFSET(BarcodeItemSt, wRatio, 18);
RECORD_OFFSET(BarcodeItemSt, wNarrowWidth, 20);
RECORD_OFFSET(BarcodeItemSt, wBarHeight, 22);
RECORD_OFFSET(BarcodeItemSt, wDataLength, 24);
RECORD_OFFSET(BarcodeItemSt, at32, 32);
RECORD_OFFSET(BarcodeItemSt, bDataBarSetting, 47);
RECORD_OFFSET(BarcodeItemSt, sDataBarParam2, 48);
RECORD_OFFSET(BarcodeItemSt, sDataBarParam3, 50);
RECORD_OFFSET(BarcodeItemSt, wDataBarSegments, 52);
RECORD_OFFSET(BarcodeItemSt, bGs1Parts, 54);
RECORD_OFFSET(BarcodeItemSt, sGs1Ai, 55);

RECORD_SIZE(Code2DItemSt, CODE2D_ITEM_SIZE);
RECORD_OFFSET(Code2DItemSt, wDirection, 12);
RECORD_OFFSET(Code2DItemSt, bSymbology, 16);
RECORD_OFFSET(Code2DItemSt, bErrorLevel, 17);
RECORD_OFFSET(Code2DItemSt, wModuleRatio, 18);
RECORD_OFFSET(Code2DItemSt, wCellWidth, 20);
RECORD_OFFSET(Code2DItemSt, wRowHeight, 22);
RECORD_OFFSET(Code2DItemSt, wDataLength, 24);
RECORD_OFFSET(Code2DItemSt, bPdfOptions, 32);
RECORD_OFFSET(Code2DItemSt, pdf.bPdfValue33, 33);
RECORD_OFFSET(Code2DItemSt, pdf.bAspectRatio, 35);
RECORD_OFFSET(Code2DItemSt, lbl.bVersion, 33);
RECORD_OFFSET(Code2DItemSt, lbl.cMargin, 34);
RECORD_OFFSET(Code2DItemSt, lbl.bIncludeMode, 35);
RECORD_OFFSET(Code2DItemSt, bParamA, 36);
RECORD_OFFSET(Code2DItemSt, bParamB, 37);
RECORD_OFFSET(Code2DItemSt, cParamC, 38);
RECORD_OFFSET(Code2DItemSt, bJoinRaw, 54);

RECORD_SIZE(ImageItemSt, IMAGE_ITEM_SIZE);
RECORD_OFFSET(ImageItemSt, sBoxWidth, 12);
RECORD_OFFSET(ImageItemSt, sBoxHeight, 14);
RECORD_OFFSET(ImageItemSt, bHalftone, 16);
RECORD_OFFSET(ImageItemSt, wDirection, 20);

RECORD_SIZE(ShapeItemSt, SHAPE_ITEM_SIZE);
RECORD_OFFSET(ShapeItemSt, bPenStyle, 12);
RECORD_OFFSET(ShapeItemSt, bPattern, 13);
RECORD_OFFSET(ShapeItemSt, wLineWidth, 14);
RECORD_OFFSET(ShapeItemSt, wParam1, 16);
RECORD_OFFSET(ShapeItemSt, wEndAngle, 18);
RECORD_OFFSET(ShapeItemSt, dwColor, 20);
RECORD_OFFSET(ShapeItemSt, sArcX1, 28);
RECORD_OFFSET(ShapeItemSt, sArcY2, 34);

RECORD_SIZE(ShapeTextSt, SHAPE_TEXT_SIZE);
RECORD_OFFSET(ShapeTextSt, wSize, 2);
RECORD_OFFSET(ShapeTextSt, bCaptionOn, 4);
RECORD_OFFSET(ShapeTextSt, wFlags, 6);
RECORD_OFFSET(ShapeTextSt, szFaceName, 8);
RECORD_OFFSET(ShapeTextSt, dwColor, 40);
RECORD_OFFSET(ShapeTextSt, dwTextExtra, 44);
RECORD_OFFSET(ShapeTextSt, wWidthPercent, 48);
RECORD_OFFSET(ShapeTextSt, sCharPitch, 52);
RECORD_OFFSET(ShapeTextSt, wLength, 54);
RECORD_OFFSET(ShapeTextSt, wDirection, 76);
RECORD_OFFSET(ShapeTextSt, bPatternIndex, 78);
RECORD_OFFSET(ShapeTextSt, bCharset, 79);

RECORD_SIZE(PolygonPointSt, 4);

RECORD_SIZE(LinkItemSt, 34);
RECORD_OFFSET(LinkItemSt, szName, 2);
RECORD_SIZE(JumpItemSt, JUMP_AT_TEXTS);
RECORD_OFFSET(JumpItemSt, wTarget, 2);
RECORD_OFFSET(JumpItemSt, wOperandA, 4);
RECORD_OFFSET(JumpItemSt, wOperandB, 6);
RECORD_OFFSET(JumpItemSt, dConstA, 8);
RECORD_OFFSET(JumpItemSt, dConstB, 16);
RECORD_SIZE(SubFmtItemSt, SUBFMT_AT_PATH);
RECORD_OFFSET(SubFmtItemSt, sX, 4);
RECORD_OFFSET(SubFmtItemSt, sY, 6);
RECORD_OFFSET(SubFmtItemSt, wQuarterTurns, 16);
RECORD_OFFSET(SubFmtItemSt, wDbItems, 20);
RECORD_SIZE(SelectItemSt, SELECT_AT_TEXTS);
RECORD_OFFSET(SelectItemSt, wThenItem, 4);
RECORD_OFFSET(SelectItemSt, wElseItem, 6);
RECORD_OFFSET(SelectItemSt, dConstA, 8);
RECORD_OFFSET(SelectItemSt, dConstB, 16);
RECORD_SIZE(FuncItemSt, 6);
RECORD_OFFSET(FuncItemSt, bCode, 2);
RECORD_OFFSET(FuncItemSt, bDecimals, 4);
RECORD_OFFSET(FuncItemSt, bRounding, 5);
RECORD_SIZE(EndItemSt, END_AT_ITEMS);
RECORD_OFFSET(EndItemSt, wItemCount, 6);
