// YUV 4:2:0 conversion built for the ssse3 tier.
#include "color/yuv420_vector.inl"
