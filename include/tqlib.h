/* The utility library (TqLib, ZSLib, QVLIB): every family of its exports. */
#pragma once
#include "tqlib/api.h"
#include "tqlib/frame.h"
#include "tqlib/messages.h"
#include "tqlib/files.h"
#include "tqlib/bufpool.h"
#include "tqlib/dialogs.h"
#include "tqlib/statictext.h"
#include "tqlib/ime.h"
#include "tqlib/recordfile.h"
#include "tqlib/textexport.h"
#include "tqlib/lang.h"
