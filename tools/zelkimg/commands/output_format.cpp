#include "commands/output_format.h"

#include "commands/cli_args.h"
#include "io/input_stream.h"
#include "jobs/output_names.h"

namespace zelkimg {

namespace {

int FormatNamed(const std::string& name, OutputFormat* format) {
    if (name == "png") *format = OutputPng;
    else if (name == "jpg" || name == "jpeg") *format = OutputJpeg;
    else if (name == "rgb") *format = OutputRgb;
    else if (name == "bgr") *format = OutputBgr;
    else return 0;
    return 1;
}

const char* FormatText(OutputFormat format) {
    switch (format) {
    case OutputPng: return "PNG";
    case OutputJpeg: return "JPEG";
    case OutputRgb: return "raw RGB";
    case OutputBgr: return "raw BGR";
    }
    return "?";
}

int ParseQuality(const std::string& text, int* quality) {
    int64_t value = 0;
    if (text.size() > 3 || !ParseWholeCount(text, &value) || value < 1 || value > 100) return 0;
    *quality = static_cast<int>(value);
    return 1;
}

}  // namespace

int ChooseOutputSpec(const ParsedArgs& args, const std::string& output, OutputSpec* spec,
                     std::string* error) {
    const std::string* option = FindOption(args, "--format");
    const std::string extension = IsStdioName(output) ? "" : ExtensionOf(output);
    OutputFormat named = OutputPng;
    const bool knownExtension = FormatNamed(extension, &named);
    if (option != nullptr) {
        if (!FormatNamed(*option, &spec->format)) {
            *error = "unknown format '" + *option + "' (png, jpeg, rgb or bgr)";
            return 0;
        }
        if ((knownExtension && named != spec->format) || extension == "y4m") {
            *error = "the name " + output + " says " +
                     (knownExtension ? std::string(FormatText(named)) : "y4m") +
                     ", but --format says " + FormatText(spec->format);
            return 0;
        }
    } else if (IsStdioName(output)) {
        spec->format = OutputPng;
    } else if (knownExtension) {
        spec->format = named;
    } else if (extension == "y4m") {
        *error = "y4m is not an output format (write .png, .jpg, .rgb or .bgr)";
        return 0;
    } else {
        *error = "cannot tell the output format from the name " + output +
                 " (end it in .png, .jpg, .jpeg, .rgb or .bgr, or give --format)";
        return 0;
    }
    spec->quality = kDefaultJpegQuality;
    spec->newFileMode = args.newFileMode;
    const std::string* quality = FindOption(args, "--quality");
    if (quality != nullptr && spec->format != OutputJpeg) {
        *error = "--quality is for JPEG output only";
        return 0;
    }
    if (quality != nullptr && !ParseQuality(*quality, &spec->quality)) {
        *error = "quality '" + *quality + "' is not a whole number from 1 to 100";
        return 0;
    }
    return 1;
}

}  // namespace zelkimg
