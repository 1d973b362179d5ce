#pragma once
// The byte scans both JSON readers share: blanks and plain string runs sixteen bytes at a
// time (SSE2; the browser build a word at a time), the bits of a 64-byte block that a reader
// steps by, and how a number's text is stored.
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ts::json {

// The parser and the loader recurse on nesting, so a file nested absurdly deep would
// overflow the stack; real scene files stay below 20 levels.
constexpr int kMaxDepth = 256;

inline bool isBlank(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u <= ' ' && ((uint64_t{1} << u) & (uint64_t{1} << ' ' | 1u << '\n' | 1u << '\r' | 1u << '\t')) != 0;
}

// The first byte of [p, end) that is not a blank, or `end`. Most calls meet no blank, or
// the one space after a colon; scene files are indented, so most other runs are a line
// break and spaces, and the spaces go sixteen at a time.
inline const char* skipBlanks(const char* p, const char* end) {
  if (p == end || static_cast<unsigned char>(*p) > ' ') return p;
  while (p != end && isBlank(*p)) {
    if (++p != end && static_cast<unsigned char>(*p) > ' ') return p;
#ifdef __SSE2__
    const __m128i space = _mm_set1_epi8(' ');
    for (; end - p >= 16; p += 16) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const auto spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(s, space)));
      if (spaces != 0xffffu) {
        p += __builtin_ctz(~spaces);
        break;
      }
    }
#else
    for (uint64_t word; end - p >= 8 && (std::memcpy(&word, p, 8), word == 0x2020202020202020ull);) p += 8;
#endif
  }
  return p;
}

// The length of the run of plain string bytes at the start of [p, end): up to a quote, a
// backslash, a control byte or a byte above ASCII (a file of ASCII alone has none).
inline size_t plainRun(const char* p, const char* end) {
  const char* const start = p;
#ifdef __SSE2__
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(' ');
  for (; end - p >= 16; p += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // A signed compare: below 0x20 or above 0x7f.
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(s, quote), _mm_cmpeq_epi8(s, backslash)),
                                      _mm_cmpgt_epi8(space, s));
    if (const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(stop)))
      return static_cast<size_t>(p - start) + __builtin_ctz(m);
  }
#endif
  while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20 &&
         static_cast<unsigned char>(*p) < 0x80)
    ++p;
  return static_cast<size_t>(p - start);
}

// The bytes of a 64-byte block that matter to a reader, a bit each (bit i: byte i): quotes,
// backslashes, blanks, and bytes a string takes only with care (below 0x20 or above ASCII).
struct BlockBits {
  uint64_t quote, backslash, blank, care;
  bool operator==(const BlockBits&) const = default;
};

// The browser build has no SSE2: the same bits eight bytes at a time in a 64-bit word.
namespace words {
constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full, kHigh = 0x8080808080808080ull;
constexpr uint64_t broadcast(unsigned char c) { return 0x0101010101010101ull * c; }
// The high bit of each byte of `x` that equals `c`; exact, no borrow between bytes.
inline uint64_t equal(uint64_t x, uint64_t c) {
  const uint64_t y = x ^ c;
  return ~(((y & kLow7) + kLow7) | y) & kHigh;
}
// The high bits of the eight bytes gathered into eight bits, byte 0 lowest (little-endian).
inline uint64_t gather(uint64_t high) { return ((high >> 7) * 0x0102040810204080ull) >> 56; }
}  // namespace words

inline BlockBits blockBitsPortable(const char* p) {
  using namespace words;
  BlockBits b{};
  for (int i = 0; i < 8; ++i) {
    uint64_t x;
    std::memcpy(&x, p + 8 * i, 8);
    const int at = 8 * i;
    b.quote |= gather(equal(x, broadcast('"'))) << at;
    b.backslash |= gather(equal(x, broadcast('\\'))) << at;
    b.blank |= gather(equal(x, broadcast(' ')) | equal(x, broadcast('\n')) | equal(x, broadcast('\r')) |
                      equal(x, broadcast('\t')))
               << at;
    // Above ASCII, or below 0x20: adding 0x60 to the low seven bits leaves the high bit clear.
    b.care |= gather((x | ~((x & kLow7) + broadcast(0x60))) & kHigh) << at;
  }
  return b;
}

#ifdef __SSE2__
inline BlockBits blockBitsSse2(const char* p) {
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(' '),
                newline = _mm_set1_epi8('\n'), ret = _mm_set1_epi8('\r'), tab = _mm_set1_epi8('\t');
  BlockBits b{};
  for (int i = 0; i < 4; ++i) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const auto mask = [](__m128i m) { return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m))); };
    const int at = 16 * i;
    b.quote |= mask(_mm_cmpeq_epi8(s, quote)) << at;
    b.backslash |= mask(_mm_cmpeq_epi8(s, backslash)) << at;
    b.blank |= mask(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(s, space), _mm_cmpeq_epi8(s, newline)),
                                 _mm_or_si128(_mm_cmpeq_epi8(s, ret), _mm_cmpeq_epi8(s, tab))))
               << at;
    // A signed compare: below 0x20 or above 0x7f.
    b.care |= mask(_mm_cmpgt_epi8(space, s)) << at;
  }
  return b;
}
#endif

// What most blocks need, fewer bits: quotes; spaces and line feeds (the blanks of a file
// indented with spaces); and the stops of a plain string (quotes, backslashes, care bytes).
// Bytes among the stops that are neither quotes nor line feeds call for the exact bits.
struct QuickBits {
  uint64_t quote, blank, stops;
  bool operator==(const QuickBits&) const = default;
};

inline QuickBits quickBitsPortable(const char* p) {
  using namespace words;
  QuickBits b{};
  for (int i = 0; i < 8; ++i) {
    uint64_t x;
    std::memcpy(&x, p + 8 * i, 8);
    const int at = 8 * i;
    const uint64_t quote = equal(x, broadcast('"'));
    b.quote |= gather(quote) << at;
    b.blank |= gather(equal(x, broadcast(' ')) | equal(x, broadcast('\n'))) << at;
    b.stops |= gather(quote | equal(x, broadcast('\\')) | ((x | ~((x & kLow7) + broadcast(0x60))) & kHigh)) << at;
  }
  return b;
}

#ifdef __SSE2__
inline QuickBits quickBitsSse2(const char* p) {
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(' '),
                newline = _mm_set1_epi8('\n');
  QuickBits b{};
  for (int i = 0; i < 4; ++i) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const auto mask = [](__m128i m) { return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m))); };
    const int at = 16 * i;
    const __m128i q = _mm_cmpeq_epi8(s, quote);
    b.quote |= mask(q) << at;
    b.blank |= mask(_mm_or_si128(_mm_cmpeq_epi8(s, space), _mm_cmpeq_epi8(s, newline))) << at;
    b.stops |= mask(_mm_or_si128(_mm_or_si128(q, _mm_cmpeq_epi8(s, backslash)), _mm_cmpgt_epi8(space, s))) << at;
  }
  return b;
}
#endif

inline QuickBits quickBits(const char* p) {
#ifdef __SSE2__
  return quickBitsSse2(p);
#else
  return quickBitsPortable(p);
#endif
}

inline BlockBits blockBits(const char* p) {
#ifdef __SSE2__
  return blockBitsSse2(p);
#else
  return blockBitsPortable(p);
#endif
}

// The text of a number, valid JSON syntax, given to `out` as RapidJSON would store it: whole
// numbers as signed or unsigned integers, the rest as the nearest double. False when it is
// not finite as a double.
template <class Out>
bool storeNumber(const char* s, size_t n, Out& out) {
  bool whole = true;
  for (size_t i = 0; i < n && whole; ++i) whole = s[i] != '.' && s[i] != 'e' && s[i] != 'E';
  if (whole) {
    if (s[0] == '-') {
      int64_t v = 0;
      if (std::from_chars(s, s + n, v).ec == std::errc())
        return v >= INT32_MIN ? out.Int(static_cast<int>(v)) : out.Int64(v);
    } else {
      uint64_t v = 0;
      if (std::from_chars(s, s + n, v).ec == std::errc())
        return v <= UINT32_MAX ? out.Uint(static_cast<unsigned>(v)) : out.Uint64(v);
    }
  }
  char small[64];
  std::string large;
  const char* z = small;
  if (n < sizeof small) {
    std::memcpy(small, s, n);
    small[n] = '\0';
  } else {
    large.assign(s, n);
    z = large.c_str();
  }
  const double d = std::strtod(z, nullptr);
  if (!std::isfinite(d)) return false;
  return out.Double(d);
}

}  // namespace ts::json
