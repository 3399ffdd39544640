// Resize size queries built for the sse41 tier.
#include "resize/resize_query.inl"
