// A small, seedable generator so failures reproduce on every platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelk {
namespace test {

class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next() {  // splitmix64
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi].
    int32_t Range(int32_t lo, int32_t hi) {
        return lo + static_cast<int32_t>(Next() % static_cast<uint64_t>(int64_t(hi) - lo + 1));
    }
    uint8_t Byte() { return static_cast<uint8_t>(Next() >> 56); }
    void Fill(uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) p[i] = Byte();
    }

private:
    uint64_t state_;
};

}  // namespace test
}  // namespace zelk
