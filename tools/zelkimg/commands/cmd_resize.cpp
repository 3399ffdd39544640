// zelkimg resize: PNG or JPEG pictures in, the resized pictures out; one
// file, or a batch into a folder on several threads.
#include <cstdio>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "ZelkImageUtils.h"
#include "commands/cli_args.h"
#include "commands/commands.h"
#include "commands/job_options.h"
#include "commands/output_format.h"
#include "commands/target_size.h"
#include "core/memory_budget.h"
#include "core/path_name.h"
#include "core/report.h"
#include "core/size_limit.h"
#include "io/atomic_output.h"
#include "io/file_system.h"
#include "io/image_output.h"
#include "io/picture_input.h"
#include "jobs/antialias_resize.h"
#include "jobs/orient.h"
#include "jobs/progress.h"
#include "jobs/worker_pool.h"

namespace zelkimg {

namespace {

const char kHelp[] =
    "usage: zelkimg resize IN OUT (--size SIZE | --fit WxH) [OPTIONS]\n"
    "       zelkimg resize IN... --out-dir DIR (--size SIZE | --fit WxH) [OPTIONS]\n"
    "\n"
    "Resizes PNG or JPEG images with ZelkImageUtils and writes them as 8-bit RGB.\n"
    "IN is a PNG or JPEG file (told apart by its contents) or - for standard\n"
    "input. OUT names the format: .png, .jpg or .jpeg, .rgb or .bgr (raw packed\n"
    "bytes, 3 a pixel, rows back to back); - writes to standard output (PNG\n"
    "unless --format says otherwise), but not to a terminal unless --force.\n"
    "\n"
    "  --size SIZE       WxH in pixels (the aspect ratio may change); 640x or x480\n"
    "                    keeps the aspect ratio; sides may be percentages of the\n"
    "                    source: 50% (both), 50%x25%, 50%x\n"
    "  --fit WxH         the largest size inside WxH with the source's aspect ratio\n"
    "  --shrink-only     with --size or --fit: a picture that already fits (no\n"
    "                    side larger than asked) keeps its size\n"
    "  --linear          bilinear interpolation with replicated borders (the default;\n"
    "                    the source must be at least 2x2 pixels)\n"
    "  --nearest         nearest-neighbour interpolation\n"
    "  --antialias       for bilinear reductions of more than 2x, first halve the\n"
    "                    picture with the library's exact twofold reduction (each\n"
    "                    pixel the mean of a 2x2 block) until it is within 2x of\n"
    "                    the target, then resize; the default\n"
    "  --no-antialias    one bilinear call of the library, as ResizeRGB24Linear does\n"
    "  --no-autorotate   keep the stored layout; by default the EXIF Orientation of\n"
    "                    a JPEG (APP1) or PNG (eXIf) is applied before resizing\n"
    "                    (sizes then refer to the picture as shown), and the output\n"
    "                    carries no orientation\n"
    "  --out-dir DIR     write each IN to DIR under its own name (DIR is created\n"
    "                    if missing), with the extension of --format when given\n"
    "                    (a.png becomes a.jpg); a failing file does not stop the\n"
    "                    others\n"
    "  --threads N       files resized at once (default: the number of cores)\n"
    "  --format FMT      png, jpeg, rgb or bgr, for a name that does not say it\n"
    "  --quality Q       JPEG quality, 1 to 100 (default 90)\n"
    "  --subsampling S   JPEG chroma: 444 (every sample), 422 (every second\n"
    "                    column) or 420 (one for each 2x2 block); default 444 at\n"
    "                    --quality 90 and above, 420 below\n"
    "  --png-level L     PNG zlib level, 0 (stored) to 9 (smallest); default 6.\n"
    "                    Each row takes the filter whose bytes, read as signed,\n"
    "                    sum smallest (libpng's adaptive rule); level 0 none\n"
    "  --force           write picture bytes to standard output even when it is\n"
    "                    a terminal\n"
    "  --max-pixels N    refuse pictures of more than N pixels, in or out\n"
    "                    (default 268435456), before any memory is taken\n"
    "  --max-memory N    what decoding may hold at once, over all threads: the\n"
    "                    pictures read (twice while one is turned upright) and\n"
    "                    the decoders' buffers (a progressive JPEG keeps every\n"
    "                    coefficient, 2 bytes a sample); N in bytes or with K, M\n"
    "                    or G (default 1G). A picture that needs more is refused\n"
    "                    from its header; files wait for each other rather than\n"
    "                    go over it\n"
    "  --lenient         write damaged files (data cut off or corrupt) as far as\n"
    "                    they decode, with a note, instead of failing them\n"
    "  -q, --quiet       errors only, no progress\n"
    "  --version         the version of zelkimg and the library\n"
    "\n"
    "Grey, palette, 16-bit and alpha images are read as 8-bit RGB, with a note\n"
    "saying what was converted. Colour chunks that describe sRGB (sRGB, and\n"
    "gAMA or cHRM with sRGB's values) lose nothing; other colour information\n"
    "(another gamma or other primaries, a PNG's or JPEG's ICC profile) is not\n"
    "carried over, and a note says so. A batch shows its progress (files\n"
    "done, rate, time left) when standard error is a terminal. An output\n"
    "appears only once it is complete; it may not be the input file, nor a\n"
    "symbolic link to a missing file. The output bytes do not depend on\n"
    "--threads.\n"
    "Exit status: 0 done, 1 the job failed (for a batch: any file failed),\n"
    "2 usage error (also: picture bytes refused for a terminal).\n";

// The number is the count of values an option takes. --format, --quality, --subsampling,
// --png-level and --force are not looked up in this file: the parsed arguments are handed whole to
// ChooseOutputSpec and NameForFormatOption.
const OptionSpec kOptions[] = {{"--size", 1},       {"--fit", 1},           {"--linear", 0},
                               {"--nearest", 0},    {"--antialias", 0},     {"--no-antialias", 0},
                               {"--out-dir", 1},    {"--threads", 1},       {"--format", 1},
                               {"--quality", 1},    {"--max-pixels", 1},    {"--max-memory", 1},
                               {"--lenient", 0},    {"--subsampling", 1},   {"--png-level", 1},
                               {"--force", 0},      {"--shrink-only", 0},   {"--no-autorotate", 0}};

// What holds for every file of a run. ReadSettings fills it once and the workers then share it by
// const reference, so nothing may change it while a batch runs. The format and its details can
// differ by file name and are kept apart, in an OutputSpec for each output.
struct ResizeSettings {
    TargetSpec target;
    bool nearest;
    bool antialias;
    bool autorotate;
    int64_t maxPixels;
    int64_t maxMemory;
    bool lenient;
};

// Raw BGR output of an RGB picture swaps the outer bytes of each pixel.
void SwapRedAndBlue(PictureBytes* pixels) {
    // The test adds 2 to i rather than subtracting 2 from the unsigned size, which would wrap to a
    // huge number for an empty buffer. The bytes 10, 20, 30 become 30, 20, 10; the middle one
    // stays.
    for (size_t i = 0; i + 2 < pixels->size(); i += 3) std::swap((*pixels)[i], (*pixels)[i + 2]);
}

std::string SizeText(int64_t width, int64_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// Resizes one file; reports its own errors. An impossible target size is a
// usage error for a single file (the command line asked for it) and an
// ordinary failure inside a batch (it depends on that file).
// The picture read is held against the budget, which files decoded at once
// share, until the file is done.
int ResizeFile(const std::string& input, const std::string& output, const OutputSpec& spec,
               const ResizeSettings& settings, MemoryBudget* budget, bool batch) {
    std::string error;
    // Done before the input is opened, so an output that is refused costs no decoding and leaves
    // the input untouched.
    int status = CheckOutputTarget(output, input, &error);
    if (status != ExitOk) {
        ReportFileError(output, error);
        // A single file passes on the exact status, which may be a usage error. In a batch every
        // refusal counts as a failed file.
        return batch ? ExitFailed : status;
    }
    MemoryLoan loan;  // given back after the picture is freed
    RgbImage source;
    PictureNotes notes;
    if (!ReadPictureFile(input, {settings.maxPixels, budget, settings.lenient}, &loan, &source,
                         &notes, &error)) {
        ReportFileError(input, error);
        return ExitFailed;
    }
    // This note and the two below do not change the exit status: a picture that was converted or
    // partly decoded still counts as done once it is written.
    if (!notes.damage.empty()) ReportNote(input + ": " + notes.damage + " (--lenient)");
    if (!notes.conversion.empty()) ReportNote(input + ": read as 8-bit RGB (" + notes.conversion + ")");
    if (!notes.colour.empty()) {
        ReportNote(input + ": colour information dropped (" + notes.colour +
                   "); the samples are written as stored");
    }
    // Must come before the target is worked out, because sizes refer to the upright picture: 50%
    // of a stored 4000x3000 that is shown as 3000x4000 is 1500x2000. The loan goes along because
    // turning holds the picture twice for a while.
    if (settings.autorotate && !ApplyOrientation(notes.orientation, &loan, &source, &error)) {
        ReportFileError(input, error);
        return ExitFailed;
    }
    int64_t width = 0;
    int64_t height = 0;
    ResolveTarget(settings.target, source.width, source.height, &width, &height);
    // ReadSettings could check only sizes given in full; a percentage or a missing side is known
    // only now. With the default limit of 268435456 pixels, 400% of 10000x8000 is 40000x32000, or
    // 1280000000 pixels, and is refused before the result takes any memory.
    if (!CheckPictureSize(width, height, settings.maxPixels, &error)) {
        const std::string problem = "target " + error;
        if (!batch) return ReportUsage("resize", problem);
        ReportFileError(input, problem);
        return ExitFailed;
    }
    // Tests the source, not the target, and after turning. A 1x500 picture fails here whatever
    // size is asked for, while --nearest accepts it.
    if (!settings.nearest && (source.width < 2 || source.height < 2)) {
        ReportFileError(input, "is " + SizeText(source.width, source.height) +
                                   "; bilinear resizing needs at least 2x2 pixels (try --nearest)");
        return ExitFailed;
    }
    // The sides are narrowed to 32 bits only after CheckPictureSize has accepted them. The pixels
    // start empty: the nearest branch sizes them itself, and the bilinear one leaves that to
    // ResizeLinear.
    RgbImage result = {static_cast<int32_t>(width), static_cast<int32_t>(height), {}};
    if (settings.nearest) {
        // width and height are 64-bit, so the byte count is calculated in 64 bits. A raised
        // --max-pixels can need that: 1000000000 pixels take 3000000000 bytes, more than a 32-bit
        // int holds.
        if (!ResizeBuffer(&result.pixels, 3 * width * height, &error)) {
            ReportError(error);
            return ExitFailed;
        }
        // Rows are packed without padding, so the stride is 3 bytes times the width, 1920 for a
        // row of 640 pixels. The library call answers 1 for success, and anything else fails the
        // file.
        if (ResizeRGB24Nearest(source.pixels.data(), 3 * source.width, source.width,
                               source.height, result.pixels.data(), 3 * result.width,
                               result.width, result.height) != 1) {
            ReportError("the library failed to resize " + input + " (" +
                        SizeText(source.width, source.height) + " to " +
                        SizeText(width, height) + ", nearest)");
            return ExitFailed;
        }
    } else if (!ResizeLinear(source, result.width, result.height, settings.antialias, &result,
                             &error)) {
        ReportFileError(input, error);
        return ExitFailed;
    }
    // Left until after resizing, since everything before it works on RGB. The swap is done in
    // place, so from here on the result is good only for writing.
    if (spec.format == OutputBgr) SwapRedAndBlue(&result.pixels);
    const int written =
        WriteImageFile(output, spec, result.pixels.data(), result.width, result.height, &error);
    // Only WriteFailed prints a message here. Any other result than WriteDone still makes the file
    // fail, without a second report from this function.
    if (written == WriteFailed) ReportFileError(output, error);
    return written == WriteDone ? ExitOk : ExitFailed;
}

// Turns the options into settings and reports the first problem found. The plain fields have no
// default values and early returns leave some of them unset, so the settings may be used only
// after ExitOk.
int ReadSettings(const ParsedArgs& args, ResizeSettings* settings) {
    const std::string* sizeText = FindOption(args, "--size");
    const std::string* fitText = FindOption(args, "--fit");
    // Contradictory options are refused, here and below, rather than letting the last one win, so
    // their order on the command line does not matter.
    if (sizeText != nullptr && fitText != nullptr) {
        return ReportUsage("resize", "--size and --fit exclude each other");
    }
    if (sizeText == nullptr && fitText == nullptr) {
        return ReportUsage("resize", "--size WxH or --fit WxH is required");
    }
    std::string error;
    // Just one of the two texts is present at this point, so the parser that runs gets a valid
    // pointer. Both fill the same target, and the steps after them need not know which option was
    // given.
    if (sizeText != nullptr ? !ParseTargetSize(*sizeText, &settings->target, &error)
                            : !ParseFitBox(*fitText, &settings->target, &error)) {
        return ReportUsage("resize", error);
    }
    settings->nearest = FindOption(args, "--nearest") != nullptr;
    if (settings->nearest && FindOption(args, "--linear") != nullptr) {
        return ReportUsage("resize", "--linear and --nearest exclude each other");
    }
    const bool noAntialias = FindOption(args, "--no-antialias") != nullptr;
    if (noAntialias && FindOption(args, "--antialias") != nullptr) {
        return ReportUsage("resize", "--antialias and --no-antialias exclude each other");
    }
    if (settings->nearest && FindOption(args, "--antialias") != nullptr) {
        return ReportUsage("resize", "--antialias is for bilinear resizing, not --nearest");
    }
    // Reduction in steps is the default for bilinear resizing and is off for --nearest. An
    // explicit --antialias therefore changes nothing except that it conflicts with the two options
    // checked above.
    settings->antialias = !settings->nearest && !noAntialias;
    settings->autorotate = FindOption(args, "--no-autorotate") == nullptr;
    settings->target.shrinkOnly = FindOption(args, "--shrink-only") != nullptr;
    if (!ReadMaxPixels(args, &settings->maxPixels, &error) ||
        !ReadMaxMemory(args, &settings->maxMemory, &error)) {
        return ReportUsage("resize", error);
    }
    settings->lenient = FindOption(args, "--lenient") != nullptr;
    // A size given in full is checked before any input is read.
    const TargetSpec& target = settings->target;
    // Only two sides in pixels give a size that is known without the source. A fit box, a
    // percentage or an omitted side depends on each picture and is checked in ResizeFile. For a
    // batch this means one usage error at the start instead of the same failure for every file.
    if (!target.fit && target.width.kind == SidePixels && target.height.kind == SidePixels &&
        !CheckPictureSize(target.width.amount, target.height.amount, settings->maxPixels, &error)) {
        return ReportUsage("resize", "target " + error);
    }
    return ExitOk;
}

// Creates the batch's folder when it is missing; returns ExitOk or the error reported.
int PrepareOutDir(const std::string& dir) {
    int error = 0;
    // A path that is neither a folder nor something else is taken as missing. If creating it
    // fails, MakeFolder has set error, and the message gives that reason.
    const PathKind kind = KindOfPath(dir, &error);
    if (kind == PathFolder) return ExitOk;
    if (kind == PathOther) {
        ReportFileError(dir, "is not a folder");
        return ExitFailed;
    }
    if (!MakeFolder(dir, &error)) {
        ReportFileError(dir, "cannot create the folder: " + SystemError(error));
        return ExitFailed;
    }
    return ExitOk;
}

// Works in two phases. First every output name and format is settled, and any problem there is a
// usage error that stops the batch before the folder is created or a picture is read. Then the
// files are resized in parallel, and a failing one no longer stops the others. The inputs must not
// be empty.
int ResizeBatch(const ParsedArgs& args, const std::vector<std::string>& inputs,
                const std::string& dir, const ResizeSettings& settings, int threads) {
    std::vector<std::string> outputs;
    std::vector<OutputSpec> specs;
    std::set<std::string> seen;
    std::string error;
    for (const std::string& input : inputs) {
        const std::string name = FileNameOf(input);
        // The output takes its name from the input, so there has to be one: "." and ".." would
        // point at a folder, the latter outside dir. Standard input has no name, and it is the
        // whole argument that is compared, so a file given as ./- is not taken for it.
        if (name.empty() || name == "." || name == ".." || input == "-") {
            return ReportUsage("resize", "'" + input + "' names no file to write into " + dir);
        }
        const std::string output = dir + "/" + NameForFormatOption(args, name);
        // insert reports false in second when the path is already there. Without this, x/a.png and
        // y/a.png would both become a.png in the folder and two workers would write the same file.
        // The name is compared after the extension has been changed, so clashes caused by --format
        // are found too.
        if (!seen.insert(output).second) {
            return ReportUsage("resize", "two inputs would both be written to " + output);
        }
        outputs.push_back(output);
        OutputSpec spec;
        if (!ChooseOutputSpec(args, outputs.back(), &spec, &error)) {
            return ReportUsage("resize", error);
        }
        specs.push_back(spec);
    }
    int status = PrepareOutDir(dir);
    if (status != ExitOk) return status;
    // One call is enough because all outputs lie in the same folder. It runs before the workers
    // start, so no temporary file of this batch exists yet.
    RemoveStaleTemporaries(outputs.front());
    // Both vectors get their full size now, because the tasks and the pool keep pointers and
    // references to their elements, which growing would invalidate. Each task writes its own int,
    // so the statuses need no lock.
    std::vector<int> statuses(inputs.size(), ExitOk);
    std::vector<int> done(inputs.size(), 0);
    // Shared by all tasks, which makes --max-memory a limit for the whole batch and not for each
    // thread.
    MemoryBudget budget;
    InitMemoryBudget(&budget, settings.maxMemory);
    Progress progress;
    ProgressStart(&progress, "resizing", int64_t(inputs.size()));
    WorkerPool pool;
    // No more workers than files: 8 threads for 3 files start 3.
    StartWorkers(&pool, threads < int(inputs.size()) ? threads : int(inputs.size()));
    for (size_t i = 0; i < inputs.size(); ++i) {
        // i is captured by value because the loop changes it while tasks are still waiting. The
        // rest is captured by reference and has to stay alive until StopWorkers returns.
        SubmitTask(&pool, [&, i] {
            statuses[i] = ResizeFile(inputs[i], outputs[i], specs[i], settings, &budget, true);
            ProgressStep(&progress);
        }, &done[i]);
    }
    // The order matters: tasks write the statuses and step the progress, so the pool is stopped
    // before the progress is finished and the statuses are counted.
    StopWorkers(&pool);
    ProgressFinish(&progress);
    size_t failed = 0;
    // Each failed file adds 1 whatever its status was, and the batch returns ExitFailed if there
    // is at least one. ResizeFile has already printed the reasons, so only the total is reported
    // here.
    for (int fileStatus : statuses) failed += fileStatus != ExitOk ? 1 : 0;
    if (failed == 0) return ExitOk;
    ReportError(std::to_string(failed) + " of " + std::to_string(inputs.size()) +
                " files failed; the others were written to " + dir);
    return ExitFailed;
}

}  // namespace

int RunResize(int argc, char** argv) {
    ParsedArgs args;
    int exitCode = ExitOk;
    if (!StartCommand("resize", kHelp, kOptions, int(std::size(kOptions)), argc, argv, &args, &exitCode)) {
        return exitCode;
    }
    const std::string* outDir = FindOption(args, "--out-dir");
    if (outDir == nullptr && args.positional.size() != 2) {
        return ReportUsage("resize", "needs IN and OUT (or IN... --out-dir DIR)");
    }
    // ResizeBatch relies on this, as it takes the first output without looking whether there is
    // one.
    if (outDir != nullptr && args.positional.empty()) {
        return ReportUsage("resize", "--out-dir needs at least one input file");
    }
    // An empty name would turn the output paths into "/" plus the file name, which is the root
    // folder.
    if (outDir != nullptr && outDir->empty()) return ReportUsage("resize", "--out-dir is empty");
    ResizeSettings settings;
    if ((exitCode = ReadSettings(args, &settings)) != ExitOk) return exitCode;
    int threads = 1;
    std::string error;
    // Parsed for a single file as well, so a bad --threads is a usage error there too, although
    // the number is then not used.
    if (!ParseThreadCount(FindOption(args, "--threads"), &threads, &error)) {
        return ReportUsage("resize", error);
    }
    if (outDir != nullptr) return ResizeBatch(args, args.positional, *outDir, settings, threads);
    OutputSpec spec;
    if (!ChooseOutputSpec(args, args.positional[1], &spec, &error)) {
        return ReportUsage("resize", error);
    }
    // Comes after the last usage check, so a mistyped command removes nothing.
    RemoveStaleTemporaries(args.positional[1]);
    // A single file has the whole budget to itself; a picture that needs more than that fails
    // instead of waiting.
    MemoryBudget budget;
    InitMemoryBudget(&budget, settings.maxMemory);
    return ResizeFile(args.positional[0], args.positional[1], spec, settings, &budget, false);
}

}  // namespace zelkimg
