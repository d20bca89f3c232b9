/* The labeller-side rendering library QvDrw: every family of its exports.
 * Each family has a header of its own under qvdrw/. Never included with
 * the printer-family library's tqdrw.h, tqdrw/pictures.h or tqbarcode.h:
 * many names are the same with other arguments or values. */
#pragma once
#include "qvdrw/api.h"
#include "qvdrw/context.h"
#include "qvdrw/pictures.h"
#include "qvdrw/barcode.h"
#include "qvdrw/codes2d.h"
#include "qvdrw/shapes.h"
#include "qvdrw/datetime.h"
#include "qvdrw/fontcat.h"
#include "qvdrw/devfont.h"
#include "qvdrw/text.h"
