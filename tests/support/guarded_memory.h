// Memory placed against no-access pages, so that any read or write past the
// end (or before the start) of a buffer faults at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelk {
namespace test {

// Which end of the buffer touches a guard page. The other end touches one
// too whenever the size is a whole number of pages.
enum class GuardSide { End, Start };

class GuardedBlock {
public:
    explicit GuardedBlock(std::size_t size, GuardSide side = GuardSide::End);
    ~GuardedBlock();
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;

    uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    uint8_t* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
    uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// An image of `rows` rows of `rowBytes` used bytes, `step` bytes apart
// (negative: bottom-up, row 0 at the highest address), in a guarded block
// that holds exactly the bytes from the lowest used byte to the highest.
class GuardedImage {
public:
    GuardedImage(int32_t rowBytes, int32_t rows, int32_t step, GuardSide side = GuardSide::End);

    uint8_t* row0() const { return row0_; }
    uint8_t* row(int32_t r) const { return row0_ + static_cast<std::ptrdiff_t>(r) * step_; }
    int32_t step() const { return step_; }
    int32_t rowBytes() const { return rowBytes_; }
    int32_t rows() const { return rows_; }
    uint8_t* block() const { return block_.data(); }
    std::size_t blockSize() const { return block_.size(); }

private:
    static std::size_t Span(int32_t rowBytes, int32_t rows, int32_t step);

    int32_t rowBytes_;
    int32_t rows_;
    int32_t step_;
    GuardedBlock block_;
    uint8_t* row0_;
};

std::size_t PageSize();

}  // namespace test
}  // namespace zelk
