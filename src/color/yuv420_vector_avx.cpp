// YUV 4:2:0 conversion built for the avx tier.
#include "color/yuv420_vector.inl"
