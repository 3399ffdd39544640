#include "jobs/orient.h"

#include <utility>

namespace zelkimg {

namespace {

// Shown pixel (x, y) is the stored one at first + x * across + y * down,
// in bytes.
struct Walk {
    int64_t first;
    int64_t across;
    int64_t down;
};

Walk WalkFor(int orientation, int64_t width, int64_t height) {
    const int64_t pixel = 3;
    const int64_t row = 3 * width;
    const int64_t lastColumn = pixel * (width - 1);
    const int64_t lastRow = row * (height - 1);
    switch (orientation) {
    case 2: return {lastColumn, -pixel, row};
    case 3: return {lastRow + lastColumn, -pixel, -row};
    case 4: return {lastRow, pixel, -row};
    case 5: return {0, row, pixel};
    case 6: return {lastRow, -row, pixel};
    case 7: return {lastRow + lastColumn, -row, -pixel};
    case 8: return {lastColumn, row, -pixel};
    default: return {0, pixel, row};
    }
}

// Shown rows are filled in square tiles, so that a quarter turn reads the
// stored rows a tile's width at a time rather than one pixel per row.
constexpr int32_t kTile = 64;

// Raises a budgeted loan to two pictures of image's size, for the turned
// one beside it. The decoder's own buffers are gone by now, so two
// pictures is all the loan must cover; one that covers that already (a
// progressive JPEG's coefficients were as large) stays as it is. While it
// waits for the memory, the loan is given back like any borrower's
// (BorrowMemory), so no two workers that need more wait for each other.
int BorrowForTurning(MemoryLoan* loan, const RgbImage& image, std::string* error) {
    const int64_t twoPictures = 2 * (int64_t{3} * image.width * image.height);
    if (loan->budget == nullptr || loan->bytes >= twoPictures) return 1;
    return BorrowMemory(loan->budget, twoPictures,
                        "turning the " + std::to_string(image.width) + "x" +
                            std::to_string(image.height) + " picture upright",
                        loan, error);
}

}  // namespace

int OrientationTurns(int orientation) { return orientation >= 2 && orientation <= 8; }

void OrientedSize(int orientation, int32_t width, int32_t height, int32_t* shownWidth,
                  int32_t* shownHeight) {
    const bool swapped = orientation >= 5 && orientation <= 8;
    *shownWidth = swapped ? height : width;
    *shownHeight = swapped ? width : height;
}

std::string OrientationText(int orientation) {
    switch (orientation) {
    case 1: return "as stored";
    case 2: return "mirrored left to right";
    case 3: return "rotated 180 degrees";
    case 4: return "mirrored top to bottom";
    case 5: return "mirrored along the main diagonal";
    case 6: return "rotated 90 degrees clockwise";
    case 7: return "mirrored along the other diagonal";
    case 8: return "rotated 90 degrees anticlockwise";
    default: return "none given";
    }
}

int ApplyOrientation(int orientation, MemoryLoan* loan, RgbImage* image, std::string* error) {
    if (!OrientationTurns(orientation)) return 1;
    const int64_t held = loan->bytes;
    if (!BorrowForTurning(loan, *image, error)) return 0;
    RgbImage shown = {0, 0, {}};
    OrientedSize(orientation, image->width, image->height, &shown.width, &shown.height);
    if (!ResizeBuffer(&shown.pixels, int64_t{3} * shown.width * shown.height, error)) {
        ReduceLoan(loan, held);
        return 0;
    }
    const Walk walk = WalkFor(orientation, image->width, image->height);
    const uint8_t* stored = image->pixels.data();
    for (int32_t top = 0; top < shown.height; top += kTile) {
        for (int32_t left = 0; left < shown.width; left += kTile) {
            const int32_t bottom = top + kTile < shown.height ? top + kTile : shown.height;
            const int32_t right = left + kTile < shown.width ? left + kTile : shown.width;
            for (int32_t y = top; y < bottom; ++y) {
                uint8_t* out = shown.pixels.data() + 3 * (int64_t{y} * shown.width + left);
                const uint8_t* in = stored + walk.first + left * walk.across + y * walk.down;
                for (int32_t x = left; x < right; ++x, out += 3, in += walk.across) {
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                }
            }
        }
    }
    *image = std::move(shown);
    ReduceLoan(loan, held);
    return 1;
}

}  // namespace zelkimg
