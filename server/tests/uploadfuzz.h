// Uploads of broken files against a running server: valid files of every
// upload kind, mutated under a fixed seed (bits flipped, cut short, count,
// size and offset fields set to their extremes, junk appended), sent
// through the real upload requests of both protocol versions from slot 0's
// printer. Each upload must be answered; the stored file must stay as it
// was when the answer is EX and be well formed when it is OK; no temporary
// or staging file may stay behind, and the server must serve afterwards.
// The server test program runs a few rounds, the benchmark folder's tool
// thousands.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <map>
#include <string>
#include <vector>
#include "mutation.h"

struct UploadFuzzReport {
    long uploads = 0;
    long answeredOk = 0;
    long answeredEx = 0;
    // Uploads and OK answers of each kind.
    std::map<std::string, std::pair<long, long>> perKind;
    // What went wrong: the kind, the mutation, the fault.
    std::vector<std::string> findings;
};

class UploadFuzz {
public:
    // The server runs on 127.0.0.1:port with its storage in storeDir (with
    // its trailing backslash) and slot 0 at 127.0.0.10; its session ends
    // free the slot (a main window that releases it, or none at all).
    UploadFuzz(const std::string &storeDir, unsigned short port);
    ~UploadFuzz();
    // Makes the valid file of every kind, the printer forms through
    // downloads from the server, and uploads each unchanged: all must be
    // taken. False with the reason otherwise.
    bool Prepare(std::string *error);
    // perKind mutated uploads of every kind, from the seed.
    void Run(unsigned seed, long perKind, UploadFuzzReport *report);
    // Whether the server still serves: a download and a status request.
    bool Serving(std::string *error);

    struct Kind;
    using Field = FuzzField;

private:
    bool Upload(const Kind &k, const std::string &content, bool withPp, std::string *word, std::string *error);
    bool WaitSlotFree(DWORD ms);
    void OneUpload(const Kind &k, const std::string &content, const std::string &mutation,
                   UploadFuzzReport *report);
    std::string Mac(const std::string &name) const { return store_ + "MAC01\\" + name; }
    std::string Common(const std::string &name) const { return store_ + "COMMON\\" + name; }

    std::string store_;
    unsigned short port_;
    std::vector<Kind> kinds_;
    std::string servedName_, servedBytes_;
};
