// History files: the definition and its column map, the file of the day
// (or month, or year), one row per finished job, and the expiry of old
// files.
#include "history.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <list>
#include <optional>
#include <string>
#include <vector>
#include "dbsfile.h"
#include "dbsvalid.h"
#include "engine.h"
#include "engineres.h"
#include "fileopen.h"
#include "fmtfile.h"
#include "macrec.h"
#include "printroad.h"
#include "tqlib.h"

char HistoryDefPath[HISTORY_PATH_SIZE];
char HistoryFilePath[HISTORY_PATH_SIZE];
uint32_t HistoryPending;
HistoryMapEntrySt HistoryMap[HISTORY_MAP_MAX + 1] = {{HISTORY_MAP_END, HISTORY_NONE, HISTORY_NONE, {}, ""}};
char FmtListDbsPath[HISTORY_PATH_SIZE];
LocalClockFn LocalClockHook;

// Offset of a link item's column name in its body, and its length.
#define LINK_NAME_OFFSET 2
#define LINK_NAME_LEN    32

void GetEngineLocalTimeFnV(SYSTEMTIME *now)
{
    if (LocalClockHook)
        LocalClockHook(now);
    else
        GetLocalTime(now);
}

namespace {

const char *const kWeekdays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

bool IsLeapYearFnB(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int MonthLengthFnI(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 31;
    return month == 2 && IsLeapYearFnB(year) ? 29 : kDays[month - 1];
}

void CloseFileFnV(HFILE file)
{
    if (file != HFILE_ERROR)
        CloseHandle(HandleOf(file));
}

bool CutFileFnB(HANDLE h, LONGLONG length)
{
    LARGE_INTEGER pos;
    pos.QuadPart = length;
    return SetFilePointerEx(h, pos, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

// A record file whose header and column table can be trusted: a 'D3'
// header that passes the record-file test (dbsvalid.h) with at least one
// column and a record of at least one byte. wholeFile also asks that the
// file ends where the header says.
struct RecordFileSt {
    DbsHeaderSt header;
    std::vector<DbsFieldSt> fields;
    LONGLONG fileSize;
};

enum ReadResult { READ_OK, READ_NOT_D3, READ_BROKEN };

ReadResult ReadRecordFileFnE(HFILE file, bool wholeFile, RecordFileSt *out)
{
    HANDLE h = HandleOf(file);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h, &size) || !ReadAtFnB(h, 0, &out->header, sizeof out->header))
        return READ_BROKEN;
    out->fileSize = size.QuadPart;
    const DbsHeaderSt &hd = out->header;
    if (hd.cSign != DBS_SIGN_CHAR || hd.cVersion != DBS_SIGN)
        return READ_NOT_D3;
    if (hd.wFieldCount == 0 || hd.wFieldCount > HISTORY_MAP_MAX || hd.lRecordSize <= 0 ||
        !DbsHeaderIsSoundFnB(&hd, size.QuadPart) || (wholeFile && size.QuadPart != DbsSizeOfHeaderFn(&hd)))
        return READ_BROKEN;
    out->fields.resize(hd.wFieldCount);
    if (LoadDbsListFnV(file, &hd, out->fields.data()) <= 0)
        return READ_BROKEN;
    return READ_OK;
}

uint32_t RoleOfKindFnUL(unsigned kind)
{
    switch (kind) {
    case DBS_FK_QUANTITY: return HISTORY_ROLE_QUANTITY;
    case DBS_FK_TIME_STAMP: return HISTORY_ROLE_TIME;
    case DBS_FK_SEQUENCE: return HISTORY_ROLE_SEQUENCE;
    case DBS_FK_FORMAT_L0: case DBS_FK_FORMAT_L1: case DBS_FK_FORMAT_L2: case DBS_FK_FORMAT_L3:
        return HISTORY_ROLE_FORMAT_L0 << (kind - DBS_FK_FORMAT_L0);
    case DBS_FK_STATUS: return HISTORY_ROLE_STATUS;
    case DBS_FK_HIST_EXTRA1: case DBS_FK_HIST_EXTRA2: case DBS_FK_HIST_EXTRA3:
        return HISTORY_ROLE_STATUS << (kind - DBS_FK_HIST_EXTRA1 + 1);
    default: return HISTORY_ROLE_OTHER;
    }
}

void ClearMapFnV()
{
    HistoryMap[0] = {HISTORY_MAP_END, HISTORY_NONE, HISTORY_NONE, {}, ""};
}

int MapCountFnI()
{
    int n = 0;
    while (n < HISTORY_MAP_MAX && HistoryMap[n].dwFlags != HISTORY_MAP_END)
        n++;
    return n;
}

// Text into a column: at most the column's length, cut at a character
// boundary; the rest of the column stays zero.
void PutColumnFnV(uint8_t *record, const DbsFieldSt &field, const char *text, size_t maxBytes)
{
    size_t room = (size_t)field.lLength < maxBytes ? (size_t)field.lLength : maxBytes;
    std::vector<char> cut(room + 1);
    CopyTextCutFnV(cut.data(), cut.size(), text);
    memcpy(record + field.lOffset, cut.data(), strlen(cut.data()));
}

// The file name of a path, without its folder.
std::string FileNameOfFnS(const std::string &path)
{
    const char *slash = PathLastSeparator(path.c_str(), "\\/:");
    return slash ? std::string(slash + 1) : path;
}

std::string FolderOfFnS(const std::string &path)
{
    return path.substr(0, path.size() - FileNameOfFnS(path).size());
}

std::string WithoutExtensionFnS(const std::string &name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The name's date parts for the flags, in their order.
std::string DatePartsFnS(uint32_t flags, const SYSTEMTIME &now)
{
    char text[32];
    std::string parts;
    if (flags & DBS_HN_YEAR4) {
        snprintf(text, sizeof text, "%04d", now.wYear);
        parts += text;
    }
    if (flags & DBS_HN_MONTH2) {
        snprintf(text, sizeof text, "%02d", now.wMonth);
        parts += text;
    }
    if (flags & DBS_HN_DAY2) {
        snprintf(text, sizeof text, "%02d", now.wDay);
        parts += text;
    }
    if (flags & DBS_HN_WEEKDAY)
        parts += kWeekdays[now.wDayOfWeek % 7];
    return parts;
}

// Whether text (of the right length) is date parts of the flags' form.
bool IsDatePartsFnB(uint32_t flags, const std::string &text)
{
    size_t at = 0;
    auto digits = [&](size_t n) {
        for (size_t i = 0; i < n; i++, at++)
            if (at >= text.size() || text[at] < '0' || text[at] > '9')
                return false;
        return true;
    };
    if ((flags & DBS_HN_YEAR4) && !digits(4))
        return false;
    if ((flags & DBS_HN_MONTH2) && !digits(2))
        return false;
    if ((flags & DBS_HN_DAY2) && !digits(2))
        return false;
    if (flags & DBS_HN_WEEKDAY) {
        bool found = false;
        for (const char *day : kWeekdays)
            found = found || text.compare(at, 3, day) == 0;
        if (!found)
            return false;
        at += 3;
    }
    return at == text.size();
}

// The last day a history file of these name parts covers, "YYYYMMDD":
// parts beginning with the year (the year, its month, or the whole date,
// a weekday after them or not) cover the year, the month or the day. ""
// for parts of any other form: without the year first their digits are no
// date to go by.
std::string LastDayOfPartsFnS(uint32_t flags, const std::string &parts)
{
    const bool year = (flags & DBS_HN_YEAR4) != 0, month = (flags & DBS_HN_MONTH2) != 0,
               day = (flags & DBS_HN_DAY2) != 0;
    if (!year || (day && !month) || parts.size() < 4u + (month ? 2 : 0) + (day ? 2 : 0))
        return std::string();
    if (!month)
        return parts.substr(0, 4) + "1231";
    if (day)
        return parts.substr(0, 8);
    char last[4];
    snprintf(last, sizeof last, "%02d", MonthLengthFnI(atoi(parts.substr(0, 4).c_str()), atoi(parts.substr(4, 2).c_str())));
    return parts.substr(0, 6) + last;
}

// The name's prefix: in format-list mode the list's name, then the
// definition's file name less its last four characters (less than four
// leave nothing).
std::string NamePrefixFnS(const char *defPath)
{
    std::string prefix;
    if (g_Engine.CondFlags & 0x40000000u)
        prefix = WithoutExtensionFnS(FileNameOfFnS(FmtListDbsPath));
    std::string defName = FileNameOfFnS(defPath);
    prefix += defName.size() > 4 ? defName.substr(0, defName.size() - 4) : std::string();
    return prefix;
}

// Opens the definition and reads it; HFILE_ERROR (and, when not 'D3' or
// unreadable, HistoryDefPath emptied) on failure.
HFILE OpenDefinitionFnHF(const char *defPath, RecordFileSt *def)
{
    FileHeld file(OpenExistingFileFnHF(defPath, 0, nullptr));
    if (!file.IsOpen() || ReadRecordFileFnE(file.File(), false, def) != READ_OK)
        return HFILE_ERROR;
    HFILE kept = file.File();
    file.handle = INVALID_HANDLE_VALUE;
    return kept;
}

// The item whose value fills a column a link item names: labeller and item
// index, or false when the column stays zero.
bool LinkedItemFnB(const HistoryMapEntrySt &entry, int *labeller, int *item)
{
    if (entry.wFirstMac == HISTORY_NONE || entry.wFirstItem == HISTORY_NONE)
        return false;
    if (!g_Engine.SpecialMode) {
        *labeller = entry.wFirstMac;
        *item = entry.wFirstItem;
    } else {
        int p = 0;
        for (int n = ENGINE_LABELLERS - 1; n >= 0; n--) {
            if (!IsMacDisabledFnBL(n)) {
                p = n;
                break;
            }
        }
        if (entry.wItem[p] == HISTORY_NONE)
            return false;
        *labeller = p;
        *item = entry.wItem[p];
    }
    return *labeller >= 0 && *labeller < ENGINE_LABELLERS && *item >= 0 && *item < MAC_ITEMS_MAX;
}

// The local clock as a row's time stamp shows it.
std::string TimeStampFnS()
{
    SYSTEMTIME now;
    GetEngineLocalTimeFnV(&now);
    char time[64];
    snprintf(time, sizeof time, "%02d-%02d-%04d %02d:%02d:%02d", now.wDay, now.wMonth, now.wYear, now.wHour,
             now.wMinute, now.wSecond);
    return time;
}

// A job's row as it stood when it was made: everything but the sequence
// number, which the file gives the row as it goes in. The values of the
// columns link items name are kept with the column's name, so that a file
// of another definition takes each into the column of that name.
struct HistoryRowSt {
    std::string time;
    long quantity = 0;
    // The format path of each labeller whose format the row names.
    std::string formats[ENGINE_LABELLERS];
    // Each column a link item names, with the item's value (empty: the
    // column stays zero).
    std::vector<std::pair<std::string, std::string>> linked;
};

// The running job's row of quantity labels, from its formats and items as
// they are now.
HistoryRowSt MakeRowFnSt(long quantity)
{
    HistoryRowSt row;
    row.time = TimeStampFnS();
    row.quantity = quantity;
    for (int n = 0; n < ENGINE_LABELLERS; n++)
        if (IsMacActiveFnBL(n) && !(g_Engine.SpecialMode && IsMacDisabledFnBL(n)))
            row.formats[n] = g_MacRecords[n].CopyMacFormatNameFnP(nullptr);
    int mapCount = MapCountFnI();
    for (int k = 0; k < mapCount; k++) {
        const HistoryMapEntrySt &entry = HistoryMap[k];
        if (entry.wFirstMac == HISTORY_NONE || entry.wFirstItem == HISTORY_NONE)
            continue;
        std::string value;
        int p, item;
        if (LinkedItemFnB(entry, &p, &item)) {
            const char *text = g_MacRecords[p].GetItemValueFnP(item);
            int max = g_MacRecords[p].GetItemMaxLenFnI(item);
            // Cut to the item's length at a whole character.
            if (text && max > 0)
                value.assign(text, TextCutFnU(text, (size_t)max));
        }
        row.linked.emplace_back(entry.szName, value);
    }
    return row;
}

std::string ColumnNameFnS(const DbsFieldSt &field)
{
    return std::string(field.szName, strnlen(field.szName, sizeof field.szName));
}

// The row into a zeroed record of the file as its sequence-th row: a column
// of a name the row keeps a linked value for takes that value (the first
// column of the name, as the map names only the first), every other column
// what its kind asks for.
void LayRowFnV(const RecordFileSt &file, const HistoryRowSt &row, long sequence, uint8_t *record)
{
    for (size_t k = 0; k < file.fields.size(); k++) {
        const DbsFieldSt &field = file.fields[k];
        const std::string name = ColumnNameFnS(field);
        bool first = true;
        for (size_t j = 0; j < k && first; j++)
            first = ColumnNameFnS(file.fields[j]) != name;
        auto linked = std::find_if(row.linked.begin(), row.linked.end(),
                                   [&](const std::pair<std::string, std::string> &c) { return c.first == name; });
        if (first && linked != row.linked.end()) {
            // Cut to the column at a whole character, as a format path is.
            const std::string &value = linked->second;
            memcpy(record + field.lOffset, value.data(), TextCutFnU(value.c_str(), (size_t)field.lLength));
            continue;
        }
        uint32_t role = RoleOfKindFnUL(field.wKind);
        char text[64];
        if (role == HISTORY_ROLE_TIME) {
            PutColumnFnV(record, field, row.time.c_str(), 19);
        } else if (role == HISTORY_ROLE_SEQUENCE) {
            snprintf(text, sizeof text, "%6ld", sequence);
            PutColumnFnV(record, field, text, sizeof text);
        } else if (role == HISTORY_ROLE_QUANTITY) {
            snprintf(text, sizeof text, "%6ld", row.quantity);
            PutColumnFnV(record, field, text, sizeof text);
        } else {
            for (int n = 0; n < ENGINE_LABELLERS; n++)
                if (role == HISTORY_ROLE_FORMAT_L0 << n && !row.formats[n].empty())
                    PutColumnFnV(record, field, row.formats[n].c_str(), MAC_PATH_SIZE);
        }
    }
}

} // namespace

void LoadHistoryDefFnV()
{
    ClearMapFnV();
    GetPrivateProfileStringA("Lm-510 Setting", "HISTORYDBS", "", HistoryDefPath, sizeof HistoryDefPath,
                             ZOLGetIniFileName());
    if (!HistoryDefPath[0])
        return;
    FileHeld file(OpenExistingFileFnHF(HistoryDefPath, 0, nullptr));
    if (!file.IsOpen())
        return;
    RecordFileSt def;
    ReadResult read = ReadRecordFileFnE(file.File(), false, &def);
    file.Close();
    if (read == READ_NOT_D3)
        HistoryDefPath[0] = '\0';
    if (read != READ_OK)
        return;
    size_t k = 0;
    for (; k < def.fields.size(); k++) {
        HistoryMapEntrySt &e = HistoryMap[k];
        e.dwFlags = RoleOfKindFnUL(def.fields[k].wKind);
        e.wFirstMac = e.wFirstItem = HISTORY_NONE;
        for (auto &item : e.wItem)
            item = HISTORY_NONE;
        memcpy(e.szName, def.fields[k].szName, sizeof def.fields[k].szName);
        e.szName[sizeof e.szName - 1] = '\0';
    }
    HistoryMap[k] = {HISTORY_MAP_END, HISTORY_NONE, HISTORY_NONE, {}, ""};
    // Formats that stay loaded from one run to the next keep their link
    // items in the new map.
    for (int n = 0; n < ENGINE_LABELLERS; n++)
        if (IsMacLoadedFnBL(n))
            MapHistoryItemsFnV(n);
}

void MapHistoryItemsFnV(int labeller)
{
    if (labeller < 0 || labeller >= ENGINE_LABELLERS)
        return;
    MacRecSt &rec = g_MacRecords[labeller];
    int count = rec.Header.wItemCount < MAC_ITEMS_MAX ? rec.Header.wItemCount : MAC_ITEMS_MAX;
    int mapCount = MapCountFnI();
    for (int i = 0; i < count; i++) {
        if (FMT_ITEM_KIND(&rec.Items[i]) != ITEM_KIND_LINK)
            continue;
        if (!HistoryDefPath[0]) {
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_HISTORY_DEF, nullptr);
            return;
        }
        const uint8_t *body = rec.GetItemDataFnP(i);
        if (!body || rec.Items[i].dwBodyOffset > MAC_DATA_SIZE - (LINK_NAME_OFFSET + LINK_NAME_LEN))
            continue;
        char name[LINK_NAME_LEN + 1];
        memcpy(name, body + LINK_NAME_OFFSET, LINK_NAME_LEN);
        name[LINK_NAME_LEN] = '\0';
        for (int k = 0; k < mapCount; k++) {
            HistoryMapEntrySt &e = HistoryMap[k];
            if (strcmp(e.szName, name) != 0)
                continue;
            if (e.wFirstMac == HISTORY_NONE) {
                e.wFirstMac = (uint16_t)labeller;
                e.wFirstItem = (uint16_t)i;
            }
            e.wItem[labeller] = (uint16_t)i;
            e.dwFlags |= 1u << labeller;
            break;
        }
    }
}

void UnmapHistoryItemsFnV(int labeller)
{
    if (labeller < 0 || labeller >= ENGINE_LABELLERS)
        return;
    int mapCount = MapCountFnI();
    for (int k = 0; k < mapCount; k++) {
        HistoryMapEntrySt &e = HistoryMap[k];
        if (!(e.dwFlags & (1u << labeller)))
            continue;
        e.dwFlags &= ~(1u << labeller);
        e.wItem[labeller] = HISTORY_NONE;
        e.wFirstMac = e.wFirstItem = HISTORY_NONE;
        for (int n = 0; n < ENGINE_LABELLERS; n++) {
            if (e.dwFlags & (1u << n)) {
                e.wFirstMac = (uint16_t)n;
                e.wFirstItem = e.wItem[n];
                break;
            }
        }
    }
}

BOOL MakeHistoryFileNameFnBL(const char *defPath, uint32_t nameFlags, const SYSTEMTIME &now,
                             char out[HISTORY_PATH_SIZE])
{
    out[0] = '\0';
    if (!defPath)
        return FALSE;
    bool listMode = (g_Engine.CondFlags & 0x40000000u) != 0;
    std::string defName = FileNameOfFnS(defPath);
    std::string stem = (defName.size() > 4 ? defName.substr(0, defName.size() - 4) : std::string()) +
                       DatePartsFnS(nameFlags, now);
    std::string name;
    if (!stem.empty()) {
        name = FolderOfFnS(defPath) + NamePrefixFnS(defPath) + DatePartsFnS(nameFlags, now) + ".hdt";
    } else if (listMode) {
        name = FolderOfFnS(defPath) + WithoutExtensionFnS(FileNameOfFnS(FmtListDbsPath)) + ".hdt";
    } else {
        std::string path = defPath;
        size_t dot = path.rfind('.');
        if (dot != std::string::npos && dot > path.size() - defName.size())
            path.resize(dot);
        name = path + ".hdt";
    }
    if (name.size() >= HISTORY_PATH_SIZE)
        return FALSE;
    memcpy(out, name.c_str(), name.size() + 1);
    return TRUE;
}

int16_t PrepareHistoryFileFnSW(const char *defPath)
{
    if (!defPath || !defPath[0])
        return 0;
    RecordFileSt def;
    FileHeld defFile(OpenDefinitionFnHF(defPath, &def));
    if (!defFile.IsOpen()) {
        HistoryDefPath[0] = '\0';
        return -1;
    }
    SYSTEMTIME now;
    GetEngineLocalTimeFnV(&now);
    if (!MakeHistoryFileNameFnBL(defPath, def.header.dwHistNameFlags, now, HistoryFilePath))
        return -1;
    if (GetFileAttributesA(HistoryFilePath) != INVALID_FILE_ATTRIBUTES)
        return 0;
    // A new file: the definition's structure with no rows and the sequence
    // at 0. Whatever fails, an exception included, no half-made file is left
    // for a reader.
    HANDLE created = CreateFileA(HistoryFilePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE)
        return -1;
    CloseHandle(created);
    struct MadeUnlessWhole {
        bool whole = false;
        ~MadeUnlessWhole()
        {
            if (!whole)
                DeleteFileA(HistoryFilePath);
        }
    } made;
    bool copied = CopyDbsStructToTmpFileFnSW(defPath, HistoryFilePath) == SW_OK;
    defFile.Close();
    FileHeld file(copied ? OpenExistingFileFnHF(HistoryFilePath, 0, nullptr) : HFILE_ERROR);
    RecordFileSt read;
    bool ok = file.IsOpen() && ReadRecordFileFnE(file.File(), true, &read) == READ_OK;
    if (ok) {
        read.header.lHistMark = 0;
        read.header.lRecordCount = 0;
        read.header.lFileSize = (int32_t)DbsRecordsAtFnLL(&read.header);
        ok = WriteAtFnB(file.handle, 0, &read.header, sizeof read.header) &&
             WriteAtFnB(file.handle, DbsFieldAtFnLL(0), read.fields.data(),
                        (DWORD)(read.fields.size() * DBS_FIELD_SIZE)) &&
             CutFileFnB(file.handle, read.header.lFileSize);
    }
    file.Close();
    made.whole = ok;
    return ok ? 0 : -1;
}

uint32_t SubtractPeriodFnBL(const SYSTEMTIME &now, int years, int months, int days, SYSTEMTIME *out)
{
    *out = now;
    int borrowMonth = 0, borrowYear = 0;
    // February's length is that of now's year.
    int beforeLength = MonthLengthFnI(now.wYear, now.wMonth == 1 ? 12 : now.wMonth - 1);
    if (now.wDay <= days) {
        out->wDay = (WORD)(now.wDay - days + beforeLength);
        borrowMonth = 1;
    } else {
        out->wDay = (WORD)(now.wDay - days);
    }
    int m = now.wMonth - borrowMonth;
    if (m <= months) {
        out->wMonth = (WORD)(m - months + 12);
        borrowYear = 1;
    } else {
        out->wMonth = (WORD)(m - months);
    }
    if (now.wYear - borrowYear < years)
        return 0;
    out->wYear = (WORD)(now.wYear - years - borrowYear);
    return 1;
}

int16_t DeleteOldHistoryFnSW(const char *defPath)
{
    if (!defPath || !defPath[0])
        return -1;
    SYSTEMTIME now;
    GetOffsetLocalTimeFnV(&now);
    RecordFileSt def;
    HFILE defFile = OpenDefinitionFnHF(defPath, &def);
    if (defFile == HFILE_ERROR)
        return -1;
    CloseFileFnV(defFile);
    uint32_t flags = def.header.dwHistNameFlags;
    if (!(flags & DBS_HN_DELETE_OLD))
        return 0;
    int years = 0, months = 0, days = 0;
    switch ((flags & DBS_HN_KEEP_MASK) >> DBS_HN_KEEP_SHIFT) {
    case DBS_HN_KEEP_WEEK: days = 7; break;
    case DBS_HN_KEEP_MONTH: months = 1; break;
    case DBS_HN_KEEP_3MONTHS: months = 3; break;
    case DBS_HN_KEEP_6MONTHS: months = 6; break;
    case DBS_HN_KEEP_YEAR: years = 1; break;
    default: days = 1; break;
    }
    SYSTEMTIME cut;
    if (!SubtractPeriodFnBL(now, years, months, days, &cut))
        return 0;
    char cutoff[16];
    snprintf(cutoff, sizeof cutoff, "%04d%02d%02d", cut.wYear, cut.wMonth, cut.wDay);

    // The candidates are the files of this definition's form only: its
    // prefix followed by date parts of its flags. A file goes once the last
    // day it covers is on or before the cut-off; parts that give no date
    // never expire, and the current file never does.
    if (LastDayOfPartsFnS(flags, DatePartsFnS(flags, now)).empty())
        return 0;
    std::string folder = FolderOfFnS(defPath);
    std::string prefix = NamePrefixFnS(defPath);
    size_t stemLength = prefix.size() + DatePartsFnS(flags, now).size();
    std::string current = FileNameOfFnS(HistoryFilePath);
    std::string pattern = folder + prefix + "*.hdt";
    WIN32_FIND_DATAA found;
    struct FindHeld {
        HANDLE h;
        ~FindHeld()
        {
            if (h != INVALID_HANDLE_VALUE)
                FindClose(h);
        }
    } held = {FindFirstFileA(pattern.c_str(), &found)};
    HANDLE find = held.h;
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        std::string name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name.size() != stemLength + 4 ||
            !SameAsciiTextFnB(name.c_str() + stemLength, ".hdt") || name.compare(0, prefix.size(), prefix) != 0 ||
            !IsDatePartsFnB(flags, name.substr(prefix.size(), stemLength - prefix.size())) ||
            SameAsciiTextFnB(name.c_str(), current.c_str()))
            continue;
        std::string last = LastDayOfPartsFnS(flags, name.substr(prefix.size(), stemLength - prefix.size()));
        if (last.size() == 8 && memcmp(cutoff, last.c_str(), 8) >= 0)
            DeleteFileA((folder + name).c_str());
    } while (FindNextFileA(find, &found));
    return 0;
}

namespace {

// The history file whose refusal of a row was last shown: a file is named
// once, until a row goes into a history file again.
char s_RefusedFile[HISTORY_PATH_SIZE];
// Whether the operator was told that the waiting rows reached their limit:
// once, until a row goes into a history file again.
bool s_LimitTold;

// Rows no history file has taken yet, oldest first. A list takes no memory
// until a row waits: a deque takes its first block as the library loads,
// where a failure ends the host.
std::list<HistoryRowSt> s_WaitingRows;

// Labels that were on their way (queued, not yet reported) when their job's
// row was made, oldest first: they are that job's, and go into a row of
// their own with its formats and items once they are reported.
struct LateLabelsSt {
    HistoryRowSt job;    // the job's row as it was made (its quantity unused)
    uint32_t awaited;    // the next queued labels after the earlier entries' that are its
    uint32_t reported;   // reported since, in no row yet
};
std::list<LateLabelsSt> s_LateLabels;

// Opens the history file for reading and writing, creating nothing: a file
// marked read-only is left alone even where the system would let this
// process write it.
HANDLE OpenHistoryFileFnH(const char *path)
{
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        return INVALID_HANDLE_VALUE;
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Appends the waiting rows, oldest first, to the history file, opened once
// for them all: as many as its header's size can still count. Its header
// is what counts: bytes after the rows it counts (a row whose run stopped
// before the header was written, or anything else) are cut off, and the
// rows take their place. The number of rows that went in; 0, with the file
// as it was, when the file cannot be opened for writing, its header cannot
// be trusted, no row would fit in the header's size, or a write fails.
size_t AppendWaitingRowsFnU()
{
    HANDLE h = OpenHistoryFileFnH(HistoryFilePath);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    HFILE file = (HFILE)(INT_PTR)h;
    size_t count = 0;
    LONGLONG counted = -1;   // the end of the rows the header counts, once read
    try {
        RecordFileSt hist;
        if (ReadRecordFileFnE(file, false, &hist) == READ_OK) {
            const DbsHeaderSt before = hist.header;
            counted = before.lFileSize;
            const int64_t size = before.lRecordSize;
            auto row = s_WaitingRows.begin();
            while (row != s_WaitingRows.end() && (int64_t)before.lFileSize + (int64_t)(count + 1) * size <= INT32_MAX) {
                ++row;
                count++;
            }
            DbsHeaderSt after = before;
            after.lRecordCount += (int32_t)count;
            after.lFileSize += (int32_t)(count * size);
            after.lHistMark += (int32_t)count;
            // The rows first, then the header that counts them, then the end
            // of the file after them; a failure on the way puts the header
            // back and cuts the file to what the header counted.
            std::vector<uint8_t> record((size_t)size);
            bool ok = count > 0;
            row = s_WaitingRows.begin();
            for (size_t r = 0; r < count && ok; r++, ++row) {
                std::fill(record.begin(), record.end(), 0);
                LayRowFnV(hist, *row, (long)before.lHistMark + 1 + (long)r, record.data());
                ok = WriteAtFnB(h, before.lFileSize + (LONGLONG)r * size, record.data(), (DWORD)size);
            }
            ok = ok && WriteAtFnB(h, 0, &after, sizeof after) && CutFileFnB(h, after.lFileSize);
            if (!ok && count > 0) {
                WriteAtFnB(h, 0, &before, sizeof before);
                CutFileFnB(h, before.lFileSize);
            }
            if (!ok)
                count = 0;
        }
    } catch (const std::exception &) {
        // Memory that ran out while a row was laid: the header was not
        // written, and the rows written before it are cut off again.
        count = 0;
        if (counted >= 0)
            CutFileFnB(h, counted);
    }
    CloseHandle(h);
    return count;
}

// The labels of the queue that no entry of s_LateLabels awaits.
uint32_t LabelsOnTheirWayFnU()
{
    uint32_t awaited = 0;
    for (const LateLabelsSt &late : s_LateLabels)
        awaited += late.awaited;
    int queued = QueuedLabelsFnI();
    return queued > 0 && (uint32_t)queued > awaited ? (uint32_t)queued - awaited : 0;
}

// A box of the history: a text of QvRes, its %d the number, then the
// history file's path.
std::string HistoryMessageFnS(UINT id, int number)
{
    return ResTextWithNumberFnS(id, number) + "\n\n" + HistoryFilePath;
}

void ShowHistoryMessageFnV(std::string &text)
{
    ErrorMessageByStrFnV(g_Engine.OwnerWindow, &text[0], nullptr);
}

}  // namespace

void NoteLabelPrintedFnV()
{
    for (LateLabelsSt &late : s_LateLabels) {
        if (late.awaited) {
            late.awaited--;
            late.reported++;
            return;
        }
    }
    // Without a history definition no row records the label.
    if (HistoryDefPath[0])
        HistoryPending++;
}

void ForgetLabelsOnTheirWayFnV()
{
    for (auto late = s_LateLabels.begin(); late != s_LateLabels.end();) {
        late->awaited = 0;
        late = late->reported ? std::next(late) : s_LateLabels.erase(late);
    }
}

// The rows of an occasion: those of the late labels reported, and with
// runningJob those of the running job (see WriteHistoryRowFnV).
static void WriteRowsFnV(uint32_t resetCounts, bool runningJob)
{
    if (!HistoryDefPath[0] || !HistoryFilePath[0])
        return;
    // The rows are made first, from the formats and items as they are now,
    // and taken on at once: memory that runs out on the way leaves every
    // label where it was, for the next occasion. Late labels first, in the
    // order of their jobs, then the running job's labels since its last
    // row; the labels it still has on their way will have a row of their
    // own. A file that refuses the rows keeps nothing of them, so they wait
    // as they are, and what the next job does cannot change them.
    const bool due = runningJob && HistoryPending != 0;
    const uint32_t onTheirWay = runningJob ? LabelsOnTheirWayFnU() : 0;
    std::list<HistoryRowSt> made;
    bool lateRows = false;
    for (const LateLabelsSt &late : s_LateLabels) {
        if (!late.reported)
            continue;
        lateRows = true;
        made.push_back(late.job);
        made.back().time = TimeStampFnS();
        made.back().quantity = (long)late.reported;
    }
    std::list<LateLabelsSt> nowLate;
    if (due || onTheirWay) {
        HistoryRowSt row = MakeRowFnSt((long)HistoryPending);
        if (onTheirWay)
            nowLate.push_back({row, onTheirWay, 0});
        if (due)
            made.push_back(std::move(row));
    }
    if (made.empty() && nowLate.empty() && s_WaitingRows.empty())
        return;
    if (due)
        HistoryPending = 0;
    for (auto late = s_LateLabels.begin(); late != s_LateLabels.end();) {
        late->reported = 0;
        late = late->awaited ? std::next(late) : s_LateLabels.erase(late);
    }
    s_LateLabels.splice(s_LateLabels.end(), nowLate);
    s_WaitingRows.splice(s_WaitingRows.end(), made);

    // Rows that waited go in first, in the order they were made, each
    // numbered by the file as it goes in. Once one has gone in, a refusal
    // of the next is news again.
    size_t wentIn = s_WaitingRows.empty() ? 0 : AppendWaitingRowsFnU();
    for (size_t r = 0; r < wentIn; r++)
        s_WaitingRows.pop_front();
    if (wentIn) {
        s_RefusedFile[0] = '\0';
        s_LimitTold = false;
    }
    // Past the limit the newest rows are not kept.
    bool overLimit = false;
    while (s_WaitingRows.size() > HISTORY_WAITING_MAX) {
        s_WaitingRows.pop_back();
        overLimit = true;
    }
    // The counts are the job's whose row was made here, written or waiting;
    // a row that only waited leaves the counts of the job after it alone.
    if (due && resetCounts)
        ResetPrintCountFnV();
    // The operator learns of a refusing file once, and once of the rows
    // that could no longer wait. (The boxes come last: their message loop
    // may bring the next label's report, and with it this function again.)
    if (!s_WaitingRows.empty() && strcmp(s_RefusedFile, HistoryFilePath) != 0) {
        memcpy(s_RefusedFile, HistoryFilePath, sizeof s_RefusedFile);
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_HISTORY_WRITE, HistoryFilePath);
    }
    if (overLimit && !s_LimitTold) {
        std::string text = HistoryMessageFnS(IDS_QVE_HISTORY_LIMIT, HISTORY_WAITING_MAX);
        s_LimitTold = true;
        ShowHistoryMessageFnV(text);
    }
    // A late label reported after VB_ExitPrintMode has no leaving left to
    // count its row if it waits: the rows that wait are counted now, or the
    // engine could be unloaded with them and no word said.
    if (lateRows && !g_Engine.InPrintMode)
        TellWaitingHistoryRowsFnV();
}

void WriteHistoryRowFnV(uint32_t resetCounts)
{
    WriteRowsFnV(resetCounts, true);
}

void WriteLateLabelRowsFnV()
{
    for (const LateLabelsSt &late : s_LateLabels) {
        if (late.reported) {
            WriteRowsFnV(0, false);
            return;
        }
    }
}

void TellWaitingHistoryRowsFnV()
{
    if (s_WaitingRows.empty())
        return;
    std::string text = HistoryMessageFnS(IDS_QVE_HISTORY_UNRECORDED, (int)s_WaitingRows.size());
    ShowHistoryMessageFnV(text);
}

void ForgetWaitingHistoryRowsFnV()
{
    s_WaitingRows.clear();
    s_LateLabels.clear();
    s_RefusedFile[0] = '\0';
    s_LimitTold = false;
}

void GetOffsetLocalTimeFnV(SYSTEMTIME *out)
{
    char offset[8];
    GetPrivateProfileStringA("ZOSCALE PARAM", "TimeOffset", "+00:00", offset, sizeof offset - 1,
                             ZOLGetIniFileName());
    offset[6] = '\0';
    bool add = offset[0] == '+';
    int hours = offset[0] ? atoi(offset + 1) : 0;
    int minutes = strlen(offset) > 4 ? atoi(offset + 4) : 0;
    if (hours < 0)
        hours = -hours;
    if (minutes < 0)
        minutes = -minutes;
    SYSTEMTIME now;
    GetEngineLocalTimeFnV(&now);
    int year = now.wYear, month = now.wMonth, day = now.wDay, hour = now.wHour, minute = now.wMinute;
    if (add) {
        minute += minutes;
        hour += minute / 60 + hours;
        minute %= 60;
        day += hour / 24;
        hour %= 24;
        while (day > MonthLengthFnI(year, month)) {
            day -= MonthLengthFnI(year, month);
            if (++month > 12) {
                month = 1;
                year++;
            }
        }
    } else {
        minute -= minutes;
        while (minute < 0) {
            minute += 60;
            hour--;
        }
        hour -= hours;
        while (hour < 0) {
            hour += 24;
            day--;
        }
        if (day <= 0) {
            // One month back at most.
            if (--month < 1) {
                month = 12;
                year--;
            }
            day += MonthLengthFnI(year, month);
        }
    }
    *out = now;
    out->wYear = (WORD)year;
    out->wMonth = (WORD)month;
    out->wDay = (WORD)day;
    out->wHour = (WORD)hour;
    out->wMinute = (WORD)minute;
}
