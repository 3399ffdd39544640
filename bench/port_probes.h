// The vector throughputs of the core the benchmark runs on, each measured
// by a loop of independent 256-bit operations of one kind: what the fair
// compute limit of the bilinear resize divides its operation counts by.
// Built with -mavx2; called only after TrafficFloorSupported().
#pragma once

namespace zelk {
namespace bench {

// Operations per cycle.
struct PortThroughput {
    double multiply;         // vpmaddubsw (as vpmulhrsw, vpmulhw, vpmullw)
    double shuffle;          // vpshufb (as vpackuswb, vpermq)
    double multiplyShuffle;  // the two mixed half and half
    double add;              // vpaddw (as vpsubw, vpblendd)
    double load;             // 32-byte loads from the first-level cache
    double store;            // 32-byte stores into it
};

// Each probe is timed against a chain of dependent additions run right
// after it, so that a change of clock between probes does not count.
PortThroughput MeasurePortThroughput();

}  // namespace bench
}  // namespace zelk
