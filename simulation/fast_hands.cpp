// The fast passes. Every hand of a pass starts from the same cards, so the hand that starts at
// a given draw of the stream always takes the same cards and ends the same way, whoever deals
// it. The passes therefore work out, for every draw of the stream side by side, how many cards
// a hand starting there takes and how it ends; a pass is then a walk from one hand's start to
// the next, made as several walks side by side that are joined where they meet. A pass in which
// every hand takes no card or exactly one is a count of the cards.
//
// The fields the readable passes leave behind from their last hands (total, card, dsoft, psoft)
// come from playing those two hands again with the readable procedures.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/card_source.h"
#include "core/draws.h"
#include "simulation/hands.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tallymoor {
namespace {

constexpr uint32_t kMaxHands = 8192;
constexpr int kMaxLen = 48;      // cards one hand may take here; a longer one is left to histog
constexpr uint32_t kBlock = 512; // stream positions worked out at a time
static_assert(kBlock % 64 == 0, "the wide kernel works out 64 positions at a time");
constexpr uint32_t kChunk = 1024;
constexpr uint32_t kCap = 1u << 16;      // draws both passes may use here
constexpr uint8_t kDealerBlackjack = 23; // a result: 21 on the first two cards

// How the hands of one pass are played, from the same set-up every time.
struct Rules {
    int8_t total; // after the set-up
    int8_t soft;  // aces counted as 11 after the set-up
    int8_t
        forced;  // cards taken before the first test: the dealer's one or two, none for the player
    bool dealer; // the dealer's rule, else the player's drawing rule
    bool small;  // player: the upcard is 2 to 6, so a hard 12 or more stands
};

constexpr uint32_t kWalks = 8;                         // walks side by side in a long pass
constexpr uint32_t kTrack = kMaxHands + kMaxHands / 2; // hands one walk may record

// One walk's hands: where each started, in order, and how many ended each way.
// No initialisers: the scratch below then needs no guard of its first use on every access.
struct Track {
    uint32_t at;    // where its next hand starts
    uint32_t taken; // hands it has taken
    uint32_t counts[24];
    uint16_t start[kTrack];
};

struct Scratch {
    alignas(32) uint16_t r[kCap + kChunk];
    alignas(32) int8_t card[kCap + kChunk];
    // For every position of the stream a pass has reached: where the next hand starts and how
    // the hand that starts there ends.
    alignas(32) uint16_t next[kCap];
    alignas(32) uint8_t out[kCap];
    Track track[kWalks];
};
thread_local Scratch scratch;

// The stream of draws after state origin, made a chunk at a time as the passes reach it.
struct Stream {
    uint32_t origin;
    uint32_t made = 0;
    bool reach(uint32_t n) {
        if (n > kCap) return false;
        while (made < n) {
            fill_draws(lcg_advance(origin, made), scratch.r + made, kChunk);
            made += kChunk;
        }
        return true;
    }
};

uint8_t result_of(int total) {
    if (total > 21) return kBust;
    if (total < 0) return 0;
    return static_cast<uint8_t>(total);
}

#if !defined(__x86_64__)
bool player_goes_on(int total, int soft, bool small) {
    const bool keeps = soft == 0 ? total < 17 : soft > 0 && total <= 17;
    return keeps && !(soft == 0 && small && total >= 12);
}

// hands_from, one position at a time, where neither SSE2 nor AVX2 is there.
bool hands_generic(const Rules& rules, const int8_t* card, uint32_t base, uint32_t count,
                   uint16_t* next, uint8_t* out) {
    for (uint32_t p = 0; p < count; ++p) {
        int total = rules.total;
        int soft = rules.soft;
        int k = 0;
        const auto draw = [&] {
            const int c = card[p + static_cast<uint32_t>(k++)];
            total += c;
            if (c == 1 && total < 12) {
                total += 10;
                ++soft;
            }
        };
        for (int f = 0; f < rules.forced; ++f)
            draw();
        const bool blackjack = rules.dealer && total == 21;
        while (rules.dealer ? total < 17 : player_goes_on(total, soft, rules.small)) {
            if (k >= kMaxLen) return false;
            draw();
            if (soft > 0 && total > 21) {
                --soft;
                total -= 10;
            }
        }
        next[p] = static_cast<uint16_t>(base + p + static_cast<uint32_t>(k));
        out[p] = blackjack ? kDealerBlackjack : result_of(total);
    }
    return true;
}
#endif

void cards_generic(const uint16_t* r, int8_t* card, uint32_t n) {
    for (uint32_t j = 0; j < n; ++j)
        card[j] = static_cast<int8_t>(card_of_draw(r[j]));
}

#if defined(__x86_64__)
#define TM_AVX2 __attribute__((target("avx2"), always_inline)) inline

// hitme on 32 hands at once: the card added, an ace counted 11 where the total allows.
TM_AVX2 void draw_avx2(__m256i& total, __m256i& soft, __m256i c) {
    total = _mm256_add_epi8(total, c);
    const __m256i ace = _mm256_and_si256(_mm256_cmpeq_epi8(c, _mm256_set1_epi8(1)),
                                         _mm256_cmpgt_epi8(_mm256_set1_epi8(12), total));
    total = _mm256_add_epi8(total, _mm256_and_si256(ace, _mm256_set1_epi8(10)));
    soft = _mm256_sub_epi8(soft, ace);
}

// card_of for 16 draws, in 16-bit lanes.
TM_AVX2 __m256i card16_avx2(const uint16_t* r) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r));
    const __m256i q = _mm256_srli_epi16(
        _mm256_mulhi_epu16(v, _mm256_set1_epi16(static_cast<short>(kCardMul))), kCardShift - 16);
    return _mm256_add_epi16(_mm256_min_epu16(q, _mm256_set1_epi16(9)), _mm256_set1_epi16(1));
}

// The same, 32 positions a register: lane l starts at position p + l, and a lane still drawing
// at step m has taken exactly m cards, so the cards of one step are one unaligned load.
__attribute__((target("avx2"))) bool hands_avx2(const Rules& rules, const int8_t* card,
                                                uint32_t base, uint32_t count, uint16_t* next,
                                                uint8_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ten = _mm256_set1_epi8(10);
    const __m256i c11 = _mm256_set1_epi8(11);
    const __m256i c17 = _mm256_set1_epi8(17);
    const __m256i c18 = _mm256_set1_epi8(18);
    const __m256i c21 = _mm256_set1_epi8(21);
    const __m256i bust = _mm256_set1_epi8(static_cast<char>(kBust));
    const __m256i dealer_bj = _mm256_set1_epi8(static_cast<char>(kDealerBlackjack));
    const __m256i forced = _mm256_set1_epi8(rules.forced);
    const __m256i lanes_lo =
        _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i lanes_hi =
        _mm256_setr_epi16(16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);

    // Two registers of positions at a time: the two hands' steps do not wait for each other,
    // and the loop ends once a pair rather than once a register.
    constexpr int kGroups = 2;
    for (uint32_t p = 0; p < count; p += 32 * kGroups) {
        __m256i total[kGroups];
        __m256i soft[kGroups];
        __m256i k[kGroups];
        __m256i blackjack[kGroups];
        const int8_t* at_card[kGroups];
#pragma GCC unroll 2
        for (int g = 0; g < kGroups; ++g) {
            at_card[g] = card + p + 32 * static_cast<uint32_t>(g);
            total[g] = _mm256_set1_epi8(rules.total);
            soft[g] = _mm256_set1_epi8(rules.soft);
            k[g] = forced;
            for (int f = 0; f < rules.forced; ++f)
                draw_avx2(total[g], soft[g],
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at_card[g] + f)));
            blackjack[g] = rules.dealer ? _mm256_cmpeq_epi8(total[g], c21) : zero;
        }
        for (int m = rules.forced;; ++m) {
            __m256i go[kGroups];
#pragma GCC unroll 2
            for (int g = 0; g < kGroups; ++g) {
                if (rules.dealer) {
                    go[g] = _mm256_cmpgt_epi8(c17, total[g]);
                } else {
                    // The soft count never goes below 0 here, so "not hard" is "soft". A hard
                    // hand draws below 17, a soft one below 18: the limit is 18 less one if
                    // hard.
                    const __m256i hard = _mm256_cmpeq_epi8(soft[g], zero);
                    go[g] = _mm256_cmpgt_epi8(_mm256_add_epi8(c18, hard), total[g]);
                    if (rules.small)
                        go[g] = _mm256_andnot_si256(
                            _mm256_and_si256(hard, _mm256_cmpgt_epi8(total[g], c11)), go[g]);
                }
            }
            const __m256i any = _mm256_or_si256(go[0], go[1]);
            if (_mm256_testz_si256(any, any)) break;
            if (m >= kMaxLen) return false;
#pragma GCC unroll 2
            for (int g = 0; g < kGroups; ++g) {
                draw_avx2(total[g], soft[g],
                          _mm256_and_si256(
                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at_card[g] + m)),
                              go[g]));
                const __m256i back =
                    _mm256_and_si256(go[g], _mm256_and_si256(_mm256_cmpgt_epi8(soft[g], zero),
                                                             _mm256_cmpgt_epi8(total[g], c21)));
                total[g] = _mm256_sub_epi8(total[g], _mm256_and_si256(back, ten));
                soft[g] = _mm256_add_epi8(soft[g], back);
                k[g] = _mm256_sub_epi8(k[g], go[g]);
            }
        }
#pragma GCC unroll 2
        for (int g = 0; g < kGroups; ++g) {
            const uint32_t q = p + 32 * static_cast<uint32_t>(g);
            __m256i result = _mm256_max_epi8(total[g], zero);
            result = _mm256_blendv_epi8(result, bust, _mm256_cmpgt_epi8(total[g], c21));
            result = _mm256_blendv_epi8(result, dealer_bj, blackjack[g]);
            const __m256i at = _mm256_set1_epi16(static_cast<short>(base + q));
            const __m256i next_lo = _mm256_add_epi16(
                _mm256_add_epi16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(k[g])), at), lanes_lo);
            const __m256i next_hi = _mm256_add_epi16(
                _mm256_add_epi16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(k[g], 1)), at),
                lanes_hi);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(next + q), next_lo);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(next + q + 16), next_hi);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + q), result);
        }
    }
    return true;
}

// The same, 16 positions a register, with what every x86-64 processor has (SSE2): the
// generic kernels where AVX2 is missing.
inline void draw_sse2(__m128i& total, __m128i& soft, __m128i c) {
    total = _mm_add_epi8(total, c);
    const __m128i ace = _mm_and_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(1)),
                                      _mm_cmpgt_epi8(_mm_set1_epi8(12), total));
    total = _mm_add_epi8(total, _mm_and_si128(ace, _mm_set1_epi8(10)));
    soft = _mm_sub_epi8(soft, ace);
}

inline __m128i select_sse2(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

bool hands_sse2(const Rules& rules, const int8_t* card, uint32_t base, uint32_t count,
                uint16_t* next, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ten = _mm_set1_epi8(10);
    const __m128i c11 = _mm_set1_epi8(11);
    const __m128i c17 = _mm_set1_epi8(17);
    const __m128i c18 = _mm_set1_epi8(18);
    const __m128i c21 = _mm_set1_epi8(21);
    const __m128i bust = _mm_set1_epi8(static_cast<char>(kBust));
    const __m128i dealer_bj = _mm_set1_epi8(static_cast<char>(kDealerBlackjack));
    const __m128i forced = _mm_set1_epi8(rules.forced);
    const __m128i lanes_lo = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i lanes_hi = _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15);

    for (uint32_t p = 0; p < count; p += 16) {
        __m128i total = _mm_set1_epi8(rules.total);
        __m128i soft = _mm_set1_epi8(rules.soft);
        __m128i k = forced;
        for (int f = 0; f < rules.forced; ++f)
            draw_sse2(total, soft, _mm_loadu_si128(reinterpret_cast<const __m128i*>(card + p + f)));
        const __m128i blackjack = rules.dealer ? _mm_cmpeq_epi8(total, c21) : zero;
        for (int m = rules.forced;; ++m) {
            __m128i go;
            if (rules.dealer) {
                go = _mm_cmpgt_epi8(c17, total);
            } else {
                const __m128i hard = _mm_cmpeq_epi8(soft, zero);
                go = _mm_cmpgt_epi8(_mm_add_epi8(c18, hard), total);
                if (rules.small)
                    go = _mm_andnot_si128(_mm_and_si128(hard, _mm_cmpgt_epi8(total, c11)), go);
            }
            if (_mm_movemask_epi8(go) == 0) break;
            if (m >= kMaxLen) return false;
            draw_sse2(
                total, soft,
                _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(card + p + m)), go));
            const __m128i back = _mm_and_si128(
                go, _mm_and_si128(_mm_cmpgt_epi8(soft, zero), _mm_cmpgt_epi8(total, c21)));
            total = _mm_sub_epi8(total, _mm_and_si128(back, ten));
            soft = _mm_add_epi8(soft, back);
            k = _mm_sub_epi8(k, go);
        }
        __m128i result = _mm_andnot_si128(_mm_cmpgt_epi8(zero, total), total);
        result = select_sse2(_mm_cmpgt_epi8(total, c21), bust, result);
        result = select_sse2(blackjack, dealer_bj, result);
        const __m128i at = _mm_set1_epi16(static_cast<short>(base + p));
        const __m128i next_lo =
            _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(k, zero), at), lanes_lo);
        const __m128i next_hi =
            _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(k, zero), at), lanes_hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(next + p), next_lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(next + p + 8), next_hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + p), result);
    }
    return true;
}

// card_of, 32 draws at a time: the multiply-shift in 16-bit lanes, then packed to bytes.
__attribute__((target("avx2"))) void cards_avx2(const uint16_t* r, int8_t* card, uint32_t n) {
    for (uint32_t j = 0; j < n; j += 32) {
        const __m256i packed = _mm256_permute4x64_epi64(
            _mm256_packus_epi16(card16_avx2(r + j), card16_avx2(r + j + 16)), 0xd8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(card + j), packed);
    }
}
#undef TM_AVX2
#endif

// below[c], for c from 1 to 9: how many of the n draws are below 2521 c.
void below_generic(const uint16_t* r, uint32_t n, uint32_t (&below)[10]) {
    for (uint32_t j = 0; j < n; ++j)
        for (uint32_t c = 1; c <= 9; ++c)
            below[c] += r[j] < 2521u * c ? 1u : 0u;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void below_avx2(const uint16_t* r, uint32_t n,
                                                uint32_t (&below)[10]) {
    // Counts a 16-bit lane at most n / 16 each, well inside 16 bits for kMaxHands.
    __m256i acc[10];
    __m256i limit[10];
    for (int c = 1; c <= 9; ++c) {
        acc[c] = _mm256_setzero_si256();
        limit[c] = _mm256_set1_epi16(static_cast<short>(2521 * c));
    }
    uint32_t j = 0;
    for (; j + 16 <= n; j += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + j));
        for (int c = 1; c <= 9; ++c)
            acc[c] = _mm256_sub_epi16(acc[c], _mm256_cmpgt_epi16(limit[c], v));
    }
    for (int c = 1; c <= 9; ++c) {
        alignas(32) uint16_t lanes[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), acc[c]);
        for (const uint16_t l : lanes)
            below[c] += l;
    }
    below_generic(r + j, n - j, below);
}
#endif

void below_thresholds(const uint16_t* r, uint32_t n, uint32_t (&below)[10]) {
#if defined(__x86_64__)
    if (wide_kernels()) return below_avx2(r, n, below);
#endif
    below_generic(r, n, below);
}

// The hands that start at each of count positions of card, the first of them position base of
// the stream: where the next one starts and how each ends. False where a hand would take more
// than kMaxLen cards.
bool hands_from(const Rules& rules, const int8_t* card, uint32_t base, uint32_t count,
                uint16_t* next, uint8_t* out) {
#if defined(__x86_64__)
    if (wide_kernels()) return hands_avx2(rules, card, base, count, next, out);
    return hands_sse2(rules, card, base, count, next, out);
#else
    return hands_generic(rules, card, base, count, next, out);
#endif
}

void cards_from(const uint16_t* r, int8_t* card, uint32_t n) {
#if defined(__x86_64__)
    if (wide_kernels()) return cards_avx2(r, card, n);
#endif
    cards_generic(r, card, n);
}

// What one pass adds up: hands by result (0 to 22, and the dealer's blackjacks apart), and
// where in the stream its last hand started and the next pass begins.
struct PassResult {
    uint32_t counts[24] = {};
    uint32_t last = 0;
    uint32_t end = 0;
};

// The hands of one pass, worked out a block of positions at a time as its walks reach them.
struct Table {
    const Rules& rules;
    Stream& stream;
    uint32_t made; // positions up to here are worked out

    // Works out every position up to p; false past the draws the passes may use. Kept out of
    // the loops that walk, which call it once a block.
    __attribute__((noinline)) bool reach(uint32_t p) {
        // The cards a block of positions may read, rounded up to whole registers.
        constexpr uint32_t kSpan = (kBlock + kMaxLen + 32 + 31) / 32 * 32;
        while (made <= p) {
            if (!stream.reach(made + kSpan)) return false;
            cards_from(scratch.r + made, scratch.card + made, kSpan);
            if (!hands_from(rules, scratch.card + made, made, kBlock, scratch.next + made,
                            scratch.out + made))
                return false;
            made += kBlock;
        }
        return true;
    }
};

// Takes n more hands on walk t, one after another.
bool extend(Table& table, Track& t, uint32_t n) {
    if (t.taken + n > kTrack) return false;
    for (uint32_t q = 0; q < n; ++q) {
        const uint32_t p = t.at;
        if (p >= table.made && !table.reach(p)) return false;
        t.start[t.taken++] = static_cast<uint16_t>(p);
        ++t.counts[scratch.out[p]];
        t.at = scratch.next[p];
    }
    return true;
}

// kWalks walks, each taking rounds hands, side by side: a walk is a chain of loads, each
// waiting for the one before, so one alone leaves the processor idle. Where each walk is stays
// in a register.
bool side_by_side(Table& table, Track (&tracks)[kWalks], uint32_t rounds) {
    const uint16_t* next = scratch.next;
    const uint8_t* out = scratch.out;
    uint32_t at[kWalks];
#pragma GCC unroll 8
    for (uint32_t w = 0; w < kWalks; ++w)
        at[w] = tracks[w].at;
    uint32_t made = table.made;
    for (uint32_t q = 0; q < rounds; ++q) {
        uint32_t furthest = 0;
#pragma GCC unroll 8
        for (uint32_t w = 0; w < kWalks; ++w)
            furthest = std::max(furthest, at[w]);
        if (furthest >= made) [[unlikely]] {
            if (!table.reach(furthest)) return false;
            made = table.made;
        }
#pragma GCC unroll 8
        for (uint32_t w = 0; w < kWalks; ++w) {
            tracks[w].start[q] = static_cast<uint16_t>(at[w]);
            ++tracks[w].counts[out[at[w]]];
            at[w] = next[at[w]];
        }
    }
#pragma GCC unroll 8
    for (uint32_t w = 0; w < kWalks; ++w) {
        tracks[w].at = at[w];
        tracks[w].taken = rounds;
    }
    return true;
}

// nhand hands from stream position begin.
//
// The first walk starts at the pass's first hand, the others at guesses spread over the pass.
// Walks from two places soon take the same hand, and from there on the same hands; so the pass
// is the first walk up to the hand where it meets the second, the second from there up to
// where it meets the third, and so on, each walk taken further alone where it falls short.
bool walk(const Rules& rules, Stream& stream, uint32_t begin, uint32_t nhand, PassResult& res) {
    Table table{rules, stream, begin};
    if (!table.reach(begin + kBlock - 1)) return false;
    Track(&tracks)[kWalks] = scratch.track;
    for (Track& t : tracks) {
        t.taken = 0;
        for (uint32_t& c : t.counts)
            c = 0;
    }
    const uint32_t walks = nhand >= 64 * kWalks ? kWalks : 1;
    tracks[0].at = begin;
    if (walks > 1) {
        uint32_t spread = 0; // the hands' lengths over the first block, for the guesses
        for (uint32_t p = begin; p < begin + kBlock; ++p)
            spread += scratch.next[p] - p;
        const uint32_t rounds = nhand / kWalks;
        for (uint32_t w = 1; w < kWalks; ++w) {
            const uint64_t hands = uint64_t{rounds} * w;
            tracks[w].at = begin + static_cast<uint32_t>(hands * spread / kBlock);
            if (tracks[w].at >= kCap) return false;
        }
        if (!side_by_side(table, tracks, rounds)) return false;
    }

    uint32_t need = nhand; // hands still to count
    uint32_t from = 0;     // walk w's first hand that is the pass's
    for (uint32_t w = 0; w < walks; ++w) {
        Track& t = tracks[w];
        uint32_t a = from; // walk w's hand now looked at
        uint32_t b = 0;    // the next walk's first hand that does not start before it
        bool met = false;
        if (w + 1 == walks) {
            // The last walk takes every hand still needed.
            const uint32_t have = t.taken - from;
            if (have < need && !extend(table, t, need - have)) return false;
            a = from + need;
        } else {
            Track& u = tracks[w + 1];
            // The hands before the next walk's first cannot meet it: skipped, in order.
            const uint16_t* first = std::lower_bound(t.start + from, t.start + t.taken, u.start[0]);
            const auto skip = static_cast<uint32_t>(first - (t.start + from));
            a += skip < need ? skip : need;
            for (; a - from < need; ++a) {
                if (a == t.taken && !extend(table, t, 1)) return false;
                const uint32_t pa = t.start[a];
                for (;;) {
                    if (b == u.taken) {
                        if (u.at > pa) break;
                        if (!extend(table, u, 1)) return false;
                    }
                    if (u.start[b] >= pa) break;
                    ++b;
                }
                if (b < u.taken && u.start[b] == pa) {
                    met = true;
                    break;
                }
            }
        }
        // Walk w's hands from `from` up to a are the pass's.
        for (int c = 0; c < 24; ++c)
            res.counts[c] += t.counts[c];
        for (uint32_t q = 0; q < from; ++q)
            --res.counts[scratch.out[t.start[q]]];
        for (uint32_t q = a; q < t.taken; ++q)
            --res.counts[scratch.out[t.start[q]]];
        need -= a - from;
        if (!met) {
            res.last = t.start[a - 1];
            res.end = a < t.taken ? t.start[a] : t.at;
            return true;
        }
        from = b;
    }
    return false; // not reached: the last walk counts every hand still needed
}

// The card values of n draws from stream position begin, by value 1 to 10.
bool count_cards(Stream& stream, uint32_t begin, uint32_t n, uint32_t (&by_card)[11]) {
    if (!stream.reach(begin + n)) return false;
    // Draws below 2521 c are the cards below c + 1; the ten-count takes the rest.
    uint32_t below[10] = {};
    below_thresholds(scratch.r + begin, n, below);
    for (int c = 1; c <= 9; ++c)
        by_card[c] = below[c] - below[c - 1];
    by_card[10] = n - below[9];
    return true;
}

// One player hand played by the readable procedure from a stream state; returns the number of
// draws it took.
uint32_t probe_hand(RunState& probe, uint32_t state) {
    rand_restore(state);
    play_player(probe);
    uint32_t steps = 0;
    for (uint32_t x = state; x != rand_state() && steps <= 2; x = lcg_advance(x, 1))
        ++steps;
    return steps;
}

bool in_fast_range(const RunState& rs) {
    const auto near = [](int16_t v) { return v >= -40 && v <= 40; };
    return rs.nhand > 0 && rs.nhand <= kMaxHands && rs.upcard >= 0 && rs.upcard <= 11 &&
           near(rs.phand) && near(rs.card1) && near(rs.card2);
}

// The player's set-up before the first card, as play_player makes it.
void player_setup(const RunState& rs, int& total, int& soft) {
    const bool split = rs.choice == 'p';
    total = rs.phand;
    soft = 0;
    if (rs.card1 == 11) soft = 1;
    if (rs.card2 == 11 && !split) ++soft;
    if (rs.card1 == 1) {
        ++soft;
        total += 10;
    }
    if (rs.card2 == 1 && !split) {
        ++soft;
        total += 10;
    }
    if (total > 21) {
        total -= 10;
        --soft;
    }
}

bool histog_fast_passes(RunState& rs, uint32_t origin) {
    Stream stream{origin};
    const uint32_t nhand = rs.nhand;

    Rules dealer{};
    dealer.dealer = true;
    dealer.total = static_cast<int8_t>(rs.upcard == 1 ? 11 : rs.upcard);
    dealer.soft = static_cast<int8_t>(rs.upcard == 1 || rs.upcard == 11 ? 1 : 0);
    dealer.forced = static_cast<int8_t>(rs.upcard == 0 ? 2 : 1);
    PassResult dealt;
    if (!walk(dealer, stream, 0, nhand, dealt)) return false;

    // The player's pass: what one hand does, asked of the readable procedure itself.
    RunState probe = rs;
    probe.side = 1;
    const uint32_t no_card = probe_hand(probe, origin);
    const int16_t pbj_each = wrap16(probe.pbj - rs.pbj);
    PassResult played;
    played.last = dealt.end;
    if (no_card == 0) {
        played.counts[result_of(probe.total)] = nhand;
        played.end = dealt.end;
    } else {
        // Every hand takes exactly one card when each value, drawn first, ends the hand.
        uint8_t by_value[11] = {};
        bool one_card = true;
        for (int c = 1; c <= 10 && one_card; ++c) {
            const uint32_t r = c == 10 ? 32767u : 2521u * static_cast<uint32_t>(c - 1);
            probe = rs;
            probe.side = 1;
            one_card = probe_hand(probe, lcg_back(r << 16)) == 1;
            by_value[c] = result_of(probe.total);
        }
        if (one_card) {
            uint32_t by_card[11];
            if (!count_cards(stream, dealt.end, nhand, by_card)) return false;
            for (int c = 1; c <= 10; ++c)
                played.counts[by_value[c]] += by_card[c];
            played.last = dealt.end + nhand - 1;
            played.end = dealt.end + nhand;
        } else {
            int total = 0;
            int soft = 0;
            player_setup(rs, total, soft);
            if (total < -40 || total > 40 || soft < 0 || soft > 3) return false;
            Rules player{};
            player.total = static_cast<int8_t>(total);
            player.soft = static_cast<int8_t>(soft);
            player.small = rs.upcard >= 2 && rs.upcard <= 6;
            if (!walk(player, stream, dealt.end, nhand, played)) return false;
        }
    }

    // The working fields, as the two passes' last hands leave them.
    RunState last = rs;
    last.side = 0;
    rand_restore(lcg_advance(origin, dealt.last));
    play_dealer(last);
    last.side = 1;
    rand_restore(lcg_advance(origin, played.last));
    play_player(last);
    if (last.total > 21) last.total = 22;
    rs.side = 1;
    rs.total = last.total;
    rs.card = last.card;
    rs.dsoft = last.dsoft;
    rs.psoft = last.psoft;
    rand_restore(lcg_advance(origin, played.end));

    for (int t = 0; t <= kBust; ++t) {
        const auto at = static_cast<std::size_t>(t);
        rs.dhist[at] = wrap16(rs.dhist[at] + static_cast<int32_t>(dealt.counts[t]));
        rs.phist[at] = wrap16(rs.phist[at] + static_cast<int32_t>(played.counts[t]));
    }
    const auto blackjacks = static_cast<int32_t>(dealt.counts[kDealerBlackjack]);
    rs.dhist[21] = wrap16(rs.dhist[21] + blackjacks);
    rs.dbj = wrap16(rs.dbj + blackjacks);
    rs.pbj = wrap16(rs.pbj + pbj_each * static_cast<int32_t>(nhand));
    fill_chart(rs);
    return true;
}

} // namespace

void histog_fast(RunState& rs) {
    const uint32_t origin = rand_state();
    if (in_fast_range(rs) && histog_fast_passes(rs, origin)) return;
    rand_restore(origin);
    histog(rs);
}

} // namespace tallymoor
