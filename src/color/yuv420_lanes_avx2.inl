// Sixteen blocks at a time in 256-bit vectors, for the AVX2 tier. Included by
// yuv420_lanes.inl inside its namespace; the lane arithmetic and the byte
// layout are those of the 128-bit group, one group per 128-bit half (the
// byte shuffle works within halves), so the two halves hold the output of
// blocks 0-7 and 8-15.

struct ChromaLanes256 {
    __m256i b;
    __m256i g;
    __m256i r;
};

// A constant vector as an opaque value in 32-bit position-independent
// builds. There the constants are reached through the GOT register, and with
// eight vector registers the compiler otherwise keeps 16-byte copies of the
// byte masks on the stack and broadcasts them again in every group; opaque,
// each is made once before the loop and read back from its spill slot as a
// memory operand. Code that addresses its constants directly (the DLL) folds
// them as memory operands already and is left as it is.
static inline __m256i Held256(__m256i v) {
#if defined(__i386__) && defined(__PIC__)
    __asm__("" : "+x"(v));
#endif
    return v;
}

static inline __m256i Broadcast128(__m128i v) { return Held256(_mm256_broadcastsi128_si256(v)); }

// Sixteen U or V samples widened to 16-bit lanes.
static inline __m256i ChromaSamples256(const uint8_t* samples) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples)));
}

// Parts p0, p1, p2 of a row (SelectPart256: part p holds output bytes
// 16p .. 16p+15 of blocks 0-7 in its low half and of blocks 8-15 in its high
// half) to its 96 output bytes.
template <int kStore>
static inline void StoreParts256(__m256i p0, __m256i p1, __m256i p2, uint8_t* d) {
    if (kStore == StoreStream) {
        // Whole 32-byte halves of cache lines: the write-combining buffers
        // fill in two stores instead of four.
        __m256i* to = reinterpret_cast<__m256i*>(d);
        _mm256_stream_si256(to + 0, _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_stream_si256(to + 1, _mm256_permute2x128_si256(p2, p0, 0x30));
        _mm256_stream_si256(to + 2, _mm256_permute2x128_si256(p1, p2, 0x31));
    } else if (kStore == StoreAligned) {
        __m128i* to = reinterpret_cast<__m128i*>(d);
        Store16<kStore>(to + 0, _mm256_castsi256_si128(p0));
        Store16<kStore>(to + 1, _mm256_castsi256_si128(p1));
        Store16<kStore>(to + 2, _mm256_castsi256_si128(p2));
        Store16<kStore>(to + 3, _mm256_extracti128_si256(p0, 1));
        Store16<kStore>(to + 4, _mm256_extracti128_si256(p1, 1));
        Store16<kStore>(to + 5, _mm256_extracti128_si256(p2, 1));
    } else {
        __m256i* to = reinterpret_cast<__m256i*>(d);
        _mm256_storeu_si256(to + 0, _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_storeu_si256(to + 1, _mm256_permute2x128_si256(p2, p0, 0x30));
        _mm256_storeu_si256(to + 2, _mm256_permute2x128_si256(p1, p2, 0x31));
    }
}

// The spread-and-select interleave of the 128-bit group (PackRow), in both
// halves at once, with its three distinct select masks: position i of every
// part takes channel (part + i) % 3, so select[part][channel] is the mask of
// i % 3 == (channel - part) mod 3.
struct SelectMasks256 {
    __m256i residue[3];
};

static inline SelectMasks256 SelectMasksOf256() {
    SelectMasks256 m;
    m.residue[0] = Broadcast128(SelectMask(0, 0));
    m.residue[1] = Broadcast128(SelectMask(0, 1));
    m.residue[2] = Broadcast128(SelectMask(1, 0));
    return m;
}

static inline __m256i SelectPart256(__m256i first, __m256i second, __m256i third, int part,
                                    const SelectMasks256& m) {
    return _mm256_blendv_epi8(_mm256_blendv_epi8(third, first, m.residue[(3 - part) % 3]), second,
                              m.residue[(4 - part) % 3]);
}

#if defined(__i386__)

// 32-bit builds have eight vector registers, fewer than the group keeps live
// (three chroma lanes, three select masks, the three channels of a row and
// the parts formed from them), and the compiler then spills partial results
// and builds the coefficients again from immediates in every group. There
// the group's chroma goes through a small aligned buffer instead: formed
// once and stored, it is read back by each row (one load per channel and
// row, where a spill costs a store and a load); the coefficients are memory
// operands of the multiplies, and the even pixels come from two shifts
// rather than an AND with a mask, so the registers go to the rows' values
// and the select masks.
struct alignas(32) LaneConstants256 {
    int16_t bias[16];
    int16_t bu[16];
    int16_t gu[16];
    int16_t gv[16];
    int16_t rv[16];
};

constexpr LaneConstants256 MakeLaneConstants256(bool rgbOrder) {
    const LaneCoefficients k = LaneCoefficientsFor(rgbOrder);
    LaneConstants256 c{};
    for (int i = 0; i < 16; ++i) {
        c.bias[i] = 1024;
        c.bu[i] = k.bu;
        c.gu[i] = static_cast<int16_t>(2 * k.gu);
        c.gv[i] = static_cast<int16_t>(2 * k.gv);
        c.rv[i] = k.rv;
    }
    return c;
}

alignas(32) constexpr LaneConstants256 kLaneConstants256[2] = {MakeLaneConstants256(false),
                                                               MakeLaneConstants256(true)};

// The constants' address, opaque: the compiler then reads the rows from
// memory where they are used rather than building their values again from
// immediates in every group. The empty statement runs in every group, so the
// address is an immediate there and needs no register across the loop.
static inline const LaneConstants256& LaneConstants256For(bool rgbOrder) {
    const LaneConstants256* k = &kLaneConstants256[rgbOrder ? 1 : 0];
    __asm__ volatile("" : "+r"(k));
    return *k;
}

static inline __m256i TableLanes(const int16_t (&row)[16]) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(row));
}

// The arithmetic of ChromaLanesOf, into the buffer.
template <bool kRgb>
static inline void StoreChromaLanes256(__m256i u, __m256i v, ChromaLanes256* to) {
    const LaneConstants256& k = LaneConstants256For(kRgb);
    const __m256i cu = _mm256_sub_epi16(_mm256_slli_epi16(u, 3), TableLanes(k.bias));
    const __m256i cv = _mm256_sub_epi16(_mm256_slli_epi16(v, 3), TableLanes(k.bias));
    _mm256_store_si256(&to->b, _mm256_mulhi_epi16(cu, TableLanes(k.bu)));
    _mm256_store_si256(&to->g,
                       _mm256_srai_epi16(_mm256_add_epi16(_mm256_mulhi_epi16(cu, TableLanes(k.gu)),
                                                          _mm256_mulhi_epi16(cv, TableLanes(k.gv))),
                                         1));
    _mm256_store_si256(&to->r, _mm256_mulhi_epi16(cv, TableLanes(k.rv)));
}

// A loaded value kept in its register: read once, not again as a memory
// operand of each instruction that uses it, nor copied to the stack.
static inline __m256i Loaded256(__m256i v) {
    __asm__("" : "+x"(v));
    return v;
}

template <bool kRgb, int kStore>
static inline void ConvertRow32Buffered(const uint8_t* y, const ChromaLanes256& chroma,
                                        const SelectMasks256& m, uint8_t* d) {
    const __m256i luma = Loaded256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(y)));
    const __m256i odd = _mm256_srli_epi16(luma, 8);
    const __m256i even = _mm256_srli_epi16(_mm256_slli_epi16(luma, 8), 8);
    const __m256i cb = Loaded256(_mm256_load_si256(&chroma.b));
    const __m256i b = _mm256_packus_epi16(_mm256_add_epi16(even, cb), _mm256_add_epi16(odd, cb));
    const __m256i cg = Loaded256(_mm256_load_si256(&chroma.g));
    const __m256i g = _mm256_packus_epi16(_mm256_add_epi16(even, cg), _mm256_add_epi16(odd, cg));
    const __m256i cr = Loaded256(_mm256_load_si256(&chroma.r));
    const __m256i r = _mm256_packus_epi16(_mm256_add_epi16(even, cr), _mm256_add_epi16(odd, cr));
    const __m256i first = _mm256_shuffle_epi8(kRgb ? r : b, Broadcast128(SpreadMask(0)));
    const __m256i second = _mm256_shuffle_epi8(g, Broadcast128(SpreadMask(1)));
    const __m256i third = _mm256_shuffle_epi8(kRgb ? b : r, Broadcast128(SpreadMask(2)));
    const __m256i p0 = SelectPart256(first, second, third, 0, m);
    const __m256i p1 = SelectPart256(first, second, third, 1, m);
    const __m256i p2 = SelectPart256(first, second, third, 2, m);
    StoreParts256<kStore>(p0, p1, p2, d);
}

template <bool kRgb, int kStore>
static inline void ConvertGroup16(const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                                  const uint8_t* v, uint8_t* d0, uint8_t* d1) {
    const __m256i uLanes = ChromaSamples256(u);
    const __m256i vLanes = ChromaSamples256(v);
    ChromaLanes256 buffer;
    StoreChromaLanes256<kRgb>(uLanes, vLanes, &buffer);
    // The rows read the buffer back from memory.
    __asm__("" : "+m"(buffer));
    const SelectMasks256 m = SelectMasksOf256();
    ConvertRow32Buffered<kRgb, kStore>(y0, buffer, m, d0);
    ConvertRow32Buffered<kRgb, kStore>(y1, buffer, m, d1);
}

#else

static inline __m256i Coefficient256(int16_t k) { return Held256(_mm256_set1_epi16(k)); }

// The arithmetic of ChromaLanesOf.
template <bool kRgb>
static inline ChromaLanes256 ChromaLanesOf256(__m256i u, __m256i v) {
    constexpr LaneCoefficients k = LaneCoefficientsFor(kRgb);
    const __m256i bias = Held256(_mm256_set1_epi16(1024));
    const __m256i cu = _mm256_sub_epi16(_mm256_slli_epi16(u, 3), bias);
    const __m256i cv = _mm256_sub_epi16(_mm256_slli_epi16(v, 3), bias);
    ChromaLanes256 c;
    c.b = _mm256_mulhi_epi16(cu, Coefficient256(k.bu));
    c.g = _mm256_srai_epi16(_mm256_add_epi16(_mm256_mulhi_epi16(cu, Coefficient256(2 * k.gu)),
                                             _mm256_mulhi_epi16(cv, Coefficient256(2 * k.gv))),
                            1);
    c.r = _mm256_mulhi_epi16(cv, Coefficient256(k.rv));
    return c;
}

// 32 Y bytes to 96 output bytes.
template <bool kRgb, int kStore>
static inline void ConvertRow32(const uint8_t* y, const ChromaLanes256& c, uint8_t* d) {
    const __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
    const __m256i even = _mm256_and_si256(luma, Held256(_mm256_set1_epi16(0xFF)));
    const __m256i odd = _mm256_srli_epi16(luma, 8);
    const __m256i b =
        _mm256_packus_epi16(_mm256_add_epi16(even, c.b), _mm256_add_epi16(odd, c.b));
    const __m256i g =
        _mm256_packus_epi16(_mm256_add_epi16(even, c.g), _mm256_add_epi16(odd, c.g));
    const __m256i r =
        _mm256_packus_epi16(_mm256_add_epi16(even, c.r), _mm256_add_epi16(odd, c.r));
    const __m256i first = _mm256_shuffle_epi8(kRgb ? r : b, Broadcast128(SpreadMask(0)));
    const __m256i second = _mm256_shuffle_epi8(g, Broadcast128(SpreadMask(1)));
    const __m256i third = _mm256_shuffle_epi8(kRgb ? b : r, Broadcast128(SpreadMask(2)));
    const SelectMasks256 m = SelectMasksOf256();
    const __m256i p0 = SelectPart256(first, second, third, 0, m);
    const __m256i p1 = SelectPart256(first, second, third, 1, m);
    const __m256i p2 = SelectPart256(first, second, third, 2, m);
    StoreParts256<kStore>(p0, p1, p2, d);
}

template <bool kRgb, int kStore>
static inline void ConvertGroup16(const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                                  const uint8_t* v, uint8_t* d0, uint8_t* d1) {
    const __m256i uLanes = ChromaSamples256(u);
    const __m256i vLanes = ChromaSamples256(v);
    const ChromaLanes256 c = ChromaLanesOf256<kRgb>(uLanes, vLanes);
    ConvertRow32<kRgb, kStore>(y0, c, d0);
    ConvertRow32<kRgb, kStore>(y1, c, d1);
}

#endif
