// Resize size queries built for the avx tier.
#include "resize/resize_query.inl"
