// The Orientation tag of EXIF data: how the stored rows are to be turned
// for viewing. JPEG files carry EXIF in an APP1 segment ("Exif\0\0" and a
// TIFF structure), PNG files in an eXIf chunk (the TIFF structure alone).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelkimg {

// "Exif\0\0", the start of an APP1 segment that holds EXIF data.
constexpr size_t kExifHeaderLength = 6;
int IsExifSegment(const uint8_t* data, size_t length);

// The Orientation (tag 0x0112) of the first image directory of a TIFF
// structure in either byte order: 1 to 8, or 0 when the data holds no
// such tag, or one out of range, or is malformed. Reads only inside
// data[0 .. length).
int ReadExifOrientation(const uint8_t* tiff, size_t length);

}  // namespace zelkimg
