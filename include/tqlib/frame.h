/* Library frame: settings file, module handles, about box. */
#pragma once
#include "api.h"

#define TQ_INI_FILE_NAME "ZOLABEL_TQ.INI"

TQLIB_API const char *WINAPI ZOLGetIniFileName(void);
TQLIB_API int WINAPI ZOLGetIniFullName(char *buf, UINT size);
TQLIB_API UINT WINAPI GetModuleDirectory(char *buf, UINT size);
TQLIB_API HINSTANCE WINAPI GetLibResInstance(void);
TQLIB_API HINSTANCE WINAPI GetLibHandleFnH(int which);
TQLIB_API void WINAPI ShowAboutMessageFnV(HWND owner, UINT captionId);
TQLIB_API int WINAPI TQS_GET_MAX_CONNECTION(void); /* TqLib only */
