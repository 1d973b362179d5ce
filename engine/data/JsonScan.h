#pragma once
// The byte scans both JSON readers share: blanks and plain string runs sixteen bytes at a
// time (SSE2; the browser build a word at a time), and how a number's text is stored.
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

inline const char* skipBlankRun(const char* p, const char* end);

// The browser build's way (no SSE2): spaces eight at a time in a 64-bit word.
inline const char* skipBlankRunWords(const char* p, const char* end) {
  while (p != end && isBlank(*p)) {
    ++p;
    for (uint64_t word; end - p >= 8 && (std::memcpy(&word, p, 8), word == 0x2020202020202020ull);) p += 8;
  }
  return p;
}

// The first byte of [p, end) that is not a blank, or `end`. Most calls meet no blank, or
// the one space after a colon; scene files are indented, so most other runs are a line
// break and spaces, which go sixteen bytes at a time, the line break with them.
[[gnu::always_inline]] inline const char* skipBlanks(const char* p, const char* end) {
  if (p == end || static_cast<unsigned char>(*p) > ' ') return p;
  if (*p == ' ' && end - p > 1 && static_cast<unsigned char>(p[1]) > ' ') return p + 1;
  return skipBlankRun(p, end);
}

// The same, for where a line break is likely (after a comma or an opening bracket of an
// indented file): straight to the sixteen-byte steps.
inline const char* skipBlankRun(const char* p, const char* end) {
#ifdef __SSE2__
  const __m128i space = _mm_set1_epi8(' '), newline = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto blanks = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(s, space), _mm_cmpeq_epi8(s, newline))));
    if (blanks == 0xffffu) {
      p += 16;
      continue;
    }
    p += __builtin_ctz(~blanks);
    // A tab or a return goes on with the run.
    if (!isBlank(*p)) return p;
    ++p;
  }
  while (p != end && isBlank(*p)) ++p;
  return p;
#else
  return skipBlankRunWords(p, end);
#endif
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
