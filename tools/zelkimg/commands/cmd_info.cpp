// zelkimg info: what the library is and what it runs on this processor.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "ZelkImageUtils.h"
#include "commands/cli_args.h"
#include "commands/commands.h"
#include "commands/job_options.h"
#include "commands/library_file.h"
#include "core/report.h"
#include "core/size_limit.h"
#include "core/tier_text.h"
#include "cpu/cpu_probe.h"
#include "io/file_system.h"
#include "io/frame_source.h"
#include "io/input_stream.h"
#include "io/picture_input.h"
#include "io/y4m_header.h"
#include "jobs/orient.h"

namespace zelkimg {

namespace {

const char kHelp[] =
    "usage: zelkimg info\n"
    "       zelkimg info FILE... [OPTIONS]\n"
    "\n"
    "Without a file: prints the version of the loaded ZelkImageUtils library and\n"
    "its file, the processor features the library looks at, and the tier it\n"
    "selects for this processor.\n"
    "\n"
    "With files: what zelkimg reads in each. For a PNG or JPEG picture: the\n"
    "stored size, the EXIF Orientation (JPEG APP1, PNG eXIf) and the size the\n"
    "picture is shown at (what resize works on unless --no-autorotate), what\n"
    "reading it as 8-bit RGB converts, and the colour information the output\n"
    "would not carry. For a y4m clip: the frame size, the number of frames,\n"
    "the XCOLORRANGE tag and the interlacing. A file that cannot be read is\n"
    "reported and the others still are (exit status 1). Pictures are read as\n"
    "resize reads them, with the same limits:\n"
    "\n"
    "  --max-pixels N  refuse pictures of more than N pixels (default 268435456)\n"
    "  --max-memory N  what decoding a picture may hold, as for resize (default 1G)\n"
    "  --lenient       describe a damaged picture (data cut off or corrupt) and\n"
    "                  what is wrong with it, instead of failing it\n"
    "  -q, --quiet     errors only on standard error (the report still prints)\n"
    "  --version       the version of zelkimg and the library\n";

// The number after each name is how many values the option takes. The names are looked up again as
// plain strings, so a spelling changed here must be changed in the lookups too.
const OptionSpec kOptions[] = {{"--max-pixels", 1}, {"--max-memory", 1}, {"--lenient", 0}};

struct FeatureName {
    uint64_t bit;
    const char* name;
};

// Rows print in this order, and a new row shows up in both feature lists without further code. AVX
// has two rows because the processor can offer it while the operating system does not save its
// registers, and AVX code needs both.
const FeatureName kFeatures[] = {
    {zelk::CpuFeatureSse2, "SSE2"},
    {zelk::CpuFeatureSsse3, "SSSE3"},
    {zelk::CpuFeatureMovbe, "MOVBE"},
    {zelk::CpuFeatureSse41, "SSE4.1"},
    {zelk::CpuFeatureAvx, "AVX"},
    {zelk::CpuFeatureAvxOsSaved, "AVX-state-saved-by-OS"},
    {zelk::CpuFeatureAvx2Group, "AVX2+FMA+BMI1+BMI2"},
};

// Lists the features whose bit is set when present is true, and those whose bit is clear when it
// is false, so two calls with the same mask split the table between them. With only the SSE2 and
// SSSE3 bits set, true gives "SSE2 SSSE3" and false gives the other five names. An empty result
// reads "none".
std::string FeatureList(zelk::CpuFeatureMask mask, bool present) {
    std::string list;
    for (const FeatureName& feature : kFeatures) {
        if (((mask & feature.bit) != 0) != present) continue;
        // The name becomes a std::string first because two C strings cannot be joined with +.
        list += (list.empty() ? "" : " ") + std::string(feature.name);
    }
    return list.empty() ? "none" : list;
}

std::string SizeText(int64_t width, int64_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// Pads the label to 20 characters so that the values line up. The longest label used here, "colour
// information:", has 19, and one of more than 20 would push its value out of the column.
void PrintField(const char* name, const std::string& value) {
    std::printf("  %-20s%s\n", name, value.c_str());
}

int DescribeClip(const std::string& path) {
    FrameSource source;
    std::string error;
    if (!OpenFrameSource(path, &source, &error)) {
        ReportFileError(path, error);
        return ExitFailed;
    }
    std::printf("%s: y4m, 4:2:0\n", path.c_str());
    PrintField("frame size:", SizeText(source.layout.width, source.layout.height));
    // Taken straight after opening, before any frame is read, so what is left is the whole clip. A
    // negative estimate prints as "unknown".
    const int64_t frames = EstimateFramesLeft(source);
    PrintField("frames:", frames >= 0 ? std::to_string(frames) : "unknown");
    PrintField("range:", source.colorRange.empty() ? "not tagged"
                                                  : source.colorRange + " (XCOLORRANGE)");
    // A value other than 'p' is shown behind an I, so 't' prints as "It". The std::string around
    // "I" matters: adding a char to a bare literal would move the pointer instead of appending.
    PrintField("interlacing:", source.interlace == 'p' ? "progressive"
                                                       : std::string("I") + source.interlace);
    CloseFrameSource(&source);
    return ExitOk;
}

// Reads the picture through the same ReadPictureFile call as resize, so the limits apply here as
// well and damage in the picture data can be reported. The picture is not turned; the upright size
// is only calculated.
int DescribePicture(const std::string& path, const DecodeLimits& limits) {
    // Declared before the image so that it is destroyed after it: the memory counts against the
    // budget until the pixels are gone.
    MemoryLoan loan;
    RgbImage image;
    PictureNotes notes;
    std::string error;
    if (!ReadPictureFile(path, limits, &loan, &image, &notes, &error)) {
        ReportFileError(path, error);
        return ExitFailed;
    }
    std::printf("%s: %s\n", path.c_str(), notes.format.c_str());
    PrintField("stored size:", SizeText(image.width, image.height));
    int32_t shownWidth = 0;
    int32_t shownHeight = 0;
    // An Orientation of 6 is a quarter turn, so a stored 4000x3000 is shown as 3000x4000. For 0,
    // meaning no orientation was found, the result is not printed.
    OrientedSize(notes.orientation, image.width, image.height, &shownWidth, &shownHeight);
    PrintField("orientation:", notes.orientation == 0
                                   ? "none given"
                                   : std::to_string(notes.orientation) + ", " +
                                         OrientationText(notes.orientation) + ": shown " +
                                         SizeText(shownWidth, shownHeight));
    PrintField("read as 8-bit RGB:", notes.conversion.empty() ? "as stored" : notes.conversion);
    PrintField("colour information:", notes.colour.empty() ? "sRGB (nothing to carry over)"
                                                           : notes.colour + ", not carried over");
    // Unlike the fields above, this one has no text for the empty case and the line is left out.
    if (!notes.damage.empty()) PrintField("damage:", notes.damage);
    return ExitOk;
}

// A y4m clip by its magic word, anything else as a picture. Only a regular
// file is looked at twice; a pipe or a device is read once, as a picture.
int DescribeFile(const std::string& path, const DecodeLimits& limits) {
    struct stat info;
    // stat follows symbolic links, so a link to a regular file counts as regular. When stat fails,
    // the code goes on: opening fails too or the bytes decide, and DescribePicture reports a file
    // that cannot be read.
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return DescribePicture(path, limits);
    }
    FILE* file = OpenFileForReading(path);
    // Exactly the length of the magic word, with no room for a closing zero, which memcmp does not
    // need.
    char start[9] = {};
    const size_t got = file != nullptr ? std::fread(start, 1, sizeof start, file) : 0;
    // Closed before the choice is made, because both describers open the path again and start from
    // its first byte.
    if (file != nullptr) std::fclose(file);
    // The length is tested first so that a short file is not matched on the zeros left in the
    // buffer: one of 5 bytes gives got = 5 and goes to the picture reader.
    return got == sizeof start && std::memcmp(start, kY4mMagic, sizeof start) == 0
               ? DescribeClip(path)
               : DescribePicture(path, limits);
}

}  // namespace

// Has two modes. With file names it describes each in turn and prints nothing about the library;
// without any it reports on the library and the processor. All arguments are checked before the
// first line of the report.
int RunInfo(int argc, char** argv) {
    ParsedArgs args;
    int status = ExitOk;
    if (!StartCommand("info", kHelp, kOptions, int(std::size(kOptions)), argc, argv, &args,
                      &status)) {
        return status;
    }
    for (const std::string& path : args.positional) {
        // Files are examined by name and may be opened twice, which standard input does not allow.
        // One such name refuses the whole command, even among good files.
        if (IsStdioName(path)) return ReportUsage("info", "reads named files, not standard input");
    }
    int64_t maxPixels = 0;
    int64_t maxMemory = 0;
    std::string error;
    if (!ReadMaxPixels(args, &maxPixels, &error) || !ReadMaxMemory(args, &maxMemory, &error)) {
        return ReportUsage("info", error);
    }
    if (!args.positional.empty()) {
        // One budget serves all files, but they are read one after another and each loan ends with
        // its DescribePicture call, so every picture can use the full amount.
        MemoryBudget budget;
        InitMemoryBudget(&budget, maxMemory);
        const DecodeLimits limits = {maxPixels, &budget, FindOption(args, "--lenient") != nullptr};
        for (const std::string& path : args.positional) {
            // A failure is remembered and the loop goes on; a later success does not reset the
            // status.
            if (DescribeFile(path, limits) != ExitOk) status = ExitFailed;
        }
        return status;
    }

    std::printf("ZelkImageUtils %d.%d.%d\n", GetMajorVersion(), GetMinorVersion(),
                GetBugfixVersion());
    // The labels from here on are padded by hand to 21 characters, so a new line needs the same
    // width.
    std::printf("library file:        %s\n", LibraryFile().c_str());
    zelk::CpuFeatureMask mask = 0;
    // A result of 0 means that there is no CPUID instruction, in which case the mask is not
    // listed. The tier is still chosen from both values, so this processor gets a tier line as
    // well.
    const int32_t probed = zelk::ProbeCpuFeatures(&mask);
    if (probed == 0) {
        std::printf("processor features:  none (no CPUID instruction)\n");
    } else {
        std::printf("processor features:  %s\n", FeatureList(mask, true).c_str());
        std::printf("features missing:    %s\n", FeatureList(mask, false).c_str());
    }
    const int tier = zelk::ChooseTier(probed, mask);
    std::printf("selected tier:       %s\n", TierText(tier).c_str());
    return ExitOk;
}

}  // namespace zelkimg
