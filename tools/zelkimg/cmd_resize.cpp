// zelkimg resize: a PNG or JPEG in, the resized picture out.
#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

#include "ZelkImageUtils.h"
#include "atomic_output.h"
#include "cli_args.h"
#include "commands.h"
#include "image_output.h"
#include "output_format.h"
#include "picture_input.h"
#include "size_limit.h"
#include "report.h"

namespace zelkimg {

namespace {

const char kHelp[] =
    "usage: zelkimg resize IN OUT --size WxH [--linear | --nearest]\n"
    "\n"
    "Resizes a PNG or JPEG image with ZelkImageUtils and writes it as 8-bit RGB.\n"
    "IN is a PNG or JPEG file (told apart by its contents) or - for standard\n"
    "input. OUT names the format: .png, .jpg or .jpeg, .rgb or .bgr (raw packed\n"
    "bytes, 3 a pixel, rows back to back); - writes to standard output (PNG\n"
    "unless --format says otherwise).\n"
    "\n"
    "  --size WxH        target size in pixels; 640x or x480 keeps the aspect ratio\n"
    "  --linear          bilinear interpolation with replicated borders (the default;\n"
    "                    the source must be at least 2x2 pixels)\n"
    "  --nearest         nearest-neighbour interpolation\n"
    "  --format FMT      png, jpeg, rgb or bgr, for a name that does not say it\n"
    "  --quality Q       JPEG quality, 1 to 100 (default 90)\n"
    "  --max-pixels N    refuse pictures of more than N pixels, in or out\n"
    "                    (default 268435456), before any memory is taken\n"
    "\n"
    "Grey, palette, 16-bit and alpha images are read as 8-bit RGB, with a note\n"
    "saying what was converted; colour information (gAMA, iCCP, cHRM, sRGB, a\n"
    "JPEG's ICC profile) is not carried over, and a note says so. OUT appears\n"
    "only once it is complete; it may not be the input file, nor a symbolic\n"
    "link to a missing file.\n"
    "Exit status: 0 done, 1 the job failed, 2 usage error.\n";

// The second value tells ParseArgs whether the option consumes a value. Help, version and quiet
// are missing here because ParseArgs handles them itself, and each name must match the text passed
// to FindOption.
const OptionSpec kOptions[] = {{"--size", 1},   {"--linear", 0},  {"--nearest", 0},
                               {"--format", 1}, {"--quality", 1}, {"--max-pixels", 1}};

// Raw BGR output of an RGB picture swaps the outer bytes of each pixel.
void SwapRedAndBlue(std::vector<uint8_t>* pixels) {
    // Testing i + 2 against the size, rather than i against size() - 2, keeps an empty vector from
    // wrapping the unsigned subtraction. With 6 bytes, i takes 0 and 3 and the loop ends at 6.
    for (size_t i = 0; i + 2 < pixels->size(); i += 3) std::swap((*pixels)[i], (*pixels)[i + 2]);
}

// Fills an open side from the other one, keeping the source's aspect ratio
// (rounded to the nearest pixel, at least 1).
SizeArg ResolveTargetSize(SizeArg wanted, int32_t srcWidth, int32_t srcHeight) {
    // A zero marks the open side, and ParseSizeArg lets at most one side be open. Adding half the
    // divisor rounds to nearest: 100x on a 300x200 source gives (2 * 100 * 200 + 300) / 600 = 67.
    // The arithmetic is 64-bit, and sides of at most 9 digits keep the products in range.
    if (wanted.height == 0) {
        wanted.height = (2 * wanted.width * srcHeight + srcWidth) / (2 * srcWidth);
        // A very flat source can round to nothing: 10x on 1000x20 gives 1400 / 2000 = 0, which
        // becomes 1.
        if (wanted.height < 1) wanted.height = 1;
    } else if (wanted.width == 0) {
        wanted.width = (2 * wanted.height * srcWidth + srcHeight) / (2 * srcHeight);
        if (wanted.width < 1) wanted.width = 1;
    }
    return wanted;
}

std::string SizeText(int64_t width, int64_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

// Checks run from cheap to costly: the command line, then the output target, then reading the
// input, and only then the result buffer. Usage errors therefore show up before any picture is
// decoded.
int RunResize(int argc, char** argv) {
    ParsedArgs args;
    int exitCode = ExitOk;
    // A return of 0 covers answered help and version requests as well as usage errors, so exitCode
    // may be ExitOk here.
    if (!StartCommand("resize", kHelp, kOptions, int(std::size(kOptions)), argc, argv, &args, &exitCode)) {
        return exitCode;
    }
    if (args.positional.size() != 2) return ReportUsage("resize", "needs IN and OUT");
    const std::string& input = args.positional[0];
    const std::string& output = args.positional[1];
    const std::string* sizeText = FindOption(args, "--size");
    if (sizeText == nullptr) return ReportUsage("resize", "--size WxH is required");
    const bool nearest = FindOption(args, "--nearest") != nullptr;
    if (nearest && FindOption(args, "--linear") != nullptr) {
        return ReportUsage("resize", "--linear and --nearest exclude each other");
    }
    std::string error;
    SizeArg wanted;
    // Passing 1 for allowOpen accepts 640x and x480. The open side stays 0 until the source size
    // is known.
    if (!ParseSizeArg(*sizeText, 1, &wanted, &error)) return ReportUsage("resize", error);
    OutputSpec spec;
    int64_t maxPixels = 0;
    if (!ChooseOutputSpec(args, output, &spec, &error) || !ReadMaxPixels(args, &maxPixels, &error)) {
        return ReportUsage("resize", error);
    }
    // A size given in full is checked before the input is read.
    if (wanted.width > 0 && wanted.height > 0 &&
        !CheckPictureSize(wanted.width, wanted.height, maxPixels, &error)) {
        return ReportUsage("resize", "target " + error);
    }
    // The code is passed on as it comes, since the check may tell a usage error from a failed job.
    if ((exitCode = CheckOutputTarget(output, input, &error)) != ExitOk) {
        ReportFileError(output, error);
        return exitCode;
    }

    RgbImage source;
    PictureNotes notes;
    if (!ReadPictureFile(input, maxPixels, &source, &notes, &error)) {
        ReportFileError(input, error);
        return ExitFailed;
    }
    if (!notes.conversion.empty()) ReportNote(input + ": read as 8-bit RGB (" + notes.conversion + ")");
    if (!notes.colour.empty()) {
        ReportNote(input + ": colour information dropped (" + notes.colour +
                   "); the samples are written as stored");
    }
    // An open side can be filled only now, because it depends on the decoded source's proportions.
    const SizeArg target = ResolveTargetSize(wanted, source.width, source.height);
    // For an open size this is the first check of the target. With a 100x100 source, 20000x
    // becomes 20000x20000, or 400000000 pixels, above the default limit. It also has to precede
    // the casts to int32_t below, as a derived side can exceed that type.
    if (!CheckPictureSize(target.width, target.height, maxPixels, &error)) {
        return ReportUsage("resize", "target " + error);
    }
    // Refusing thin sources here gives the user a precise message and lets a later refusal by the
    // library be reported as lack of memory.
    if (!nearest && (source.width < 2 || source.height < 2)) {
        ReportFileError(input, "is " + SizeText(source.width, source.height) +
                                   "; bilinear resizing needs at least 2x2 pixels (try --nearest)");
        return ExitFailed;
    }

    RgbImage result = {static_cast<int32_t>(target.width), static_cast<int32_t>(target.height), {}};
    // The target sides are 64-bit, so the byte count is computed without narrowing: 640x360 needs
    // 691200 bytes.
    if (!ResizeBuffer(&result.pixels, 3 * target.width * target.height, &error)) {
        ReportError(error);
        return ExitFailed;
    }
    // Both library functions have the same signature, so one pointer serves for the single call
    // below.
    const auto resize = nearest ? ResizeRGB24Nearest : ResizeRGB24Linear;
    // The strides are 3 times the width because rows are packed without padding. Only a return of
    // 1 counts as success.
    if (resize(source.pixels.data(), 3 * source.width, source.width, source.height,
               result.pixels.data(), 3 * result.width, result.width, result.height) != 1) {
        // The sizes were checked, so the library's refusal means that its
        // own tables or work memory could not be allocated.
        ReportError("the library could not resize " + input + " (" +
                    SizeText(source.width, source.height) + " to " +
                    SizeText(result.width, result.height) + (nearest ? ", nearest" : ", linear") +
                    "): out of memory");
        return ExitFailed;
    }
    // The swap happens in place after resizing, so from here on the buffer is BGR and must go only
    // to the BGR writer. The other formats take it in RGB order.
    if (spec.format == OutputBgr) SwapRedAndBlue(&result.pixels);
    // The writer has more than two outcomes. Only WriteFailed prints an error here, but anything
    // other than WriteDone still ends with ExitFailed.
    const int written =
        WriteImageFile(output, spec, result.pixels.data(), result.width, result.height, &error);
    if (written == WriteFailed) ReportFileError(output, error);
    return written == WriteDone ? ExitOk : ExitFailed;
}

}  // namespace zelkimg
