/*
 * Turns range names into ColorRange values and spreads limited-range samples to full scale. The
 * arithmetic runs once, when LimitedToFullTables is first called; after that ExpandLimitedRange
 * does one table lookup per sample. A frame must go through it once only, since a second pass
 * would stretch the samples again.
 */
#include "jobs/color_range.h"

#include <cctype>

namespace zelkimg {

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// round(offset * 255 / span) with halves away from zero, in integers.
int ScaleRounded(int offset, int span) {
    // Adding span before dividing by 2 * span rounds halves up on the magnitude: offset 112 with
    // span 224 is 127.5 and gives 128.
    const int magnitude = (2 * (offset < 0 ? -offset : offset) * 255 + span) / (2 * span);
    return offset < 0 ? -magnitude : magnitude;
}

uint8_t Clamp(int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

RangeTables BuildTables() {
    RangeTables tables;
    for (int i = 0; i < 256; ++i) {
        tables.luma[i] = Clamp(ScaleRounded(i - 16, 219));
        // Chroma 240 gives 128 + 128 = 256, so even the nominal top value needs the clamp to 255.
        tables.chroma[i] = Clamp(128 + ScaleRounded(i - 128, 224));
    }
    return tables;
}

void MapPlane(const uint8_t* table, uint8_t* samples, int64_t count) {
    for (int64_t i = 0; i < count; ++i) samples[i] = table[samples[i]];
}

}  // namespace

int ParseRangeName(const std::string& name, ColorRange* range) {
    const std::string lower = Lower(name);
    if (lower == "full" || lower == "pc") *range = RangeFull;
    else if (lower == "limited" || lower == "tv") *range = RangeLimited;
    else return 0;
    return 1;
}

ColorRange RangeFromY4mTag(const std::string& value) {
    const std::string lower = Lower(value);
    if (lower == "full") return RangeFull;
    if (lower == "limited") return RangeLimited;
    return RangeUnknown;
}

const RangeTables& LimitedToFullTables() {
    // A function-local static is initialised once, safely across threads.
    static const RangeTables tables = BuildTables();
    return tables;
}

void ExpandLimitedRange(const I420Layout& layout, uint8_t* frame) {
    const RangeTables& tables = LimitedToFullTables();
    MapPlane(tables.luma, frame, layout.lumaBytes);
    // V directly follows U in the frame, so one run over twice chromaBytes covers both.
    MapPlane(tables.chroma, frame + layout.lumaBytes, 2 * layout.chromaBytes);
}

}  // namespace zelkimg
