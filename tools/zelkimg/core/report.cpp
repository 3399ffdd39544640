#include "core/report.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace zelkimg {

namespace {

// Set once while the command line is read, before any worker starts.
bool quietRun = false;
// Messages from worker threads end the open line too.
std::atomic<bool> lineOpen{false};

}  // namespace

void SetQuiet(int quiet) { quietRun = quiet != 0; }

int IsQuiet() { return quietRun ? 1 : 0; }

void MarkLineOpen() { lineOpen = true; }

void BreakOpenLine() {
    if (lineOpen.exchange(false)) std::fputc('\n', stderr);
}

void ReportFileError(const std::string& file, const std::string& problem) {
    BreakOpenLine();
    std::fprintf(stderr, "zelkimg: %s: %s\n", file.c_str(), problem.c_str());
}

void ReportError(const std::string& problem) {
    BreakOpenLine();
    std::fprintf(stderr, "zelkimg: %s\n", problem.c_str());
}

void ReportNote(const std::string& text) {
    if (quietRun) return;
    BreakOpenLine();
    std::fprintf(stderr, "zelkimg: note: %s\n", text.c_str());
}

int ReportUsage(const char* command, const std::string& problem) {
    BreakOpenLine();
    std::fprintf(stderr, "zelkimg %s: %s\nTry 'zelkimg %s --help'.\n", command, problem.c_str(),
                 command);
    return ExitUsage;
}

std::string SystemError(int error) { return std::strerror(error); }

}  // namespace zelkimg
