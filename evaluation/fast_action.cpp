// The fast pairing. A pick takes the first draw, from where the last pick stopped, that lands
// on a bucket still holding hands. For every 64 draws the stream keeps one bit mask a bucket;
// the union of the masks of a pool's non-empty buckets marks every draw that pool would take,
// so a pick is one bit scan. The union changes only when a bucket runs dry, seven times a pool
// at most; a counter a bucket notices it.
#include <cstddef>
#include <cstdint>

#include "core/card_source.h"
#include "core/draws.h"
#include "evaluation/action.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tallymoor {
namespace {

constexpr int kBuckets = 7; // 16 (and less) to 22, less 16
constexpr uint32_t kMaxHands = 8192;
constexpr uint32_t kMaxWords = 1024; // 65536 draws; a pairing that needs more goes to playhit
constexpr uint32_t kChunkWords = 16;

struct Scratch {
    alignas(32) uint16_t r[kChunkWords * 64];
    alignas(32) uint8_t bucket[kMaxWords * 64];
    uint64_t mask[kMaxWords][kBuckets];
    alignas(32) uint8_t taken[2 * kMaxHands + 64]; // the wide pairing's draws in bulk, in order
    uint64_t take_p[kMaxWords]; // the wide pairing's draws each pool would take, word by word
    uint64_t take_d[kMaxWords];
};
thread_local Scratch scratch;

// A pair's score by the two buckets (less 16, player's times 8 plus dealer's): 1 for a player
// win, 1 << 16 for a tie, so that one sum counts both.
struct Scores {
    uint32_t of[kBuckets * 8];
};
constexpr Scores kScores = [] {
    Scores s{};
    for (int p = 0; p < kBuckets; ++p)
        for (int d = 0; d < kBuckets; ++d) {
            const bool player_bust = p == kBuckets - 1;
            const bool dealer_bust = d == kBuckets - 1;
            const bool win = !player_bust && (dealer_bust || p > d);
            const bool tie = !player_bust && p == d;
            s.of[p * 8 + d] = (win ? 1u : 0u) | (tie ? 1u << 16 : 0u);
        }
    return s;
}();

#if defined(__x86_64__)
// Every x86-64 processor has SSE2: 16 draws a register, one compare a bucket.
void masks_generic(const uint16_t* r, uint8_t* bucket, uint64_t (*mask)[kBuckets], uint32_t words) {
    const __m128i mul = _mm_set1_epi16(14); // 7 * r >> 15 is the high half of r * 14
    for (uint32_t w = 0; w < words; ++w) {
        __m128i quarter[4];
        for (uint32_t q = 0; q < 4; ++q) {
            const uint16_t* at = r + w * 64 + q * 16;
            const __m128i a =
                _mm_mulhi_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), mul);
            const __m128i b =
                _mm_mulhi_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8)), mul);
            quarter[q] = _mm_packus_epi16(a, b);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bucket + w * 64 + q * 16), quarter[q]);
        }
        for (int b = 0; b < kBuckets; ++b) {
            const __m128i v = _mm_set1_epi8(static_cast<char>(b));
            uint64_t m = 0;
            for (uint32_t q = 0; q < 4; ++q)
                m |= uint64_t{static_cast<uint16_t>(
                         _mm_movemask_epi8(_mm_cmpeq_epi8(quarter[q], v)))}
                     << (16 * q);
            mask[w][b] = m;
        }
    }
}
#else
void masks_generic(const uint16_t* r, uint8_t* bucket, uint64_t (*mask)[kBuckets], uint32_t words) {
    for (uint32_t w = 0; w < words; ++w) {
        for (int b = 0; b < kBuckets; ++b)
            mask[w][b] = 0;
        for (uint32_t j = 0; j < 64; ++j) {
            const uint8_t b = bucket_of(r[w * 64 + j]);
            bucket[w * 64 + j] = b;
            mask[w][b] |= uint64_t{1} << j;
        }
    }
}
#endif

struct Pairing {
    uint32_t wins = 0;
    uint32_t ties = 0;
    uint32_t drawn = 0; // draws the pairing took
};

// The pairing's draws, made a chunk of words at a time as the picks reach them.
struct Words {
    uint32_t origin;
    uint32_t made = 0;
};

// Makes the words up to word w; false past kMaxWords. Kept out of the pick loop, which calls
// it once every few dozen pairs.
__attribute__((noinline)) bool reach(Words& words, uint32_t w) {
    if (w >= kMaxWords) return false;
    while (words.made <= w) {
        const uint32_t m = words.made;
        fill_draws(lcg_advance(words.origin, uint64_t{m} * 64), scratch.r, kChunkWords * 64);
        masks_generic(scratch.r, scratch.bucket + m * 64, scratch.mask + m, kChunkWords);
        words.made = m + kChunkWords;
    }
    return true;
}

// The draws of word w that a pool whose non-empty buckets are set would take.
inline uint64_t union_of(uint32_t w, uint32_t set) {
    uint64_t m = 0;
    for (int b = 0; b < kBuckets; ++b)
        m |= scratch.mask[w][b] & (uint64_t{0} - ((set >> b) & 1u));
    return m;
}

// One pick: the lowest draw of word w that take marks above those already used, or failing
// that of the words after it, which next_word moves to (making w's buckets and both pools'
// marks, take among them, current; false where the stream cannot go on). Returns the draw's
// bucket and marks the word used up to it, or -1.
template <typename NextWord>
__attribute__((always_inline)) inline int pick_draw(const uint64_t& take, uint64_t& used,
                                                    const uint8_t* const& bucket,
                                                    NextWord&& next_word) {
    uint64_t t = take & ~used;
    while (t == 0)
        [[unlikely]] {
            if (!next_word()) return -1;
            used = 0;
            t = take;
        }
    used = t ^ (t - 1);
    return bucket[__builtin_ctzll(t)];
}

// The pairing of the two pools, nhand pairs; false where it would need more than kMaxWords
// words of draws. A pick is the lowest marked draw above those of the word already used.
bool pair_up_generic(uint32_t origin, const int (&player)[kBuckets], const int (&dealer)[kBuckets],
                     uint32_t nhand, Pairing& out) {
    Words words{origin};
    int left_p[kBuckets];
    int left_d[kBuckets];
    uint32_t set_p = 0;
    uint32_t set_d = 0;
    for (int b = 0; b < kBuckets; ++b) {
        left_p[b] = player[b];
        left_d[b] = dealer[b];
        if (player[b] > 0) set_p |= 1u << b;
        if (dealer[b] > 0) set_d |= 1u << b;
    }

    uint32_t w = 0;
    if (!reach(words, w)) return false;
    const uint8_t* bucket = scratch.bucket;
    uint64_t take_p = union_of(w, set_p);
    uint64_t take_d = union_of(w, set_d);
    uint64_t used = 0; // a prefix of word w: the draws already taken or passed over
    uint32_t score = 0;
    const auto next_word = [&] {
        if (!reach(words, ++w)) return false;
        bucket = scratch.bucket + w * 64;
        take_p = union_of(w, set_p);
        take_d = union_of(w, set_d);
        return true;
    };
    for (uint32_t k = 0; k < nhand; ++k) {
        const int bp = pick_draw(take_p, used, bucket, next_word);
        if (bp < 0) return false;
        const int bd = pick_draw(take_d, used, bucket, next_word);
        if (bd < 0) return false;
        score += kScores.of[bp * 8 + bd];
        if (--left_p[bp] == 0) [[unlikely]] {
            set_p &= ~(1u << bp);
            take_p = union_of(w, set_p);
        }
        if (--left_d[bd] == 0) [[unlikely]] {
            set_d &= ~(1u << bd);
            take_d = union_of(w, set_d);
        }
    }
    out.wins = score & 0xffffu;
    out.ties = score >> 16;
    // used covers the draws of word w up to the last pick.
    out.drawn = nhand == 0 ? 0 : w * 64 + static_cast<uint32_t>(__builtin_popcountll(used));
    return true;
}

#if defined(__x86_64__)
#define TM_AVX2 __attribute__((target("avx2,bmi"), always_inline)) inline

// The wide pairing keeps one word's buckets in two registers and marks a pool's draws with one
// byte shuffle: a table of the pool's buckets, 0xff for those holding hands.
TM_AVX2 __m256i table_of(uint32_t set) {
    alignas(16) uint8_t t[16] = {};
    for (int b = 0; b < kBuckets; ++b)
        t[b] = (set >> b) & 1u ? 0xff : 0;
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t)));
}

TM_AVX2 uint64_t marked(__m256i table, __m256i lo, __m256i hi) {
    const auto l = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_shuffle_epi8(table, lo)));
    const auto h = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_shuffle_epi8(table, hi)));
    return uint64_t{l} | uint64_t{h} << 32;
}

// What one pair takes out of the two pools and adds to the score, in 16-bit lanes: lanes 0 to
// 6 the player's buckets, 8 to 14 the dealer's, lane 7 the wins and 15 the ties (taken out as
// minus one), for the pair of buckets p * 8 + d.
struct PairLanes {
    alignas(32) int16_t lanes[kBuckets * 8][16];
};
constexpr PairLanes kPairLanes = [] {
    PairLanes t{};
    for (int p = 0; p < kBuckets; ++p)
        for (int d = 0; d < kBuckets; ++d) {
            int16_t* l = t.lanes[p * 8 + d];
            l[p] = 1;
            l[8 + d] = 1;
            const uint32_t score = kScores.of[p * 8 + d];
            l[7] = static_cast<int16_t>(-static_cast<int>(score & 1u));
            l[15] = static_cast<int16_t>(-static_cast<int>(score >> 16));
        }
    return t;
}();
constexpr uint32_t kBucketLanes = 0x3fff3fffu; // the movemask bits of lanes 0-6 and 8-14

// 7 * r >> 15 is the high half of r * 14.
TM_AVX2 __m256i buckets32(const uint16_t* r) {
    const __m256i mul = _mm256_set1_epi16(14);
    const __m256i a =
        _mm256_mulhi_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r)), mul);
    const __m256i b =
        _mm256_mulhi_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + 16)), mul);
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xd8);
}

// For every byte value, where its set bits are, lowest first, and 0x80 after the last: a byte
// shuffle that gathers the bytes a mask of eight marks.
struct BitPlaces {
    alignas(8) uint8_t at[256][8];
};
constexpr BitPlaces kBitPlaces = [] {
    BitPlaces t{};
    for (int m = 0; m < 256; ++m) {
        int n = 0;
        for (int j = 0; j < 8; ++j)
            if ((m >> j) & 1) t.at[m][n++] = static_cast<uint8_t>(j);
        for (; n < 8; ++n)
            t.at[m][n] = 0x80;
    }
    return t;
}();

// Writes the buckets of the draws that marks sets, in order, to out; returns how many. out
// needs 8 bytes of room past them.
TM_AVX2 uint32_t gather(const uint8_t* bucket, uint64_t marks, uint8_t* out) {
    uint32_t n = 0;
    for (int q = 0; q < 8; ++q) {
        const auto m = static_cast<uint32_t>((marks >> (8 * q)) & 0xffu);
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bucket + 8 * q));
        const __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kBitPlaces.at[m]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n), _mm_shuffle_epi8(bytes, order));
        n += static_cast<uint32_t>(__builtin_popcount(m));
    }
    return n;
}

// The draws of marks up to and including its n-th (from 1), as a prefix of the word.
inline uint64_t through(uint64_t marks, uint32_t n) {
    for (int q = 0; q < 8; ++q) {
        const auto m = static_cast<uint32_t>((marks >> (8 * q)) & 0xffu);
        const auto c = static_cast<uint32_t>(__builtin_popcount(m));
        if (n <= c) {
            const int bit = 8 * q + kBitPlaces.at[m][n - 1];
            return bit == 63 ? ~uint64_t{0} : (uint64_t{2} << bit) - 1;
        }
        n -= c;
    }
    return ~uint64_t{0}; // not reached: marks holds n draws
}

// What pairs of buckets (player's, dealer's, two bytes a pair) take out of the pools and add to
// the score, as kPairLanes's lanes summed.
TM_AVX2 __m256i pairs_taken(const uint8_t* taken, uint32_t pairs) {
    const __m256i low = _mm256_set1_epi16(0xff);
    const __m256i bust = _mm256_set1_epi16(kBuckets - 1);
    __m256i from_p[8]; // lanes 0 to 6 the player's buckets, 7 the wins (as minus one each)
    __m256i from_d[8]; // the dealer's, and the ties
    for (int b = 0; b < 8; ++b) {
        from_p[b] = _mm256_setzero_si256();
        from_d[b] = _mm256_setzero_si256();
    }
    uint32_t q = 0;
    for (; q + 16 <= pairs; q += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(taken + 2 * q));
        const __m256i p = _mm256_and_si256(v, low);
        const __m256i d = _mm256_srli_epi16(v, 8);
        for (int b = 0; b < kBuckets; ++b) {
            const __m256i is = _mm256_set1_epi16(static_cast<short>(b));
            from_p[b] = _mm256_sub_epi16(from_p[b], _mm256_cmpeq_epi16(p, is));
            from_d[b] = _mm256_sub_epi16(from_d[b], _mm256_cmpeq_epi16(d, is));
        }
        const __m256i player_bust = _mm256_cmpeq_epi16(p, bust);
        const __m256i win = _mm256_andnot_si256(
            player_bust, _mm256_or_si256(_mm256_cmpeq_epi16(d, bust), _mm256_cmpgt_epi16(p, d)));
        const __m256i tie = _mm256_andnot_si256(player_bust, _mm256_cmpeq_epi16(p, d));
        from_p[7] = _mm256_add_epi16(from_p[7], win);
        from_d[7] = _mm256_add_epi16(from_d[7], tie);
    }
    // Eight registers' sums into the lanes of one half: three rounds of pairwise sums, then
    // the two halves added.
    const auto sums = [](__m256i(&v)[8]) __attribute__((target("avx2"), always_inline)) {
        const __m256i a =
            _mm256_hadd_epi16(_mm256_hadd_epi16(v[0], v[1]), _mm256_hadd_epi16(v[2], v[3]));
        const __m256i b =
            _mm256_hadd_epi16(_mm256_hadd_epi16(v[4], v[5]), _mm256_hadd_epi16(v[6], v[7]));
        const __m256i c = _mm256_hadd_epi16(a, b);
        return _mm_add_epi16(_mm256_castsi256_si128(c), _mm256_extracti128_si256(c, 1));
    };
    __m256i total = _mm256_setr_m128i(sums(from_p), sums(from_d));
    for (; q < pairs; ++q)
        total =
            _mm256_add_epi16(total, _mm256_load_si256(reinterpret_cast<const __m256i*>(
                                        kPairLanes.lanes[taken[2 * q] * 8 + taken[2 * q + 1]])));
    return total;
}

constexpr uint32_t kBulkPairs = 32; // fewer pairs than this are taken one by one

// The wide pairing's words made ahead, up to the end of the chunk of word w: the buckets of
// their draws, and which of them each pool, as it now stands, would take. marked counts the
// words whose marks are made; a pool that changes sets it back. False past kMaxWords.
__attribute__((target("avx2,bmi"), noinline)) bool
words_ahead(Words& words, uint32_t& marked_to, uint32_t w, uint32_t set_p, uint32_t set_d) {
    if (w >= kMaxWords) return false;
    const uint32_t end = (w / kChunkWords + 1) * kChunkWords;
    while (words.made < end) {
        const uint32_t first = words.made;
        fill_draws(lcg_advance(words.origin, uint64_t{first} * 64), scratch.r, kChunkWords * 64);
        for (uint32_t v = 0; v < kChunkWords; ++v) {
            uint8_t* to = scratch.bucket + (first + v) * 64;
            _mm256_store_si256(reinterpret_cast<__m256i*>(to), buckets32(scratch.r + v * 64));
            _mm256_store_si256(reinterpret_cast<__m256i*>(to + 32),
                               buckets32(scratch.r + v * 64 + 32));
        }
        words.made = first + kChunkWords;
    }
    const __m256i table_p = table_of(set_p);
    const __m256i table_d = table_of(set_d);
    for (uint32_t v = marked_to; v < end; ++v) {
        const uint8_t* at = scratch.bucket + v * 64;
        const __m256i lo = _mm256_load_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i hi = _mm256_load_si256(reinterpret_cast<const __m256i*>(at + 32));
        scratch.take_p[v] = marked(table_p, lo, hi);
        scratch.take_d[v] = marked(table_d, lo, hi);
    }
    marked_to = end;
    return true;
}

__attribute__((target("avx2,bmi"))) bool pair_up_wide(uint32_t origin,
                                                      const int (&player)[kBuckets],
                                                      const int (&dealer)[kBuckets], uint32_t nhand,
                                                      Pairing& out) {
    Words words{origin};
    uint32_t set_p = 0;
    uint32_t set_d = 0;
    for (int b = 0; b < kBuckets; ++b) {
        if (player[b] > 0) set_p |= 1u << b;
        if (dealer[b] > 0) set_d |= 1u << b;
    }
    // The hands left in both pools, a 16-bit lane a bucket, and the score in two more lanes:
    // one subtraction a pair, in a register, where counts in memory would have each pick of a
    // bucket wait for the last one's count.
    alignas(32) int16_t start[16] = {};
    for (int b = 0; b < kBuckets; ++b) {
        start[b] = static_cast<int16_t>(player[b]);
        start[8 + b] = static_cast<int16_t>(dealer[b]);
    }
    __m256i hands = _mm256_load_si256(reinterpret_cast<const __m256i*>(start));
    const __m256i none = _mm256_setzero_si256();
    uint32_t empty =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(hands, none))) & kBucketLanes;

    // Moving to a word is then a few loads, where making it there would have the next pick
    // wait for it.
    uint32_t marked_to = 0;
    uint32_t w = 0;
    const uint8_t* bucket = scratch.bucket;
    uint64_t take_p = 0;
    uint64_t take_d = 0;
    const auto load_word = [&]() __attribute__((target("avx2,bmi"), always_inline)) {
        if (w >= marked_to && !words_ahead(words, marked_to, w, set_p, set_d)) return false;
        bucket = scratch.bucket + w * 64;
        take_p = scratch.take_p[w];
        take_d = scratch.take_d[w];
        return true;
    };
    if (!load_word()) return false;
    uint64_t used = 0; // a prefix of word w: the draws already taken or passed over
    // Called from the shared pick, which cannot inline a wide procedure: a call a new word.
    const auto next_word = [&]() __attribute__((target("avx2,bmi"))) {
        ++w;
        return load_word();
    };
    const auto pick = [&](const uint64_t& take) __attribute__((target("avx2,bmi"), always_inline)) {
        return pick_draw(take, used, bucket, next_word);
    };
    // A pair takes at most one hand from each bucket, so as many pairs as the fewest hands a
    // non-empty bucket holds can be taken before a pool changes: they go without a look at
    // the counts, which would have each pair wait for the last one's.
    const __m256i not_buckets = _mm256_setr_epi16(0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, -1);
    for (uint32_t k = 0; k < nhand;) {
        const __m256i held =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(hands, none), not_buckets), hands);
        const __m128i fewest = _mm_min_epu16(_mm_minpos_epu16(_mm256_castsi256_si128(held)),
                                             _mm_minpos_epu16(_mm256_extracti128_si256(held, 1)));
        const uint32_t safe = static_cast<uint16_t>(_mm_cvtsi128_si32(fewest));
        const uint32_t stop = nhand - k < safe ? nhand : k + safe;
        if (set_p == set_d && stop - k >= kBulkPairs) {
            // Both pools take the same draws: the pairs are those draws two by two, gathered
            // word by word and counted together.
            const uint32_t want = 2 * (stop - k);
            uint32_t n = 0;
            uint64_t marks = take_p & ~used;
            for (;;) {
                const auto here = static_cast<uint32_t>(__builtin_popcountll(marks));
                gather(bucket, marks, scratch.taken + n);
                if (n + here >= want) {
                    used |= through(marks, want - n);
                    break;
                }
                n += here;
                ++w;
                if (!load_word()) return false;
                used = 0;
                marks = take_p;
            }
            hands = _mm256_sub_epi16(hands, pairs_taken(scratch.taken, stop - k));
            k = stop;
        }
        for (; k < stop; ++k) {
            const int bp = pick(take_p);
            if (bp < 0) return false;
            const int bd = pick(take_d);
            if (bd < 0) return false;
            hands = _mm256_sub_epi16(hands, _mm256_load_si256(reinterpret_cast<const __m256i*>(
                                                kPairLanes.lanes[bp * 8 + bd])));
        }
        const uint32_t now =
            static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(hands, none))) &
            kBucketLanes;
        if (now != empty) {
            empty = now;
            for (int b = 0; b < kBuckets; ++b) {
                if ((now >> (2 * b)) & 1u) set_p &= ~(1u << b);
                if ((now >> (16 + 2 * b)) & 1u) set_d &= ~(1u << b);
            }
            marked_to = w;
            if (!load_word()) return false;
        }
    }
    alignas(32) int16_t lanes[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), hands);
    out.wins = static_cast<uint16_t>(lanes[7]);
    out.ties = static_cast<uint16_t>(lanes[15]);
    out.drawn = nhand == 0 ? 0 : w * 64 + static_cast<uint32_t>(__builtin_popcountll(used));
    return true;
}
#undef TM_AVX2
#endif

// A pool as playhit fills it from a tally, less 16; false unless it holds nhand hands, none
// of its counts below zero.
bool pool_of(const Tally& hist, uint32_t nhand, int (&pool)[kBuckets]) {
    int16_t low = 0;
    for (std::size_t t = 0; t <= 16; ++t)
        low = wrap16(low + hist[t]);
    pool[0] = low;
    for (int b = 1; b < kBuckets; ++b)
        pool[b] = hist[static_cast<std::size_t>(16 + b)];
    int64_t sum = 0;
    for (int b = 0; b < kBuckets; ++b) {
        if (pool[b] < 0) return false;
        sum += pool[b];
    }
    return sum == nhand;
}

} // namespace

void playhit_fast(RunState& rs) {
    const uint32_t origin = rand_state();
    int player[kBuckets];
    int dealer[kBuckets];
    Pairing pairing;
    const bool fits = rs.nhand > 0 && rs.nhand <= kMaxHands &&
                      pool_of(rs.phist2, rs.nhand, player) && pool_of(rs.dhist2, rs.nhand, dealer);
    bool done = false;
    if (fits) {
#if defined(__x86_64__)
        if (wide_kernels())
            done = pair_up_wide(origin, player, dealer, rs.nhand, pairing);
        else
#endif
            done = pair_up_generic(origin, player, dealer, rs.nhand, pairing);
    }
    if (!done) {
        rand_restore(origin);
        playhit(rs);
        return;
    }
    rand_restore(lcg_advance(origin, pairing.drawn));
    rs.nwin = wrap16(static_cast<int32_t>(pairing.wins));
    rs.ntie = wrap16(static_cast<int32_t>(pairing.ties));
    for (std::size_t t = 16; t <= kBust; ++t) {
        rs.ppool[t] = 0;
        rs.dpool[t] = 0;
    }
    take_out_blackjack_ties(rs);
}

} // namespace tallymoor
