/* A host program: plain C against the installed header and library. It
 * calls every export; the working ones with arguments they must refuse,
 * so the answer does not depend on the processor. */
#include <stdio.h>

#include <ZelkImageUtils.h>

int main(void) {
    const uint8_t pixel[3] = {1, 2, 3};
    uint8_t out[3];
    const uint8_t* const planes[3] = {pixel, pixel, pixel};
    const int32_t steps[3] = {2, 1, 1};
    int refused = ResizeRGB24Nearest(pixel, 3, 1, 1, out, 3, 0, 1) == 0 &&
                  ResizeRGB24Linear(pixel, 3, 1, 1, out, 3, 1, 1) == 0 &&
                  ConvertYUV420ToBGR(planes, steps, NULL, 6, 2, 2) == 0 &&
                  ConvertYUV420ToRGB(NULL, steps, out, 6, 2, 2) == 0;
    if (GetMajorVersion() != 1 || GetMinorVersion() != 1 || GetBugfixVersion() != 0 || !refused) {
        fprintf(stderr, "unexpected answers from the library\n");
        return 1;
    }
    printf("ZelkImageUtils %d.%d.%d linked\n", (int)GetMajorVersion(), (int)GetMinorVersion(),
           (int)GetBugfixVersion());
    return 0;
}
