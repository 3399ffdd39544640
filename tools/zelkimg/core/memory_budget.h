// The memory the picture decoders may hold at once: each decode borrows
// what it will need (its picture and the decoder's own buffers, known from
// the header) before it allocates, and gives it back when its picture is
// freed. Workers that share one budget wait for each other, so a batch
// never decodes more at once than the budget holds.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace zelkimg {

// 1 GiB: a 16384x16384 picture (805 MB) with its decoder's rows; a
// progressive JPEG that large, whose coefficients need as much again, must
// be allowed with --max-memory.
constexpr int64_t kDefaultMaxMemory = int64_t{1} << 30;

struct MemoryBudget {
    int64_t total;
    int64_t lent;
    std::mutex mutex;
    std::condition_variable returned;
};

// What one decode holds; given back when the loan ends (or by RepayMemory).
struct MemoryLoan {
    MemoryBudget* budget = nullptr;
    int64_t bytes = 0;
    MemoryLoan() = default;
    MemoryLoan(const MemoryLoan&) = delete;
    MemoryLoan& operator=(const MemoryLoan&) = delete;
    ~MemoryLoan();
};

void InitMemoryBudget(MemoryBudget* budget, int64_t total);
// Waits until bytes are free and lends them. More than the whole budget is
// refused at once: 0, with *error saying what `what` needs and how to raise it.
int BorrowMemory(MemoryBudget* budget, int64_t bytes, const std::string& what, MemoryLoan* loan,
                 std::string* error);
void RepayMemory(MemoryLoan* loan);
// Gives back what the loan holds beyond bytes, once the holder needs less.
void ReduceLoan(MemoryLoan* loan, int64_t bytes);

// "768 MiB", "1.5 GiB": the units --max-memory takes.
std::string MemoryText(int64_t bytes);

}  // namespace zelkimg
