/* Drop-folder polling and the merge of dropped history files. */
#include "settings.h"
#include "dropfolder.h"
#include "textimport.h"
#include "dbsroutines.h"
#include "exportrecord.h"
#include "fileio.h"
#include "pathsep.h"
#include "settings.h"
#include "storage.h"
#include "threadlog.h"
#include "convert/conversions.h"
#include "convert/tqhistory.h"
#include "tqlib.h"
#include <shlwapi.h>
#include <stdio.h>
#include <string.h>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <vector>

int (*g_pfnDropImport)(const char *target, const char *textPath) = ImportTextToDatabase;

namespace {

enum DropKind { DROP_DATABASE, DROP_SCHEDULE, DROP_PRESET, DROP_KINDS };

std::string Or(const char *text, const char *def)
{
    return (text && text[0]) ? text : def;
}

bool SameText(const std::string &a, const std::string &b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

bool EndsWithText(const std::string &text, const char *tail)
{
    size_t t = strlen(tail);
    return text.size() >= t && _stricmp(text.c_str() + text.size() - t, tail) == 0;
}

/* A folder as the file system knows it, whatever form its path takes
 * (case, short names, a backslash at its end). */
struct FolderId {
    DWORD volume = 0, high = 0, low = 0;
    bool known = false;
    bool operator==(const FolderId &o) const
    {
        return known && o.known && volume == o.volume && high == o.high && low == o.low;
    }
};

FolderId IdOf(const std::string &folder)
{
    FolderId id;
    HANDLE h = CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h == INVALID_HANDLE_VALUE) return id;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        id.volume = info.dwVolumeSerialNumber;
        id.high = info.nFileIndexHigh;
        id.low = info.nFileIndexLow;
        id.known = true;
    }
    CloseHandle(h);
    return id;
}

/* A folder into which sessions write the text exports of histories (the
 * HstDir of a slot whose HstCondition asks for them), and the storage
 * folders whose histories those slots export. */
struct ExportFolder {
    FolderId id;
    std::vector<std::string> homes;
};

/* What one set of settings says of the text exports: the storage folder
 * and, slot by slot, whether the export is on and the slot's HstDir. */
struct ExportSettings {
    struct Slot {
        bool on;
        std::string hstDir;
    };
    std::string storage;
    std::vector<Slot> slots;
};

/* The export settings of the settings the server started with, kept by
 * the main window once it has loaded them. */
ExportSettings g_startupExports;

/* What a pass uses, copied at its start: a dialog opened while a pass
 * shows a message may change the settings meanwhile. */
struct PassSettings {
    std::string directory;
    std::vector<std::string> patterns[DROP_KINDS];
    std::string targetExt[DROP_KINDS];
    std::string txtBak, dbsBak;
    /* Extensions of the files the storage keeps and the server writes
     * there: never a drop, whatever the patterns say. */
    std::vector<std::string> storedExt;
    /* Extensions of histories, among the stored ones. */
    std::vector<std::string> historyExt;
    /* Where sessions write or wrote exports: by the settings the server
     * started with, those it holds now and those the settings file names
     * now. */
    std::vector<ExportFolder> exports;
    /* The exports that sessions wrote, by the record of the storage
     * folder, whatever the settings said then. */
    std::vector<std::string> recorded;
    /* Whether the record could be read; when not, the storage folder that
     * holds it and the system's code. */
    bool recordRead = true;
    std::string recordFolder;
    DWORD recordError = 0;
    std::vector<int> slots;   /* 0 = COMMON, i = MACii */
};

std::vector<std::string> SplitPatterns(const char *list)
{
    std::vector<std::string> out;
    if (!list) return out;
    std::string item;
    for (const char *p = list;; p++) {
        if (*p == ',' || !*p) {
            if (!item.empty()) out.push_back(item);
            item.clear();
            if (!*p) break;
        } else {
            item += *p;
        }
    }
    return out;
}

/* An extension as the settings name it, with or without its dot. */
std::string Dotted(const std::string &ext) { return ext.empty() || ext[0] == '.' ? ext : "." + ext; }

/* The labeller history extension the settings file names now. */
std::string CurrentHdtExt()
{
    char ext[64] = "";
    GetPrivateProfileStringA("SYSTEM DATA", "HDT_EXT", "", ext, sizeof ext, ZOLGetIniFileName());
    return ext;
}

ExportSettings ExportsOf(const ServerSettingsSt &s)
{
    ExportSettings e;
    e.storage = Or(s.pszDirectory, "");
    for (DWORD i = 0; s.pMachines && i < s.dwSlotCount && i < SERVER_SLOT_MAX; i++)
        e.slots.push_back({(s.pMachines[i].dwHstCondition & HSTCOND_TEXT_EXPORT) != 0, s.pMachines[i].szHstDir});
    return e;
}

/* The export settings the settings file names now, read as the loader
 * reads them. */
ExportSettings ExportsInFile()
{
    const char *ini = ZOLGetIniFileName();
    ExportSettings e;
    char storage[2048];
    GetPrivateProfileStringA("SYSTEM DATA", "Directory", "", storage, sizeof storage, ini);
    e.storage = storage;
    for (UINT i = 0; i < SERVER_SLOT_MAX; i++) {
        char section[8], hstDir[MAX_PATH] = "";
        snprintf(section, sizeof section, "%02u", i);
        bool on = (GetPrivateProfileIntA(section, "HstCondition", 0, ini) & HSTCOND_TEXT_EXPORT) != 0;
        if (on) ReadHstDirFnV(ini, i, storage, hstDir, sizeof hstDir);
        e.slots.push_back({on, hstDir});
    }
    return e;
}

/* Adds the folders into which the slots of e have their exports written:
 * a slot's HstDir, or its storage folder without one. Its histories are
 * stored in its folder or in COMMON. */
void AddExportFolders(const ExportSettings &e, std::vector<ExportFolder> *out)
{
    char common[MAX_PATH] = "", folder[MAX_PATH];
    if (!e.storage.empty()) MachineFolderPath(common, sizeof common, e.storage.c_str(), -1);
    for (size_t i = 0; i < e.slots.size(); i++) {
        const ExportSettings::Slot &slot = e.slots[i];
        if (!slot.on) continue;
        bool own = !e.storage.empty() && MachineFolderPath(folder, sizeof folder, e.storage.c_str(), (int)i);
        ExportFolder x;
        x.id = IdOf(!slot.hstDir.empty() ? slot.hstDir : own ? folder : "");
        if (!x.id.known) continue;
        if (own) x.homes.push_back(folder);
        if (common[0]) x.homes.push_back(common);
        out->push_back(x);
    }
}

PassSettings TakeSettings()
{
    const ServerSettingsSt &s = ServerSettings;
    PassSettings p;
    p.directory = Or(s.pszExtDirectory, "");
    p.patterns[DROP_DATABASE] = SplitPatterns(s.pszAutoType);
    p.patterns[DROP_SCHEDULE] = SplitPatterns(s.pszAutoType1);
    p.patterns[DROP_PRESET] = SplitPatterns(s.pszAutoType2);
    p.targetExt[DROP_DATABASE] = Or(s.pszDbExt, ".DBS");
    p.targetExt[DROP_SCHEDULE] = Or(s.pszSchExt, ".BTH");
    p.targetExt[DROP_PRESET] = Or(s.pszPreExt, ".TSP");
    p.txtBak = Or(s.pszTxtBak, ".ba~");
    p.dbsBak = Or(s.pszDbsBak, ".db~");
    /* Each stored kind under three names: its default, the extension the
     * server started with, and the one the settings file names now, which
     * the version 1 words read on every request. A file stored under any
     * of them keeps its protection. */
    auto add = [](std::vector<std::string> &list, const std::string &ext) {
        std::string e = Dotted(ext);
        if (e.size() < 2) return;
        for (const std::string &have : list)
            if (SameText(have, e)) return;
        list.push_back(e);
    };
    auto now = [](char a, char b) { return std::string(Or(TQSGetWordExtension(TQS_WORD(a, b)), "")); };
    for (const std::string &e : {std::string(".HST"), std::string(".HDT"), Or(s.pszHisExt, ""),
                                 Or(s.pszHdtExt, ""), now('U', 'H'), CurrentHdtExt()})
        add(p.historyExt, e);
    for (const std::string &e :
         {std::string(".DBS"), std::string(".TSF"), std::string(".BMP"), std::string(".BTH"), std::string(".TSP"),
          std::string(".tql"), std::string(".tqb"), Or(s.pszDbExt, ""), Or(s.pszFmtExt, ""), Or(s.pszImgExt, ""),
          Or(s.pszSchExt, ""), Or(s.pszPreExt, ""), Or(s.pszLogExt, ""), Or(s.pszBinExt, ""), now('U', 'D'),
          now('U', 'F'), now('U', 'P'), now('D', 'S'), now('D', 'A'), now('U', 'L'), now('U', 'B'),
          /* a printer's format as a version 2 upload stores it */
          std::string(".FMT")})
        add(p.storedExt, e);
    for (const std::string &e : p.historyExt) add(p.storedExt, e);
    if (s.dwCommonFlags & COMMON_EXT_POLLING) p.slots.push_back(0);
    for (DWORD i = 0; s.pMachines && i < s.dwSlotCount && i < SERVER_SLOT_MAX; i++)
        if (s.pMachines[i].dwExtFlags & MACHINE_EXT_POLLING) p.slots.push_back((int)i + 1);
    /* An export stays where a session wrote it when the settings change
     * afterwards. */
    for (const ExportSettings &e : {g_startupExports, ExportsOf(s), ExportsInFile()})
        AddExportFolders(e, &p.exports);
    p.recordRead = RecordedTextExports(s.pszDirectory, &p.recorded);
    if (!p.recordRead) {
        p.recordError = GetLastError();
        p.recordFolder = Or(s.pszDirectory, "");
    }
    return p;
}

bool FolderOf(const PassSettings &p, int slot, std::string *out)
{
    char folder[MAX_PATH];
    if (p.directory.empty() || !MachineFolderPath(folder, sizeof folder, p.directory.c_str(), slot - 1))
        return false;
    *out = folder;
    return true;
}

bool Exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

/* Renames from to to, deleting an older file of that name first. */
bool RenameOver(const std::string &from, const std::string &to)
{
    DeleteFileA(to.c_str());
    return MoveFileA(from.c_str(), to.c_str()) != 0;
}

/* The import of one drop. One that throws fails as any other does: the
 * drop is marked failed, the import's target was not replaced, and the pass
 * goes on with the next drop. */
bool Import(const std::string &target, const std::string &text)
{
    try {
        return g_pfnDropImport(target.c_str(), text.c_str()) != 0;
    } catch (const std::exception &e) {
        TqsLog("<ER>Import of %s stopped: %s\r\n", text.c_str(), e.what());
    } catch (...) {
        TqsLog("<ER>Import of %s stopped: unknown exception\r\n", text.c_str());
    }
    return false;
}

/* ---- settled drops ---- */

struct Stamp {
    DWORD sizeHigh, sizeLow;
    FILETIME written;
};

bool SameStamp(const Stamp &a, const Stamp &b)
{
    return a.sizeHigh == b.sizeHigh && a.sizeLow == b.sizeLow &&
           CompareFileTime(&a.written, &b.written) == 0;
}

/* What the previous pass saw of the drops it left for later. */
std::map<std::string, Stamp> g_lastSeen;
/* The files matched by a pattern that earlier passes passed over and
 * logged, with why: each is logged once while it stays so. */
std::map<std::string, std::string> g_passedOver;

/* What a file that a pattern matched is to the pass: a drop, a file of
 * the server's own (nothing an operator dropped: no line in the log), or a
 * file spared for a reason that the log tells. */
enum FileRole { ROLE_DROP, ROLE_OWN, ROLE_SPARED };

class Pass {
public:
    explicit Pass(const PassSettings &p) : p_(p) {}
    int Run();
    ~Pass()
    {
        g_lastSeen.swap(seen_);
        /* A pass that ended early logged nothing: the next one does. */
        if (logged_) g_passedOver.swap(passedOver_);
    }

private:
    void Scan(int slot, const std::string &folder, DropKind kind, const std::string &pattern);
    void Take(const std::string &folder, const WIN32_FIND_DATAA &fd, DropKind kind);
    FileRole RoleOf(const std::string &folder, const std::string &name, const std::string &base,
                    const std::string &ext, std::string *why);
    bool IsHistoryName(const std::string &name) const;
    bool HistoryIn(const std::string &folder, const std::string &base) const;
    const std::vector<std::string> *ExportHomes(const std::string &folder);
    FolderId IdOfFolder(const std::string &folder);
    bool Recorded(const std::string &folder, const std::string &name);
    bool Settled(const std::string &path, const WIN32_FIND_DATAA &fd);
    void PassOver(const std::string &path, const std::string &why);
    void LogPassedOver();

    const PassSettings &p_;
    std::map<std::string, Stamp> seen_;
    std::map<std::string, std::string> passedOver_;
    std::set<std::string> taken_;
    /* Drops that the pass found still being written. */
    std::set<std::string> waiting_;
    bool logged_ = false;
    /* For each drop folder of the pass, the homes of the histories whose
     * exports are written there; none for a folder that takes no export. */
    std::map<std::string, std::pair<bool, std::vector<std::string>>> exportHomes_;
    std::map<std::string, FolderId> folderIds_;
    /* The recorded exports as folder and name, made on the first look. */
    std::vector<std::pair<FolderId, std::string>> recorded_;
    bool recordedMade_ = false;
    int imported_ = 0;
};

/* A file the server stores or appends to as a history: every name that
 * ends in "hdt" (a labeller history, as a version 2 upload takes it), the
 * history extensions, and every extension that begins with ".HST": the
 * merge of uploaded histories looks for "*.HST", which the system also
 * matches with the short names of longer extensions. */
bool Pass::IsHistoryName(const std::string &name) const
{
    if (EndsWithText(name, "hdt")) return true;
    std::string ext = PathFindExtensionA(name.c_str());
    if (_strnicmp(ext.c_str(), ".HST", 4) == 0) return true;
    for (const std::string &h : p_.historyExt)
        if (SameText(ext, h)) return true;
    return false;
}

/* Whether folder holds a history of the name base and an extension. */
bool Pass::HistoryIn(const std::string &folder, const std::string &base) const
{
    std::string pattern = folder + base + ".*";
    if (pattern.size() >= MAX_PATH) return false;
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA(pattern.c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    do {
        /* The search also matches short names: the long one must be the
         * history's. */
        std::string name = fd.cFileName;
        std::string ext = PathFindExtensionA(name.c_str());
        found = !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                SameText(name.substr(0, name.size() - ext.size()), base) && IsHistoryName(name);
    } while (!found && FindNextFileA(find, &fd));
    FindClose(find);
    return found;
}

/* The storage folders whose histories are exported into folder, NULL when
 * no session writes history exports there. */
const std::vector<std::string> *Pass::ExportHomes(const std::string &folder)
{
    auto known = exportHomes_.find(folder);
    if (known == exportHomes_.end()) {
        std::pair<bool, std::vector<std::string>> homes(false, {});
        auto addHome = [&homes](const std::string &home) {
            for (const std::string &have : homes.second)
                if (SameText(have, home)) return;
            homes.second.push_back(home);
        };
        FolderId id = IdOfFolder(folder);
        for (const ExportFolder &e : p_.exports) {
            if (!(e.id == id)) continue;
            homes.first = true;
            for (const std::string &home : e.homes) addHome(home);
        }
        /* The drop folders' COMMON holds the histories that dropped ones
         * are merged into. */
        std::string common;
        if (homes.first && FolderOf(p_, 0, &common)) addHome(common);
        known = exportHomes_.emplace(folder, homes).first;
    }
    return known->second.first ? &known->second.second : NULL;
}

FolderId Pass::IdOfFolder(const std::string &folder)
{
    auto known = folderIds_.find(folder);
    if (known == folderIds_.end()) known = folderIds_.emplace(folder, IdOf(folder)).first;
    return known->second;
}

/* Whether the record names folder + name as an export a session wrote. */
bool Pass::Recorded(const std::string &folder, const std::string &name)
{
    if (!recordedMade_) {
        recordedMade_ = true;
        for (const std::string &path : p_.recorded) {
            const char *sep = PathLastSeparator(path.c_str());
            if (!sep || !sep[1]) continue;
            FolderId id = IdOfFolder(std::string(path.c_str(), sep + 1));
            if (id.known) recorded_.push_back({id, sep + 1});
        }
    }
    if (recorded_.empty()) return false;
    FolderId id = IdOfFolder(folder);
    for (const auto &r : recorded_)
        if (r.first == id && SameText(r.second, name)) return true;
    return false;
}

/* What a file a pattern matched is; *why tells why a spared one is. The
 * server's own files are the files the storage keeps, histories, the marks
 * of the drop import and the staging files the server makes. */
FileRole Pass::RoleOf(const std::string &folder, const std::string &name, const std::string &base,
                      const std::string &ext, std::string *why)
{
    if (base.empty() || !IsSafeBareFileName(name.c_str())) {
        *why = "not a name the storage takes";
        return ROLE_SPARED;
    }
    for (const std::string &m : {std::string(EXTDATA_IMPORTING_EXT), std::string(EXTDATA_FAILED_EXT),
                                 p_.txtBak, p_.dbsBak})
        if (SameText(ext, Dotted(m))) return ROLE_OWN;
    for (const std::string &t : p_.targetExt)
        if (SameText(ext, Dotted(t))) return ROLE_OWN;
    for (const std::string &t : p_.storedExt)
        if (SameText(ext, t)) return ROLE_OWN;
    if (IsHistoryName(name)) return ROLE_OWN;
    /* Staging files of uploads, imports and merges go by ".tmp"; a file of
     * another name with it is kept as well, but told of. */
    if (SameText(ext, ".tmp")) {
        if (IsStagingFileNameFnBL(name.c_str())) return ROLE_OWN;
        *why = "a file the storage keeps";
        return ROLE_SPARED;
    }
    /* The text exports of histories that sessions write: every one the
     * record of exports names, and by the settings name.txt for the
     * history name.ext, or the history's name with ".txt" added, in a
     * folder that takes exports. Elsewhere a text file is a drop, also
     * beside a history. */
    if (SameText(ext, ".txt")) {
        bool exported = Recorded(folder, name);
        const std::vector<std::string> *homes = exported ? NULL : ExportHomes(folder);
        if (homes) {
            exported = IsHistoryName(base) || HistoryIn(folder, base);
            for (size_t i = 0; !exported && i < homes->size(); i++) exported = HistoryIn((*homes)[i], base);
        }
        if (exported) {
            *why = "the text export of a history";
            return ROLE_SPARED;
        }
    }
    return ROLE_DROP;
}

void Pass::PassOver(const std::string &path, const std::string &why)
{
    passedOver_.emplace(path, why);
}

/* One line for each file passed over that was not taken in another round
 * of the pass and that no earlier pass has logged for that reason. A drop
 * still being written is neither: the next pass looks at it again, and
 * what an earlier pass logged of it stands meanwhile. Nor is a file gone
 * by now, such as a name the server drew for a moment to find a free one. */
void Pass::LogPassedOver()
{
    for (auto it = passedOver_.begin(); it != passedOver_.end();) {
        if (taken_.count(it->first) || waiting_.count(it->first)) {
            it = passedOver_.erase(it);
            continue;
        }
        auto before = g_passedOver.find(it->first);
        if (before == g_passedOver.end() || before->second != it->second) {
            if (!Exists(it->first)) {
                it = passedOver_.erase(it);
                continue;
            }
            TqsLog("Drop file %s passed over: %s\r\n", it->first.c_str(), it->second.c_str());
        }
        ++it;
    }
    for (const std::string &drop : waiting_) {
        auto before = g_passedOver.find(drop);
        if (before != g_passedOver.end() && !taken_.count(drop)) passedOver_.insert(*before);
    }
    logged_ = true;
}

bool Pass::Settled(const std::string &path, const WIN32_FIND_DATAA &fd)
{
    Stamp now = {fd.nFileSizeHigh, fd.nFileSizeLow, fd.ftLastWriteTime};
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    ULARGE_INTEGER clock, written;
    clock.LowPart = ft.dwLowDateTime;
    clock.HighPart = ft.dwHighDateTime;
    written.LowPart = fd.ftLastWriteTime.dwLowDateTime;
    written.HighPart = fd.ftLastWriteTime.dwHighDateTime;
    if (clock.QuadPart >= written.QuadPart &&
        clock.QuadPart - written.QuadPart >= (ULONGLONG)EXTDATA_SETTLE_MS * 10000)
        return true;
    auto before = g_lastSeen.find(path);
    if (before != g_lastSeen.end() && SameStamp(before->second, now)) return true;
    seen_[path] = now;
    return false;
}

void Pass::Take(const std::string &folder, const WIN32_FIND_DATAA &fd, DropKind kind)
{
    std::string name = fd.cFileName;
    std::string ext = PathFindExtensionA(name.c_str());
    std::string base = name.substr(0, name.size() - ext.size());
    std::string drop = folder + name;
    std::string why;
    switch (RoleOf(folder, name, base, ext, &why)) {
    case ROLE_OWN:
        return;
    case ROLE_SPARED:
        PassOver(drop, why);
        return;
    case ROLE_DROP:
        break;
    }
    std::string target = folder + base + p_.targetExt[kind];
    if (kind == DROP_SCHEDULE && !Exists(target)) {
        PassOver(drop, "no schedule " + base + p_.targetExt[kind] + " to import into");
        return;
    }
    /* A drop still being written is looked at again on the next pass. */
    if (!Settled(drop, fd)) {
        waiting_.insert(drop);
        return;
    }
    /* A writer that still holds the file keeps it for a later pass. */
    HANDLE h = CreateFileA(drop.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        seen_[drop] = Stamp{fd.nFileSizeHigh, fd.nFileSizeLow, fd.ftLastWriteTime};
        PassOver(drop, "another program holds it");
        return;
    }
    CloseHandle(h);
    taken_.insert(drop);

    std::string working = folder + base + EXTDATA_IMPORTING_EXT;
    if (!RenameOver(drop, working)) {
        TqsLog("<ER>Drop file %s cannot be renamed, LE=%lu\r\n", drop.c_str(), GetLastError());
        return;
    }
    DeleteFileA((folder + base + p_.dbsBak).c_str());
    bool ok = Import(target, working);
    std::string done = folder + base + (ok ? p_.txtBak : std::string(EXTDATA_FAILED_EXT));
    if (!RenameOver(working, done))
        TqsLog("<ER>Drop file %s cannot be renamed to %s, LE=%lu\r\n", working.c_str(), done.c_str(),
               GetLastError());
    TqsLog("Drop file %s %s %s\r\n", drop.c_str(), ok ? "imported into" : "NOT imported into",
           target.c_str());
    if (ok) imported_++;
}

/* Whether a pattern names a folder, a drive or a stream. It is walked by
 * character, as the system reads it: the second byte of a double-byte
 * character (ソ, 表) may have the code of a backslash. */
bool HasFolderPart(const std::string &pattern)
{
    return PathHasSeparator(pattern.c_str(), "\\/:");
}

void Pass::Scan(int, const std::string &folder, DropKind kind, const std::string &pattern)
{
    /* A pattern names files of the drop folder itself. */
    if (HasFolderPart(pattern)) {
        TqsLog("<ER>Drop pattern %s has a folder part; it is not used\r\n", pattern.c_str());
        return;
    }
    std::string searchPattern = folder + pattern;
    if (searchPattern.size() >= MAX_PATH) return;
    /* The whole list first: the import makes and renames files in the
     * folder it scans. */
    std::vector<WIN32_FIND_DATAA> found;
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA(searchPattern.c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) found.push_back(fd);
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    for (const WIN32_FIND_DATAA &f : found) Take(folder, f, kind);
}

int Pass::Run()
{
    const std::vector<std::string> *lists = p_.patterns;
    size_t rounds = 0;
    for (int k = 0; k < DROP_KINDS; k++)
        if (lists[k].size() > rounds) rounds = lists[k].size();
    for (size_t r = 0; r < rounds; r++) {
        /* Round r takes the r-th pattern of each list, or its last one. */
        const std::string *pick[DROP_KINDS] = {};
        for (int k = 0; k < DROP_KINDS; k++)
            if (!lists[k].empty()) pick[k] = &lists[k][r < lists[k].size() ? r : lists[k].size() - 1];
        /* A pattern equal to one of an earlier kind in the round is left
         * out: its files are taken by that kind. */
        auto same = [](const std::string *a, const std::string *b) { return a && b && *a == *b; };
        const std::string *pat[DROP_KINDS] = {pick[0], pick[1], pick[2]};
        if (same(pick[DROP_SCHEDULE], pick[DROP_DATABASE])) pat[DROP_SCHEDULE] = NULL;
        if (same(pick[DROP_PRESET], pick[DROP_DATABASE]) || same(pick[DROP_PRESET], pick[DROP_SCHEDULE]))
            pat[DROP_PRESET] = NULL;
        for (int slot : p_.slots) {
            std::string folder;
            if (!FolderOf(p_, slot, &folder)) continue;
            for (int k = 0; k < DROP_KINDS; k++)
                if (pat[k]) Scan(slot, folder, (DropKind)k, *pat[k]);
        }
    }
    LogPassedOver();
    return imported_;
}

} // namespace

void KeepStartupExportsFnV(void)
{
    try {
        g_startupExports = ExportsOf(ServerSettings);
    } catch (...) {
        g_startupExports = ExportSettings();
    }
}

/* Whether the main log holds the line of a record of exports that cannot
 * be read: once, until the record is read again. (The pass runs on the
 * main window's thread alone.) */
static bool s_recordUnreadTold = false;

int PollExtData(void)
{
    /* The pass runs on the main window's thread: nothing of it may end
     * the server. */
    try {
        PassSettings p = TakeSettings();
        if (p.patterns[DROP_DATABASE].empty() && p.patterns[DROP_SCHEDULE].empty() &&
            p.patterns[DROP_PRESET].empty())
            return 0;
        /* Without the record any file of a drop folder may be an export
         * that a session wrote: the pass waits until it can be read. */
        if (!p.recordRead) {
            if (!s_recordUnreadTold)
                TqsLog("<ER>The record of exports %s%s%s cannot be read, ec=%08lX: no drop is imported until it can\r\n",
                       p.recordFolder.c_str(), PathJoinSeparator(p.recordFolder.c_str()), EXPORT_RECORD_NAME,
                       (unsigned long)p.recordError);
            s_recordUnreadTold = true;
            return 0;
        }
        s_recordUnreadTold = false;
        Pass pass(p);
        return pass.Run();
    } catch (const std::exception &e) {
        TqsLog("<ER>Drop-folder pass stopped: %s\r\n", e.what());
    } catch (...) {
        TqsLog("<ER>Drop-folder pass stopped: unknown exception\r\n");
    }
    return 0;
}

/* ---- history files dropped beside the others ---- */

namespace {

bool MergeInto(const std::string &target, const std::string &source, const DbsHeaderSt &srcHdr,
               const DbsFieldSt *srcFields, bool replace)
{
    DbsHeaderSt th;
    std::vector<DbsFieldSt> tf(DBS_MAX_FIELDS);
    if (ReadDbsHeader(target.c_str(), &th, tf.data(), NULL) != 0) return false;
    /* The merge works on a copy that takes the file's place when whole. */
    char folder[MAX_PATH], staging[MAX_PATH];
    lstrcpynA(folder, target.c_str(), sizeof folder);
    PathRemoveFileSpecA(folder);
    if (!GetTempFileNameA(folder, "tqh", 0, staging)) return false;
    TempFileGuard guard(staging);
    bool ok = CopyFileA(target.c_str(), staging, FALSE) &&
              AppendDbsRecords(staging, source.c_str(), &th, tf.data(), &srcHdr, srcFields,
                               replace ? 1 : 0) == 0 &&
              FlushFileAt(staging) && MoveFileExA(staging, target.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (ok) guard.Keep();
    return ok;
}

} // namespace

void MergeDropHistoryFnV(void)
{
    /* The histories of the COMMON folder are the sessions' too. */
    HistoryLockHeld lock;
    PassSettings p = TakeSettings();
    const ServerSettingsSt &s = ServerSettings;
    std::string hdtExt = Or(s.pszHdtExt, ".HDT");
    std::string common;
    if (!FolderOf(p, 0, &common)) return;
    for (int slot : p.slots) {
        std::string folder;
        if (!FolderOf(p, slot, &folder)) continue;
        DWORD condition = 0;
        std::string hstDir;
        if (slot > 0 && s.pMachines && (DWORD)slot <= s.dwSlotCount) {
            condition = s.pMachines[slot - 1].dwHstCondition;
            hstDir = s.pMachines[slot - 1].szHstDir;
        }
        std::vector<std::string> names;
        WIN32_FIND_DATAA fd;
        HANDLE find = FindFirstFileA((folder + "*" + hdtExt).c_str(), &fd);
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
        } while (FindNextFileA(find, &fd));
        FindClose(find);

        for (const std::string &name : names) {
            std::string source = folder + name;
            DbsHeaderSt sh;
            std::vector<DbsFieldSt> sf(DBS_MAX_FIELDS);
            if (ReadDbsHeader(source.c_str(), &sh, sf.data(), NULL) != 0) continue;
            char title[sizeof sh.szTitle + 1];
            memcpy(title, sh.szTitle, sizeof sh.szTitle);
            title[sizeof sh.szTitle] = '\0';
            /* The title names a file of the COMMON folder, nothing else. */
            if (!IsSafeBareFileName(title)) {
                if (title[0]) TqsLog("<ER>History %s names no file of its own: %s\r\n", source.c_str(), title);
                continue;
            }
            std::string target = common + title;
            if (!Exists(target) || SameText(target, source)) continue;
            if (!MergeInto(target, source, sh, sf.data(), slot > 0 && (condition & HSTCOND_REPLACE)))
                TqsLog("<ER>History %s cannot be merged into %s\r\n", source.c_str(), target.c_str());
            if (slot > 0 && (condition & HSTCOND_TEXT_EXPORT) && !hstDir.empty()) {
                char base[MAX_PATH];
                lstrcpynA(base, title, sizeof base);
                PathRemoveExtensionA(base);
                ExportHistoryText(source.c_str(), (hstDir + base + ".txt").c_str(),
                                  (condition & HSTCOND_TEXT_OVERWRITE) ? 1 : 0, s.pszDirectory);
            }
        }
    }
}
