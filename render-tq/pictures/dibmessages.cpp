// The two-colour palette and the DIB error messages of TQDrw.
#include "tqdrw_internal.h"
#include "dibmessages.h"

namespace {

// Holds one text per DIB error number, from 0 to DIBERR_COUNT - 1.
const char *const kDibErrors[DIBERR_COUNT] = {
    "DIBファイルではありません。",
    "メモリを割り当てられません。",
    "ファイルを読み取れません。",
    "メモリ ロック エラーです。",
    "ファイルを開くことができません。",
    "パレットを作成できません。",
    "DC取得エラーです。",
    "MDI子ウィンドウを作成できません。",
    "デバイスに依存する依存ビットマップを作成できません。",
    "StretchBlt()に失敗しました。",
    "StretchDIBits()に失敗しました。",
    "描画にはDDBとDIBの両方が必要です。",
    "SetDIBitsToDevice()がありません。",
    "プリンタ: StartDocがありません。",
    "印刷: GetModuleHandle()でGDIを見つけられません。",
    "プリンタ: SetAbortProcがありません。",
    "プリンタ: StartPageがありません。",
    "プリンタ: NEWFRAMEがありません。",
    "プリンタ: EndPageがありません。",
    "プリンタ: EndDocがありません。",
    "DIBのアニメートは一度に1つしかできません。",
    "アニメーション用のタイマーを使えません。",
    "クリップボードにコピーできません。DIBがありません。",
    "クリップボードがいっぱいです。操作は中止されました。",
    "貼り付けできません。クリップボードにDIBまたはDDBがありません。",
    "SetDIBits()がありません。",
    "ファイルが見つかりません。",
    "DIBファイル書き込みエラーです。",
};

}  // namespace

const char *DibErrorText(int index)
{
    // A negative or too large index gets the undefined-error text instead of a read outside the
    // table.
    if (index < 0 || index >= DIBERR_COUNT) return "未定義エラーです。";
    return kDibErrors[index];
}

void DibErrorMessage(int index)
{
    // A null caption makes the box use the system's default caption.
    MessageBoxA(GetFocus(), DibErrorText(index), NULL, MB_OK | MB_ICONERROR);
}

HPALETTE CreateMonoPalette(void)
{
    // LOGPALETTE already holds one entry, so one more makes room for two.
    const DWORD size = sizeof(LOGPALETTE) + sizeof(PALETTEENTRY);
    HLOCAL mem = LocalAlloc(LHND, size);
    LOGPALETTE *lp = mem ? (LOGPALETTE *)LocalLock(mem) : NULL;
    if (!lp) {
        if (mem) LocalFree(mem);
        // On failure, error box 5 is shown before NULL is returned.
        DibErrorMessage(DIBERR_NO_PALETTE);
        return NULL;
    }
    // 0x300 is the palette version Windows expects in a LOGPALETTE.
    lp->palVersion = 0x300;
    lp->palNumEntries = 2;
    lp->palPalEntry[0].peRed = lp->palPalEntry[0].peGreen = lp->palPalEntry[0].peBlue = 0;
    lp->palPalEntry[0].peFlags = 0;
    lp->palPalEntry[1].peRed = lp->palPalEntry[1].peGreen = lp->palPalEntry[1].peBlue = 255;
    lp->palPalEntry[1].peFlags = 0;
    HPALETTE palette = CreatePalette(lp);
    // The palette keeps its own entries, so the memory is freed at once, whether or not
    // CreatePalette succeeded.
    LocalUnlock(mem);
    LocalFree(mem);
    return palette;
}
