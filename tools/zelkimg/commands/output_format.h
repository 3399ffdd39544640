// The format of an output, taken from its name (.png, .jpg or .jpeg,
// .rgb, .bgr) or from --format, and the options of that format: JPEG
// quality and chroma subsampling, PNG compression level.
#pragma once

#include <string>

#include "commands/cli_args.h"
#include "io/image_output.h"

namespace zelkimg {

constexpr int kDefaultJpegQuality = 90;
// From this quality up, JPEG keeps every chroma sample (4:4:4); below it,
// one for each 2x2 block (4:2:0), where the loss hides among the others.
constexpr int kFullChromaQuality = 90;
// zlib's own default: files about as small as level 9 gives, much sooner.
constexpr int kDefaultPngLevel = 6;

// From --format png|jpeg|rgb|bgr: chooses the format of output "-"
// (standard output: PNG unless --format says otherwise) or of a named
// file. A name whose extension is unknown, missing or .y4m needs --format;
// a --format that contradicts a known extension is refused. --quality
// 1-100 and --subsampling 444|422|420 only go with JPEG, --png-level 0-9
// only with PNG. Output "-" is refused when standard output is a terminal,
// unless --force is given. Returns 1, or 0 with *error set (a usage error).
int ChooseOutputSpec(const ParsedArgs& args, const std::string& output, OutputSpec* spec,
                     std::string* error);

// The name a batch writes a file under: with --format, the extension
// becomes the format's (a.png -> a.jpg, photo -> photo.jpg) unless it
// already names it (a.jpeg stays); without, the name as it is.
std::string NameForFormatOption(const ParsedArgs& args, const std::string& name);

}  // namespace zelkimg
