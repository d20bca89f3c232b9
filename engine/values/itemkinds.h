// What the engine knows of each item kind, kept in one table: where the
// kind's body keeps its value text, how the value pass computes its value,
// which drawer draws it, how the preview turns its drawing record, how a
// band shrink saves its position, what its value buffer takes after the
// first part, and which input entry it makes. The walks over the items
// (value pass, draw pass, preview turn, band shrink, buffer set-up, input
// table) look a kind up here instead of switching over kinds themselves.
#pragma once
#include <windows.h>
#include <stddef.h>
#include <stdint.h>
#include "itembody.h"
#include "macrec.h"

struct InputKindSt;

// Computes item i's value: 0, or 0xFFFF for a failure that stops a pass
// printing with StopOnError.
using ItemValueFn = uint16_t (*)(MacRecSt *r, int i, int update);
// Draws item i: 0 drawn (or nothing to draw), -1 failed, ITEM_NOT_DRAWN when
// the pass leaves it out.
using ItemDrawFn = int16_t (*)(MacRecSt *r, int i, int screenPatterns, int skipPlainLines);
#define ITEM_NOT_DRAWN 1
// Turns a drawing record (a polygon: its points) a quarter turn for the
// preview on a label side long (format units).
using ItemTurnFn = void (*)(void *record, PolygonPointSt *points, int count, int side);
// Saves item i's position before a band shrink (restore 0) or puts it back
// (restore 1).
using ItemSavePosFn = void (*)(MacRecSt *r, int i, int restore);
// The bytes item i's value buffer takes after its first part.
using ItemExtraFn = size_t (*)(MacRecSt *r, int i);
// The input entry item i makes (its kind bits and caption in *out).
using ItemInputFn = void (*)(MacRecSt *r, int i, InputKindSt *out);

struct ItemKindSt {
    uint32_t valueAt;          // the value text's offset in the body; 0 none
    ItemValueFn value;         // null: the value pass leaves it as it is
    ItemDrawFn draw;           // null: never drawn
    ItemTurnFn turn;           // null: the preview does not turn it
    ItemSavePosFn savePos;     // null: a band shrink does not move it
    ItemExtraFn extraParts;    // null: only the first part
    ItemInputFn input;         // null: no input entry (unless a database column)
};

// The descriptor of an item kind; kinds the engine has no row for draw and
// move as texts and have nothing else.
const ItemKindSt &ItemKindFnR(unsigned kind);
