// zelkimg resize: a PNG in, a resized RGB PNG out.
#include <cstdio>
#include <iterator>

#include "ZelkImageUtils.h"
#include "atomic_output.h"
#include "cli_args.h"
#include "commands.h"
#include "image_output.h"
#include "png_io.h"
#include "report.h"

namespace zelkimg {

namespace {

const char kHelp[] =
    "usage: zelkimg resize IN.png OUT.png --size WxH [--linear | --nearest]\n"
    "\n"
    "Resizes a PNG image with ZelkImageUtils and writes an 8-bit RGB PNG.\n"
    "\n"
    "  --size WxH   target size in pixels; 640x or x480 keeps the aspect ratio\n"
    "  --linear     bilinear interpolation with replicated borders (the default;\n"
    "               the source must be at least 2x2 pixels)\n"
    "  --nearest    nearest-neighbour interpolation\n"
    "\n"
    "Grey, palette, 16-bit and alpha images are read as 8-bit RGB, with a note\n"
    "saying what was converted. OUT appears only once it is complete; it may\n"
    "not be the input file.\n"
    "Exit status: 0 done, 1 the job failed, 2 usage error.\n";

const OptionSpec kOptions[] = {{"--size", 1}, {"--linear", 0}, {"--nearest", 0}};

// Fills an open side from the other one, keeping the source's aspect ratio
// (rounded to the nearest pixel, at least 1).
SizeArg ResolveTargetSize(SizeArg wanted, int32_t srcWidth, int32_t srcHeight) {
    if (wanted.height == 0) {
        wanted.height = (2 * wanted.width * srcHeight + srcWidth) / (2 * srcWidth);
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

int RunResize(int argc, char** argv) {
    ParsedArgs args;
    int exitCode = ExitOk;
    if (!StartCommand("resize", kHelp, kOptions, int(std::size(kOptions)), argc, argv, &args, &exitCode)) {
        return exitCode;
    }
    if (args.positional.size() != 2) return ReportUsage("resize", "needs IN.png and OUT.png");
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
    if (!ParseSizeArg(*sizeText, 1, &wanted, &error)) return ReportUsage("resize", error);
    if ((exitCode = CheckOutputTarget(output, input, &error)) != ExitOk) {
        ReportFileError(output, error);
        return exitCode;
    }

    RgbImage source;
    std::string conversion;
    if (!ReadPngFile(input, &source, &conversion, &error)) {
        ReportFileError(input, error);
        return ExitFailed;
    }
    if (!conversion.empty()) ReportNote(input + ": read as 8-bit RGB (" + conversion + ")");
    const SizeArg target = ResolveTargetSize(wanted, source.width, source.height);
    if (!ImageSizeFits(target.width, target.height)) {
        return ReportUsage("resize", "target size " + SizeText(target.width, target.height) +
                                         " is out of range (" + ImageSizeLimitText() + ")");
    }
    if (!nearest && (source.width < 2 || source.height < 2)) {
        ReportFileError(input, "is " + SizeText(source.width, source.height) +
                                   "; bilinear resizing needs at least 2x2 pixels (try --nearest)");
        return ExitFailed;
    }

    RgbImage result = {static_cast<int32_t>(target.width), static_cast<int32_t>(target.height), {}};
    if (!ResizeBuffer(&result.pixels, 3 * target.width * target.height, &error)) {
        ReportError(error);
        return ExitFailed;
    }
    const auto resize = nearest ? ResizeRGB24Nearest : ResizeRGB24Linear;
    if (resize(source.pixels.data(), 3 * source.width, source.width, source.height,
               result.pixels.data(), 3 * result.width, result.width, result.height) != 1) {
        ReportError("the library failed to resize " + input + " (" +
                    SizeText(source.width, source.height) + " to " +
                    SizeText(result.width, result.height) + (nearest ? ", nearest)" : ", linear)"));
        return ExitFailed;
    }
    if (!WriteImageFile(output, OutputPng, result.pixels.data(), result.width, result.height,
                        &error)) {
        ReportFileError(output, error);
        return ExitFailed;
    }
    return ExitOk;
}

}  // namespace zelkimg
