// zelkimg: try ZelkImageUtils on your own files.
#include <cstdio>
#include <cstring>
#include <new>

#include "commands/commands.h"
#include "commands/process_setup.h"
#include "core/report.h"
#include "core/version_text.h"

namespace {

using zelkimg::ExitFailed;
using zelkimg::ExitOk;
using zelkimg::ExitUsage;

// run receives only the arguments after the command name, and its result becomes the exit status
// of the process.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
};

// Both the usage text and the dispatch in main walk this table, so a new command needs only a row
// here and its function.
const Command kCommands[] = {
    {"resize", zelkimg::RunResize, "resize a PNG or JPEG image (bilinear or nearest-neighbour)"},
    {"convert", zelkimg::RunConvert, "convert YUV 4:2:0 frames (y4m or raw I420) to RGB"},
    {"info", zelkimg::RunInfo, "the library, processor and tier; or what a picture or clip holds"},
    {"bench", zelkimg::RunBench, "time the four jobs of the library on this machine"},
};

// The caller picks the stream: stdout when help was asked for, stderr when the command line was
// wrong.
void PrintUsage(FILE* stream) {
    std::fprintf(stream, "usage: zelkimg COMMAND [ARGUMENTS]\n\ncommands:\n");
    for (const Command& command : kCommands) {
        std::fprintf(stream, "  %-8s %s\n", command.name, command.summary);
    }
    std::fprintf(stream,
                 "\n'zelkimg COMMAND --help' describes a command.\n"
                 "Exit status: 0 done, 1 the job failed, 2 usage error.\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before argc and argv are first read, because it takes both by pointer and may replace
    // them.
    zelkimg::PrepareProcess(&argc, &argv);
    if (argc < 2) {
        PrintUsage(stderr);
        return ExitUsage;
    }
    const char* name = argv[1];
    if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0 ||
        std::strcmp(name, "help") == 0) {
        PrintUsage(stdout);
        return ExitOk;
    }
    if (std::strcmp(name, "--version") == 0) {
        zelkimg::PrintVersion(stdout);
        return ExitOk;
    }
    for (const Command& command : kCommands) {
        if (std::strcmp(name, command.name) != 0) continue;
        // Running out of memory anywhere in a command ends as a reported failure with status 1.
        // Other exception types are not caught here.
        try {
            // Skips the program and command names: for "zelkimg info a.png" argc is 3, and the
            // command gets 1 argument.
            return command.run(argc - 2, argv + 2);
        } catch (const std::bad_alloc&) {
            zelkimg::ReportError("out of memory");
            return ExitFailed;
        }
    }
    std::fprintf(stderr, "zelkimg: unknown command '%s'\n\n", name);
    PrintUsage(stderr);
    return ExitUsage;
}
