// The fuzzer's bytes read as the arguments of one call: small integers in
// a range, flags, and whatever is left as pixel data. Reading past the end
// gives zeros, so every input is a valid description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "guarded_memory.h"

namespace zelk {
namespace fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    uint32_t Bits(int count) {
        uint32_t value = 0;
        for (int i = 0; i < (count + 7) / 8; ++i) value = (value << 8) | Byte();
        return count >= 32 ? value : value & ((1u << count) - 1);
    }
    // Uniform enough in [lo, hi].
    int32_t Range(int32_t lo, int32_t hi) {
        const uint64_t span = uint64_t(int64_t(hi) - lo) + 1;
        return int32_t(lo + int64_t(Bits(32) % span));
    }
    bool Flag() { return (Byte() & 1) != 0; }
    uint8_t Byte() { return offset_ < size_ ? data_[offset_++] : 0; }
    // Fills `bytes` from the rest of the input, repeating it, or with a
    // counting pattern when nothing is left.
    void Fill(uint8_t* out, std::size_t bytes) {
        const std::size_t left = size_ - offset_;
        for (std::size_t i = 0; i < bytes; ++i) {
            out[i] = left > 0 ? data_[offset_ + i % left] : uint8_t(i * 37 + 11);
        }
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// A step of `rowBytes` plus 0 to 63 bytes of padding, of either sign: any
// row length can then start every row on a 32-byte boundary, as the
// kernels' aligned and streaming stores ask.
inline int32_t TakeStep(FuzzInput& in, int32_t rowBytes) {
    const int32_t step = rowBytes + in.Range(0, 63);
    return in.Flag() ? -step : step;
}

inline test::GuardSide TakeSide(FuzzInput& in) {
    return in.Flag() ? test::GuardSide::Start : test::GuardSide::End;
}

// A crash with a message, so that libFuzzer records the input.
[[noreturn]] inline void Mismatch(const char* what) {
    std::fprintf(stderr, "fuzz mismatch: %s\n", what);
    std::abort();
}

}  // namespace fuzz
}  // namespace zelk
