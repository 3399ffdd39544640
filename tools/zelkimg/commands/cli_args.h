// Command-line parsing shared by the commands: options with and without
// values (--size WxH or --size=WxH), positional arguments, sizes and frame
// ranges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/frame_range.h"

namespace zelkimg {

struct OptionSpec {
    const char* name;  // with the leading dashes, e.g. "--size"
    int takesValue;
};

struct ParsedOption {
    std::string name;
    std::string value;
};

struct ParsedArgs {
    std::vector<std::string> positional;
    std::vector<ParsedOption> options;
    int help;     // -h or --help seen
    int version;  // --version seen
    int quiet;    // -q or --quiet seen: errors only, no notes or progress
    unsigned newFileMode;  // for the outputs: read by StartCommand, before any thread
};

// Parses argv[0..argc) against the options a command knows; -h/--help,
// --version and -q/--quiet are known to every command. Returns 1, or 0
// with *error set (unknown option, missing value, an option given twice).
int ParseArgs(int argc, char** argv, const OptionSpec* specs, int specCount, ParsedArgs* out,
              std::string* error);
// The value of an option, or null when it was not given.
const std::string* FindOption(const ParsedArgs& args, const char* name);

// A size as written on the command line; 0 stands for a side left open.
struct SizeArg {
    int64_t width;
    int64_t height;
};

// "WxH"; with allowOpen also "Wx" and "xH". Zero sides are refused here.
// The whole text as a count of 1 to 9 digits.
int ParseWholeCount(const std::string& text, int64_t* value);

int ParseSizeArg(const std::string& text, int allowOpen, SizeArg* out, std::string* error);

// Frames numbered from 0: "A-B", "A-" (to the end) or "A".
int ParseFrameRange(const std::string& text, FrameRange* out, std::string* error);

// What every command does first: parses its options, answers --help with
// the help text and --version with the version on stdout, reports a usage
// error, turns notes off for --quiet, and reads the permissions new outputs
// get (NewFileMode: here, while the process has one thread). Returns 1 when
// the command should go on, 0 when it is done with *exitCode set.
int StartCommand(const char* command, const char* help, const OptionSpec* specs, int specCount,
                 int argc, char** argv, ParsedArgs* args, int* exitCode);

}  // namespace zelkimg
