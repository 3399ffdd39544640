/*
 * Turns a command's arguments into a ParsedArgs and its option texts into checked numbers. A
 * command enters through StartCommand, which runs ParseArgs over the command's option table and
 * settles help, version and quiet. The command then looks up values with FindOption and hands them
 * to the size, range or count parsers. These share ParseCount, which moves a position through the
 * text so that callers can see where the digits stopped. Size and range results are stored only
 * once the whole text is accepted.
 */
#include "commands/cli_args.h"

#include <cstdio>

#include "core/report.h"
#include "core/version_text.h"
#include "io/atomic_output.h"

namespace zelkimg {

namespace {

// Names must match exactly, so abbreviations are not recognised. Any inline value has to be cut
// off before the lookup.
const OptionSpec* FindSpec(const OptionSpec* specs, int specCount, const std::string& name) {
    for (int i = 0; i < specCount; ++i) {
        if (name == specs[i].name) return &specs[i];
    }
    return nullptr;
}

// Parses digits at text[*pos...]; at most 9 of them, so no overflow.
int ParseCount(const std::string& text, size_t* pos, int64_t* value) {
    size_t start = *pos;
    int64_t result = 0;
    while (*pos < text.size() && text[*pos] >= '0' && text[*pos] <= '9') {
        // A tenth digit fails the parse instead of being left unread, so 999999999 is the largest
        // count. Leading zeros use up digits too.
        if (*pos - start >= 9) return 0;
        result = result * 10 + (text[*pos] - '0');
        ++*pos;
    }
    if (*pos == start) return 0;
    *value = result;
    return 1;
}

}  // namespace

// Trailing text fails the call, yet value is already stored by then: 12x leaves 12 behind with a
// return of 0. Callers must test the result first.
int ParseWholeCount(const std::string& text, int64_t* value) {
    size_t pos = 0;
    return ParseCount(text, &pos, value) && pos == text.size();
}

int ParseArgs(int argc, char** argv, const OptionSpec* specs, int specCount, ParsedArgs* out,
              std::string* error) {
    // Callers pass a ParsedArgs whose integer fields are uninitialised, so every field is set
    // before parsing.
    out->positional.clear();
    out->options.clear();
    out->help = 0;
    out->version = 0;
    out->quiet = 0;
    out->newFileMode = 0;
    bool optionsEnded = false;
    // Parsing starts at index 0, so argv must begin after the program and command names.
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone dash is shorter than 2 characters and counts as positional, which lets it stand
        // for standard input or output.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            out->positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            // Parsing goes on after help, so an unknown option later on the line is still an
            // error.
            out->help = 1;
            continue;
        }
        if (arg == "--version") {
            out->version = 1;
            continue;
        }
        if (arg == "-q" || arg == "--quiet") {
            out->quiet = 1;
            continue;
        }
        std::string value;
        bool inlineValue = false;
        const size_t equals = arg.find('=');
        // The split is at the first equals sign: --size=4x4 becomes --size and 4x4. An empty text
        // after the sign still counts as a given value.
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
            inlineValue = true;
        }
        const OptionSpec* spec = FindSpec(specs, specCount, arg);
        if (spec == nullptr) {
            *error = "unknown option '" + arg + "'";
            return 0;
        }
        if (spec->takesValue && !inlineValue) {
            if (i + 1 >= argc) {
                *error = "option " + arg + " needs a value";
                return 0;
            }
            // The next argument is taken as it stands, even if it begins with a dash, and the loop
            // then skips it.
            value = argv[++i];
        } else if (!spec->takesValue && inlineValue) {
            *error = "option " + arg + " takes no value";
            return 0;
        }
        if (FindOption(*out, spec->name) != nullptr) {
            *error = "option " + arg + " given twice";
            return 0;
        }
        out->options.push_back({arg, value});
    }
    return 1;
}

// The pointer refers into args and lasts only while its options stay unchanged. A flag without a
// value yields an empty string, so test for null, not for content.
const std::string* FindOption(const ParsedArgs& args, const char* name) {
    for (const ParsedOption& option : args.options) {
        if (option.name == name) return &option.value;
    }
    return nullptr;
}

int ParseSizeArg(const std::string& text, int allowOpen, SizeArg* out, std::string* error) {
    const std::string malformed =
        "size '" + text + "' is not of the form " + (allowOpen ? "WxH, Wx or xH" : "WxH");
    const size_t cross = text.find_first_of("xX");
    if (cross == std::string::npos) {
        *error = malformed;
        return 0;
    }
    SizeArg size = {0, 0};
    size_t pos = 0;
    // For x480 the width is skipped and stays 0. Comparing pos with cross catches digits that stop
    // early, as in 6a0x480.
    if (cross > 0 && (!ParseCount(text, &pos, &size.width) || pos != cross)) {
        *error = malformed;
        return 0;
    }
    pos = cross + 1;
    // For 640x nothing follows the cross, so the height stays 0. A second cross, as in 1x2x3,
    // stops the digits early and is refused.
    if (pos < text.size() && (!ParseCount(text, &pos, &size.height) || pos != text.size())) {
        *error = malformed;
        return 0;
    }
    const bool widthOpen = cross == 0;
    const bool heightOpen = cross + 1 == text.size();
    if ((widthOpen || heightOpen) && !allowOpen) {
        *error = "size '" + text + "' needs both a width and a height";
        return 0;
    }
    if (widthOpen && heightOpen) {
        *error = "size '" + text + "' gives neither a width nor a height";
        return 0;
    }
    // A typed 0 would look like an open side to callers, so 0x480 is refused while x480 passes.
    if ((!widthOpen && size.width == 0) || (!heightOpen && size.height == 0)) {
        *error = "size '" + text + "' has a zero side";
        return 0;
    }
    *out = size;
    return 1;
}

int ParseFrameRange(const std::string& text, FrameRange* out, std::string* error) {
    const std::string malformed = "frame range '" + text + "' is not of the form A-B, A- or A";
    // A last frame of -1 means no end: 5- gives 5 and -1, while 5 alone gives 5 and 5.
    FrameRange range = {0, -1};
    size_t pos = 0;
    if (!ParseCount(text, &pos, &range.first)) {
        *error = malformed;
        return 0;
    }
    if (pos == text.size()) {
        range.last = range.first;
    } else if (text[pos] != '-') {
        *error = malformed;
        return 0;
    } else if (++pos < text.size() &&
               (!ParseCount(text, &pos, &range.last) || pos != text.size())) {
        *error = malformed;
        return 0;
    }
    if (range.last >= 0 && range.last < range.first) {
        *error = "frame range '" + text + "' ends before it starts";
        return 0;
    }
    *out = range;
    return 1;
}

int StartCommand(const char* command, const char* help, const OptionSpec* specs, int specCount,
                 int argc, char** argv, ParsedArgs* args, int* exitCode) {
    std::string error;
    if (!ParseArgs(argc, argv, specs, specCount, args, &error)) {
        *exitCode = ReportUsage(command, error);
        return 0;
    }
    // Help is tested first, so it wins when version is asked for as well.
    if (args->help) {
        std::fputs(help, stdout);
        *exitCode = ExitOk;
        return 0;
    }
    if (args->version) {
        PrintVersion(stdout);
        *exitCode = ExitOk;
        return 0;
    }
    if (args->quiet) SetQuiet(1);
    args->newFileMode = NewFileMode();
    return 1;
}

}  // namespace zelkimg
