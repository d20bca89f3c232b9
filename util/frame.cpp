/* Library frame: what the library does when a process loads and unloads it,
 * the settings file search, module handles and the about box. */
#include "internal.h"
#include <stdio.h>
#include <string.h>

// Process-wide library state, zeroed and filled by FrameLoad. The settings path, resource module,
// own handle, temp folder, mutex and ShowError flag kept here are read by the exports and helpers
// below.
UtilFrameSt g_UtilFrame;

/* Language table of the server build; defined by the language layer. */
#if defined(UTIL_ZSLIB)
int LoadLanguageListFnV(void);
#endif

// Copies at most size-1 characters and terminates whenever dst and size allow, returning the count
// copied. A null src yields an empty string, and a null dst or size 0 writes nothing. Example:
// size 4 and "abcdef" give "abc" and return 3.
size_t UtilCopyText(char *dst, size_t size, const char *src)
{
    if (!dst || size == 0) return 0;
    size_t n = src ? strlen(src) : 0;
    if (n >= size) n = size - 1;
    if (n) memcpy(dst, src, n);
    dst[n] = '\0';
    return n;
}

// The settings helpers work on the file whose path FrameLoad stored in szIniPath, so they rely on
// FrameLoad having resolved it first.
UINT UtilIniGetInt(const char *section, const char *key, int def)
{
    return GetPrivateProfileIntA(section, key, def, g_UtilFrame.szIniPath);
}

void UtilIniGetString(const char *section, const char *key, const char *def, char *out, DWORD size)
{
    GetPrivateProfileStringA(section, key, def, out, size, g_UtilFrame.szIniPath);
}

BOOL UtilIniWriteString(const char *section, const char *key, const char *value)
{
    return WritePrivateProfileStringA(section, key, value, g_UtilFrame.szIniPath);
}

TQLIB_API UINT WINAPI GetModuleDirectory(char *buf, UINT size)
try {
    // Returns the executable's folder with its trailing separator, e.g. "C:\app\x.exe" gives
    // "C:\app\" and 7. When the length equals size, no terminator is written, so callers must
    // terminate it themselves.
    if (!buf || size == 0) return 0;
    char exe[MAX_PATH + 2];
    DWORD n = GetModuleFileNameA(NULL, exe, sizeof exe);
    // A length above MAX_PATH means the name was cut short or is too long to use.
    if (n == 0 || n > MAX_PATH) return 0;
    exe[n] = '\0';
    char *slash = PathLastSeparator(exe);
    if (!slash) return 0;
    UINT len = (UINT)(slash - exe) + 1;
    if (len > size) return 0;
    memcpy(buf, exe, len);
    if (len < size) buf[len] = '\0';
    return len;
} catch (...) {
    return ExportFailed<UINT>(0);
}

static void AppendFileName(char *folder, size_t size, const char *name)
{
    PathAppendSeparator(folder, size);
    size_t n = strlen(folder);
    UtilCopyText(folder + n, size - n, name);
}

// Uses the settings file beside the executable if it exists, else the one in the Windows folder
// (not in UTIL_QVLIB builds), else creates an empty one beside the executable. Returns 1 with the
// full path, or 0.
TQLIB_API int WINAPI ZOLGetIniFullName(char *buf, UINT size)
try {
    if (!buf) return 0;
    char program[MAX_PATH * 2] = "";
    char windows[MAX_PATH * 2] = "";
    char dir[MAX_PATH + 1];
    UINT n = GetModuleDirectory(dir, sizeof dir);
    // Requiring n below the buffer size leaves room for the terminator that GetModuleDirectory may
    // have left out.
    if (n && n < sizeof dir) {
        dir[n] = '\0';
        UtilCopyText(program, sizeof program, dir);
        AppendFileName(program, sizeof program, UTIL_INI_FILE_NAME);
    }
#if !defined(UTIL_QVLIB)
    n = GetWindowsDirectoryA(dir, sizeof dir);
    if (n && n < sizeof dir) {
        UtilCopyText(windows, sizeof windows, dir);
        AppendFileName(windows, sizeof windows, UTIL_INI_FILE_NAME);
    }
#endif

    const char *found = NULL;
    if (program[0] && IsFileExistFnBL(program)) found = program;
    else if (windows[0] && IsFileExistFnBL(windows)) found = windows;
    else if (program[0]) {
        // CREATE_NEW fails if the file appeared since the check, and the function then returns 0.
        HANDLE h = CreateFileA(program, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        if (h == INVALID_HANDLE_VALUE) return 0;
        CloseHandle(h);
        found = program;
    }
    if (!found) return 0;
    // A path that does not fit with its terminator leaves buf untouched.
    if (strlen(found) >= size) return 0;
    strcpy(buf, found);
    return 1;
} catch (...) {
    return ExportFailed<int>(0);
}

TQLIB_API const char *WINAPI ZOLGetIniFileName(void)
try {
    return g_UtilFrame.szIniPath;
} catch (...) {
    return ExportFailed<const char *>(NULL);
}

TQLIB_API HINSTANCE WINAPI GetLibResInstance(void)
try {
    return g_UtilFrame.hResource;
} catch (...) {
    return ExportFailed<HINSTANCE>(NULL);
}

TQLIB_API HINSTANCE WINAPI GetLibHandleFnH(int which)
try {
    // Nonzero which selects the resource module, zero this library's own handle.
    return which ? g_UtilFrame.hResource : g_UtilFrame.hSelf;
} catch (...) {
    return ExportFailed<HINSTANCE>(NULL);
}

#if defined(UTIL_TQLIB)
TQLIB_API int WINAPI TQS_GET_MAX_CONNECTION(void)
try {
    return 4;
} catch (...) {
    return ExportFailed<int>(0);
}
#endif

/* ---- about box ---- */

#if !defined(UTIL_ZSLIB)
static const char *const kSystemNames[] = {
    "Unknown System", "Windows 32s", "Windows NT", "Windows 95", "Windows 98",
    "Windows 2000",   "Windows ME",  "Windows XP", "Windows Vista", "Windows 7", "Windows 8",
};
#endif

/* A message whose handling failed is left to the dialog's default handling. */
static INT_PTR CALLBACK AboutDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
try {
    switch (msg) {
    case WM_INITDIALOG: {
        // The caption id arrives through the lParam of DialogBoxParamA.
        UINT captionId = (UINT)lp;
        char text[512];
#if defined(UTIL_ZSLIB)
        LoadDialogItemsFnV("DIALOG_ABOUT", dlg);
        snprintf(text, sizeof text, "%s-1", GetVersionStringFnPUB(5));
        SetDlgItemTextA(dlg, IDC_ABOUT_VERSION_ZS, text);
        char caption[512];
        LoadStringFnI(captionId, caption, sizeof caption);
        // Only the text after the first '\xA5' byte of the caption becomes the product name.
        // Without that byte the item keeps its dialog text.
        const char *dot = strchr(caption, '\xA5');
        if (dot) SetDlgItemTextA(dlg, IDC_ABOUT_PRODUCT_ZS, dot + 1);
        if (captionId < 8001) {
            UtilLoadText(MSG_ABOUT_NOTE, text, sizeof text);
            SetDlgItemTextA(dlg, IDC_ABOUT_NOTE_ZS, text);
        }
#else
        snprintf(text, sizeof text, "%s-1", GetVersionStringFnPUB(5));
        SetDlgItemTextA(dlg, IDC_ABOUT_VERSION, text);
        UINT sys = GetSystemTypeFnUB();
        // Unknown system types fall back to index 0, "Unknown System".
        if (sys >= sizeof kSystemNames / sizeof kSystemNames[0]) sys = 0;
        SetDlgItemTextA(dlg, IDC_ABOUT_SYSTEM, kSystemNames[sys]);
        if (captionId < 8001) {
            UtilLoadText(MSG_ABOUT_NOTE, text, sizeof text);
            SetDlgItemTextA(dlg, IDC_ABOUT_NOTE, text);
        }
#endif
        CenterDialogFnV(dlg, GetParent(dlg));
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, LOWORD(wp));
            return TRUE;
        }
        break;
    }
    return FALSE;
} catch (...) {
    return ExportFailed<INT_PTR>(FALSE);
}

TQLIB_API void WINAPI ShowAboutMessageFnV(HWND owner, UINT captionId)
try {
    DialogBoxParamA(g_UtilFrame.hResource, "DIALOG_ABOUT", owner, AboutDlgProc, (LPARAM)captionId);
} catch (...) {
    ExportFailed();
}

/* ---- load and unload ---- */

static int FrameLoad(HINSTANCE self)
{
    // Zeroing first leaves every handle NULL until it is acquired, so FrameUnload's checks hold
    // even when loading stopped part way.
    memset(&g_UtilFrame, 0, sizeof g_UtilFrame);

    // The settings path is resolved before anything else because the UtilIni helpers used further
    // down read it.
    if (!ZOLGetIniFullName(g_UtilFrame.szIniPath, sizeof g_UtilFrame.szIniPath))
        return 0;
    if (!UtilThreadStateInit()) return 0;

    char path[MAX_PATH + 32];
    DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 0;
    path[n] = '\0';
    char *slash = PathLastSeparator(path);
    // The resource library is expected in the same folder as this library and replaces its file
    // name in the path.
    if (slash) strcpy(slash + 1, UTIL_RES_DLL_NAME);
    else strcpy(path, UTIL_RES_DLL_NAME);
    g_UtilFrame.hResource = LoadLibraryA(path);
    if (!g_UtilFrame.hResource) {
        MessageBoxA(NULL, UTIL_RES_MISSING, "Error", MB_OK);
        return 0;
    }

    g_UtilFrame.hSelf = self;
    g_UtilFrame.pMenuState = NULL;

    char temp[MAX_PATH + 1];
    DWORD t = GetTempPathA(sizeof temp, temp);
    // If the temp path is unavailable or too long to leave room for the folder name, the current
    // directory is used instead.
    if (t == 0 || t > 253) strcpy(temp, ".");
    PathAppendSeparator(temp, sizeof temp);
    strcat(temp, UTIL_TEMP_FOLDER);
    UtilCopyText(g_UtilFrame.szTempDir, sizeof g_UtilFrame.szTempDir, temp);

    // Only the first process to create the named mutex resets the print status to "0".
    g_UtilFrame.hMutex = CreateMutexA(NULL, TRUE, UTIL_MUTEX_NAME);
    if (g_UtilFrame.hMutex && GetLastError() != ERROR_ALREADY_EXISTS)
        UtilIniWriteString("Print Condition", "Status", "0");

    CreateDirectoryA(g_UtilFrame.szTempDir, NULL);

    // Defaults to 1 when the key is missing.
    g_UtilFrame.nShowError = (int)UtilIniGetInt("BackPrinting", "ShowError", 1);

#if defined(UTIL_ZSLIB)
    if (!LoadLanguageListFnV()) return 0;
#endif
    return 1;
}

static int FrameUnload(void)
{
    char id[16], status[50];
    // The status holds the owning process id in hex, e.g. id 4660 gives "1234", so only the owner
    // resets it.
    snprintf(id, sizeof id, "%X", (unsigned)GetCurrentProcessId());
    UtilIniGetString("Print Condition", "Status", "0", status, sizeof status);
    if (lstrcmpiA(status, id) == 0)
        UtilIniWriteString("Print Condition", "Status", "0");

    if (g_UtilFrame.hMutex) {
        CloseHandle(g_UtilFrame.hMutex);
        g_UtilFrame.hMutex = NULL;
    }
    // Once this process's handle is closed, a mutex that can still be opened means another process
    // still uses the library. The temp folder is deleted only when none does.
    HANDLE other = OpenMutexA(SYNCHRONIZE, FALSE, UTIL_MUTEX_NAME);
    if (other) CloseHandle(other);
    else DeltreeFnB(g_UtilFrame.szTempDir, 1);

#if defined(UTIL_ZSLIB)
    UtilLangRelease();
#endif
    // The resource module is freed only when it is a separate module from this library.
    if (g_UtilFrame.hResource && g_UtilFrame.hResource != g_UtilFrame.hSelf)
        FreeLibrary(g_UtilFrame.hResource);
    g_UtilFrame.hResource = NULL;
    UtilThreadStateRelease();
    return 1;
}

int LibAttachDetach(HINSTANCE self, DWORD reason)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH: return FrameLoad(self);
    case DLL_PROCESS_DETACH: return FrameUnload();
    // Each ending thread frees its own state, while thread attach needs no work.
    case DLL_THREAD_DETACH: UtilThreadStateFree(); return 1;
    default: return 1;
    }
}

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    /* Thread notifications stay on: a thread's own state is freed when it
     * ends. */
    return LibAttachDetach(self, reason) ? TRUE : FALSE;
}
