// The command line of `zelkimg convert`, read into the job it asks for.
#pragma once

#include "commands/cli_args.h"
#include "jobs/convert_job.h"

namespace zelkimg {

extern const OptionSpec kConvertOptions[];
extern const int kConvertOptionCount;

// Returns ExitOk, or the usage error already reported.
int ReadConvertJob(const ParsedArgs& args, ConvertJob* job);

}  // namespace zelkimg
