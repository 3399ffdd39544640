// The readers of zelkimg, fuzzed as the tool runs them: the first byte
// picks a reader, the rest is the file it reads (through a memory file).
// The limits are the tool's defaults (--max-pixels, --max-memory), so a
// declared size costs what the tool would let it cost; libFuzzer's memory
// limit (tests/fuzz/CMakeLists.txt) then makes any input that takes far
// more memory than its bytes account for a finding, like a crash or a
// leak. A new reader is one line of kReaders.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/decode_limits.h"
#include "core/image.h"
#include "core/size_limit.h"
#include "io/frame_source.h"
#include "io/picture_input.h"

namespace {

std::string MemoryFile(const uint8_t* data, size_t size) {
    const int fd = memfd_create("zelkimg-fuzz", 0);
    if (fd < 0) return "";
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

void ClosePath(const std::string& path) {
    close(std::stoi(path.substr(path.rfind('/') + 1)));
}

void ReadPictureWithin(const std::string& path, int64_t memory, bool lenient) {
    zelkimg::MemoryBudget budget;
    zelkimg::InitMemoryBudget(&budget, memory);
    zelkimg::MemoryLoan loan;
    zelkimg::RgbImage image;
    zelkimg::PictureNotes notes;
    std::string error;
    zelkimg::ReadPictureFile(path, {zelkimg::kDefaultMaxPixels, &budget, lenient}, &loan, &image,
                             &notes, &error);
}

// PNG or JPEG, as the tool tells them apart, with the tool's defaults.
void ReadPicture(const std::string& path) {
    ReadPictureWithin(path, zelkimg::kDefaultMaxMemory, false);
}

// Damaged files decoded as far as they go. A lenient read of a file that
// declares a huge picture fills all of it, as the tool does: the budget is
// kept small so that this stays within the memory limit.
void ReadPictureLeniently(const std::string& path) {
    ReadPictureWithin(path, int64_t{64} << 20, true);
}

// The stream header, then up to four frames into buffers the way the tool
// allocates them: at the default size limit, committed only as frames
// arrive.
void ReadY4m(const std::string& path) {
    zelkimg::FrameSource source{};
    std::string error;
    if (zelkimg::OpenFrameSource(path, &source, &error) != 1) return;
    zelkimg::PixelBuffer frame;
    if (source.isY4m &&
        zelkimg::CheckPictureSize(source.layout.width, source.layout.height,
                                  zelkimg::kDefaultMaxPixels, &error) &&
        zelkimg::AllocatePixels(&frame, source.layout.frameBytes, &error)) {
        for (int i = 0; i < 4 && zelkimg::ReadNextFrame(&source, frame.get(), &error) == 1; ++i) {
        }
        zelkimg::SourceAtEnd(&source);
    }
    zelkimg::CloseFrameSource(&source);
}

struct Reader {
    const char* name;
    void (*read)(const std::string& path);
};

const Reader kReaders[] = {
    {"picture", ReadPicture},
    {"y4m", ReadY4m},
    {"picture, lenient", ReadPictureLeniently},
};
constexpr size_t kReaderCount = sizeof(kReaders) / sizeof(kReaders[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Reader& reader = kReaders[data[0] % kReaderCount];
    const std::string path = MemoryFile(data + 1, size - 1);
    if (path.empty()) return 0;
    reader.read(path);
    ClosePath(path);
    return 0;
}
