/*
 * Parses the stream header's parameters into a Y4mHeader and checks the line before each frame.
 * Tokens are split at spaces and told apart by their first letter; the size and chroma are judged
 * after the last one, so tags may come in any order and a repeated tag overrides the earlier one.
 */
#include "io/y4m_header.h"

#include <cctype>

namespace zelkimg {

// The extern declaration in the header gives this const array external linkage; by itself it would
// be local to this file.
const char kY4mMagic[] = "YUV4MPEG2";

namespace {

// Every spelling of 4:2:0 with 8-bit samples; they differ only in chroma
// siting, which the conversion does not interpolate anyway.
const char* const kAcceptedChroma[] = {"420jpeg", "420", "420mpeg2", "420paldv"};

// Up to 12 digits, so that a huge size is read as such and refused by the
// size checks with its value, without overflowing here.
int ParseDimension(const std::string& text, int64_t* value) {
    if (text.empty() || text.size() > 12) return 0;
    int64_t result = 0;
    for (char c : text) {
        // Signs are refused along with other characters, so a parsed size is never negative and -1
        // can stand for a missing tag.
        if (c < '0' || c > '9') return 0;
        result = result * 10 + (c - '0');
    }
    *value = result;
    return 1;
}

// "COLORRANGE=..." in any case.
constexpr size_t kColorRangeKeyLength = 10;
int IsColorRangeTag(const std::string& extension) {
    // The length test comes first, so that the index of the '=' is within the string.
    if (extension.size() <= kColorRangeKeyLength || extension[kColorRangeKeyLength] != '=') return 0;
    const char key[] = "COLORRANGE";
    for (size_t i = 0; i < kColorRangeKeyLength; ++i) {
        if (std::toupper(static_cast<unsigned char>(extension[i])) != key[i]) return 0;
    }
    return 1;
}

}  // namespace

int ParseY4mHeader(const std::string& parameters, Y4mHeader* header, std::string* error) {
    // Filled locally and copied out only at the end, so *header is untouched when parsing fails.
    Y4mHeader parsed = {-1, -1, kAcceptedChroma[0], 'p', ""};
    size_t pos = 0;
    while (pos < parameters.size()) {
        const size_t end = parameters.find(' ', pos);
        const std::string token =
            parameters.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? parameters.size() : end + 1;
        // Two spaces in a row give an empty token, which has to be skipped before substr(1) and
        // token[0].
        if (token.empty()) continue;
        const std::string value = token.substr(1);
        switch (token[0]) {
        case 'W':
            if (!ParseDimension(value, &parsed.width)) {
                *error = "bad width '" + token + "' in the y4m header";
                return 0;
            }
            break;
        case 'H':
            if (!ParseDimension(value, &parsed.height)) {
                *error = "bad height '" + token + "' in the y4m header";
                return 0;
            }
            break;
        case 'C':
            parsed.chroma = value;
            break;
        case 'I':
            parsed.interlace = value.size() == 1 ? value[0] : '?';
            break;
        case 'X':
            // The X is already off: XCOLORRANGE=FULL arrives as COLORRANGE=FULL, and dropping 11
            // characters leaves FULL.
            if (IsColorRangeTag(value)) parsed.colorRange = value.substr(kColorRangeKeyLength + 1);
            break;
        default:  // F (rate), A (aspect) and future tags
            break;
        }
    }
    // Only a missing tag is caught here; W0 gets through as a width of 0.
    if (parsed.width < 0 || parsed.height < 0) {
        *error = "the y4m header lacks the frame size (W and H)";
        return 0;
    }
    bool accepted = false;
    // The whole tag has to match, case included, so C420p10 is refused although it begins with
    // 420.
    for (const char* chroma : kAcceptedChroma) accepted = accepted || parsed.chroma == chroma;
    if (!accepted) {
        *error = "chroma format C" + parsed.chroma +
                 " is not supported; only 4:2:0 is (C420, C420jpeg, C420mpeg2, C420paldv)";
        return 0;
    }
    *header = parsed;
    return 1;
}

int IsY4mFrameHeader(const std::string& line) {
    // A line shorter than five characters already fails the comparison, so line[5] is read only
    // when it exists; "FRAMES" is refused.
    return line.compare(0, 5, "FRAME") == 0 && (line.size() == 5 || line[5] == ' ');
}

}  // namespace zelkimg
