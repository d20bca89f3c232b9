/* Field values shared by the record sort and the typed comparisons. */
#pragma once
#include "internal.h"

/* Characters of a value that are looked at. */
static const size_t VALUE_MAX = 999;

/* The bits of the double that a value's leading decimal number gives (as
 * the typed comparisons read it), a negative zero made zero: equal bits,
 * equal numbers. Looks at most n bytes, stopping at a NUL. */
UINT64 DecimalBitsOf(const char *text, size_t n);
