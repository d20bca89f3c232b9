// The binding of the 2-D code maker qr3.dll: loaded by its full path from
// the folder of this library (never through the search order), six entry
// points by name, four of them required, set up and warmed up with three
// small symbols; released only where the maker can release itself.
#include "codes2d.h"
#include "pathsep.h"
#include <string.h>

QrMakerBindingSt g_QrMaker;

namespace {

// The full path of qr3.dll beside this library; FALSE when it does not fit.
BOOL MakerPath(char *path, DWORD size)
{
    HMODULE self = NULL;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            (LPCSTR)&LoadQRMakerDLL, &self))
        return FALSE;
    DWORD n = GetModuleFileNameA(self, path, size);
    if (n == 0 || n >= size) return FALSE;
    char *slash = PathLastSeparator(path, "\\/");
    size_t folder = slash ? (size_t)(slash - path + 1) : 0;
    if (folder + sizeof QR3_DLL_NAME > size) return FALSE;
    memcpy(path + folder, QR3_DLL_NAME, sizeof QR3_DLL_NAME);
    return TRUE;
}

void Forget(void)
{
    memset(&g_QrMaker, 0, sizeof g_QrMaker);
}

// One warm-up symbol into a temporary file that is deleted again. Its
// block is the caller's stack: a load needs no memory of its own.
void WarmUp(void)
{
    SymbolFile symbol;
    if (!symbol.Reserve()) return;
    QrMakerBlock block = {};
    block.lVersion = 1;
    block.lRotation = 1;
    block.lLevel = 0;
    block.lDataLength = 7;
    memcpy(block.bData, "initial", 7);
    block.wResolution = 200;
    block.wCell = 6;
    block.sMargin = 0;
    strcpy(block.szPath, symbol.Path());
    g_QrMaker.pDrawQr(&block);
}

}  // namespace

QVDRW_API int WINAPI LoadQRMakerDLL(void)
try {
    if (g_QrMaker.hLibrary) {
        // A second load without a release: the earlier binding goes first,
        // so that the library's reference count stays one.
        if (g_QrMaker.pDeleteObject) g_QrMaker.pDeleteObject(0);
        FreeLibrary(g_QrMaker.hLibrary);
        Forget();
    }
    char path[MAX_PATH];
    if (!MakerPath(path, sizeof path)) return 0;
    HMODULE lib = LoadLibraryExA(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!lib) return 0;
    QrMakerBindingSt b = {};
    b.hLibrary = lib;
    b.pCreateObject = (Qr3CreateObjectFn)(void *)GetProcAddress(lib, "CreateObjectOCX");
    b.pDeleteObject = (Qr3DeleteObjectFn)(void *)GetProcAddress(lib, "DeleteObjectOCX");
    b.pDrawQr = (Qr3DrawQrFn)(void *)GetProcAddress(lib, "denso_DrawQR");
    b.pDrawPdf = (Qr3DrawPdfFn)(void *)GetProcAddress(lib, "denso_DrawPDF");
    b.pGetQrVersion = (Qr3GetVersionFn)(void *)GetProcAddress(lib, "GetQRversionEx");
    b.pDrawDataMatrix = (Qr3DrawDataMatrixFn)(void *)GetProcAddress(lib, "denso_DrawDataMatrix");
    if (!b.pDrawQr || !b.pGetQrVersion || !b.pDrawPdf || !b.pCreateObject) {
        FreeLibrary(lib);
        return 0;
    }
    g_QrMaker = b;
    g_QrMaker.pCreateObject();
    for (int i = 0; i < 3; i++) WarmUp();
    return 1;
} catch (...) {
    return ExportFailed<int>(0);
}

QVDRW_API void WINAPI UnLoadQRMakerDLL(void)
try {
    if (!g_QrMaker.pDeleteObject) return;
    g_QrMaker.pDeleteObject(0);
    FreeLibrary(g_QrMaker.hLibrary);
    Forget();
} catch (...) {
    ExportFailed();
}
