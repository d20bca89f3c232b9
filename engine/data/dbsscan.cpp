// The engine's one reader of a record file's rows.
#include "dbsscan.h"
#include "dbsvalid.h"
#include "fileopen.h"

namespace {

// The header against the file's size.
bool HeaderFits(HFILE file, const DbsHeaderSt *header)
{
    LARGE_INTEGER size;
    return file != HFILE_ERROR && header && GetFileSizeEx(HandleOf(file), &size) &&
           DbsHeaderIsSoundFnB(header, size.QuadPart);
}

}  // namespace

bool DbsScanSt::Open(HFILE file, const DbsHeaderSt *header, const DbsFieldSt *fields)
{
    header_ = nullptr;
    if (!HeaderFits(file, header) || (header->wFieldCount && !fields) ||
        (fields && !DbsFieldsAreSoundFnB(header, fields)))
        return false;
    file_ = file;
    fields_ = fields;
    header_ = header;
    return true;
}

bool DbsScanSt::Load(HFILE file)
{
    header_ = nullptr;
    if (file == HFILE_ERROR || !ReadAtFnB(HandleOf(file), 0, &ownHeader_, sizeof ownHeader_) ||
        !HeaderFits(file, &ownHeader_))
        return false;
    ownFields_.resize(ownHeader_.wFieldCount);
    if (!ownFields_.empty() &&
        !ReadAtFnB(HandleOf(file), DbsFieldAtFnLL(0), ownFields_.data(), (DWORD)(ownFields_.size() * DBS_FIELD_SIZE)))
        return false;
    return Open(file, &ownHeader_, ownFields_.data());
}

int32_t DbsScanSt::Walk(int32_t first,
                        const std::function<int32_t(char *records, size_t n, int32_t row)> &match) const
{
    // An open header has records of at least one byte whenever it has any.
    if (!IsOpen() || first < 0 || first >= header_->lRecordCount)
        return -1;
    HANDLE h = HandleOf(file_);
    LARGE_INTEGER at;
    at.QuadPart = DbsRowAtFnLL(header_, first);
    if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN))
        return -1;
    const size_t size = (size_t)header_->lRecordSize;
    const size_t perBlock = size >= 65536 ? 1 : 65536 / size;
    std::vector<char> block(perBlock * size);
    // Rows are counted in 64 bits: the block after the last may start past
    // the largest 32-bit count.
    const int64_t count = header_->lRecordCount;
    for (int64_t row = first; row < count; row += (int64_t)perBlock) {
        size_t n = (size_t)(count - row) < perBlock ? (size_t)(count - row) : perBlock;
        // The blocks follow each other: one seek, then plain reads. A block
        // written back in place leaves the position where the next begins.
        DWORD want = (DWORD)(n * size), got = 0;
        if (!ReadFile(h, block.data(), want, &got, nullptr) || got != want)
            return -1;
        int32_t found = match(block.data(), n, (int32_t)row);
        if (found >= 0)
            return (int32_t)(row + found);
    }
    return -1;
}

bool DbsScanSt::ReadRow(int32_t row, char *out) const
{
    return IsOpen() && out && row >= 0 && row < header_->lRecordCount &&
           ReadAtFnB(HandleOf(file_), DbsRowAtFnLL(header_, row), out, (DWORD)header_->lRecordSize);
}
