/* Private to the utility library: which build this is, the frame state that
 * the load fills, and the message numbers of each build. */
#pragma once
#define TQLIB_BUILDING 1
#if defined(UTIL_BUILD_QVLIB) && !defined(TQLIB_QVLIB)
#define TQLIB_QVLIB 1
#endif
#include "tqlib.h"
#include "exportboundary.h"
#include "pathsep.h"
#include "res/resids.h"

/* One source tree, three builds. The build is chosen by the compile
 * definition UTIL_BUILD_TQLIB, UTIL_BUILD_ZSLIB or UTIL_BUILD_QVLIB. */
#if defined(UTIL_BUILD_ZSLIB)
#define UTIL_ZSLIB 1
#elif defined(UTIL_BUILD_QVLIB)
#define UTIL_QVLIB 1
#elif defined(UTIL_BUILD_TQLIB)
#define UTIL_TQLIB 1
#else
#error "choose a build of the utility library"
#endif

/* Process-wide state of the frame: written while the library loads and
 * unloads, only read in between. */
struct UtilFrameSt {
    char      szIniPath[MAX_PATH];  /* the settings file */
    HINSTANCE hResource;            /* the resource library */
    HINSTANCE hSelf;                /* this library */
    char      szTempDir[MAX_PATH];  /* ...\TQSTemp, no trailing backslash */
    HANDLE    hMutex;               /* TQLIB_MUTEX, held for the life of the process */
    void     *pMenuState;           /* set by SetMenuStateFnV */
    int       nShowError;           /* [BackPrinting] ShowError */
};
extern UtilFrameSt g_UtilFrame;

/* The name of the resource library and of the mutex shared by every process. */
#if defined(UTIL_ZSLIB)
#define UTIL_RES_DLL_NAME  "ZSRes.dll"
#define UTIL_RES_MISSING   "ZSRes.dll is not found!"
#elif defined(UTIL_QVLIB)
#define UTIL_RES_DLL_NAME  "QvRes.dll"
#define UTIL_RES_MISSING   "QvRes.dll is not found!"
#else
#define UTIL_RES_DLL_NAME  "TqLibRes.dll"
#define UTIL_RES_MISSING   "Tqlibres.dll is not found!"
#endif
#define UTIL_MUTEX_NAME    "TQLIB_MUTEX"

/* The settings file. The labeller build keeps its own, only in the host
 * program's folder: the labeller driver writes some of its keys straight
 * into that file and reads them back through ZOLGetIniFileName. */
#if defined(UTIL_QVLIB)
#define UTIL_INI_FILE_NAME "ZoLabel.ini"
#else
#define UTIL_INI_FILE_NAME TQ_INI_FILE_NAME
#endif
#define UTIL_TEMP_FOLDER   "TQSTemp"

/* Message numbers the library shows; the server build has its own range. */
#if defined(UTIL_ZSLIB)
#define MSG_NO_MEMORY             20072
#define MSG_FILE_NAME_TOO_LONG    20076
#define MSG_FILE_READ_ERROR       20077
#define MSG_FILE_WRITE_ERROR      20078
#define MSG_TEMP_FILE_ERROR       20080
#define MSG_TEXT_FILE_OPEN_ERROR  20082
#define MSG_DBS_EMPTY_PATH        20083
#define MSG_DBS_NO_FIELD          20084
#define MSG_CAPTION_CONFIRM       20095
#define MSG_FORMAT_LINE           20096
#define MSG_TEXT_FILTER           20097
#define MSG_CAPTION_WARNING       20098
#define MSG_CAPTION_INFORMATION   20098
#define MSG_ABOUT_NOTE            20121
#define MSG_TEXT_MAX              336   /* a message text */
#define MSG_WHOLE_MAX             339   /* with its appended part */
#else
#define MSG_NO_MEMORY             9001
#define MSG_ODBC_ERROR            9007
#define MSG_PASSWORD_DIFFERS      9008
#define MSG_PASSWORD_WRONG        9009
#define MSG_FILE_NAME_TOO_LONG    9012
#define MSG_FILE_READ_ERROR       9013
#define MSG_FILE_WRITE_ERROR      9014
#define MSG_TEMP_FILE_ERROR       9042
#define MSG_TEXT_FILE_OPEN_ERROR  9046
#define MSG_DBS_EMPTY_PATH        9100
#define MSG_DBS_NO_FIELD          9101
#define MSG_SELECT_QUESTION       9152
#define MSG_SELECT_SECOND_TEXT    9221
#define MSG_CAPTION_CONFIRM       9916
#define MSG_ABOUT_TITLE           9927
#define MSG_ABOUT_NOTE            9928
#define MSG_FORMAT_LINE           9929
#define MSG_TEXT_FILTER           9933
#define MSG_CAPTION_WARNING       9940
#define MSG_CAPTION_INFORMATION   9949
#define MSG_TEXT_MAX              2640
#define MSG_WHOLE_MAX             2643
#endif
#define MSG_CAPTION_TEXT_WARNING  11112

/* Fetches the text of a string id: through the language layer in the server
 * build, straight from the resource library otherwise. Always terminates buf
 * (size > 0) and returns the length. */
int UtilLoadText(UINT id, char *buf, int size);

/* A dialog template of the resource library created as a hidden window of
 * its own (never a child of another dialog), to read its texts; NULL when
 * there is no such template. The caller destroys it. Throws std::bad_alloc
 * when the template's copy cannot be had. */
HWND UtilCreateHiddenTemplate(const char *templateName);
/* A static control that shows a picture: its window text names the picture. */
bool UtilIsPictureStatic(HWND control);

/* The window that owns the boxes the library shows on its own. */
inline HWND UtilFocusOwner() { return GetFocus(); }

/* Settings-file helpers on the one settings path. */
UINT UtilIniGetInt(const char *section, const char *key, int def);
void UtilIniGetString(const char *section, const char *key, const char *def, char *out, DWORD size);
BOOL UtilIniWriteString(const char *section, const char *key, const char *value);

/* Bounded copy that always terminates (size > 0); returns the length copied. */
size_t UtilCopyText(char *dst, size_t size, const char *src);

/* Up to max numbers in the base (10, or 16 for unsigned words) separated by
 * commas from the start of text, as scanf's "%d,%d,..." or "%x,%x,..."
 * reads them; how many were read. Takes no memory, as the runtime's scanf
 * does. */
int UtilReadNumbers(const char *text, int base, long *values, int max);

/* Default user-interface language of the resource library (linked, not only
 * loaded by path). */
extern "C" __declspec(dllimport) UINT WINAPI GetDefLanguageId(void);

/* Whether text, used as a printf format, takes exactly the arguments that
 * reference takes (same number, same kinds, in order) and nothing that
 * writes through a pointer. A reference that is no valid format admits only
 * texts without conversions. */
bool UtilFormatFits(const char *text, const char *reference);

#if defined(UTIL_QVLIB)
/* Copies the text of a message the library shows into the first message
 * slot the print engine handed over, when it did. */
void UtilCopyToMessageSlot(const char *text);
/* [System Data] DoReturn (default 1), read once until DoChangeDoReturn. */
bool UtilDoReturnOn(void);
#endif

#if defined(UTIL_ZSLIB)
/* Language id of the current entry of the language table (entry 0: the
 * resource library's own language). */
WORD LangCurrentIdFnUW(void);
/* Releases the fonts of the language layer; called when the library unloads. */
void UtilLangRelease(void);
#endif

/* What the library keeps for each thread on its own. */
struct UtilThreadSt {
    void   *pLangBuffer;        /* the thread's code-page conversion buffer */
    size_t  nLangBufferSize;    /* its size in bytes; it only grows */
    int     nCursorLevel;       /* nesting of SetWaitCursorFnV */
    HCURSOR hSavedCursor;       /* the cursor before the first level */
#if defined(UTIL_ZSLIB)
    ThreadMessageSinkFn pfnMessageSink;  /* set: messages go here, not into a box */
    void   *pMessageSinkContext;
#endif
#if defined(UTIL_QVLIB)
    int     nQvErrno;           /* the last qvmod failed */
#endif
};
/* Allocates the thread-local slot; called while the library loads. */
bool UtilThreadStateInit(void);
/* The calling thread's block; with create, made when it has none. NULL when
 * it cannot be had. Keeps the caller's last error. */
UtilThreadSt *UtilThreadState(bool create);
/* Frees the calling thread's block (the thread ends or the library
 * unloads). */
void UtilThreadStateFree(void);
/* Frees the calling thread's block and the slot; the library unloads. */
void UtilThreadStateRelease(void);

/* A function of the common dialogs or of the shell, loaded at its first
 * call (sysdlls.cpp); NULL when it cannot be had. Fn is the function's
 * type, e.g. decltype(&GetOpenFileNameA). */
enum UtilSystemDll { UTIL_COMDLG32, UTIL_SHELL32, UTIL_SYSTEM_DLL_COUNT };
FARPROC UtilSystemEntry(UtilSystemDll which, const char *name);
template <class Fn> Fn UtilSystemFunction(UtilSystemDll which, const char *name)
{
    return (Fn)(void *)UtilSystemEntry(which, name);
}

/* A charset argument with TQ_CHARSET_UI replaced by the interface's own. */
UINT UtilResolveCharset(UINT charset);
