// Sub-formats: the items of another format merged in place of a kind-24
// item, renumbered, tied to the including format's items, moved and turned.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "macrec.h"

// Merges the format named by kind-24 item i: 0, or -1 (not merged, after a
// message; the item stays).
int16_t MergeSubFormatFnSW(MacRecSt *r, int i);
// Makes room for n zeroed entries at index at and renumbers the references;
// 0, or -1 after 40021.
int16_t InsertItemSlotsFnSW(MacRecSt *r, int at, int n);
// The run of u16 item numbers item i refers to (*out) and its length; 0
// when it refers to none or the run would leave the data area.
uint16_t EnumItemRefsFnUW(MacRecSt *r, int i, uint8_t **out);
// Turns the copies of the included items (bodies at base + their body
// offset in r's data area) by quarter turns; h is the included header.
void RotateSubFormatFnV(MacRecSt *r, int turns, uint32_t base, FmtHeaderSt *h, const FmtItemSt *items, int count);
