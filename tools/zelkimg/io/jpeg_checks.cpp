#include "io/jpeg_checks.h"

#include <jerror.h>

namespace zelkimg {

namespace {

int64_t RoundUp(int64_t value, int64_t step) { return (value + step - 1) / step * step; }

}  // namespace

int KeepsAllCoefficients(j_decompress_ptr cinfo) {
    return cinfo->progressive_mode || cinfo->comps_in_scan < cinfo->num_components;
}

int64_t DecoderBytes(j_decompress_ptr cinfo) {
    const int keepsAll = KeepsAllCoefficients(cinfo);
    int64_t bytes = int64_t{1} << 20;  // tables, the entropy decoder, the row pointers
    for (int ci = 0; ci < cinfo->num_components; ++ci) {
        const jpeg_component_info& component = cinfo->comp_info[ci];
        // As libjpeg sizes its arrays: whole sampling groups of blocks.
        const int64_t wide = RoundUp(component.width_in_blocks, component.h_samp_factor);
        const int64_t high = RoundUp(component.height_in_blocks, component.v_samp_factor);
        if (keepsAll) bytes += wide * high * int64_t(sizeof(JBLOCK));
        // Upsampling and colour conversion keep about four groups of rows.
        bytes += wide * DCTSIZE * component.v_samp_factor * DCTSIZE * 4;
    }
    return bytes;
}

int64_t PictureBlocks(j_decompress_ptr cinfo) {
    int64_t blocks = 0;
    for (int ci = 0; ci < cinfo->num_components; ++ci) {
        blocks += int64_t(cinfo->comp_info[ci].width_in_blocks) * cinfo->comp_info[ci].height_in_blocks;
    }
    return blocks;
}

int64_t ScanBlocks(j_decompress_ptr cinfo) {
    return int64_t(cinfo->MCUs_per_row) * cinfo->MCU_rows_in_scan * cinfo->blocks_in_MCU;
}

int WarningMeansLostData(int code) {
    switch (code) {
    case JWRN_ARITH_BAD_CODE:     // Corrupt JPEG data: bad arithmetic code
    case JWRN_BOGUS_PROGRESSION:  // Inconsistent progression sequence
    case JWRN_EXTRANEOUS_DATA:    // Corrupt JPEG data: N extraneous bytes before marker
    case JWRN_HIT_MARKER:         // Corrupt JPEG data: premature end of data segment
    case JWRN_HUFF_BAD_CODE:      // Corrupt JPEG data: bad Huffman code
    case JWRN_JPEG_EOF:           // Premature end of JPEG file
    case JWRN_MUST_RESYNC:        // Corrupt JPEG data: found marker instead of RSTn
    case JWRN_NOT_SEQUENTIAL:     // Invalid SOS parameters for sequential JPEG
        return 1;
    default:
        return 0;
    }
}

}  // namespace zelkimg
