// The heap behind the engine's AlignedAlloc in test programs: the C
// library's heap, with a script that can fail a chosen allocation or refuse
// requests above a size, and a record of what was asked for. Linked into
// every test program in place of the library's own allocator table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelk {
namespace test {

struct HeapRecord {
    int32_t allocations = 0;             // requests since the script was set
    std::vector<std::size_t> requests;   // their sizes, in order
    int32_t releases = 0;                // release calls since then, null pointers included
    int64_t liveBlocks = 0;              // blocks handed out and not released, ever
};

// From now on, allocation number `failAt` (1 = the next one; 0 = none)
// returns null, as does every request of more than `refuseAbove` bytes.
void ScriptHeap(int32_t failAt, std::size_t refuseAbove = SIZE_MAX);
// Back to the plain heap; the request record is cleared.
void ResetHeap();
HeapRecord ReadHeapRecord();

// Sets a script for the lifetime of a scope.
class ScopedHeapScript {
public:
    explicit ScopedHeapScript(int32_t failAt, std::size_t refuseAbove = SIZE_MAX) {
        ScriptHeap(failAt, refuseAbove);
    }
    ~ScopedHeapScript() { ResetHeap(); }
    ScopedHeapScript(const ScopedHeapScript&) = delete;
    ScopedHeapScript& operator=(const ScopedHeapScript&) = delete;
};

}  // namespace test
}  // namespace zelk
