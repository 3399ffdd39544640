#include "io/png_colour_notes.h"

#include <cstdio>
#include <cstdlib>

namespace zelkimg {

namespace {

// PNG stores gamma and chromaticities in units of 1/100000.
constexpr png_fixed_point kSrgbGamma = 45455;  // 1/2.2, as sRGB writers store it
// Within 1% of 1/2.2 is sRGB's gamma written another way (0.45, 0.4545...).
constexpr png_fixed_point kGammaTolerance = 455;
// Chromaticities written to 3 or 4 digits by other tools still name sRGB.
constexpr png_fixed_point kChromaTolerance = 200;

// White D65, red, green, blue: x and y of each, sRGB's (and BT.709's).
constexpr png_fixed_point kSrgbChromaticities[8] = {31270, 32900, 64000, 33000,
                                                    30000, 60000, 15000, 6000};

bool GammaIsSrgb(png_structp png, png_infop info) {
    png_fixed_point gamma = 0;
    if (png_get_gAMA_fixed(png, info, &gamma) == 0) return true;
    return std::abs(gamma - kSrgbGamma) <= kGammaTolerance;
}

bool ChromaticitiesAreSrgb(png_structp png, png_infop info) {
    png_fixed_point c[8];
    if (png_get_cHRM_fixed(png, info, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]) ==
        0) {
        return true;
    }
    for (int i = 0; i < 8; ++i) {
        if (std::abs(c[i] - kSrgbChromaticities[i]) > kChromaTolerance) return false;
    }
    return true;
}

void Add(std::string* text, const std::string& part) {
    *text += (text->empty() ? "" : ", ") + part;
}

}  // namespace

std::string DescribePngColour(png_structp png, png_infop info) {
    std::string text;
    if (png_get_valid(png, info, PNG_INFO_iCCP) != 0) Add(&text, "ICC profile (iCCP)");
    if (!GammaIsSrgb(png, info)) {
        png_fixed_point gamma = 0;
        png_get_gAMA_fixed(png, info, &gamma);
        char value[32];
        std::snprintf(value, sizeof value, "%.5f", gamma / 100000.0);
        Add(&text, std::string("gamma ") + value + " (gAMA; sRGB's is 0.45455)");
    }
    if (!ChromaticitiesAreSrgb(png, info)) Add(&text, "primaries other than sRGB's (cHRM)");
    return text;
}

}  // namespace zelkimg
