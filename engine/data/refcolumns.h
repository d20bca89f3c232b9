// Reference columns: columns of a record file that hold keys into other
// record files. A reference text item prints the values the keys stand
// for, joined, with second-level values in brackets and style tags kept.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <string>
#include "dbsfile.h"
#include "macrec.h"

#define REF_KEY_MAX 1000   // bytes of a key or a link-column value used

// The joined text of the run of reference columns from firstColumn on, for
// item i, into out (size bytes of text and a terminator). FALSE only without
// working memory.
BOOL ExpandRefColumnsFnBL(MacRecSt *r, int i, const DbsHeaderSt *header, const DbsFieldSt *fields,
                          const char *record, int firstColumn, char *out, int size);
// The row text of key's row in the linked file into out (size bytes of text
// and a terminator): 0, or -1 when the file, its link column or the row
// cannot be found.
int16_t LookupRefColumnFnSW(MacRecSt *r, int i, const char *linkPath, const char *linkColumn, const char *key,
                            char *out, int size);
// The row text of a found row: lead tag, link-column value, trail tag, then
// the second-level values between open and close, parted by separator.
// Longer than size: message 40435 and cut.
void ExpandReferenceFieldFnSW(char *out, const DbsHeaderSt *header, const DbsFieldSt *fields, HFILE file,
                              int32_t row, int linkColumn, const char *open, const char *separator,
                              const char *close, const char *lead, const char *trail, int size);
// Second level: the value of linkColumn in the row of the link file whose
// key column holds key as text, into out (outSize bytes with the
// terminator). 0 found, -1 otherwise.
int16_t LookupLinkedValueFnSW(const char *key, const char *linkPath, const char *linkColumn, char *out,
                              int outSize);
// 0 when the field's link file is a usable record file, -1 otherwise. No
// message.
int16_t CheckLinkFileFnSW(const DbsFieldSt *field);
// One field of one row into out (field length, at most REF_KEY_MAX, and a
// terminator); empty when it cannot be read.
void ReadRowFieldFnV(int32_t row, const DbsHeaderSt *header, const DbsFieldSt *field, HFILE file, char *out);
// Takes a leading and a trailing style tag ("^" and one of B I U H F R M D
// K) off text into lead and trail (3 bytes each); a tag in the middle
// leaves everything as it was. 0.
int16_t SplitStrTagsFnSW(char *lead, char *text, char *trail);
