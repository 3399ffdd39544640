// The readers of zelkimg, fuzzed: the first byte picks a reader, the rest
// is the file it reads (through a memory file). Any input must end in a
// clean success or a clean error message, never a crash, a leak or an
// unbounded allocation. A new reader is one line of kReaders.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/image.h"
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

// PNG or JPEG, as the tool tells them apart; the pixel limit keeps a
// declared size from costing the fuzzer more than a few megabytes.
void ReadPicture(const std::string& path) {
    zelkimg::MemoryBudget budget;
    zelkimg::InitMemoryBudget(&budget, zelkimg::kDefaultMaxMemory);
    zelkimg::MemoryLoan loan;
    zelkimg::RgbImage image;
    zelkimg::PictureNotes notes;
    std::string error;
    zelkimg::ReadPictureFile(path, {int64_t(1) << 22, &budget, false}, &loan, &image, &notes,
                             &error);
}

// The stream header, then up to three frames.
void ReadY4m(const std::string& path) {
    zelkimg::FrameSource source{};
    std::string error;
    if (zelkimg::OpenFrameSource(path, &source, &error) != 1) return;
    if (source.isY4m && source.layout.frameBytes <= (64 << 20)) {
        std::vector<uint8_t> frame(static_cast<size_t>(source.layout.frameBytes));
        for (int i = 0; i < 3 && zelkimg::ReadNextFrame(&source, frame.data(), &error) == 1; ++i) {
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
