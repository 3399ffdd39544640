// zelkimg info: what the library is and what it runs on this processor.
#include <cstdio>
#include <string>

#include "ZelkImageUtils.h"
#include "commands/cli_args.h"
#include "commands/commands.h"
#include "commands/library_file.h"
#include "core/report.h"
#include "core/tier_text.h"
#include "cpu/cpu_probe.h"

namespace zelkimg {

namespace {

const char kHelp[] =
    "usage: zelkimg info\n"
    "\n"
    "Prints the version of the loaded ZelkImageUtils library and its file, the\n"
    "processor features the library looks at, and the tier it selects for\n"
    "this processor.\n"
    "\n"
    "  -q, --quiet  errors only on standard error (the report still prints)\n"
    "  --version    the version of zelkimg and the library\n";

struct FeatureName {
    uint64_t bit;
    const char* name;
};

const FeatureName kFeatures[] = {
    {zelk::CpuFeatureSse2, "SSE2"},
    {zelk::CpuFeatureSsse3, "SSSE3"},
    {zelk::CpuFeatureMovbe, "MOVBE"},
    {zelk::CpuFeatureSse41, "SSE4.1"},
    {zelk::CpuFeatureAvx, "AVX"},
    {zelk::CpuFeatureAvxOsSaved, "AVX-state-saved-by-OS"},
    {zelk::CpuFeatureAvx2Group, "AVX2+FMA+BMI1+BMI2"},
};

std::string FeatureList(zelk::CpuFeatureMask mask, bool present) {
    std::string list;
    for (const FeatureName& feature : kFeatures) {
        if (((mask & feature.bit) != 0) != present) continue;
        list += (list.empty() ? "" : " ") + std::string(feature.name);
    }
    return list.empty() ? "none" : list;
}

}  // namespace

int RunInfo(int argc, char** argv) {
    ParsedArgs args;
    int status = ExitOk;
    if (!StartCommand("info", kHelp, nullptr, 0, argc, argv, &args, &status)) return status;
    if (!args.positional.empty()) return ReportUsage("info", "takes no arguments");

    std::printf("ZelkImageUtils %d.%d.%d\n", GetMajorVersion(), GetMinorVersion(),
                GetBugfixVersion());
    std::printf("library file:        %s\n", LibraryFile().c_str());
    zelk::CpuFeatureMask mask = 0;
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
