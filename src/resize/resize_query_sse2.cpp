// Resize size queries built for the sse2 tier.
#include "resize/resize_query.inl"
