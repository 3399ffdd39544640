// YUV 4:2:0 conversion built for the sse41 tier.
#include "color/yuv420_vector.inl"
