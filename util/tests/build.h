// Which build of the utility library this test program is linked against,
// and the message numbers that differ between the builds.
#pragma once
#include "tqlib.h"
#include "boxwatch.h"
#include "testutil.h"
#include <gtest/gtest.h>

#if defined(TEST_BUILD_ZS)
#define IS_ZSLIB 1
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

// The text of a string id as the library's resource library holds it.
inline std::string ResText(UINT id)
{
    char buf[4096];
    int n = LoadStringA(GetLibResInstance(), id, buf, sizeof buf);
    return std::string(buf, n > 0 ? n : 0);
}
