/*
 * Keeps the sum of all loans within one total shared by threads. A borrower sleeps until its bytes
 * fit; repaying or reducing a loan lowers the lent count under the mutex, then wakes the sleepers.
 * A null budget marks a loan that holds nothing.
 */
#include "core/memory_budget.h"

#include <cstdio>

namespace zelkimg {

MemoryLoan::~MemoryLoan() { RepayMemory(this); }

void InitMemoryBudget(MemoryBudget* budget, int64_t total) {
    budget->total = total;
    budget->lent = 0;
}

int BorrowMemory(MemoryBudget* budget, int64_t bytes, const std::string& what, MemoryLoan* loan,
                 std::string* error) {
    // What the loan still holds goes back first: with a total of 100, a loan of 60 asking for 50
    // would otherwise wait on itself.
    RepayMemory(loan);
    // A request above the total could never satisfy the wait below.
    if (bytes > budget->total) {
        *error = what + " needs " + MemoryText(bytes) + ", over the memory budget of " +
                 MemoryText(budget->total) + " (--max-memory raises it)";
        return 0;
    }
    std::unique_lock<std::mutex> lock(budget->mutex);
    budget->returned.wait(lock, [&] { return budget->lent + bytes <= budget->total; });
    budget->lent += bytes;
    loan->budget = budget;
    loan->bytes = bytes;
    return 1;
}

void RepayMemory(MemoryLoan* loan) {
    if (loan->budget == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(loan->budget->mutex);
        loan->budget->lent -= loan->bytes;
    }
    // Waiters ask for different amounts, so waking just one could pick a request that still does
    // not fit.
    loan->budget->returned.notify_all();
    loan->budget = nullptr;
    loan->bytes = 0;
}

void ReduceLoan(MemoryLoan* loan, int64_t bytes) {
    if (loan->budget == nullptr || bytes >= loan->bytes) return;
    {
        std::lock_guard<std::mutex> lock(loan->budget->mutex);
        loan->budget->lent -= loan->bytes - bytes;
    }
    loan->budget->returned.notify_all();
    loan->bytes = bytes;
}

std::string MemoryText(int64_t bytes) {
    constexpr int64_t kMiB = int64_t{1} << 20;
    char text[32];
    if (bytes >= 1024 * kMiB) {
        std::snprintf(text, sizeof text, "%.1f GiB", double(bytes) / double(1024 * kMiB));
    } else if (bytes >= kMiB) {
        std::snprintf(text, sizeof text, "%lld MiB", static_cast<long long>(bytes / kMiB));
    } else {
        std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
    }
    return text;
}

}  // namespace zelkimg
