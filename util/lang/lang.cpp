/* Language layer of the server build: the table of languages found in the
 * folder "language" beside this library, the current language, its fonts,
 * and the texts of strings through it. */
#include "langint.h"
#include <algorithm>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

static const char kAppName[] = "ZoServer";
static const char kGlobal[] = "GLOBAL";
static const char kDefaultFace[] = "MS Sans Serif";
enum { LOCALE_DEFAULT_FOR_FONTS = 2048, DEFAULT_FONT_SIZE = 11, DEFAULT_DIALOG_FONT_SIZE = 10 };

/* Written while the library loads; afterwards only the current index and the
 * fonts change (SwitchLanguageFnV, on the thread of the user interface). */
static LangEntrySt s_languages[LANG_MAX_ENTRIES];
static WORD s_languageCount;
static volatile WORD s_current;
/* The fonts are made at their first use rather than while the library
 * loads: making them asks the screen for its resolution, which reaches the
 * display driver, and that must not happen under the loader lock (see
 * sysdlls.cpp). */
static SRWLOCK s_fontLock = SRWLOCK_INIT;
static bool s_fontsMade;
static HFONT s_mainFont;
static HFONT s_dialogFont;

static void EnsureLangFonts(void);

WORD LangCurrentIndex(void)
{
    return s_current;
}

HFONT LangDialogFont(void)
{
    EnsureLangFonts();
    return s_dialogFont;
}

WORD LangCurrentIdFnUW(void)
{
    return (WORD)s_languages[LangCurrentIndex()].dwLangId;
}

/* ---- the table ---- */

static bool HasLngExtension(const char *name)
{
    size_t n = strlen(name);
    return n > 4 && _stricmp(name + n - 4, ".lng") == 0;
}

/* Whether a language file is one of ours, and its entry when it is. */
static bool ReadLanguageFile(const std::string &path, LangEntrySt *entry)
{
    UINT locale = GetPrivateProfileIntA(kGlobal, "Locale", LOCALE_DEFAULT_FOR_FONTS, path.c_str());
    if (locale == 0 || locale == 1024 || locale == 2048) return false;
    char app[20];
    GetPrivateProfileStringA(kGlobal, "AppName", "", app, sizeof app, path.c_str());
    if (lstrcmpiA(app, kAppName) != 0) return false;
    memset(entry, 0, sizeof *entry);
    UtilCopyText(entry->szPath, sizeof entry->szPath, path.c_str());
    GetPrivateProfileStringA(kGlobal, "LanguageName", "", entry->szName, sizeof entry->szName,
                             path.c_str());
    entry->dwLangId = locale;
    return true;
}

/* Part of the library's load, under the loader lock: a list that cannot be
 * had for want of memory fails the load (0) instead of ending the process,
 * and nothing else is done about it there. */
int LoadLanguageListFnV(void)
try {
    char self[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(g_UtilFrame.hSelf, self, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 0;
    self[n] = '\0';
    char *slash = PathLastSeparator(self);
    std::string folder = slash ? std::string(self, (size_t)(slash - self) + 1) : std::string();
    folder += "language\\";

    memset(s_languages, 0, sizeof s_languages);
    s_languages[0].dwLangId = GetDefLanguageId();
    s_languageCount = 1;
    s_current = 0;

    /* Files are taken in the order of their names, so that the menu does not
     * depend on the order in which the file system lists them. */
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((folder + "*.lng").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        try {
            do {
                if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && HasLngExtension(fd.cFileName))
                    names.push_back(fd.cFileName);
            } while (FindNextFileA(find, &fd));
        } catch (...) {
            FindClose(find);
            throw;
        }
        FindClose(find);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string &a, const std::string &b) { return _stricmp(a.c_str(), b.c_str()) < 0; });
    for (const std::string &name : names) {
        if (s_languageCount >= LANG_MAX_ENTRIES) break;
        std::string path = folder + name;
        if (path.size() >= MAX_PATH) continue;
        if (ReadLanguageFile(path, &s_languages[s_languageCount])) s_languageCount++;
    }

    UINT wanted = UtilIniGetInt("System Data", "DefLang", 0);
    for (WORD i = 0; i < s_languageCount; i++) {
        if (s_languages[i].dwLangId == wanted) {
            s_current = i;
            break;
        }
    }
    return 1;
} catch (...) {
    return 0;
}

/* ---- texts ---- */

/* Replaces the two-character escapes \t, \r and \n. A backslash that is the
 * second byte of a double-byte character is left alone. */
static void ReplaceEscapes(char *text)
{
    char *w = text;
    const char *r = text;
    while (*r) {
        if (IsDBCSLeadByte((BYTE)*r) && r[1]) {
            *w++ = *r++;
            *w++ = *r++;
            continue;
        }
        if (r[0] == '\\' && (r[1] == 't' || r[1] == 'r' || r[1] == 'n')) {
            *w++ = r[1] == 't' ? '\t' : r[1] == 'r' ? '\r' : '\n';
            r += 2;
            continue;
        }
        *w++ = *r++;
    }
    *w = '\0';
}

int GetLangTextFnI(WORD id, const char *section, char *out, INT32 size, int kind)
{
    WORD current = LangCurrentIndex();
    if (current == 0) return LANG_RESOURCE_TEXTS;
    if (!out || size <= 0) return LANG_BAD_ARGUMENT;
    char key[8];
    switch (kind) {
    case LANG_TEXT_STRING:
        if (id >= 39000 && id <= 39999) return LANG_RESERVED_STRING;
        snprintf(key, sizeof key, "S%05u", (unsigned)id);
        section = "STRING";
        break;
    case LANG_TEXT_DIALOG:
        if (id >= 29000 && id <= 29999) return LANG_RESERVED_DIALOG;
        snprintf(key, sizeof key, "D%05u", (unsigned)id);
        if (id >= 10 && id <= 99) section = "DIALOG_COMMON";
        break;
    case LANG_TEXT_MENU:
        snprintf(key, sizeof key, "M%05u", (unsigned)id);
        break;
    default:
        return LANG_BAD_ARGUMENT;
    }
    /* Without a section the profile functions would list sections instead. */
    if (!section || !*section) return LANG_BAD_ARGUMENT;
    out[0] = '\0';
    GetPrivateProfileStringA(section, key, "", out, (DWORD)size, s_languages[current].szPath);
    ReplaceEscapes(out);
    return (int)strlen(out);
}

TQLIB_API int WINAPI LoadStringFnI(UINT id, char *buf, INT32 size)
try {
    if (!buf || size <= 0) return 0;
    buf[0] = '\0';
    int n = GetLangTextFnI((WORD)id, NULL, buf, size, LANG_TEXT_STRING);
    if (n >= 0) {
        /* Texts are used as printf formats: a replacement must take the
         * arguments the resource library's text takes, or that text is used. */
        char reference[4200];
        if (LoadStringA(g_UtilFrame.hResource, id, reference, sizeof reference) <= 0)
            reference[0] = '\0';
        if (UtilFormatFits(buf, reference)) return n;
        buf[0] = '\0';
    }
    n = LoadStringA(g_UtilFrame.hResource, id, buf, size);
    if (n < 0) n = 0;
    buf[size - 1] = '\0';
    return n;
} catch (...) {
    return ExportFailed<int>(0);
}

/* ---- fonts ---- */

static HFONT MakeFont(const char *face, int points, int dpi, BYTE charset)
{
    LOGFONTA lf;
    memset(&lf, 0, sizeof lf);
    lf.lfHeight = -MulDiv(points, dpi, 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = charset;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = 4;
    UtilCopyText(lf.lfFaceName, sizeof lf.lfFaceName, face);
    return CreateFontIndirectA(&lf);
}

static void DeleteFonts(void)
{
    if (s_mainFont) DeleteObject(s_mainFont);
    if (s_dialogFont) DeleteObject(s_dialogFont);
    s_mainFont = s_dialogFont = NULL;
}

static void MakeLangFonts(void)
{
    DeleteFonts();
    char face[LF_FACESIZE] = "";
    int mainSize = DEFAULT_FONT_SIZE, dialogSize = DEFAULT_FONT_SIZE;
    DWORD locale = LOCALE_DEFAULT_FOR_FONTS;
    WORD current = LangCurrentIndex();
    if (current != 0) {
        const char *path = s_languages[current].szPath;
        GetPrivateProfileStringA(kGlobal, "FontName", "", face, sizeof face, path);
        mainSize = (int)GetPrivateProfileIntA(kGlobal, "FontSize", DEFAULT_FONT_SIZE, path);
        dialogSize = (int)GetPrivateProfileIntA(kGlobal, "DialogFontSize", DEFAULT_DIALOG_FONT_SIZE, path);
        locale = GetPrivateProfileIntA(kGlobal, "Locale", LOCALE_DEFAULT_FOR_FONTS, path);
    }
    if (!face[0]) UtilIniGetString("System Data", "SystemFont", kDefaultFace, face, sizeof face);

    HDC dc = GetDC(NULL);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(NULL, dc);
    BYTE charset = (BYTE)ConvLocale2Charset(locale);
    s_mainFont = MakeFont(face, mainSize, dpi, charset);
    s_dialogFont = MakeFont(face, dialogSize, dpi, charset);
    s_fontsMade = true;
}

static void EnsureLangFonts(void)
{
    AcquireSRWLockExclusive(&s_fontLock);
    if (!s_fontsMade) MakeLangFonts();
    ReleaseSRWLockExclusive(&s_fontLock);
}

void CreateLangFontFnV(void)
{
    AcquireSRWLockExclusive(&s_fontLock);
    MakeLangFonts();
    ReleaseSRWLockExclusive(&s_fontLock);
}

TQLIB_API HFONT WINAPI GetLangFontFnH(void)
try {
    EnsureLangFonts();
    return s_mainFont;
} catch (...) {
    return ExportFailed<HFONT>(NULL);
}

void UtilLangRelease(void)
{
    DeleteFonts();
    s_fontsMade = false;
}

/* ---- the language menu ---- */

TQLIB_API void WINAPI InitialLangMenuFnV(HMENU menu)
try {
    if (!menu) return;
    for (WORD i = 1; i < s_languageCount; i++)
        AppendMenuA(menu, MF_STRING, LANG_MENU_FIRST + i, s_languages[i].szName);
    CheckMenuItem(menu, LANG_MENU_FIRST + LangCurrentIndex(), MF_BYCOMMAND | MF_CHECKED);
} catch (...) {
    ExportFailed();
}

TQLIB_API void WINAPI SwitchLanguageFnV(HMENU menu, WORD index)
try {
    if (index >= s_languageCount) return;
    if (menu) CheckMenuItem(menu, LANG_MENU_FIRST + LangCurrentIndex(), MF_BYCOMMAND | MF_UNCHECKED);
    s_current = index;
    if (menu) CheckMenuItem(menu, LANG_MENU_FIRST + index, MF_BYCOMMAND | MF_CHECKED);
    CreateLangFontFnV();
    char text[16];
    snprintf(text, sizeof text, "%lu", (unsigned long)s_languages[index].dwLangId);
    UtilIniWriteString("System Data", "DefLang", text);
} catch (...) {
    ExportFailed();
}
