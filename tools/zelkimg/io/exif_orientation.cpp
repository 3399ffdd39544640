/*
 * Finds the Orientation value by walking the first TIFF directory in a memory buffer. The byte
 * order mark picks how Read16 joins bytes, and Read32 builds on Read16. Neither helper checks
 * bounds, so ReadExifOrientation tests offsets against the length before it reads there.
 */
#include "io/exif_orientation.h"

#include <cstring>

namespace zelkimg {

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;
constexpr size_t kEntryBytes = 12;  // tag, type, count, value or offset

struct TiffReader {
    const uint8_t* data;
    size_t length;
    bool bigEndian;
};

uint32_t Read16(const TiffReader& tiff, size_t at) {
    const uint8_t* p = tiff.data + at;
    return tiff.bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
}

uint32_t Read32(const TiffReader& tiff, size_t at) {
    return tiff.bigEndian ? (Read16(tiff, at) << 16 | Read16(tiff, at + 2))
                          : (Read16(tiff, at + 2) << 16 | Read16(tiff, at));
}

}  // namespace

int IsExifSegment(const uint8_t* data, size_t length) {
    return length >= kExifHeaderLength && std::memcmp(data, "Exif\0\0", kExifHeaderLength) == 0;
}

int ReadExifOrientation(const uint8_t* data, size_t length) {
    // Byte order mark, 42, offset of the first directory.
    if (length < 8) return 0;
    TiffReader tiff = {data, length, false};
    if (data[0] == 'M' && data[1] == 'M') tiff.bigEndian = true;
    else if (data[0] != 'I' || data[1] != 'I') return 0;
    if (Read16(tiff, 2) != 42) return 0;
    const uint32_t directory = Read32(tiff, 4);
    // The length is at least 8 here, so length - 2 cannot wrap, and the two-byte entry count lies
    // inside the data.
    if (directory < 8 || directory > length - 2) return 0;
    const uint32_t entries = Read16(tiff, directory);
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t entry = directory + 2 + size_t{i} * kEntryBytes;
        if (entry + kEntryBytes > length) return 0;
        if (Read16(tiff, entry) != kOrientationTag) continue;
        // One SHORT, stored in the first two bytes of the value field.
        if (Read16(tiff, entry + 2) != kTypeShort || Read32(tiff, entry + 4) != 1) return 0;
        // A SHORT fills the front of the four-byte field in either byte order: big-endian 00 06 00
        // 00 gives 6, where Read32 would give 393216.
        const uint32_t value = Read16(tiff, entry + 8);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 0;
    }
    return 0;
}

}  // namespace zelkimg
