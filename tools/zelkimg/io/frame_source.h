// Frames of planar 4:2:0 video read one at a time, from a YUV4MPEG2 stream
// or from a raw file of back-to-back frames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/i420_layout.h"

namespace zelkimg {

struct FrameSource {
    FILE* file;         // standard input for "-"
    int isY4m;
    I420Layout layout;  // set by the y4m header, or by UseRawLayout (raw_io.h)
    char interlace;     // y4m I tag ('p' for raw input)
    std::string colorRange;  // y4m XCOLORRANGE value, "" when untagged
    int64_t fileBytes;  // from startOffset on; -1 when the input is not a regular file
    int64_t startOffset;  // where reading began (standard input may start inside a file)
    int64_t nextFrame;  // number of the next frame to read, from 0
    // The first bytes, read to recognise the format and handed out again
    // before the rest of the stream, so no input ever has to seek.
    uint8_t prefix[16];
    size_t prefixLength;
    size_t prefixPos;
};

// Opens the input ("-": standard input, read as a stream) and, when it
// starts with the YUV4MPEG2 magic, reads the stream header. A file without the magic opens with isY4m 0 and needs
// UseRawLayout (raw_io.h). Returns 1, or 0 with *error set.
int OpenFrameSource(const std::string& path, FrameSource* source, std::string* error);
// Reads the next frame into frame[0 .. layout.frameBytes). Returns 1 for a
// frame, 0 when the input ended cleanly before it, -1 with *error set for a
// truncated or malformed frame.
int ReadNextFrame(FrameSource* source, uint8_t* frame, std::string* error);
// Whether the input has nothing after the frames read so far.
int SourceAtEnd(FrameSource* source);
// How many frames follow, judged by the file size, or -1 when not known.
int64_t EstimateFramesLeft(const FrameSource& source);
void CloseFrameSource(FrameSource* source);

}  // namespace zelkimg
