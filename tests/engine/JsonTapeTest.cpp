// The tape against the DOM over generated documents: it takes a text exactly when parseJson
// does, and gives the same values, whether read whole, a few bytes of slice at a time, or on a
// worker thread while the values are walked.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Errors.h"
#include "engine/data/Json.h"
#include "engine/data/JsonScan.h"
#include "engine/data/JsonTape.h"

using namespace ts;

namespace {

// Documents with long runs of blanks (so that tokens straddle 64-byte blocks and slices),
// escapes, UTF-8 and numbers of every kind RapidJSON stores; some carry one fault.
class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  std::string document() {
    std::string s;
    blanks(s);
    value(s, 0);
    blanks(s);
    if (chance(30)) mutate(s);
    return s;
  }

 private:
  bool chance(int percent) { return static_cast<int>(rng_() % 100) < percent; }
  size_t below(size_t n) { return rng_() % n; }

  void blanks(std::string& s) {
    if (chance(40)) return;
    static const char kBlanks[] = {' ', ' ', ' ', '\n', '\t', '\r'};
    const size_t n = chance(20) ? 40 + below(100) : below(4);
    for (size_t i = 0; i < n; ++i) s += chance(90) ? ' ' : kBlanks[below(sizeof kBlanks)];
  }

  void value(std::string& s, int depth) {
    const size_t kind = depth > 4 ? 2 + below(4) : below(6);
    switch (kind) {
      case 0: {
        s += '{';
        blanks(s);
        const size_t n = below(6);
        for (size_t i = 0; i < n; ++i) {
          if (i) s += ',', blanks(s);
          // Few distinct keys: now and then one given twice.
          string(s, chance(70) ? "k" + std::to_string(below(12)) : text());
          blanks(s);
          s += ':';
          blanks(s);
          value(s, depth + 1);
          blanks(s);
        }
        s += '}';
        return;
      }
      case 1: {
        s += '[';
        blanks(s);
        const size_t n = below(6);
        for (size_t i = 0; i < n; ++i) {
          if (i) s += ',', blanks(s);
          value(s, depth + 1);
          blanks(s);
        }
        s += ']';
        return;
      }
      case 2: string(s, text()); return;
      case 3: s += number(); return;
      case 4: s += chance(50) ? "true" : "false"; return;
      default: s += chance(50) ? "null" : number(); return;
    }
  }

  void string(std::string& s, const std::string& body) { s += '"' + body + '"'; }

  std::string text() {
    static const char* const kPieces[] = {
        "a", "Name", " ", "b c", "x:y,z", "{[", "]}", "\\\"", "\\\\", "\\/", "\\n", "\\t", "\\b\\f\\r", "\\u00e9",
        "\\u20AC", "\\ud83d\\ude00", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "0123456789abcdef", "\\\\\\\""};
    std::string t;
    const size_t n = chance(10) ? 20 + below(60) : below(5);
    for (size_t i = 0; i < n; ++i) t += kPieces[below(std::size(kPieces))];
    return t;
  }

  std::string number() {
    static const char* const kFixed[] = {"0", "-0", "2147483647", "2147483648", "-2147483648", "-2147483649",
                                         "4294967295", "4294967296", "9223372036854775807", "9223372036854775808",
                                         "18446744073709551615", "18446744073709551616", "1e308", "1e-400",
                                         "123456789012345678901234567890", "0.1", "3.14159265358979", "1E+2"};
    if (chance(25)) return kFixed[below(std::size(kFixed))];
    std::string n = chance(30) ? "-" : "";
    n += std::to_string(below(1000000) + (chance(50) ? 0 : 1));
    if (chance(30)) n += "." + std::to_string(below(100000));
    if (chance(15)) n += std::string(chance(50) ? "e" : "E") + (chance(50) ? "-" : "") + std::to_string(below(20));
    return n;
  }

  // One byte deleted, replaced or inserted: a syntax fault, a control or non-UTF-8 byte, or
  // (as often) a text still taken.
  void mutate(std::string& s) {
    static const char kBytes[] = {'"', '\\', ',', ':', '[', ']', '{', '}', ' ', '\n', '\x01', '\x7f', '\xff',
                                  '\xc3', 'e', '-', '.', '0', 'x', 't'};
    const size_t at = below(s.size() + 1);
    const char c = kBytes[below(sizeof kBytes)];
    switch (below(3)) {
      case 0:
        if (at < s.size()) s.erase(at, 1);
        return;
      case 1:
        if (at < s.size()) s[at] = c;
        return;
      default: s.insert(at, 1, c); return;
    }
  }

  std::mt19937 rng_;
};

// RapidJSON takes "\udc00" with no high surrogate before it, and stores it as three bytes
// that are not UTF-8: the tape refuses it, and the DOM reading gives its value.
bool loneLowSurrogate(const std::string& text) {
  // The code point of the escape "\uXXXX" at `at`, or -1: no escape there, or the backslash
  // is escaped itself.
  const auto escape = [&](size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1L;
    size_t run = 0;
    while (run <= at && text[at - run] == '\\') ++run;
    return run % 2 ? std::strtol(text.substr(at + 2, 4).c_str(), nullptr, 16) : -1L;
  };
  for (size_t at = 0; (at = text.find("\\u", at)) != std::string::npos; ++at) {
    const long cp = escape(at);
    if (cp >= 0xDC00 && cp <= 0xDFFF && !(at >= 6 && escape(at - 6) >= 0xD800 && escape(at - 6) <= 0xDBFF)) return true;
  }
  return false;
}

std::string written(const JsonValue& v) {
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  v.Accept(w);
  return b.GetString();
}

// The value the tape gives, or "" when it refuses the text at any point of the reading.
// With `worker`, all but the first slice is read on the tape's worker thread.
std::string tapeReading(JsonTape& tape, const std::string& text, size_t slice, bool worker) {
  tape.setWorkerFrom(worker ? 0 : SIZE_MAX);
  if (!tape.read(text, slice)) return "";
  JsonDocument copy;
  try {
    tape.root().copyTo(copy, copy.GetAllocator());
  } catch (const JsonTape::Refused&) {
    return "";
  }
  if (!tape.finish()) return "";
  return written(copy);
}

}  // namespace

TEST(JsonTape, TakesAGeneratedTextExactlyWhenTheDomDoesAndGivesItsValuesInAnySlices) {
  Generator generate(20261224);
  JsonTape threaded, sleepy;
  // Every wait of this walk sleeps at once, to be woken by the worker.
  sleepy.setSpinsBeforeSleep(0);
  size_t taken = 0, refused = 0;
  for (int i = 0; i < 6000; ++i) {
    const std::string text = generate.document();
    SCOPED_TRACE(text);
    std::string expected;
    try {
      JsonDocument doc;
      parseJson(doc, text, "t.json");
      expected = written(doc);
      ++taken;
    } catch (const LoadError&) {
      ++refused;
    }
    if (!expected.empty() && loneLowSurrogate(text)) continue;
    JsonTape whole;
    ASSERT_EQ(whole.readAll(text), !expected.empty());
    for (size_t slice : {size_t{1}, size_t{7}, size_t{64}, size_t{65}, JsonTape::kSliceBytes}) {
      JsonTape lazy;
      ASSERT_EQ(tapeReading(lazy, text, slice, false), expected) << "slice " << slice;
    }
    // One tape and its worker for every text, as a loader keeps it.
    for (size_t slice : {size_t{1}, size_t{7}, size_t{64}})
      ASSERT_EQ(tapeReading(threaded, text, slice, true), expected) << "slice " << slice << " on the worker";
    ASSERT_EQ(tapeReading(sleepy, text, 7, true), expected) << "sleeping on the worker";
  }
  // The generator is worth its time only if it makes plenty of both.
  EXPECT_GT(taken, 1000u);
  EXPECT_GT(refused, 300u);
}

// Numbers of 32 bits are kept in their token and wider ones beside the tape: each answers
// the loader's questions as the DOM's value does, at the edges of every width and past them.
TEST(JsonTape, NumbersAnswerAsTheDomsDoAtEveryWidth) {
  static const char* const kNumbers[] = {
      "0",          "-0",          "7",          "-7",          "999999999",   "-999999999", "1000000000",
      "-1000000000", "2147483647",  "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
      "-9223372036854775808",     "9223372036854775807",        "18446744073709551615",   "0.5",
      "-2.25",      "1e3",         "123456789012345678901234567890"};
  std::string text = "[";
  for (const char* n : kNumbers) text += std::string(text.size() > 1 ? "," : "") + n;
  text += "]";
  JsonDocument doc;
  parseJson(doc, text, "t.json");
  for (bool worker : {false, true}) {
    JsonTape tape;
    tape.setWorkerFrom(worker ? 0 : SIZE_MAX);
    ASSERT_TRUE(tape.read(text, 3));
    const TapeValue list = tape.root();
    ASSERT_EQ(list.Size(), std::size(kNumbers));
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
      const TapeValue v = list[i];
      const JsonValue& d = doc[i];
      SCOPED_TRACE(std::string(kNumbers[i]) + (worker ? " on the worker" : ""));
      ASSERT_TRUE(v.IsNumber());
      EXPECT_EQ(v.IsInt(), d.IsInt());
      if (d.IsInt()) EXPECT_EQ(v.GetInt(), d.GetInt());
      EXPECT_EQ(v.GetDouble(), d.GetDouble());
    }
    ASSERT_TRUE(tape.finish());
  }
}

// Both JSON readers skip blanks this way: every blank (and no other byte) is skipped, in runs
// that end anywhere in a sixteen-byte step or in the tail, with or without SSE2.
TEST(JsonScan, SkipsExactlyTheBlanksWhereverARunEnds) {
  static const char kBytes[] = {' ', ' ', ' ', ' ', '\n', '\t', '\r', 'x', '\x01', '\x0b', '\x1f', '!', '\xa0'};
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    std::string s(rng() % 70, ' ');
    for (char& c : s) c = rng() % 4 ? ' ' : kBytes[rng() % sizeof kBytes];
    const char* const end = s.data() + s.size();
    for (const char* p = s.data(); p <= end; ++p) {
      const char* expected = p;
      while (expected != end && json::isBlank(*expected)) ++expected;
      ASSERT_EQ(json::skipBlanks(p, end), expected) << s << " from " << p - s.data();
      ASSERT_EQ(json::skipBlankRun(p, end), expected) << s << " from " << p - s.data();
      ASSERT_EQ(json::skipBlankRunWords(p, end), expected) << s << " from " << p - s.data();
    }
  }
}

// A child forked after a reading on the worker has the tape but not its thread: it reads on
// a thread of its own.
TEST(JsonTape, AForkedChildReadsOnAWorkerOfItsOwn) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer does not start threads in a forked child";
#else
  std::string text = "[";
  for (int i = 0; i < 2000; ++i) text += (i ? ", " : "") + std::string("{\"k\": [1, \"s\"]}");
  text += "]";
  JsonTape tape;
  tape.setWorkerFrom(0);
  ASSERT_TRUE(tape.read(text, 64));
  ASSERT_EQ(tape.root().Size(), 2000u);
  ASSERT_TRUE(tape.finish());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool ok = tape.read(text, 64) && tape.root().Size() == 2000u && tape.finish();
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
#endif
}
