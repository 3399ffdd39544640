/*
 * Builds the file names of a frame sequence and reads frame numbers back out of such names.
 * CheckFramePattern and ExpandPattern both rely on ParseConversion, so what is accepted and what
 * is expanded agree. A name with a '%' should pass CheckFramePattern before it is expanded.
 * CheckNumberedOutputs works in reverse: it lists the output folder, turns the entries into frame
 * numbers and compares the files in range with the input.
 */
#include "jobs/output_names.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "core/path_name.h"
#include "io/file_system.h"

namespace zelkimg {

namespace {

// Position of the dot that starts the extension, or npos. A leading dot
// names a hidden file and starts no extension.
size_t ExtensionDot(const std::string& path) {
    const size_t dot = path.rfind('.');
    // A dot before the file name belongs to a folder: a.b/clip has no extension.
    if (dot == std::string::npos || dot <= FileNameStart(path)) return std::string::npos;
    return dot;
}

// A frame number conversion at text[pos] ('%'): its length and field width.
int ParseConversion(const std::string& text, size_t pos, size_t* length, int* width) {
    size_t i = pos + 1;
    int digits = 0;
    *width = 0;
    // The zero is optional, because ExpandPattern pads with zeros either way: %4d and %04d both
    // give 0007.
    if (i < text.size() && text[i] == '0') ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 2) {
        *width = *width * 10 + (text[i] - '0');
        ++i;
        ++digits;
    }
    // Two digits are read at most, so %12d fails on its width and %123d on the '3' where a 'd' is
    // needed.
    if (i >= text.size() || text[i] != 'd' || *width > 9) return 0;
    *length = i + 1 - pos;
    return 1;
}

// The file name of frame `frame` when the pattern is well formed.
std::string ExpandPattern(const std::string& pattern, int64_t frame) {
    std::string name;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            name += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            name += '%';
            ++i;
            continue;
        }
        size_t length = 0;
        int width = 0;
        if (!ParseConversion(pattern, i, &length, &width)) return name + pattern.substr(i);
        char number[32];
        // A width of 0 adds no padding, so plain %d gives 7; a number wider than its field is kept
        // whole.
        std::snprintf(number, sizeof number, "%0*lld", width, static_cast<long long>(frame));
        name += number;
        i += length - 1;
    }
    return name;
}

// The frame number a file name of the sequence stands for, or -1.
int64_t FrameOfName(const std::string& output, const std::string& name) {
    size_t digitsStart = std::string::npos;
    const std::string base = NumberedOutputName(output, 0).substr(FileNameStart(output));
    // The number is where the name of frame 0 first differs from frame 1's.
    const std::string other = NumberedOutputName(output, 1).substr(FileNameStart(output));
    // For f_%04d.png, f_0000.png and f_0001.png first differ at index 5; stepping back over the
    // zeros then puts the number's start at 2.
    for (size_t i = 0; i < base.size() && i < other.size(); ++i) {
        if (base[i] != other[i]) {
            digitsStart = i;
            break;
        }
    }
    if (digitsStart == std::string::npos) return -1;
    while (digitsStart > 0 && base[digitsStart - 1] == '0') --digitsStart;
    if (name.compare(0, digitsStart, base, 0, digitsStart) != 0) return -1;
    int64_t frame = 0;
    size_t i = digitsStart;
    // Stopping at twelve digits keeps frame far below the int64_t limit.
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i - digitsStart < 12) {
        frame = frame * 10 + (name[i] - '0');
        ++i;
    }
    if (i == digitsStart) return -1;
    // Formatting the number again rejects names with other padding: f_7.png reads as 7, but frame
    // 7 of f_%04d.png is f_0007.png.
    return NumberedOutputName(output, frame).substr(FileNameStart(output)) == name ? frame : -1;
}

}  // namespace

int HasFramePattern(const std::string& output) {
    return output.find('%') != std::string::npos;
}

int CheckFramePattern(const std::string& output, std::string* error) {
    const size_t nameStart = FileNameStart(output);
    int conversions = 0;
    for (size_t i = 0; i < output.size(); ++i) {
        if (output[i] != '%') continue;
        if (i + 1 < output.size() && output[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t length = 0;
        int width = 0;
        if (i < nameStart || !ParseConversion(output, i, &length, &width)) {
            *error = "the name " + output +
                     " holds a '%' that is not a frame number in the file name (%d or %04d; "
                     "%% for a percent sign)";
            return 0;
        }
        ++conversions;
        i += length - 1;
    }
    // A name such as a%%.png gets here with no conversion at all.
    if (conversions != 1) {
        *error = "the name " + output + " must hold exactly one frame number (%d or %04d)";
        return 0;
    }
    return 1;
}

std::string NumberedOutputName(const std::string& output, int64_t frame) {
    if (HasFramePattern(output)) return ExpandPattern(output, frame);
    char number[32];
    // Four digits is a minimum: frame 12345 gives _12345.
    std::snprintf(number, sizeof number, "_%04lld", static_cast<long long>(frame));
    const size_t dot = ExtensionDot(output);
    if (dot == std::string::npos) return output + number;
    return output.substr(0, dot) + number + output.substr(dot);
}

std::string ExtensionOf(const std::string& path) {
    const size_t dot = ExtensionDot(path);
    std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

int CheckNumberedOutputs(const std::string& output, const std::string& input, int64_t first,
                         int64_t last, std::string* error) {
    FileIdentity inputFile;
    // An input that cannot be identified leaves nothing to compare with, so the check passes.
    if (!IdentifyFile(input, &inputFile)) return 1;
    // The input, if it is one of the names, is in the output's folder now.
    const std::string folder = FolderOfPath(output);
    std::vector<std::string> names;
    if (!ListFolder(folder, &names)) return 1;  // the writes report the folder's problem
    // Going through the folder's entries instead of the frame numbers keeps the work bounded when
    // the range has no end.
    for (const std::string& name : names) {
        const int64_t frame = FrameOfName(output, name);
        // Entries not recognised as frames come back as -1 and drop out here, as long as first is
        // not negative.
        if (frame < first || (last >= 0 && frame > last)) continue;
        const std::string path = (folder == "/" ? "" : folder) + "/" + name;
        FileIdentity file;
        if (IdentifyFile(path, &file) && SameFile(file, inputFile)) {
            *error = "the name of frame " + std::to_string(frame) + ", " +
                     NumberedOutputName(output, frame) + ", is the input file; refusing to overwrite it";
            return 0;
        }
    }
    return 1;
}

}  // namespace zelkimg
