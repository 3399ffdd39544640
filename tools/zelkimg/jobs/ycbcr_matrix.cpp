#include "jobs/ycbcr_matrix.h"

#include <cctype>

namespace zelkimg {

namespace {

// Kr and Kb in units of 1/10000, exactly as the recommendations give them.
constexpr int64_t kUnit = 10000;
struct Weights {
    int64_t red;
    int64_t blue;
};
constexpr Weights kBt601 = {2990, 1140};
constexpr Weights kBt709 = {2126, 722};

// How the samples map to full scale: Y' = (Y - offset) * lumaScale.num /
// lumaScale.den, and C' = (C - 128) * chromaScale.num / chromaScale.den.
struct Scale {
    int64_t num;
    int64_t den;
};

int64_t FloorDiv(int64_t n, int64_t d) {
    const int64_t q = n / d;
    return (n % d != 0 && (n < 0) != (d < 0)) ? q - 1 : q;
}

SplitValue Split(int64_t numerator, int64_t denominator) {
    const int64_t whole = FloorDiv(numerator, denominator);
    return {static_cast<int32_t>(whole), numerator - whole * denominator};
}

// a + b, the parts kept below the denominator.
SplitValue Add(SplitValue a, SplitValue b, int64_t denominator) {
    SplitValue sum = {a.whole + b.whole, a.part + b.part};
    if (sum.part >= denominator) {
        sum.part -= denominator;
        ++sum.whole;
    }
    return sum;
}

uint8_t Channel(SplitValue luma, SplitValue chroma, int64_t denominator) {
    const int32_t value = luma.whole + chroma.whole + (luma.part + chroma.part >= denominator);
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

}  // namespace

int ParseMatrixName(const std::string& name, ColorMatrix* matrix) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "library") *matrix = MatrixLibrary;
    else if (lower == "bt601" || lower == "601" || lower == "smpte170m") *matrix = MatrixBt601;
    else if (lower == "bt709" || lower == "709") *matrix = MatrixBt709;
    else return 0;
    return 1;
}

void BuildYcbcrTables(ColorMatrix matrix, ColorRange range, YcbcrTables* tables) {
    const Weights k = matrix == MatrixBt709 ? kBt709 : kBt601;
    const int64_t green = kUnit - k.red - k.blue;
    const bool limited = range == RangeLimited;
    const Scale luma = limited ? Scale{255, 219} : Scale{1, 1};
    const Scale chroma = limited ? Scale{255, 224} : Scale{1, 1};
    const int64_t lumaOffset = limited ? 16 : 0;
    // The chroma factors as fractions over kUnit * green:
    //   2 (1 - Kr) = 2 (kUnit - red) green / (kUnit green), likewise for blue,
    //   2 Kb (1 - Kb) / Kg = 2 blue (kUnit - blue) / (kUnit green), likewise for red.
    const int64_t factorDen = kUnit * green;
    const int64_t redFromV = 2 * (kUnit - k.red) * green;
    const int64_t blueFromU = 2 * (kUnit - k.blue) * green;
    const int64_t greenFromU = 2 * k.blue * (kUnit - k.blue);
    const int64_t greenFromV = 2 * k.red * (kUnit - k.red);
    // One denominator for every term, even so that half of it is whole:
    // kUnit * green is even. At most 219 * 224 * 10^4 * 7152 (3.5e12), and
    // numerators at most about 300 times that, well inside 64 bits.
    const int64_t d = luma.den * chroma.den * factorDen;
    const int64_t half = d / 2;
    tables->denominator = d;
    for (int64_t i = 0; i < 256; ++i) {
        const int64_t c = i - 128;
        const int64_t chromaTerm = chroma.num * luma.den;  // times each factor over factorDen
        tables->luma[i] = Split((i - lumaOffset) * luma.num * chroma.den * factorDen, d);
        tables->redV[i] = Split(c * redFromV * chromaTerm + half, d);
        tables->blueU[i] = Split(c * blueFromU * chromaTerm + half, d);
        tables->greenU[i] = Split(-c * greenFromU * chromaTerm + half, d);
        tables->greenV[i] = Split(-c * greenFromV * chromaTerm, d);
    }
}

void ConvertFrameYcbcr(const I420Layout& layout, const uint8_t* frame, const YcbcrTables& tables,
                       int bgr, uint8_t* packed) {
    const int32_t width = layout.width & ~1;
    const int32_t height = layout.height & ~1;
    const uint8_t* const uPlane = frame + layout.lumaBytes;
    const uint8_t* const vPlane = uPlane + layout.chromaBytes;
    const int64_t d = tables.denominator;
    const int red = bgr ? 2 : 0;
    const int blue = bgr ? 0 : 2;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* luma = frame + int64_t{y} * layout.width;
        const uint8_t* u = uPlane + int64_t{y / 2} * layout.chromaWidth;
        const uint8_t* v = vPlane + int64_t{y / 2} * layout.chromaWidth;
        uint8_t* out = packed + int64_t{3} * width * y;
        for (int32_t x = 0; x < width; x += 2) {
            const SplitValue r = tables.redV[v[x / 2]];
            const SplitValue b = tables.blueU[u[x / 2]];
            const SplitValue g = Add(tables.greenU[u[x / 2]], tables.greenV[v[x / 2]], d);
            for (int i = 0; i < 2; ++i, out += 3) {
                const SplitValue l = tables.luma[luma[x + i]];
                out[red] = Channel(l, r, d);
                out[1] = Channel(l, g, d);
                out[blue] = Channel(l, b, d);
            }
        }
    }
}

}  // namespace zelkimg
