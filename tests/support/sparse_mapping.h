// An anonymous private mapping reserved without backing store: only the
// pages a test touches cost memory, so images gigabytes long are cheap.
// POSIX only; header-only so the portable support library never sees it.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace zelk {
namespace test {

class SparseMapping {
public:
    // data() is null when the mapping is refused or `bytes` does not fit
    // this build's address space.
    explicit SparseMapping(uint64_t bytes) : size_(static_cast<size_t>(bytes)) {
        if (bytes != size_) return;
        void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p != MAP_FAILED) data_ = static_cast<uint8_t*>(p);
    }
    ~SparseMapping() {
        if (data_ != nullptr) munmap(data_, size_);
    }
    SparseMapping(const SparseMapping&) = delete;
    SparseMapping& operator=(const SparseMapping&) = delete;

    uint8_t* data() const { return data_; }

private:
    size_t size_;
    uint8_t* data_ = nullptr;
};

}  // namespace test
}  // namespace zelk
