/* Private to the device-font code of TQDrw (font files, catalogue, font
 * conversions). The printer server compiles the catalogue, the font paths
 * and sizes and the conversions from the same sources
 * (TQDRW_SERVER_BUILD); everything here serves both builds. */
#pragma once
#ifndef TQDRW_SERVER_BUILD
#define TQDRW_BUILDING 1
#endif
#include "tqdrw.h"
#include "tqlib.h"
#include "exportboundary.h"
#include "devfont.h"
#include "fontfile.h"
#include "itembody.h"
#include <string>
#include <vector>

#define SYSTEM_DATA_SECTION  "System Data"

/* ---- Name tables ------------------------------------------------------- */

/* Kanji sub-tables of the printer families; the roman names in their two
 * spellings, with their fixed sizes, are fontfile.h's. */
enum FontNameTableId {
    FNT_KANJI_TQ5A = 0,   /* printer types 0, 1 */
    FNT_KANJI_TQ5B,       /* printer type 2 */
    FNT_KANJI_TQC2,       /* printer types 3, 4, 6, 7 */
    FNT_KANJI_TQ3K,       /* printer types 8, 9 */
    FNT_TABLE_COUNT
};
#define FNT_NAME_SIZE   64
#define FNT_ROMAN_NAMES ROMAN_FONT_NAMES
extern const char DevFontNameTable[FNT_TABLE_COUNT][18][FNT_NAME_SIZE];
extern const BYTE DevFontNameCount[FNT_TABLE_COUNT];

/* The kanji sub-table of a printer type, or -1 for type 5 and types above 9. */
int KanjiTableOfType(WORD printerType);
/* Whether the printer type names roman fonts by their V2 names. */
BOOL UsesV2RomanNames(WORD printerType);
/* Whether a kanji number of the type is an external font (its cell comes
 * from its file). */
BOOL IsExternalKanjiFont(WORD printerType, BYTE number);

/* ---- Catalogue state (one per process) --------------------------------- */

struct RomanDirSt {
    DWORD dwPosition;              /* file position of the font header */
    WORD  wWidth1, wHeight1, wWidth2, wHeight2;
};

struct FontCatalogueSt {
    char       szRoman[RMF_MAX_FONTS][FNT_NAME_SIZE];
    WORD       wRomanCount;
    char       szKanji[18][FNT_NAME_SIZE];
    WORD       wKanjiCount;
    RomanDirSt dir[RMF_MAX_FONTS];
    INT32      nMachine;           /* QvDrwSetTQFmtInfo: machine of the external fonts */
    INT32      nFmtInfo2;          /* stored, not read */
    char       szFontText[KJF_FONT_TEXT_SIZE + 1]; /* of the last kanji size read */
};
extern FontCatalogueSt g_FontCat;

/* The machine whose external fonts are searched (0-based): in the library
 * the one of QvDrwSetTQFmtInfo, in the server the printer slot of the
 * calling session thread. */
INT32 FontMachineNumber(void);

/* ---- Kept settings and font files -------------------------------------- */

/* A version of a file: its size and last write time. */
struct FileStampSt {
    ULONGLONG size;
    FILETIME  written;
};
/* The stamp of a file by its path; FALSE when there is none. */
BOOL GetFileStamp(const char *path, FileStampSt *stamp);
/* While a scope lives on a thread, GetFileStamp looks at each path once and
 * gives later asks on that thread what it found then: the drawing of one
 * item looks at its settings file and its font file once, however many
 * steps of it ask. A file that changes afterwards is seen by the next item.
 * The thread's outermost scope holds what its scopes found: opening one
 * takes no memory. */
class FileStampScope {
public:
    FileStampScope();
    ~FileStampScope();
    FileStampScope(const FileStampScope &) = delete;
    FileStampScope &operator=(const FileStampScope &) = delete;

private:
    friend BOOL GetFileStamp(const char *path, FileStampSt *stamp);
    BOOL outermost_ = FALSE;
    /* An item looks at a few files only; a further one is not kept. */
    int count_ = 0;
    struct {
        char path[MAX_PATH];
        BOOL found;
        FileStampSt stamp;
    } taken_[4];
};
BOOL SameFileStamp(const FileStampSt &a, const FileStampSt &b);
/* Whether a file's stamp is old enough to tell every later change of the
 * file: a rewrite within the resolution of file times can leave size and
 * time as they were, so only a file last written FILE_SETTLE_SECONDS or
 * more ago is kept. */
#define FILE_SETTLE_SECONDS 2
BOOL IsFileStampSettled(const FileStampSt &stamp);
/* GetPrivateProfileStringA of [System Data] key of the settings file (no
 * default), answered from the values kept while the file is unchanged. */
DWORD ReadSystemDataValue(const char *key, char *out, DWORD size);
/* Drops the kept settings and gives back the thread slot of the stamp
 * scopes (the library's detach). */
void FreeSettingCache(void);

/* ---- Open device font (one per process) -------------------------------- */

struct FontImageSt;

struct DevFontSt {
    HANDLE  hFile;                 /* INVALID_HANDLE_VALUE when none is open */
    BOOL    bKanji;
    int     nRomanFont;            /* index in the roman font directory */
    int     nLayout;               /* KJF_LAYOUT_, -1 not yet chosen */
    KjGlyphHeaderSt glyph;
    BOOL    bVertical;
    BYTE    bDirection;
    BOOL    bReverse;
    WORD    wWidthRate, wHeightRate;
    char    szOwnCopy[MAX_PATH];   /* decoded copy made for the open font, deleted on close */
    char    szPath[MAX_PATH];      /* the file of the open kanji font, empty for none */
    const FontImageSt *image;      /* kept bytes of the open file; NULL: read from hFile */
    DWORD   dwImagePos;            /* read position in image */
};
extern DevFontSt g_DevFont;

/* A font file kept in memory. */
struct FontImageSt {
    LONG refs;                /* the set's and the open fonts' */
    std::string path;
    FileStampSt stamp;
    std::vector<BYTE> bytes;  /* the whole file */
    ULONGLONG lastUse;
};
/* Opens the font file at path for a font. A file whose bytes are kept and
 * which is unchanged since is not opened at all; a settled file opened
 * anew is read whole, kept and closed again. Either way the kept image
 * comes back with a reference for the caller (ReleaseFontImage) and *h is
 * INVALID_HANDLE_VALUE: no file stays open, so whoever installs a new font
 * file may replace it at any time. NULL when the file is not kept: *h is
 * then its open handle for the caller to read and close
 * (INVALID_HANDLE_VALUE when it cannot be opened). */
const FontImageSt *OpenKeptFontFile(const char *path, HANDLE *h);
void ReleaseFontImage(const FontImageSt *image);
/* Drops every kept font file (the library's detach). */
void FreeFontImages(void);
/* Whether a device font is open from a file (its handle or its kept
 * bytes). */
BOOL DevFontIsOpen(void);
/* Positioning and reading of the open device font's file, from its kept
 * image when it has one: the same results as SetFilePointer (FILE_BEGIN,
 * no high part; FALSE with its last error) and ReadFile. */
BOOL DevFontSeek(DWORD pos);
BOOL DevFontRead(void *buf, DWORD want, DWORD *got);
/* Exactly n bytes at pos of the open device font (ReadAt). */
BOOL DevFontReadAt(DWORD pos, void *buf, DWORD n);
/* The open device font's file as fontfile.h reads it: its kept bytes, or
 * its handle. */
FontFileSt DevFontFile(void);
/* The glyph entry of a code of the open roman font (ReadRomanFontGlyphEntry). */
BOOL DevFontRomanEntry(BYTE code, RmGlyphEntrySt *entry);

/* A roman font of TQ5000.FNT opened for measuring (the drawing font and the
 * conversion font each keep one). */
struct RomanFontSt {
    HANDLE hFile;
    int    nFont;
    BYTE   bDirection;
    BOOL   bReverse;
    WORD   wWidthRate, wHeightRate;
};

/* ---- Helpers ----------------------------------------------------------- */

/* Reads [System Data] key whole into out; FALSE (out empty) when the value
 * does not fit. */
BOOL ReadSystemDataText(const char *key, char *out, DWORD size);
/* Equality of n bytes of two Shift-JIS texts ignoring the case of single-byte
 * letters; trail bytes of double-byte characters are never folded. */
BOOL SjisEqualNoCase(const char *a, const char *b, size_t n);

/* The path of a kanji font's file; *ownCopy is set when the path is a
 * decoded copy that the library made (QvDrwGetTQFontFullPath). */
BOOL GetKanjiFontPath(const char *name, char *path, DWORD size, WORD printerType, BOOL *ownCopy);
/* The path that GetKanjiFontPath gives a kanji font opened from its own
 * file in DevFontPath (no external font, no decoded copy); FALSE for the
 * others. Makes and deletes nothing. */
BOOL PlainKanjiFontPath(const char *name, char *path, DWORD size, WORD printerType);
/* OpenDeviceFontFnSW of a kanji face for the item, keeping the font open
 * when it is open already from the face's own file with the same code
 * layout: the font then only takes the item's state. */
short ReopenKanjiFont(const TextItemSt *item, WORD printerType);

/* The tolerant comparison of roman font names: heads equal ignoring case,
 * trailing numbers equal. */
BOOL RomanFontNameMatches(const char *a, const char *b);
/* Opens TQ5000.FNT and selects the font that the item's face names; 0 or
 * -1 with the traces of the device-font open. openedPath (MAX_PATH bytes)
 * receives the file's path. With image given, the file is opened as a kept
 * font file (OpenKeptFontFile): *image gets its kept image, and the font
 * then has no handle, or NULL. */
short OpenRomanFont(RomanFontSt *font, const TextItemSt *item, WORD printerType, BOOL tolerant,
                    char *openedPath = NULL, const FontImageSt **image = NULL);
/* Its steps: TQ5000.FNT of DevFontPath opened for reading
 * (INVALID_HANDLE_VALUE with the trace, also copied into failure when
 * given, when it cannot be; openedPath, MAX_PATH bytes, receives the path
 * of the file opened; with image given as OpenKeptFontFile opens it, the
 * handle then being INVALID_HANDLE_VALUE where *image is kept bytes), the
 * number of the font that the item's face names
 * (-1 with the trace when none), and the font made the open one of the
 * file h. */
HANDLE OpenRomanFontFile(char *failure, size_t size, char *openedPath = NULL, const FontImageSt **image = NULL);
int FindRomanFont(const TextItemSt *item, WORD printerType, BOOL tolerant);
void SelectRomanFont(RomanFontSt *font, HANDLE h, int number, const TextItemSt *item);
void CloseRomanFont(RomanFontSt *font);
/* The glyph entry of a code 0x20-0x7F of a font of the loaded directory
 * (0x7F: that of 0x78). */
BOOL ReadRomanFontGlyphEntry(const FontFileSt *file, int font, BYTE code, RmGlyphEntrySt *entry);

/* ---- Item conversions -------------------------------------------------- */

/* A floating value rounded the conversions' way: + 0.5, truncated toward 0. */
inline int RoundConv(double v) { return (int)(v + 0.5); }
/* Tenths of a millimetre to dots at the printers' fixed 120 dots per 10 mm,
 * rounded half away from zero, and back. */
int DmmToDots120(int v);
int Dots120ToDmm(int dots);
/* The roman font the conversions measure with, apart from the drawing font. */
extern RomanFontSt g_ConvFont;
/* Opens the conversion font for the item (V2 names, tolerant match); 0 or
 * -1 with the traces of the device-font open. TQ5000.FNT is taken once
 * after each load of the font lists: its kept bytes when it has settled,
 * held for the items that follow; else a handle, which the item closes
 * with CloseConversionRomanHandle when its conversion ends. */
short OpenConversionRomanFont(const TextItemSt *item, WORD printerType, BOOL exact);
/* Closes a handle the conversion font holds; the kept bytes stay. */
void CloseConversionRomanHandle(void);
/* Lets go of TQ5000.FNT as the conversions took it; the next conversion
 * font takes it anew. Each load of the font lists calls it. */
void ReleaseConversionRomanFile(void);
/* Extent (height << 16) | width of a text in the conversion font, unscaled;
 * *state becomes 1 on the measuring paths. */
DWORD MeasureConversionText(const TextItemSt *item, const char *text, WORD length, WORD *state);
/* Size of the item's text block in dots, written into the item's block
 * width and height; packed (height << 16) | width for even directions,
 * (width << 16) | height for odd ones, 0 when there is no text. */
DWORD RomanTextBlockSize(TextItemSt *item, BOOL fixedCells);
DWORD KanjiTextBlockSize(TextItemSt *item, int cellWidth, int cellHeight);
/* The face of a PC item from a catalogue name, and as a terminated text
 * (out: sizeof szFaceName + 1 bytes). */
void SetFaceName(TextItemSt *pc, const char *name);
void GetFaceName(const TextItemSt *pc, char *out);
/* size × 100 ÷ cell, rounded; 0 for a cell of 0 (an unknown font). */
int PercentOfCell(int size, int cell);
/* The plain roman anchor of the printer-to-PC direction: x and y of the PC
 * item already hold dot2dmm of the printer's; h is the font height in dots
 * times the height ratio. */
void RomanToPCAnchor(TextItemSt *pc, short xDots, short yDots, double h, int L, int D);
