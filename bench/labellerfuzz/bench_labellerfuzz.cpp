// The fuzz of the labeller side run long: bench_labellerfuzz [rounds [seed
// [parts]]] runs the fuzz test of each part in its own test program, with
// rounds (default 100) and seed (default 20261216) handed over through the
// environment: "pictures" (render_lb_tests: BMP files of every depth,
// baseline and progressive JPEG and GIF files through QvDrw's loaders and
// the picture drawer), "formats" (engine_tests: designer formats with
// items, a sub-format and embedded pictures through VB_OpenFmtFile) and
// "frames" (driver_tests: status frames and replies of the simulated
// labeller through the LM-510 driver); parts is a comma-separated list of
// them (default all three). It prints, for each part, the calls of each
// kind and how many succeeded, then every finding: a call not answered
// within a second, a failure without its code, an input file changed, a
// temporary file or GDI object left behind. Exit code 0 when nothing was
// found. The test programs must have been built; the frames part opens
// loopback ports, so run it under the shared lock:
//   flock /tmp/zolabel-net.lock tools/wine-session build tools/wine-run
//       build/bench/labellerfuzz/bench_labellerfuzz.exe 1000
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "testutil.h"

namespace {

struct Part {
    const char *name, *program, *filter;
};
const Part kParts[] = {
    {"pictures", "render_lb_tests", "LabellerFuzz.*"},
    {"formats", "engine_tests", "LabellerFuzz.*"},
    {"frames", "driver_tests", "LabellerFuzz.*"},
};

// The build folder: the first folder above the program that holds
// CMakeCache.txt.
std::string BuildFolder()
{
    std::string dir = ProgramFolder();
    while (dir.size() > 3) {
        dir.pop_back();
        if (FileExists(dir + "\\CMakeCache.txt")) return dir + "\\";
        dir = dir.substr(0, dir.rfind('\\') + 1);
    }
    return "";
}

}  // namespace

int main(int argc, char **argv)
{
    long rounds = argc > 1 ? atol(argv[1]) : 100;
    unsigned seed = argc > 2 ? (unsigned)strtoul(argv[2], nullptr, 10) : 20261216;
    std::string wanted = argc > 3 ? std::string(",") + argv[3] + "," : ",pictures,formats,frames,";
    if (rounds < 1) rounds = 1;
    const std::string build = BuildFolder();
    if (build.empty()) {
        fprintf(stderr, "no build folder above %s\n", ProgramFolder().c_str());
        return 2;
    }
    SetEnvironmentVariableA("LBFUZZ_ROUNDS", std::to_string(rounds).c_str());
    SetEnvironmentVariableA("LBFUZZ_SEED", std::to_string(seed).c_str());
    printf("%ld rounds of every input, seed %u\n", rounds, seed);
    fflush(stdout);
    long findings = 0;
    bool complete = true;
    for (const Part &p : kParts) {
        if (wanted.find(std::string(",") + p.name + ",") == std::string::npos) continue;
        const std::string folder = build + "tests\\" + p.program + "\\";
        const std::string program = folder + p.program + ".exe";
        if (!FileExists(program)) {
            printf("%s: %s is not built\n", p.name, program.c_str());
            complete = false;
            continue;
        }
        DWORD start = GetTickCount();
        std::string out;
        RunProcess("\"" + program + "\" --gtest_filter=" + p.filter, INFINITE, &out, folder.c_str());
        double seconds = (GetTickCount() - start) / 1000.0;
        bool done = false;
        size_t at = 0;
        while (at < out.size()) {
            size_t end = out.find('\n', at);
            std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? out.size() : end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.compare(0, 5, "fuzz ") == 0) {
                printf("%s\n", line.c_str() + 5);
                done = done || line.find(" done ") != std::string::npos;
            } else if (line.compare(0, 8, "finding ") == 0) {
                printf("  FOUND %s\n", line.c_str() + 8);
                findings++;
            }
        }
        printf("%s: %.1f s\n", p.name, seconds);
        if (!done) {
            printf("%s: the run ended before its report (a crash or a hang); its output:\n%s\n", p.name, out.c_str());
            complete = false;
        }
        fflush(stdout);
    }
    printf("%ld findings%s\n", findings, complete ? "" : ", and a part that did not run to its end");
    return findings == 0 && complete ? 0 : 1;
}
