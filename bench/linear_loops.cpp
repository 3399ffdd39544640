#include "linear_loops.h"

#include <cstdint>
#include <set>
#include <vector>

#include "cpu/dispatch.h"
#include "resize/linear_routines.h"
#include "resize/resize_spec.h"

namespace zelk {
namespace bench {

namespace {

// Destination positions of one axis off its border strips: [first, end).
struct Interior {
    int32_t first;
    int32_t end;
};

Interior InteriorOf(const AxisMap& map) {
    return {map.lowBorderCount, map.dstLength - map.highBorderCount};
}

}  // namespace

bool CountLinearLoops(const BenchJob& job, LinearLoops* loops) {
    *loops = {0, 0, 0, 0};
    const ImageSize src{job.srcWidth, job.srcHeight};
    const ImageSize dst{job.dstWidth, job.dstHeight};
    uint32_t specSize = 0, setupSize = 0;
    if (kQueryResizeSizesTable[TierAvx2](src, dst, InterpolationLinear, 0, &specSize,
                                         &setupSize) != StatusOk) {
        return false;
    }
    std::vector<uint8_t> spec(specSize);
    if (kInitResizeLinearTable[TierAvx2](src, dst, spec.data()) != StatusOk) return false;
    const ResizeSpec* record = LocateResizeSpec(spec.data());
    const AxisMap& columns = record->horizontalMap;
    const AxisMap& rows = record->verticalMap;
    const Interior across = InteriorOf(columns);
    const Interior down = InteriorOf(rows);
    const uint32_t n = static_cast<uint32_t>(across.end - across.first);
    const int32_t height = down.end - down.first;
    std::vector<int32_t> offsets(n);
    std::vector<int16_t> channelWeights(3 * static_cast<size_t>(n));
    for (uint32_t j = 0; j < n; ++j) {
        offsets[j] = 3 * columns.indexTable[across.first + j];
        for (int k = 0; k < 3; ++k) {
            channelWeights[3 * j + k] = columns.weightTable[2 * (across.first + j) + 1];
        }
    }
    const int16_t* pairs = columns.weightTable + 2 * across.first;
    const int16_t* vWeights = rows.weightTable + down.first;
    const int32_t* upper = rows.indexTable + down.first;
    const int64_t rowBytes = 3 * static_cast<int64_t>(job.srcWidth);

    LinearTapPlan taps;
    avx2::PlanLinearTaps(offsets.data(), pairs, n, rowBytes, vWeights, height, &taps);
    if (taps.blocks > 0) {
        // Every row in a chain: each row alone on its pair and the next row
        // alone on the pair one lower (3:2). Then the chain's columns after
        // the blocks take the horizontal pass on its three rows and the
        // vertical pass on its two.
        const double tail = n - taps.blocks * taps.blockColumns;
        for (int32_t i = 0; i < height; i += 2) {
            const bool chain = i + 1 < height && upper[i + 1] == upper[i] + 1 &&
                               !(i + 2 < height && upper[i + 2] == upper[i] + 1);
            if (!chain) return false;
            loops->tapChainBlocks += taps.blocks;
            loops->horizontalBlocks += 3 * tail / 16;
            loops->verticalSteps += 2 * 3 * tail / 64;
        }
        return true;
    }
    avx2::LinearWindowPlan windows;
    avx2::PlanLinearWindows(offsets.data(), n, rowBytes, channelWeights.data(), &windows);
    if (windows.blocks == 0) return false;
    // The two passes: one horizontal pass per source row the interior
    // reads, one vertical pass per interior row.
    std::set<int32_t> sourceRows;
    for (int32_t i = 0; i < height; ++i) {
        sourceRows.insert(upper[i]);
        sourceRows.insert(upper[i] + 1);
    }
    const double passes = static_cast<double>(sourceRows.size());
    const uint32_t done = windows.blocks * windows.blockColumns;
    loops->windowRegisters = passes * 3 * done / 16;
    loops->horizontalBlocks = passes * (n - done) / 16.0;
    loops->verticalSteps = height * 3.0 * n / 64;
    return true;
}

}  // namespace bench
}  // namespace zelk
