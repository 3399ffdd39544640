/*
 * Places test data against inaccessible pages, so that an access crossing the guarded end faults
 * at once instead of going unnoticed. GuardedBlock owns the mapping and releases it in its
 * destructor; GuardedImage sizes such a block for rows at a signed step and finds row 0 in it. A
 * failed mapping or protection call aborts the program, so no test runs without its guards.
 */
#include "guarded_memory.h"

#include <cstdlib>
#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zelk {
namespace test {

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "guarded memory: %s failed\n", what);
    std::abort();
}

uint8_t* MapPages(std::size_t bytes) {
#if defined(_WIN32)
    void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (p == nullptr) Fail("VirtualAlloc");
#else
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) Fail("mmap");
#endif
    return static_cast<uint8_t*>(p);
}

void ProtectNone(uint8_t* page, std::size_t bytes) {
#if defined(_WIN32)
    DWORD old;
    if (!VirtualProtect(page, bytes, PAGE_NOACCESS, &old)) Fail("VirtualProtect");
#else
    if (mprotect(page, bytes, PROT_NONE) != 0) Fail("mprotect");
#endif
}

void Unmap(uint8_t* p, std::size_t bytes) {
#if defined(_WIN32)
    (void)bytes;
    // MEM_RELEASE requires a size of 0 and the address VirtualAlloc returned, hence mapping_
    // rather than data_.
    VirtualFree(p, 0, MEM_RELEASE);
#else
    munmap(p, bytes);
#endif
}

}  // namespace

std::size_t PageSize() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

GuardedBlock::GuardedBlock(std::size_t size, GuardSide side) : size_(size) {
    const std::size_t page = PageSize();
    const std::size_t bodyPages = (size + page - 1) / page;
    mappingSize_ = (bodyPages + 2) * page;
    mapping_ = MapPages(mappingSize_);
    ProtectNone(mapping_, page);
    ProtectNone(mapping_ + (bodyPages + 1) * page, page);
    uint8_t* body = mapping_ + page;
    // With 4096-byte pages, 5000 bytes take 2 body pages; at the end side data starts 3192 bytes
    // in, so byte 5000 is the first of the trailing guard. At the start side, those 3192 bytes of
    // slack follow the data and overruns into them do not fault.
    data_ = side == GuardSide::Start ? body : body + bodyPages * page - size;
}

GuardedBlock::~GuardedBlock() { Unmap(mapping_, mappingSize_); }

std::size_t GuardedImage::Span(int32_t rowBytes, int32_t rows, int32_t step) {
    if (rows <= 0 || rowBytes <= 0) return 0;
    const int64_t stride = step < 0 ? -int64_t(step) : int64_t(step);
    // The last row counts only its own bytes, so the trailing guard can sit right behind its last
    // pixel: 5 rows of 27 bytes at step -30 span 147.
    return static_cast<std::size_t>(stride * (rows - 1) + rowBytes);
}

GuardedImage::GuardedImage(int32_t rowBytes, int32_t rows, int32_t step, GuardSide side)
    : rowBytes_(rowBytes),
      rows_(rows),
      step_(step),
      block_(Span(rowBytes, rows, step), side),
      row0_(step < 0 ? block_.data() + static_cast<std::ptrdiff_t>(-int64_t(step)) * (rows - 1)
                     : block_.data()) {}

}  // namespace test
}  // namespace zelk
