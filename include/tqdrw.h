/* The printer-family rendering library TQDrw: every family of its exports.
 * Each family has a header of its own under tqdrw/. */
#pragma once
#include "tqdrw/api.h"
#include "tqdrw/context.h"
#include "tqdrw/dibfile.h"
#include "tqdrw/pictures.h"
#include "tqdrw/shapes.h"
#include "tqdrw/rotate.h"
#include "tqdrw/code2d.h"
#include "tqdrw/checkdigit.h"
#include "tqdrw/devfont.h"
#include "tqdrw/fontcat.h"
#include "tqdrw/fontconv.h"
#include "tqdrw/barcode.h"
#include "tqdrw/strtag.h"
#include "tqdrw/textitem.h"
#include "tqdrw/glyphops.h"
#include "tqdrw/datetime.h"
