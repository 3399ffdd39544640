/*
 * Turns a size text into a TargetSpec and later, once the source size is known, into pixels.
 * ParseTargetSize splits the text at the x and ParseSide reads each half; ParseFitBox builds on it
 * and accepts only two pixel sides. ResolveTarget then computes the size with integers alone,
 * through ScaledTarget, and applies shrinkOnly last. The source sides must be positive, because
 * they are used as divisors.
 */
#include "commands/target_size.h"

namespace zelkimg {

namespace {

constexpr int kMaxDigits = 9;  // keeps every product below in 64 bits

int IsDigit(char c) { return c >= '0' && c <= '9'; }

// "123" as pixels, or "12.5%" as a percentage; the whole text must match.
int ParseSide(const std::string& text, SideSpec* side) {
    // Decimals are kept as an integer and a power of ten: "12.5%" ends as amount 125 and scale 10,
    // so nothing is lost to floating point.
    SideSpec parsed = {SidePixels, 0, 1};
    size_t pos = 0;
    int digits = 0;
    bool point = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (IsDigit(c)) {
            // Digits after the point count towards the limit too, which bounds amount and scale
            // together.
            if (++digits > kMaxDigits) return 0;
            parsed.amount = parsed.amount * 10 + (c - '0');
            if (point) parsed.scale *= 10;
        } else if (c == '.' && !point && digits > 0) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return 0;
    // The percent sign must be the last character. Without it the digits must reach the end and
    // have no point, so "12.5" is refused as a pixel count.
    if (pos < text.size() && text[pos] == '%' && pos + 1 == text.size()) {
        parsed.kind = SidePercent;
    } else if (pos != text.size() || point) {
        return 0;
    }
    // Refuses "50.%", where no digit follows the point. At least one digit was read, so pos is 1
    // or more.
    if (text[pos - 1] == '.') return 0;
    *side = parsed;
    return 1;
}

// round(length * amount / (100 * scale)), at least 1.
int64_t ScaleSide(int64_t length, const SideSpec& side) {
    const int64_t denominator = 100 * side.scale;
    // Adding half the divisor before dividing rounds halves up; doubling both parts keeps that
    // half whole. For 12.5% of 100 this is (25000 + 1000) / 2000 = 13.
    const int64_t scaled = (2 * length * side.amount + denominator) / (2 * denominator);
    return scaled < 1 ? 1 : scaled;
}

// round(numerator / denominator) for positive values, at least 1.
int64_t RoundedRatio(int64_t numerator, int64_t denominator) {
    const int64_t value = (2 * numerator + denominator) / (2 * denominator);
    return value < 1 ? 1 : value;
}

}  // namespace

int ParseTargetSize(const std::string& text, TargetSpec* out, std::string* error) {
    const std::string malformed =
        "size '" + text + "' is not of the form WxH, Wx, xH or P% (W and H in pixels or percent)";
    TargetSpec spec = {{SideOpen, 0, 1}, {SideOpen, 0, 1}, 0, 0};
    // Splits at the first x; a second one lands in the right half, where ParseSide refuses it.
    const size_t cross = text.find_first_of("xX");
    if (cross == std::string::npos) {
        if (text.empty() || text.back() != '%' || !ParseSide(text, &spec.width)) {
            *error = malformed;
            return 0;
        }
        // A lone percentage applies to both sides. A lone pixel count such as "640" was refused
        // above, as it does not say which side it means.
        spec.height = spec.width;
    } else {
        const std::string left = text.substr(0, cross);
        const std::string right = text.substr(cross + 1);
        // An empty half is not parsed and stays SideOpen, to follow the other side later.
        if ((!left.empty() && !ParseSide(left, &spec.width)) ||
            (!right.empty() && !ParseSide(right, &spec.height))) {
            *error = malformed;
            return 0;
        }
        if (left.empty() && right.empty()) {
            *error = "size '" + text + "' gives neither a width nor a height";
            return 0;
        }
    }
    // The kind is tested first because an open side also has amount 0, which is no error.
    if ((spec.width.kind != SideOpen && spec.width.amount == 0) ||
        (spec.height.kind != SideOpen && spec.height.amount == 0)) {
        *error = "size '" + text + "' has a zero side";
        return 0;
    }
    *out = spec;
    return 1;
}

int ParseFitBox(const std::string& text, TargetSpec* out, std::string* error) {
    TargetSpec spec;
    if (!ParseTargetSize(text, &spec, error)) {
        *error = "--fit: " + *error;
        return 0;
    }
    // Refuses open sides as well as percentages, so the fit branch of ScaledTarget can use both
    // amounts directly as pixels.
    if (spec.width.kind != SidePixels || spec.height.kind != SidePixels) {
        *error = "--fit needs a box WxH in pixels, not '" + text + "'";
        return 0;
    }
    spec.fit = 1;
    *out = spec;
    return 1;
}

namespace {

void ScaledTarget(const TargetSpec& spec, int64_t srcWidth, int64_t srcHeight, int64_t* width,
                  int64_t* height) {
    // The ratios are compared by cross-multiplying, without division. A 4000x3000 source in an
    // 800x800 box gives 2400000 <= 3200000, so the width becomes 800 and the height 3000 * 800 /
    // 4000 = 600. A smaller source is enlarged to the box.
    if (spec.fit) {
        const int64_t boxWidth = spec.width.amount;
        const int64_t boxHeight = spec.height.amount;
        // The side that meets the box exactly is the one whose ratio binds.
        if (boxWidth * srcHeight <= boxHeight * srcWidth) {
            *width = boxWidth;
            *height = RoundedRatio(srcHeight * boxWidth, srcWidth);
        } else {
            *height = boxHeight;
            *width = RoundedRatio(srcWidth * boxHeight, srcHeight);
        }
        return;
    }
    // An open side yields its amount of 0 here, a placeholder that the lines below replace.
    const auto side = [](const SideSpec& s, int64_t length) {
        return s.kind == SidePercent ? ScaleSide(length, s) : s.amount;
    };
    int64_t w = side(spec.width, srcWidth);
    int64_t h = side(spec.height, srcHeight);
    // ParseTargetSize leaves at most one side open, so the other is already in pixels. "640x" on
    // 1920x1080 gives 640 * 1080 / 1920 = 360.
    if (spec.height.kind == SideOpen) h = RoundedRatio(w * srcHeight, srcWidth);
    if (spec.width.kind == SideOpen) w = RoundedRatio(h * srcWidth, srcHeight);
    *width = w;
    *height = h;
}

}  // namespace

void ResolveTarget(const TargetSpec& spec, int64_t srcWidth, int64_t srcHeight, int64_t* width,
                   int64_t* height) {
    ScaledTarget(spec, srcWidth, srcHeight, width, height);
    // Both sides must reach the source for it to be kept: a 100x50 source asked for 200x25 is
    // still resized, as its height shrinks.
    if (spec.shrinkOnly && *width >= srcWidth && *height >= srcHeight) {
        *width = srcWidth;
        *height = srcHeight;
    }
}

}  // namespace zelkimg
