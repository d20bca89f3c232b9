/* The printers' own label format file (TqFmtFile) in its three forms, and
 * the printer item vocabulary that all printer families share.
 *
 *   TQ3K form (TQ3K and TQ7K printers, types 8 and 9):
 *       [TqfPrefixSt | 32-byte preamble] TqFmtHeaderSt (352)
 *       item data area, item count x TqFmtItemSt (10)
 *   TQ5 form (types 0 to 2 and every type no other family claims):
 *       [TqfPrefixSt | 32-byte preamble] Tq5FmtHeaderSt (86)
 *       item data area, item count x Tq5FmtItemSt (6) [TqpBlockSt]
 *   TQC2 form (types 3 to 7):
 *       [TqfPrefixSt | 32-byte preamble] TqC2FmtHeaderSt (198)
 *       item data area, item count x TqFmtItemSt (10)
 *
 * All numbers are little-endian. Every body starts at its entry's body
 * offset in the data area; body sizes in the index are multiples of 4 and
 * the bytes that make a body up to its size are 0. Positions, sizes and
 * pitches in bodies are printer dots; y is counted from the far end of the
 * label. The TQ3K form is always at 120 dots per 10 mm, the other two at the
 * head density of the printer type. */
#pragma once
#include "tqfmt/shared.h"
#include "tqfmt/tq3k.h"
#include "tqfmt/tq5.h"
#include "tqfmt/tqc2.h"
