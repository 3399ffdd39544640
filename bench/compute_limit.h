// The compute limit of the AVX2 bilinear resize: its per-value arithmetic
// run on register-resident data, with no loads or stores, so that only the
// core's vector throughput bounds it. Built with -mavx2; called only after
// TrafficFloorSupported().
#pragma once

#include <cstdint>

namespace zelk {
namespace bench {

struct LinearWork {
    uint64_t horizontalBlocks;  // sixteen row-buffer values each
    uint64_t verticalBlocks;    // sixteen destination bytes each
};

// The interior's horizontal and vertical work of a bilinear resize of
// three-channel rows, counted as the row loop does it (one horizontal pass
// per new source row, two when the upper row is new as well).
LinearWork CountLinearWork(int srcWidth, int srcHeight, int dstWidth, int dstHeight);

// Runs that many blocks of the arithmetic; returns a value that depends on
// every result, so nothing can be left out.
uint32_t RunLinearArithmetic(const LinearWork& work);

// The core's clock in GHz, from a chain of dependent integer additions
// (one per cycle on every x86 core of this century).
double MeasureClockGhz();
// The seconds such a chain of `adds` additions (a multiple of 8) takes.
double AddChainSeconds(uint64_t adds);

}  // namespace bench
}  // namespace zelk
