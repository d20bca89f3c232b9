/* LmServer.dll, the labeller-side server library, as the print engine uses
 * it: one window and message number under which driver events are sent on
 * to the front end. stdcall, undecorated names. */
#pragma once
#include <windows.h>

#if defined(LMSERVER_BUILDING)
#define LMSERVER_API extern "C"
#else
#define LMSERVER_API extern "C" __declspec(dllimport)
#endif

/* Keeps window and message number (a null window forgets them); 1. */
LMSERVER_API int WINAPI LMS_SetMainWnd(HWND window, UINT message);
/* The window kept, and its message number into *message when not null. */
LMSERVER_API HWND WINAPI LMS_GetMainWnd(UINT *message);
