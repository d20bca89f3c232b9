/* Pieces that the database and the preset conversions share: the header
 * and field records of a printer database in either form, checked reading
 * of them from a file, Shift-JIS cutting, and the failure path. */
#pragma once
#include "convert/tqdbsfile.h"
#include <string>
#include <vector>

/* One field record, whatever the header form. */
struct TqFieldRec {
    unsigned type, width, number;
    char name[23];  /* NUL-terminated */
};

/* The head of a printer database file as read and checked. */
struct TqHeadRec {
    int form;
    int64_t headerAt;       /* where the header starts (0 or 32) */
    int64_t recordsAt;      /* where the records start */
    TqDbsHeaderSt h;        /* the short header, also of a long-form file */
    std::vector<TqFieldRec> fields;
    int32_t recordSize;     /* sum of the widths */
};

/* Sets the reason as the last error of both kinds and gives -1. */
short TqFail(DWORD id);

size_t TqHeaderSize(int form);
size_t TqFieldSize(int form);

/* The number of bytes of text (at most len, stopping at a NUL) that fit into
 * max bytes without splitting a double-byte character. */
int SjisFit(const char *text, int len, int max);

/* Probes the open file for a printer database of the form (the long form:
 * its own probe), reads and checks the header and the field records and
 * that the file holds every record the header claims. false with *error
 * set: 20085 not a printer database of the form, 20077 out of bounds. */
bool ReadTqHead(HANDLE h, int form, TqHeadRec *head, DWORD *error);

/* The header of a file to write: counts, title (at most titleBytes bytes,
 * modes 1 and 2), end mark and the counter index and values. false when a
 * value does not fit its field. */
bool FillTqHeader(TqDbsHeaderSt *t, const DbsHeaderSt *hdr, int mode, int titleBytes);

/* Header and field records as the file holds them. */
std::string EncodeTqHead(const TqDbsHeaderSt &t, const std::vector<TqFieldRec> &fields, int form);

/* Copies a field name (of a PC field table or a literal) into a NUL-padded
 * field record name of at most max bytes, without splitting a character. */
void CopyFieldName(char *dst, size_t dstSize, const char *name, int max);
