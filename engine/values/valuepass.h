// The two passes that make a label of a labeller record: the value pass
// computes every item's value by its kind, the draw pass hands each
// printable item, moved by the label offsets and turned for the preview, to
// QvDrw's drawer of its kind. Both honour jump items.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "itembody.h"
#include "macrec.h"

// Times a jump item met again with no other jump item in between is still
// evaluated; then it is passed over.
#define JUMP_REPEAT_LIMIT 50
// Jumps taken in one pass at most, whatever items take them: two jump
// items sending each other back cannot hold a pass.
#define JUMP_PASS_BUDGET  (JUMP_REPEAT_LIMIT * 20)

// The jump bookkeeping of one pass.
struct JumpGuardSt {
    int last = -1;
    int repeats = 0;
    int budget = JUMP_PASS_BUDGET;
};

// Values, then the drawing; -1 without a loaded format or when the value
// pass failed, else the draw pass's result. restoreBands undoes a band
// shrink first and leaves out plain lines.
int16_t RefreshRecordFnSW(MacRecSt *r, int update, int screenPatterns, int restoreBands);
// 0, or 0xFFFF when a value failed (or no format is open).
uint16_t UpdateItemValuesFnSW(MacRecSt *r, int update);
// 0, or -1 after a drawing error that stopped the pass.
int16_t DrawItemsFnSW(MacRecSt *r, int screenPatterns, int skipPlainLines);

// Jump item *i meets the pass: TRUE with *i the target's index when it
// jumps.
BOOL EvalJumpFnBL(MacRecSt *r, int *i);
// The guard's rule around EvalJumpFnBL: TRUE with *i the target's index
// when the pass goes on there.
BOOL TakeJumpFnBL(MacRecSt *r, JumpGuardSt *guard, int *i);
void SelectItemFnV(MacRecSt *r, int i);

// The barcode data of item i in the first part of its buffer, measured.
int16_t PrepareBarcodeFnSW(MacRecSt *r, int i);
// FNC1 markers "^1" in front of the data characters the mask marks with
// '^'; data has room for two more bytes per marker.
void InsertFnc1FnV(BarcodeItemSt *rec, char *data, const char *mask);

// The drawers: 0 drawn (or nothing to draw), -1 failed.
int16_t DrawTextItemFnSW(MacRecSt *r, int i);
int16_t DrawImageItemFnSW(MacRecSt *r, int i, int flag);
int16_t DrawBarcodeItemFnSW(MacRecSt *r, int i);
int16_t DrawQrItemFnSW(MacRecSt *r, int i);
int16_t DrawPdfItemFnSW(MacRecSt *r, int i);
int16_t DrawDataMatrixItemFnSW(MacRecSt *r, int i);
int16_t DrawShapeItemFnSW(MacRecSt *r, int i, int screenPatterns, int greyOutline);

// A drawing record (or the polygon's points) turned by the record's
// Rotation for the preview; nothing while printing.
void RotateItemForPreviewFnV(const MacRecSt *r, int kind, void *record, PolygonPointSt *points, int count);
// One quarter turn on a label side long, by the record the kind draws
// from: (x, y) becomes (y, side - x); a text's, barcode's and picture's
// direction turns with it, a shape's and picture's extent is exchanged.
void TurnTextRecordFnV(void *record, PolygonPointSt *points, int count, int side);
void TurnCodeRecordFnV(void *record, PolygonPointSt *points, int count, int side);
void TurnShapeRecordFnV(void *record, PolygonPointSt *points, int count, int side);
void TurnImageRecordFnV(void *record, PolygonPointSt *points, int count, int side);
void TurnPolygonPointsFnV(void *record, PolygonPointSt *points, int count, int side);
// An item the draw pass draws: flagged for print, or a shape with its
// outline or caption on.
bool IsPrintableItemFnB(MacRecSt *r, int i);
