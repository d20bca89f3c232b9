// simlabeller: a simulated LM-510 labeller on loopback for a front end to
// print on, and the front end run against it.
//
//   simlabeller <labels folder> <program> [arguments]
//
// The labeller (driver/tests/labellersim) listens on 127.0.0.11 for the
// driver's command link on a free port and links its status connection
// back to the driver's listener on 127.0.0.1. Each label it prints (a
// print request of one label) is written into the labels folder as
// label0_<n>.bmp, n from 1, and reported printed to the driver.
//
// Before the program starts, its settings file (ZoLabel.ini beside it) is
// pointed at the labeller ([Print Condition] Tcpip), and the controller's
// settings record that print mode reads ([Controller Setting] Public of
// QVUSB.INI in the Windows folder) is given a value when it has none, and
// taken away again afterwards. The program gets at most four minutes.
// Exit code: the program's, or 1 when the labeller could not start or the
// program did not end in time.
#include "labellersim.h"
#include <windows.h>
#include <stdio.h>
#include <string>
#include <vector>

namespace {

const char kLabellerAddress[] = "127.0.0.11";
const char kHostAddress[] = "127.0.0.1";
const DWORD kProgramTimeoutMs = 240000;

std::string FolderOf(const std::string &path)
{
    size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? std::string(".\\") : path.substr(0, at + 1);
}

// The controller's settings record, present while the program runs.
class ControllerSetting {
public:
    ControllerSetting()
    {
        char was[16] = "";
        GetPrivateProfileStringA(kSection, kKey, "", was, sizeof was, kFile);
        added_ = was[0] == '\0';
        if (added_)
            WritePrivateProfileStringA(kSection, kKey, "0", kFile);
    }
    ~ControllerSetting()
    {
        if (added_)
            WritePrivateProfileStringA(kSection, kKey, nullptr, kFile);
    }

private:
    static constexpr const char *kFile = "QVUSB.INI";
    static constexpr const char *kSection = "Controller Setting";
    static constexpr const char *kKey = "Public";
    bool added_ = false;
};

// Runs the command line and waits for it; its exit code, or -1 when it
// could not start or did not end in time (it is ended then).
int RunProgram(const std::string &commandLine)
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::string cmd = commandLine;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        printf("simlabeller: cannot start %s (error %lu)\n", commandLine.c_str(), GetLastError());
        return -1;
    }
    DWORD code = (DWORD)-1;
    if (WaitForSingleObject(pi.hProcess, kProgramTimeoutMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(pi.hProcess, &code);
    } else {
        printf("simlabeller: the program did not end within %lu s\n", kProgramTimeoutMs / 1000);
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return (int)code;
}

} // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 1024);
    if (argc < 3) {
        printf("usage: simlabeller <labels folder> <program> [arguments]\n");
        return 2;
    }
    const std::string labels = argv[1], program = argv[2];
    std::string commandLine = "\"" + program + "\"";
    for (int i = 3; i < argc; i++)
        commandLine += std::string(" \"") + argv[i] + "\"";
    CreateDirectoryA(labels.c_str(), nullptr);

    const uint16_t commandPort = FreeLoopbackPort({kLabellerAddress});
    const uint16_t statusPort = FreeLoopbackPort({"0.0.0.0"});
    LabellerSim labeller(0, kLabellerAddress);
    labeller.SetDriver(kHostAddress, statusPort);
    labeller.SetPrintFolder(labels);
    if (!commandPort || !statusPort || !labeller.Start(commandPort)) {
        printf("simlabeller: the labeller cannot listen on %s\n", kLabellerAddress);
        return 1;
    }
    const std::string settings = FolderOf(program) + "ZoLabel.ini";
    const std::string tcpip = LabellerTcpipSetting(kHostAddress, commandPort, statusPort,
                                                   {kLabellerAddress, "0.0.0.0", "0.0.0.0", "0.0.0.0"});
    WritePrivateProfileStringA("Print Condition", "Tcpip", tcpip.c_str(), settings.c_str());
    printf("simlabeller: labeller 0 at %s:%u, the driver's status port %u\n", kLabellerAddress, commandPort,
           statusPort);

    int code;
    {
        ControllerSetting controller;
        code = RunProgram(commandLine);
    }
    labeller.Stop();

    std::string received;
    for (const std::string &c : labeller.RequestCodes())
        received += " " + c;
    printf("simlabeller: requests received:%s\n", received.c_str());
    printf("simlabeller: %d labels printed into %s\n", labeller.Printed(), labels.c_str());
    return code < 0 ? 1 : code;
}
