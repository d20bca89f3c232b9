// The engine's one reader of a record file's rows. Opened on a file, it
// takes the header and field table once, checks them with the record-file
// test (dbsvalid.h) against the file's size, and then walks the rows in
// blocks of about 64 KB or reads single rows and cells. A header it refuses
// is never walked: every walk and read of a scanner that did not open
// answers nothing.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <functional>
#include <vector>
#include "dbsfile.h"

class DbsScanSt {
public:
    // Opens on a file whose header and field table the caller has loaded
    // (both are used in place and must outlive the scanner). false when
    // they do not pass the test.
    bool Open(HFILE file, const DbsHeaderSt *header, const DbsFieldSt *fields);
    // Opens on a file, reading its header and field table from it. false
    // when they cannot be read or do not pass the test.
    bool Load(HFILE file);
    bool IsOpen() const { return header_ != nullptr; }
    const DbsHeaderSt &Header() const { return *header_; }
    const DbsFieldSt *Fields() const { return fields_; }

    // Walks the records from row first in order, giving each block of about
    // 64 KB (its records, how many, the row of the first) to match, which
    // answers the index in the block of the record it looks for, or -1 to go
    // on. The block is the scanner's own copy: match may change it and write
    // it back in place (nowhere else: the next block is read from where
    // that write ends). The row found, or -1 when none is or the file
    // cannot be read.
    int32_t Walk(int32_t first, const std::function<int32_t(char *records, size_t n, int32_t row)> &match) const;
    // The same record by record: the first row for which match(record, row)
    // answers true.
    template <typename Match> int32_t WalkRecords(int32_t first, Match match) const
    {
        const size_t size = IsOpen() ? (size_t)header_->lRecordSize : 0;
        return Walk(first, [&](char *records, size_t n, int32_t row) -> int32_t {
            for (size_t r = 0; r < n; r++)
                if (match(records + r * size, row + (int32_t)r))
                    return (int32_t)r;
            return -1;
        });
    }
    // Record row whole into out (the record size); false when it is not a
    // row of the file or cannot be read whole.
    bool ReadRow(int32_t row, char *out) const;

private:
    HFILE file_ = HFILE_ERROR;
    const DbsHeaderSt *header_ = nullptr;
    const DbsFieldSt *fields_ = nullptr;
    DbsHeaderSt ownHeader_ = {};
    std::vector<DbsFieldSt> ownFields_;
};
