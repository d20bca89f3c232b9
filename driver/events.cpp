// Message texts of QvRes formatted for a labeller, and the events the
// driver sends to the engine's window.
#include "prvtr.h"
#include <stdio.h>
#include <string.h>
#include "tqlib.h"

#define PRVTR_TEXT_SIZE 1024

int PrvtrMessage(char *out, int size, UINT id, int argc, const long *args)
{
    if (!out || size <= 0) return 0;
    out[0] = '\0';
    char text[PRVTR_TEXT_SIZE];
    if (LoadStringFnI(id, text, sizeof text) <= 0) return 0;
    text[sizeof text - 1] = '\0';
    // Only %d takes a value: the texts are ours, but no text can make the
    // formatting read what it was not given.
    int n = 0, used = 0;
    for (const char *t = text; *t && n < size - 1; t++) {
        char piece[24];
        const char *add = piece;
        if (t[0] == '%' && t[1] == 'd') {
            snprintf(piece, sizeof piece, "%ld", used < argc ? args[used] : 0L);
            used++;
            t++;
        } else if (t[0] == '%' && t[1] == '%') {
            add = "%";
            t++;
        } else {
            piece[0] = *t;
            piece[1] = '\0';
        }
        for (; *add && n < size - 1; add++) out[n++] = *add;
    }
    out[n] = '\0';
    return n;
}

int PrvtrLabellerMessage(PrvtrSt *p, char *out, int size, UINT id)
{
    const long number = p->index + 1;
    return PrvtrMessage(out, size, id, 1, &number);
}

void PrvtrEventRecord(PrEventSt *ev, uint8_t code, const char *text)
{
    memset(ev, 0, sizeof *ev);
    ev->bCode = code;
    if (text) snprintf(ev->szText, sizeof ev->szText, "%s", text);
}

LRESULT PrvtrSendEvent(PrvtrSt *p, WPARAM code, LPARAM lParam)
{
    if (!p->engineWnd) return 0;
    return SendMessageA(p->engineWnd, p->engineMsg, code, lParam);
}

HBITMAP PrvtrEngineBitmap(PrvtrSt *p)
{
    // The engine answers with 1 for a labeller it has no bitmap for; only a
    // bitmap handle is used, and it is never deleted here.
    HGDIOBJ h = (HGDIOBJ)PrvtrSendEvent(p, PRTEV_GET_BITMAP, (LPARAM)p->index);
    return h && GetObjectType(h) == OBJ_BITMAP ? (HBITMAP)h : nullptr;
}
