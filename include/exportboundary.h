// The boundary between a library of the suite and its host. Every library
// links its own C++ runtime, so an exception that left one of its exports
// would meet none of the host's handlers and end the host. Every export is
// therefore one function-try-block whose last handler catches everything and
// answers the export's own failure through ExportFailed:
//
//     QVDRW_API short WINAPI DrawBarcodeFnSW(HDC dc, ...)
//     try {
//         ...
//     } catch (...) {
//         return ExportFailed<short>(-1);
//     }
//
// and, for an export that answers nothing,
//
//     } catch (...) {
//         ExportFailed();
//     }
//
// A handler may first tell the failure the library's own way (its error
// code, its message) with calls that cannot throw: functions declared
// noexcept, the suite's exports, the system's functions. It ends in the
// answer through ExportFailed, and no other way out leaves it; a library may
// name that answer in a noexcept function of its own that ends so. The same
// form guards the procedures the system calls in a library (window, dialog,
// hook and thread procedures): an exception cannot be carried back through
// the system's frames to the export that started them, so a procedure
// answers a message it failed to handle (or ends a thread that failed) as
// the procedure's own failure.
//
// tools/check_export_boundary.py holds every name of each library's export
// list, in the sources the build compiles into that library, and every
// procedure of those sources to this form.
#pragma once
#include <windows.h>
#include <new>
#include <stdexcept>

// Called only inside a handler: a call that failed for want of memory says
// so in the thread's last error (ERROR_NOT_ENOUGH_MEMORY), as the system's
// own functions do; any other failure leaves the last error as it is.
inline void NoteExportFailure() noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc &) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } catch (const std::length_error &) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } catch (...) {
    }
}

// The answer of an export whose body threw: `failed`, the export's own
// failure value.
template <typename T> inline T ExportFailed(T failed) noexcept
{
    NoteExportFailure();
    return failed;
}

inline void ExportFailed() noexcept
{
    NoteExportFailure();
}
