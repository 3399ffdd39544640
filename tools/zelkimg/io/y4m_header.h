// The text headers of YUV4MPEG2 streams: the stream header line
// ("YUV4MPEG2 W640 H480 F25:1 Ip A1:1 C420jpeg ...") and the line before each
// frame ("FRAME" with optional parameters).
#pragma once

#include <cstdint>
#include <string>

namespace zelkimg {

struct Y4mHeader {
    int64_t width;
    int64_t height;
    std::string chroma;  // the C tag without the C; "420jpeg" when absent
    char interlace;      // the I tag: p, t, b, m or ?; 'p' when absent
    std::string colorRange;  // the value of an XCOLORRANGE= tag; "" when absent
};

extern const char kY4mMagic[];  // "YUV4MPEG2"

// Parses the parameters of a stream header, the text after the magic word
// up to (not including) the newline. Only 4:2:0 chroma tags are accepted;
// XCOLORRANGE is kept; the frame rate, aspect ratio, other X extensions and
// unknown tags are ignored.
int ParseY4mHeader(const std::string& parameters, Y4mHeader* header, std::string* error);

// Whether a frame header line (without its newline) is well formed.
int IsY4mFrameHeader(const std::string& line);

}  // namespace zelkimg
