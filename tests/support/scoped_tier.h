// Runs the dispatched routines linked into a test program at a chosen tier
// for one scope, through the engine's internal tier variable (never
// exported by the libraries). Real routines only at tiers the processor has.
#pragma once

#include "cpu/cpu_probe.h"

namespace zelk {
namespace test {

class ScopedTier {
public:
    explicit ScopedTier(int tier) : saved_(selectedTier) { selectedTier = tier; }
    ~ScopedTier() { selectedTier = saved_; }
    ScopedTier(const ScopedTier&) = delete;
    ScopedTier& operator=(const ScopedTier&) = delete;

private:
    int32_t saved_;
};

}  // namespace test
}  // namespace zelk
