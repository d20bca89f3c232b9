/* Re-texting open dialogs and menus in the current language, or back in the
 * resource library's own texts. */
#include "langint.h"
#include <stdio.h>
#include <string.h>
#include <vector>

// Caps on a dialog text buffer and on a menu item text, in bytes, and how deep the menu walks
// descend into sub-menus.
enum { ITEM_TEXT_MAX = 1024, MENU_TEXT_MAX = 256, MENU_DEPTH_MAX = 16 };

/* ---- dialogs ---- */

static bool TakesDialogFont(HWND control)
{
    // Only controls of these classes, compared without regard to case, get the language's dialog
    // font. Every other class keeps its own font.
    static const char *const kClasses[] = {"Static", "Edit", "ComboBox", "Button", "ListBox",
                                           "SysListView32"};
    char cls[32];
    if (!GetClassNameA(control, cls, sizeof cls)) return false;
    for (const char *c : kClasses)
        if (lstrcmpiA(cls, c) == 0) return true;
    return false;
}

/* The text of control id (0: the title) for the dialog, from the hidden
 * template when there is one, else from the language file. */
static bool ObtainText(const char *templateName, HWND source, WORD id, char *text)
{
    text[0] = '\0';
    if (source) {
        // Id 0 reads the title of the hidden template window itself. A control the template lacks
        // gives false, so the dialog's control keeps its text.
        HWND from = id == 0 ? source : GetDlgItem(source, id);
        if (!from) return false;
        GetWindowTextA(from, text, ITEM_TEXT_MAX);
        return true;
    }
    // Every negative result (a reserved id 29000-29999, or entry 0 being current) gives false. The
    // control then keeps its text.
    return GetLangTextFnI(id, templateName, text, ITEM_TEXT_MAX, LANG_TEXT_DIALOG) >= 0;
}

TQLIB_API void WINAPI LoadDialogItemsExFnV(const char *templateName, HWND dlg, int restore)
try {
    if (!dlg || !IsWindow(dlg)) return;
    HWND source = NULL;
    // The template is made only when going back to the resource texts with restore set. With entry
    // 0 current and no restore, every look-up returns LANG_RESOURCE_TEXTS, so only the fonts
    // change.
    if (LangCurrentIndex() == 0 && restore && templateName) source = UtilCreateHiddenTemplate(templateName);

    HFONT font = LangDialogFont();
    char text[ITEM_TEXT_MAX];
    if (ObtainText(templateName, source, 0, text)) SetWindowTextA(dlg, text);
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // FALSE avoids a repaint per control; the RedrawWindow at the end repaints them all at
        // once.
        if (font && TakesDialogFont(c)) SendMessageA(c, WM_SETFONT, (WPARAM)font, FALSE);
        /* Controls without an id of their own (-1) cannot be told apart by
         * id, and a picture's text is no text: both are left as they are. */
        int id = GetDlgCtrlID(c);
        // GetDlgCtrlID can give 0xFFFF for an id of -1 held in 16 bits, so both forms are skipped.
        if (id == -1 || id == 0xFFFF || UtilIsPictureStatic(c)) continue;
        if (ObtainText(templateName, source, (WORD)id, text)) SetWindowTextA(c, text);
    }
    if (font) SendMessageA(dlg, WM_SETFONT, (WPARAM)font, FALSE);
    // The template is destroyed only after every text has been read from it.
    if (source) DestroyWindow(source);
    RedrawWindow(dlg, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
} catch (...) {
    ExportFailed();
}

TQLIB_API void WINAPI LoadDialogItemsFnV(const char *templateName, HWND dlg)
try {
    // With restore 0, switching back to entry 0 leaves the dialog's texts unchanged.
    LoadDialogItemsExFnV(templateName, dlg, 0);
} catch (...) {
    ExportFailed();
}

/* ---- menus ---- */

static void SetMenuText(HMENU menu, int pos, const char *text)
{
    MENUITEMINFOA mi;
    memset(&mi, 0, sizeof mi);
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_STRING;
    mi.dwTypeData = (char *)text;
    // The mask holds only MIIM_STRING, so the item's type, id and state stay as they are.
    SetMenuItemInfoA(menu, (UINT)pos, TRUE, &mi);
}

/* Type, command id and sub-menu of an item; text when asked for. */
static bool MenuItem(HMENU menu, int pos, MENUITEMINFOA *mi, char *text)
{
    memset(mi, 0, sizeof *mi);
    mi->cbSize = sizeof *mi;
    mi->fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
    if (text) {
        text[0] = '\0';
        mi->fMask |= MIIM_STRING;
        mi->dwTypeData = text;
        // cch counts the buffer including its terminator, so a longer item text is cut.
        mi->cch = MENU_TEXT_MAX;
    }
    return GetMenuItemInfoA(menu, (UINT)pos, TRUE, mi) != FALSE;
}

static bool IsTextItem(const MENUITEMINFOA &mi)
{
    return !(mi.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW));
}

static int LoadSubMenuItems(const char *section, HMENU menu, BYTE offset, int depth)
{
    int count = GetMenuItemCount(menu);
    if (count <= 0) return 0;
    for (int i = 0; i < count; i++) {
        MENUITEMINFOA mi;
        if (!MenuItem(menu, i, &mi, NULL) || (mi.fType & MFT_SEPARATOR)) continue;
        WORD key;
        if (mi.hSubMenu) {
            // A pop-up's key is its position minus offset; a command's key is its id. For example,
            // offset 1 and a pop-up at position 3 give key M00002. A pop-up before offset is
            // skipped together with its sub-menu.
            if (i < offset) continue;
            key = (WORD)(i - offset);
        } else {
            key = (WORD)mi.wID;
        }
        char text[MENU_TEXT_MAX];
        // Only a non-empty text replaces the item's text, so a missing key keeps the current one.
        if (IsTextItem(mi) && GetLangTextFnI(key, section, text, sizeof text, LANG_TEXT_MENU) > 0)
            SetMenuText(menu, i, text);
        // Nested levels pass offset 0, so their pop-ups are keyed by their plain position.
        if (mi.hSubMenu && depth < MENU_DEPTH_MAX) LoadSubMenuItems(section, mi.hSubMenu, 0, depth + 1);
    }
    // The result is the item count of this level, not the number of items changed.
    return count;
}

TQLIB_API int WINAPI LoadSubMenuItemsFnV(const char *section, HMENU menu, BYTE offset)
try {
    if (!menu) return 0;
    return LoadSubMenuItems(section, menu, offset, 0);
} catch (...) {
    return ExportFailed<int>(0);
}

/* Copies the texts of a menu resource onto the window's menu, item by item. */
static void CopyMenuTexts(HMENU from, HMENU to, int offset, int depth)
{
    int count = GetMenuItemCount(from);
    for (int i = 0; i < count; i++) {
        MENUITEMINFOA src;
        char text[MENU_TEXT_MAX];
        if (!MenuItem(from, i, &src, text) || (src.fType & MFT_SEPARATOR)) continue;
        MENUITEMINFOA dst;
        // Items are paired by position, shifted by offset on the top level only. A resource item
        // without a counterpart is skipped.
        if (!MenuItem(to, i + offset, &dst, NULL)) continue;
        // A bitmap or owner-drawn item on either side keeps its look.
        if (IsTextItem(src) && IsTextItem(dst)) SetMenuText(to, i + offset, text);
        if (src.hSubMenu && dst.hSubMenu && depth < MENU_DEPTH_MAX)
            CopyMenuTexts(src.hSubMenu, dst.hSubMenu, 0, depth + 1);
    }
}

TQLIB_API BOOL WINAPI LoadMenuItemsExFnV(HINSTANCE instance, HWND wnd, const char *menuName)
try {
    HMENU bar = GetMenu(wnd);
    if (!bar) return FALSE;
    if (!menuName) {
        // The class's menu name may be a number (IS_INTRESOURCE) rather than a string.
        menuName = (const char *)GetClassLongPtrA(wnd, GCLP_MENUNAME);
        if (!menuName) return FALSE;
    }
    BYTE offset = GetMenuOffsetFnUB();
    if (LangCurrentIndex() != 0) {
        /* A menu named by number has the section "#number". */
        char numbered[16];
        const char *section = menuName;
        if (IS_INTRESOURCE(menuName)) {
            // For example, menu 101 gives the section "#101".
            snprintf(numbered, sizeof numbered, "#%u", (unsigned)(UINT_PTR)menuName);
            section = numbered;
        }
        LoadSubMenuItems(section, bar, offset, 0);
    } else {
        // With entry 0 current, the original texts come from the menu resource of instance. That
        // copy is destroyed once its texts are copied over.
        HMENU original = LoadMenuA(instance, menuName);
        if (!original) return FALSE;
        CopyMenuTexts(original, bar, offset, 0);
        DestroyMenu(original);
    }
    return DrawMenuBar(wnd);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API BOOL WINAPI LoadMenuItemsFnV(HINSTANCE instance, HWND wnd)
try {
    // A NULL name makes the function use the menu name of the window's class.
    return LoadMenuItemsExFnV(instance, wnd, NULL);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}
