// Built with -mavx2; called only after TrafficFloorSupported().
#include "traffic_floor.h"

#include <immintrin.h>

namespace zelk {
namespace bench {

namespace {

constexpr std::size_t kBlock = 64;

// Reads and writes advance together in proportion, so both streams are in
// flight for the whole call, whichever side is larger. The stored value
// depends on the loads, so neither can be dropped by the compiler.
template <bool kStream>
void MoveBytes(const uint8_t* src, std::size_t srcBytes, uint8_t* dst, std::size_t dstBytes) {
    const std::size_t srcBlocks = srcBytes / kBlock;
    const std::size_t dstBlocks = dstBytes / kBlock;
    const std::size_t steps = srcBlocks > dstBlocks ? srcBlocks : dstBlocks;
    __m256i acc = _mm256_setzero_si256();
    std::size_t readBlock = 0, writeBlock = 0;
    std::size_t readDebt = 0, writeDebt = 0;
    for (std::size_t step = 0; step < steps; ++step) {
        readDebt += srcBlocks;
        while (readDebt >= steps && readBlock < srcBlocks) {
            const __m256i* p = reinterpret_cast<const __m256i*>(src + readBlock * kBlock);
            acc = _mm256_xor_si256(acc, _mm256_loadu_si256(p));
            acc = _mm256_xor_si256(acc, _mm256_loadu_si256(p + 1));
            ++readBlock;
            readDebt -= steps;
        }
        writeDebt += dstBlocks;
        while (writeDebt >= steps && writeBlock < dstBlocks) {
            __m256i* q = reinterpret_cast<__m256i*>(dst + writeBlock * kBlock);
            if (kStream) {
                _mm256_stream_si256(q, acc);
                _mm256_stream_si256(q + 1, acc);
            } else {
                _mm256_storeu_si256(q, acc);
                _mm256_storeu_si256(q + 1, acc);
            }
            ++writeBlock;
            writeDebt -= steps;
        }
    }
    if (kStream) _mm_sfence();
    uint8_t tail = static_cast<uint8_t>(_mm256_extract_epi8(acc, 0));
    for (std::size_t i = srcBlocks * kBlock; i < srcBytes; ++i) tail ^= src[i];
    for (std::size_t i = dstBlocks * kBlock; i < dstBytes; ++i) dst[i] = tail;
}

}  // namespace

bool TrafficFloorSupported() { return __builtin_cpu_supports("avx2") != 0; }

void TrafficFloorStore(const uint8_t* src, std::size_t srcBytes, uint8_t* dst,
                       std::size_t dstBytes) {
    MoveBytes<false>(src, srcBytes, dst, dstBytes);
}

void TrafficFloorStream(const uint8_t* src, std::size_t srcBytes, uint8_t* dst,
                        std::size_t dstBytes) {
    // Non-temporal stores need 32-byte aligned addresses.
    if ((reinterpret_cast<uintptr_t>(dst) & 31u) != 0) {
        MoveBytes<false>(src, srcBytes, dst, dstBytes);
        return;
    }
    MoveBytes<true>(src, srcBytes, dst, dstBytes);
}

}  // namespace bench
}  // namespace zelk
