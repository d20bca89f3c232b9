// Which build of the utility library this test program is linked against,
// and the message numbers that differ between the builds.
#pragma once
#include "tqlib.h"
#include "boxwatch.h"
#include "testutil.h"
#include <gtest/gtest.h>

#if defined(TEST_BUILD_QV)
#define IS_QVLIB 1
#else
#define IS_QVLIB 0
#endif

#if defined(TEST_BUILD_ZS)
#define IS_ZSLIB 1
#define LIB_DLL_NAME "ZSLib.dll"
#define LIB_RES_NAME "ZSRes.dll"
#define MSG_NO_MEMORY 20072
#define MSG_FILE_NAME_TOO_LONG 20076
#define MSG_FILE_READ_ERROR 20077
#define MSG_FILE_WRITE_ERROR 20078
#define MSG_TEMP_FILE_ERROR 20080
#define MSG_CAPTION_CONFIRM 20095
#define MSG_FORMAT_LINE 20096
#define MSG_CAPTION_WARNING 20098
#define MSG_CAPTION_INFORMATION 20098
#else
#define IS_ZSLIB 0
#if IS_QVLIB
#define LIB_DLL_NAME "QVLIB.dll"
#define LIB_RES_NAME "QvRes.dll"
#else
#define LIB_DLL_NAME "TqLib.dll"
#define LIB_RES_NAME "TqLibRes.dll"
#endif
#define MSG_NO_MEMORY 9001
#define MSG_FILE_NAME_TOO_LONG 9012
#define MSG_FILE_READ_ERROR 9013
#define MSG_FILE_WRITE_ERROR 9014
#define MSG_TEMP_FILE_ERROR 9042
#define MSG_CAPTION_CONFIRM 9916
#define MSG_FORMAT_LINE 9929
#define MSG_CAPTION_WARNING 9940
#define MSG_CAPTION_INFORMATION 9949
#endif
#define MSG_CAPTION_TEXT_WARNING 11112

// The server and labeller builds tell lead bytes by the character set, the
// master build reads Shift-JIS lead bytes in every character set.
#define LEAD_BY_CHARSET (IS_ZSLIB || IS_QVLIB)

// The settings file beside the test program.
#if IS_QVLIB
#define LIB_INI_NAME "ZoLabel.ini"
#else
#define LIB_INI_NAME "ZOLABEL_TQ.INI"
#endif

// A key of the library's settings file (NULL value: removed), and its
// value ("<none>" when missing).
inline void IniSet(const char *section, const char *key, const char *value)
{
    WritePrivateProfileStringA(section, key, value, ZOLGetIniFileName());
}
inline std::string IniValue(const char *section, const char *key)
{
    char v[256];
    GetPrivateProfileStringA(section, key, "<none>", v, sizeof v, ZOLGetIniFileName());
    return v;
}

// The exports whose arguments differ in the labeller build, called in the
// meaning the other builds give them (Shift-JIS text, no time stamp).
inline WORD BtomSjis(const BYTE *text, WORD nbytes)
{
#if IS_QVLIB
    return btom(text, nbytes, TQ_CHARSET_SHIFTJIS);
#else
    return btom(text, nbytes);
#endif
}
inline BOOL NoLineHeadSjis(WORD w)
{
#if IS_QVLIB
    return IsNoReturnKanjiCharFnBL(w, TQ_CHARSET_SHIFTJIS);
#else
    return IsNoReturnKanjiCharFnBL(w);
#endif
}
inline void WriteLogLine(const char *path, const char *text, short len)
{
#if IS_QVLIB
    WriteLogFnV(path, text, len, 0);
#else
    WriteLogFnV(path, text, len);
#endif
}

// The text of a string id as the library's resource library holds it.
inline std::string ResText(UINT id)
{
    char buf[4096];
    int n = LoadStringA(GetLibResInstance(), id, buf, sizeof buf);
    return std::string(buf, n > 0 ? n : 0);
}
