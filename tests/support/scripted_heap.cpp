/*
 * Puts malloc and free behind the engine's allocator table while counting traffic. Tests set or
 * clear the script, the table's entries consult it on each call, and a snapshot of the counts is
 * read back. One mutex guards all of that shared state.
 */
#include "scripted_heap.h"

#include <cstdlib>
#include <mutex>

#include "cpu/allocator_table.h"

namespace zelk {
namespace test {
namespace {

struct HeapState {
    std::mutex lock;
    bool scripted = false;
    int32_t failAt = 0;
    std::size_t refuseAbove = SIZE_MAX;
    HeapRecord record;
};

// Built on first use, so an allocation made during static initialisation already finds a
// constructed lock.
HeapState& State() {
    static HeapState state;
    return state;
}

void* Allocate(std::size_t size) {
    HeapState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.scripted) {
        ++s.record.allocations;
        s.record.requests.push_back(size);
        // The request is counted first, so failAt 2 passes one request, fails the next and passes
        // the third, while 0 never matches. Refused requests stay in the record but not in
        // liveBlocks.
        if (s.record.allocations == s.failAt || size > s.refuseAbove) return nullptr;
    }
    void* block = std::malloc(size);
    if (block != nullptr) ++s.record.liveBlocks;
    return block;
}

void Release(void* block) {
    HeapState& s = State();
    {
        std::lock_guard<std::mutex> hold(s.lock);
        if (s.scripted) ++s.record.releases;
        // A null release counts as a call but must not lower liveBlocks.
        if (block == nullptr) return;
        --s.record.liveBlocks;
    }
    std::free(block);
}

// The engine uses only the first and last entries.
void* AllocateZeroed(std::size_t count, std::size_t size) { return std::calloc(count, size); }
void* Reallocate(void* block, std::size_t size) { return std::realloc(block, size); }

}  // namespace

void ScriptHeap(int32_t failAt, std::size_t refuseAbove) {
    HeapState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.scripted = true;
    s.failAt = failAt;
    s.refuseAbove = refuseAbove;
    // liveBlocks is kept, since blocks handed out earlier may still be released.
    s.record.allocations = 0;
    s.record.requests.clear();
    s.record.releases = 0;
}

void ResetHeap() {
    HeapState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.scripted = false;
    s.failAt = 0;
    s.refuseAbove = SIZE_MAX;
    s.record.allocations = 0;
    s.record.requests.clear();
    s.record.releases = 0;
}

HeapRecord ReadHeapRecord() {
    HeapState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.record;
}

}  // namespace test

const AllocatorTable kAllocatorTable = {test::Allocate, test::AllocateZeroed, test::Reallocate,
                                        test::Release};

}  // namespace zelk
