// The shared saturation table, constant data built at compile time.
#include "color/clamp_table.h"

namespace zelk {

namespace {

constexpr ClampTableData MakeClampTable() {
    ClampTableData table{};
    for (int32_t i = 0; i < kClampTableEntries; ++i) {
        const int32_t k = i + kClampTableLowest;
        table.entries[i] = static_cast<uint8_t>(k < 0 ? 0 : k > 255 ? 255 : k);
    }
    return table;
}

}  // namespace

extern const ClampTableData kClampTableData = MakeClampTable();

}  // namespace zelk
