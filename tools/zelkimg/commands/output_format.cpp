/*
 * Decides what format an output is written in and with which settings. ChooseOutputSpec weighs the
 * file extension against --format, then has ReadFormatOptions check the options that belong to one
 * format, and last refuses to send picture data to a terminal. That order matters, since the later
 * steps depend on the chosen format. NameForFormatOption works the other way round and fits a name
 * to --format. Both recognise names through FormatNamed, so extensions and option values share one
 * spelling list.
 */
#include "commands/output_format.h"

#include "commands/cli_args.h"
#include "io/image_output.h"
#include "io/input_stream.h"
#include "jobs/output_names.h"

namespace zelkimg {

namespace {

// Leaves *format alone when the name is unknown, so callers must look at the result before using
// it.
int FormatNamed(const std::string& name, OutputFormat* format) {
    if (name == "png") *format = OutputPng;
    else if (name == "jpg" || name == "jpeg") *format = OutputJpeg;
    else if (name == "rgb") *format = OutputRgb;
    else if (name == "bgr") *format = OutputBgr;
    else return 0;
    return 1;
}

// The extension a name is given for each format.
const char* FormatExtension(OutputFormat format) {
    switch (format) {
    case OutputPng: return "png";
    case OutputJpeg: return "jpg";
    case OutputRgb: return "rgb";
    case OutputBgr: return "bgr";
    }
    return "";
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

// A whole number from low to high, of at most three digits.
int ParseBounded(const std::string& text, int low, int high, int* value) {
    int64_t parsed = 0;
    // The length test also refuses padded numbers such as "0090". *value is written only on
    // success, so a default already stored there survives a bad text.
    if (text.size() > 3 || !ParseWholeCount(text, &parsed) || parsed < low || parsed > high) {
        return 0;
    }
    *value = static_cast<int>(parsed);
    return 1;
}

int ChromaNamed(const std::string& name, JpegChroma* chroma) {
    if (name == "444") *chroma = Chroma444;
    else if (name == "422") *chroma = Chroma422;
    else if (name == "420") *chroma = Chroma420;
    else return 0;
    return 1;
}

// The options that only one output format takes, checked against it.
int ReadFormatOptions(const ParsedArgs& args, OutputSpec* spec, std::string* error) {
    spec->quality = kDefaultJpegQuality;
    spec->pngLevel = kDefaultPngLevel;
    const std::string* quality = FindOption(args, "--quality");
    const std::string* subsampling = FindOption(args, "--subsampling");
    const std::string* level = FindOption(args, "--png-level");
    // An option for another format is an error even if its value is valid. When both JPEG options
    // are given, the message names --quality.
    if ((quality != nullptr || subsampling != nullptr) && spec->format != OutputJpeg) {
        *error = std::string(quality != nullptr ? "--quality" : "--subsampling") +
                 " is for JPEG output only";
        return 0;
    }
    if (level != nullptr && spec->format != OutputPng) {
        *error = "--png-level is for PNG output only";
        return 0;
    }
    if (quality != nullptr && !ParseBounded(*quality, 1, 100, &spec->quality)) {
        *error = "quality '" + *quality + "' is not a whole number from 1 to 100";
        return 0;
    }
    // Has to follow the parsing of --quality, because the default depends on it: 90 and up gives
    // 4:4:4, 85 gives 4:2:0. An explicit --subsampling then overrides it.
    spec->subsampling = spec->quality >= kFullChromaQuality ? Chroma444 : Chroma420;
    if (subsampling != nullptr && !ChromaNamed(*subsampling, &spec->subsampling)) {
        *error = "subsampling '" + *subsampling + "' is not 444, 422 or 420";
        return 0;
    }
    if (level != nullptr && !ParseBounded(*level, 0, 9, &spec->pngLevel)) {
        *error = "--png-level '" + *level + "' is not a zlib level from 0 to 9";
        return 0;
    }
    return 1;
}

}  // namespace
// An unknown --format returns the name unchanged, as this function has no way to report an error;
// ChooseOutputSpec refuses the same value with a message.
std::string NameForFormatOption(const ParsedArgs& args, const std::string& name) {
    const std::string* option = FindOption(args, "--format");
    OutputFormat wanted = OutputPng;
    if (option == nullptr || !FormatNamed(*option, &wanted)) return name;
    const std::string extension = ExtensionOf(name);
    OutputFormat named = OutputPng;
    // Formats are compared, not spellings, so a.jpeg is kept for --format jpg.
    if (FormatNamed(extension, &named) && named == wanted) return name;
    // The extra 1 is the dot: "a.png" has 5 characters, less 3 and 1 leaves "a". A name without an
    // extension is kept whole.
    const size_t kept = extension.empty() ? name.size() : name.size() - extension.size() - 1;
    return name.substr(0, kept) + "." + FormatExtension(wanted);
}

int ChooseOutputSpec(const ParsedArgs& args, const std::string& output, OutputSpec* spec,
                     std::string* error) {
    const std::string* option = FindOption(args, "--format");
    // Standard output has no extension, which leaves knownExtension false and lets --format or the
    // PNG default decide.
    const std::string extension = IsStdioName(output) ? "" : ExtensionOf(output);
    OutputFormat named = OutputPng;
    const bool knownExtension = FormatNamed(extension, &named);
    if (option != nullptr) {
        if (!FormatNamed(*option, &spec->format)) {
            *error = "unknown format '" + *option + "' (png, jpeg, rgb or bgr)";
            return 0;
        }
        // A y4m name is refused here whatever --format says, since no output format matches it.
        // Unknown extensions pass, and --format alone decides for them.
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
    spec->newFileMode = args.newFileMode;
    // Needs spec->format, set by the branches above, to tell which options are allowed.
    if (!ReadFormatOptions(args, spec, error)) return 0;
    // Only output "-" is tested, and a redirected stream passes. --force skips the terminal test.
    if (IsStdioName(output) && FindOption(args, "--force") == nullptr && StdoutIsTerminal()) {
        *error = std::string("refusing to write ") + FormatText(spec->format) +
                 " data to a terminal (redirect standard output, or give --force)";
        return 0;
    }
    return 1;
}

}  // namespace zelkimg
