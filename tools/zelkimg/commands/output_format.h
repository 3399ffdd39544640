// The format of an output, taken from its name (.png, .jpg or .jpeg,
// .rgb, .bgr) or from --format, and the JPEG quality.
#pragma once

#include <string>

#include "commands/cli_args.h"
#include "io/image_output.h"

namespace zelkimg {

constexpr int kDefaultJpegQuality = 90;

// From --format png|jpeg|rgb|bgr and --quality 1-100: chooses the format of output "-" (standard output: PNG unless --format
// says otherwise) or of a named file. A name whose extension is unknown,
// missing or .y4m needs --format; a --format that contradicts a known
// extension is refused. --quality only goes with JPEG. Returns 1, or 0
// with *error set (a usage error).
int ChooseOutputSpec(const ParsedArgs& args, const std::string& output, OutputSpec* spec,
                     std::string* error);

}  // namespace zelkimg
