#include "engine/data/JsonTape.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#define TS_TAPE_WORKER 1
#include <unistd.h>

#include <thread>
#endif

#include "engine/data/JsonScan.h"

namespace ts {

namespace {

// The length of the well-formed UTF-8 sequence at `p` (a byte above ASCII), or 0: no
// overlong forms, no surrogates, nothing above U+10FFFF.
size_t utf8Sequence(const char* p, const char* end) {
  const auto c = static_cast<unsigned char>(p[0]);
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c == 0xE0) n = 3, lo = 0xA0;
  else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) n = 3;
  else if (c == 0xED) n = 3, hi = 0x9F;
  else if (c == 0xF0) n = 4, lo = 0x90;
  else if (c >= 0xF1 && c <= 0xF3) n = 4;
  else if (c == 0xF4) n = 4, hi = 0x8F;
  else return 0;
  if (static_cast<size_t>(end - p) < n) return 0;
  const auto c1 = static_cast<unsigned char>(p[1]);
  if (c1 < lo || c1 > hi) return 0;
  for (size_t i = 2; i < n; ++i)
    if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 0;
  return n;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits after "\u" at `p`, or -1.
long hex4(const char* p, const char* end) {
  if (end - p < 4) return -1;
  long v = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = hexDigit(p[i]);
    if (d < 0) return -1;
    v = v << 4 | d;
  }
  return v;
}

void appendUtf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

inline bool isDigit(const char* p, const char* end) { return p < end && *p >= '0' && *p <= '9'; }

// The worker reads this much between publishing what it wrote: a walk that catches up waits
// no longer than that takes, and the lines it reads are seldom still being written.
constexpr size_t kPublishBytes = 4 * 1024;
}  // namespace

struct JsonTape::Worker {
#ifdef TS_TAPE_WORKER
  std::thread thread;
  pid_t process = getpid();  // a forked child has the tape but not the thread
#endif
  std::atomic<uint32_t> jobs{0};  // readings handed over
  std::atomic<bool> quit{false}, cancel{false};
};

JsonTape::JsonTape() { open_.resize(json::kMaxDepth); }

JsonTape::~JsonTape() {
  stop();
#ifdef TS_TAPE_WORKER
  if (worker_ && worker_->process != getpid()) (void)worker_.release();
  if (worker_) {
    worker_->quit.store(true, std::memory_order_relaxed);
    worker_->jobs.fetch_add(1, std::memory_order_release);
    worker_->jobs.notify_one();
    worker_->thread.join();
  }
#endif
}

void JsonTape::work() {
  uint32_t seen = 0;
  for (;;) {
    worker_->jobs.wait(seen, std::memory_order_acquire);
    seen = worker_->jobs.load(std::memory_order_acquire);
    if (worker_->quit.load(std::memory_order_relaxed)) return;
    // A refused slice hands out none of its tokens, as an accessor reading it lazily throws.
    uint32_t taken = published_.load(std::memory_order_relaxed);
    while (step_ != Step::kDone && step_ != Step::kRefused) {
      if (worker_->cancel.load(std::memory_order_relaxed)) {
        step_ = Step::kRefused;
        break;
      }
      if (!sliceOnce()) break;
      taken = static_cast<uint32_t>(tokens_.size());
      // Against the walk's store of wakeAt_ before it sleeps: one of the two sees the other's.
      published_.store(taken, std::memory_order_seq_cst);
      const uint32_t wakeAt = wakeAt_.load(std::memory_order_seq_cst);
      if (wakeAt != 0 && taken >= wakeAt) published_.notify_all();
    }
    published_.store(taken | kFinished, std::memory_order_release);
    published_.notify_all();
  }
}

template <class Ready>
bool JsonTape::await(uint32_t wakeAt, Ready ready) const {
  for (unsigned spins = 0;; ++spins) {
    const uint32_t n = published_.load(std::memory_order_acquire);
    if (ready(n & kCountMask)) return true;
    if (n & kFinished) return false;
    if (spins < spinsBeforeSleep_) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
      continue;
    }
    wakeAt_.store(wakeAt == kNextToken ? (n & kCountMask) + 1 : wakeAt, std::memory_order_seq_cst);
    if (published_.load(std::memory_order_seq_cst) == n) published_.wait(n, std::memory_order_acquire);
    wakeAt_.store(0, std::memory_order_relaxed);
  }
}

void JsonTape::stop() {
  if (!threaded_) return;
  if (!(published_.load(std::memory_order_acquire) & kFinished)) {
    worker_->cancel.store(true, std::memory_order_relaxed);
    await(kNever, [](uint32_t) { return false; });
    worker_->cancel.store(false, std::memory_order_relaxed);
  }
  threaded_ = false;
}

void JsonTape::endReading() {
  stop();
  materialized_.reset();
}

const char* JsonTape::Refused::what() const noexcept { return "the text is not JSON the tape takes"; }

bool JsonTape::read(std::string_view text, size_t sliceBytes) {
  stop();
  text_ = text;
  tokens_.clear();
  numbers_.clear();
  escaped_.clear();
  depth_ = 0;
  materialized_.reset();
  sliceBytes_ = std::max<size_t>(sliceBytes, 1);
  p_ = json::skipBlanks(text.data(), text.data() + text.size());
  step_ = Step::kValue;
  // Offsets and sizes are kept in 28 bits; files are far smaller (kMaxJsonBytes).
  if (text.size() >= (size_t{1} << (32 - kSizeShift))) return refuse();
  published_.store(0, std::memory_order_relaxed);
#ifdef TS_TAPE_WORKER
  if (text.size() >= workerFrom_ && sliceBytes < text.size()) {
    // The worker's storage must never move under the walk: a token takes two bytes of text
    // or more (but the last, and containers left open), a number one and its separator.
    tokens_.reserve(text.size() / 2 + json::kMaxDepth + 2);
    numbers_.reserve(text.size() / 2 + 1);
    escaped_.reserve(text.size());
    if (!slice()) return false;
    if (step_ == Step::kDone) return true;
    if (worker_ && worker_->process != getpid()) (void)worker_.release();
    if (!worker_) {
      worker_ = std::make_unique<Worker>();
      worker_->thread = std::thread([this] { work(); });
    }
    sliceBytes_ = std::min(sliceBytes_, kPublishBytes);
    threaded_ = true;
    worker_->jobs.fetch_add(1, std::memory_order_release);
    worker_->jobs.notify_one();
    return true;
  }
#endif
  // Indented scene files hold about one token in 30 bytes and a number in 150: no growth.
  tokens_.reserve(text.size() / 16 + 16);
  numbers_.reserve(text.size() / 64 + 16);
  return slice();
}

bool JsonTape::readAll(std::string_view text) { return read(text, text.size()) && finish(); }

bool JsonTape::finish() {
  if (threaded_) {
    await(kNever, [](uint32_t) { return false; });
    return step_ == Step::kDone;
  }
  while (step_ != Step::kDone)
    if (!slice()) return false;
  return true;
}

bool JsonTape::slice() {
  const bool taken = sliceOnce();
  publishStorage();
  published_.store(static_cast<uint32_t>(tokens_.size()), std::memory_order_release);
  return taken;
}

void JsonTape::readTo(uint32_t at) const {
  if (threaded_) {
    if (await(at + 1, [at](uint32_t n) { return at < n; })) return;
    if (step_ == Step::kDone) throw std::out_of_range("no such value on the tape");
    throw Refused();
  }
  auto& self = const_cast<JsonTape&>(*this);
  while (at >= tokens_.size()) {
    if (step_ == Step::kDone) throw std::out_of_range("no such value on the tape");
    if (!self.slice()) throw Refused();
  }
}

uint32_t JsonTape::readToEnd(uint32_t container) const {
  if (threaded_) {
    const Token& t = tokenAt_[container];
    if (!await(kNextToken, [&t](uint32_t) { return endAt(t) != 0; })) throw Refused();
    return endAt(t);
  }
  auto& self = const_cast<JsonTape&>(*this);
  while (tokens_[container].at == 0)
    if (step_ == Step::kDone || !self.slice()) throw Refused();
  return tokens_[container].at;
}

bool JsonTape::readToEndOrPast(uint32_t container, uint32_t at) const {
  if (threaded_) {
    const Token& t = tokenAt_[container];
    // Closed before `at` is written, it is woken by the token after it or by the end.
    if (!await(at + 1, [&t, at](uint32_t n) { return endAt(t) != 0 || at < n; })) throw Refused();
    return endAt(t) == at;
  }
  auto& self = const_cast<JsonTape&>(*this);
  while (tokens_[container].at == 0 && at >= tokens_.size())
    if (step_ == Step::kDone || !self.slice()) throw Refused();
  return tokens_[container].at == at;
}

// Reads on from where the last slice stopped, to the first place after a value at least
// sliceBytes_ further on (or the end); false when the text turns out to be refused.
bool JsonTape::sliceOnce() {
  const char* const end = text_.data() + text_.size();
  const char* p = p_;
  // Never passed in the last slice: the reading goes on to the end.
  const char* const stop = static_cast<size_t>(end - p) > sliceBytes_ ? p + sliceBytes_ : end;
  switch (step_) {
    case Step::kValue: goto value;
    case Step::kKey: goto key;
    case Step::kNext: goto next;
    case Step::kDone: return true;
    case Step::kRefused: return false;
  }

value:
  if (p == end) return refuse();
  switch (*p) {
    case '{':
    case '[': {
      const bool object = *p == '{';
      if (!open(object ? rapidjson::kObjectType : rapidjson::kArrayType)) return refuse();
      p = json::skipBlankRun(p + 1, end);
      if (p != end && *p == (object ? '}' : ']')) {
        ++p;
        if (!close()) return refuse();
        goto next;
      }
      if (object) goto key;
      goto value;
    }
    case '"':
      if (!quickString(p, end)) return refuse();
      goto next;
    case 't':
      if (end - p < 4 || std::memcmp(p, "true", 4) != 0) return refuse();
      push(rapidjson::kTrueType);
      p += 4;
      goto next;
    case 'f':
      if (end - p < 5 || std::memcmp(p, "false", 5) != 0) return refuse();
      push(rapidjson::kFalseType);
      p += 5;
      goto next;
    case 'n':
      if (end - p < 4 || std::memcmp(p, "null", 4) != 0) return refuse();
      push(rapidjson::kNullType);
      p += 4;
      goto next;
    default:
      if (!quickNumber(p, end)) return refuse();
      goto next;
  }

key:
  if (p == end || *p != '"' || !quickString(p, end) || !newKey()) return refuse();
  p = json::skipBlanks(p, end);
  if (p == end || *p != ':') return refuse();
  p = json::skipBlanks(p + 1, end);
  goto value;

next:
  if (depth_ == 0) {
    if (json::skipBlanks(p, end) != end) return refuse();
    step_ = Step::kDone;
    return true;
  }
  if (p > stop) {
    p_ = p;
    step_ = Step::kNext;
    return true;
  }
  {
    Open& o = open_[depth_ - 1];
    ++o.count;
    // Most values are followed by their comma at once.
    if (p == end || *p != ',') p = json::skipBlanks(p, end);
    if (p == end) return refuse();
    if (*p == ',') {
      p = json::skipBlankRun(p + 1, end);
      if (o.object) goto key;
      goto value;
    }
    if (*p != (o.object ? '}' : ']')) return refuse();
    ++p;
    if (!close()) return refuse();
    goto next;
  }
}

inline bool JsonTape::open(rapidjson::Type kind) {
  if (depth_ == json::kMaxDepth) return false;
  open_[depth_++] = {static_cast<uint32_t>(tokens_.size()), 0, 0, kind == rapidjson::kObjectType};
  push(kind);
  return true;
}

inline bool JsonTape::close() {
  const Open& o = open_[--depth_];
  Token& t = tokens_[o.token];
  // The walk may be reading this token: the count before the end, which says it is there.
  __atomic_store_n(&t.word, t.word | o.count << kSizeShift, __ATOMIC_RELAXED);
  __atomic_store_n(&t.at, static_cast<uint32_t>(tokens_.size()), __ATOMIC_RELEASE);
  return !o.object || o.count <= kComparedKeys || keysDiffer(o.token);
}

// The key just read against those before it in its object, only when its hash bit is taken
// already. An object of more keys is checked once, sorted, when it closes.
inline bool JsonTape::newKey() {
  Open& o = open_[depth_ - 1];
  if (o.count >= kComparedKeys) return true;
  const uint32_t k = static_cast<uint32_t>(tokens_.size() - 1);
  const std::string_view key = keyAt(k);
  const unsigned first = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
  const unsigned last = key.empty() ? 0 : static_cast<unsigned char>(key.back());
  const uint64_t bit = uint64_t{1} << ((key.size() * 7 + first + last * 3) & 63);
  if ((o.keyBits & bit) == 0) {
    o.keyBits |= bit;
    return true;
  }
  for (uint32_t i = o.token + 1; i != k; i = after(i + 1))
    if (keyAt(i) == key) return false;
  return true;
}

// Most strings have no escape and most numbers are short whole ones: those are read here,
// in line, and the rest by string() and number().
inline bool JsonTape::quickString(const char*& p, const char* end) {
  const char* const s = p + 1;
  const size_t n = json::plainRun(s, end);
  if (s + n == end || s[n] != '"') return string(p, end);
  tokens_.push_back({static_cast<uint32_t>(s - text_.data()),
                     rapidjson::kStringType | static_cast<uint32_t>(n) << kSizeShift});
  p = s + n + 1;
  return true;
}

inline bool JsonTape::quickNumber(const char*& p, const char* end) {
  const char* q = p;
  const bool minus = *q == '-';
  if (minus) ++q;
  if (q == end || *q < '1' || *q > '9') return number(p, end);
  uint32_t v = 0;
  // Nine digits at most: they fit in 32 bits.
  const char* const last = end - q > 9 ? q + 9 : end;
  for (uint32_t d; q < last && (d = static_cast<uint32_t>(static_cast<unsigned char>(*q)) - '0') < 10; ++q) v = v * 10 + d;
  if (q < end && ((*q >= '0' && *q <= '9') || *q == '.' || *q == 'e' || *q == 'E')) return number(p, end);
  // Nine digits: within 32 bits either way.
  tokens_.push_back({minus ? 0u - v : v, rapidjson::kNumberType | (minus ? Number::kInt : Number::kUint) << kSizeShift});
  p = q;
  return true;
}

bool JsonTape::keysDiffer(uint32_t object) {
  const uint32_t end = tokens_[object].at;
  sorted_.clear();
  for (uint32_t k = object + 1; k != end; k = after(k + 1)) sorted_.push_back(keyAt(k));
  std::sort(sorted_.begin(), sorted_.end());
  return std::adjacent_find(sorted_.begin(), sorted_.end()) == sorted_.end();
}

bool JsonTape::string(const char*& p, const char* end) {
  const char* const start = ++p;
  for (;;) {
    p += json::plainRun(p, end);
    if (p == end) return false;
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      tokens_.push_back({static_cast<uint32_t>(start - text_.data()),
                         rapidjson::kStringType | static_cast<uint32_t>(p - start) << kSizeShift});
      ++p;
      return true;
    }
    if (c == '\\') return escapedString(start, p, end);
    if (c < 0x20) return false;
    const size_t n = utf8Sequence(p, end);
    if (n == 0) return false;
    p += n;
  }
}

bool JsonTape::escapedString(const char* start, const char*& p, const char* end) {
  if (escaped_.capacity() < text_.size()) escaped_.reserve(text_.size());
  const size_t first = escaped_.size();
  escaped_.append(start, static_cast<size_t>(p - start));
  for (;;) {
    if (p == end) return false;
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') break;
    if (c == '\\') {
      if (end - p < 2) return false;
      const char e = p[1];
      p += 2;
      switch (e) {
        case '"': escaped_ += '"'; break;
        case '\\': escaped_ += '\\'; break;
        case '/': escaped_ += '/'; break;
        case 'b': escaped_ += '\b'; break;
        case 'f': escaped_ += '\f'; break;
        case 'n': escaped_ += '\n'; break;
        case 'r': escaped_ += '\r'; break;
        case 't': escaped_ += '\t'; break;
        case 'u': {
          long cp = hex4(p, end);
          if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
          p += 4;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (end - p < 6 || p[0] != '\\' || p[1] != 'u') return false;
            const long low = hex4(p + 2, end);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            p += 6;
            cp = ((cp - 0xD800) << 10 | (low - 0xDC00)) + 0x10000;
          }
          appendUtf8(escaped_, static_cast<unsigned long>(cp));
          break;
        }
        default: return false;
      }
      continue;
    }
    if (c < 0x20) return false;
    if (c >= 0x80) {
      const size_t n = utf8Sequence(p, end);
      if (n == 0) return false;
      escaped_.append(p, n);
      p += n;
      continue;
    }
    const size_t n = json::plainRun(p, end);
    escaped_.append(p, n);
    p += n;
  }
  ++p;
  const auto size = static_cast<uint32_t>(escaped_.size() - first);
  tokens_.push_back({static_cast<uint32_t>(first), rapidjson::kStringType | kEscaped | size << kSizeShift});
  return true;
}

bool JsonTape::number(const char*& p, const char* end) {
  const char* const start = p;
  const bool minus = *p == '-';
  if (minus) ++p;
  if (p == end) return false;
  // Up to 18 digits are taken as they come; longer numbers go the general way below.
  uint64_t digits = 0;
  if (*p == '0') ++p;
  else if (*p >= '1' && *p <= '9')
    for (; isDigit(p, end); ++p) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
  else return false;
  const size_t integerLength = static_cast<size_t>(p - start) - minus;
  // RapidJSON refuses an integer part of about 309 digits and more; this refuses less.
  if (integerLength > 300) return false;
  const char* point = nullptr;
  if (p < end && *p == '.') {
    point = p;
    if (!isDigit(++p, end)) return false;
    for (; isDigit(p, end); ++p)
      if (p - point <= 18) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
  }
  const size_t fractionLength = point ? static_cast<size_t>(p - point - 1) : 0;
  bool exponent = false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    exponent = true;
    ++p;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (!isDigit(p, end)) return false;
    long e = 0;
    for (; isDigit(p, end); ++p)
      if (e < 100000) e = e * 10 + (*p - '0');
    // RapidJSON refuses a positive exponent above 308 less the digits after the point.
    if (!negative && e > 308) return false;
  }
  Number n{};
  Number::Type type = Number::kDouble;
  if (!exponent && !point && integerLength <= 18) {
    // As storeNumber would: signed when written with a minus, 32 bits when they fit.
    if (minus) {
      const int64_t v = -static_cast<int64_t>(digits);
      type = v >= INT32_MIN ? Number::kInt : Number::kInt64;
      n = {static_cast<double>(v), {v}};
    } else {
      type = digits <= UINT32_MAX ? Number::kUint : Number::kUint64;
      n.d = static_cast<double>(digits);
      n.u = digits;
    }
  } else if (!exponent && integerLength + fractionLength <= 15) {
    // Both exact as doubles, so the quotient is the correctly rounded value strtod gives.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    n.d = static_cast<double>(digits) / kPowers[fractionLength];
    if (minus) n.d = -n.d;
  } else {
    struct Sink {
      Number& n;
      Number::Type& type;
      bool Int(int v) { return type = Number::kInt, n = {static_cast<double>(v), {v}}, true; }
      bool Uint(unsigned v) { return type = Number::kUint, n = {static_cast<double>(v), {v}}, true; }
      bool Int64(int64_t v) { return type = Number::kInt64, n = {static_cast<double>(v), {v}}, true; }
      bool Uint64(uint64_t v) { return type = Number::kUint64, n.d = static_cast<double>(v), n.u = v, true; }
      bool Double(double v) { return type = Number::kDouble, n.d = v, true; }
    } sink{n, type};
    if (!json::storeNumber(start, static_cast<size_t>(p - start), sink)) return false;
  }
  pushNumber(type, n);
  return true;
}

void JsonTape::pushNumber(Number::Type type, const Number& n) {
  const uint32_t word = rapidjson::kNumberType | static_cast<uint32_t>(type) << kSizeShift;
  if (inToken(type)) {
    tokens_.push_back({static_cast<uint32_t>(n.u), word});
    return;
  }
  tokens_.push_back({static_cast<uint32_t>(numbers_.size()), word});
  numbers_.push_back(n);
}

// --- TapeValue

TapeValue TapeValue::operator[](rapidjson::SizeType i) const {
  tape_->endOf(at_);
  uint32_t at = at_ + 1;
  for (; i > 0; --i) at = TapeValue(*tape_, at).end();
  return {*tape_, at};
}

TapeMemberIterator TapeValue::FindMember(std::string_view name) const {
  TapeMemberIterator m = MemberBegin(), e = MemberEnd();
  for (; m != e; ++m)
    if (m->name.GetStringLength() == name.size() && tape_->stringAt(m->name.at_) == name) break;
  return m;
}

void TapeValue::copyTo(JsonValue& out, JsonDocument::AllocatorType& alloc) const {
  using Number = JsonTape::Number;
  switch (GetType()) {
    case rapidjson::kNullType: out.SetNull(); return;
    case rapidjson::kFalseType:
    case rapidjson::kTrueType: out.SetBool(GetBool()); return;
    case rapidjson::kStringType: out.SetString(GetString(), GetStringLength(), alloc); return;
    case rapidjson::kNumberType: {
      const uint32_t at = tape_->token(at_).at;
      switch (numberType()) {
        case Number::kInt: out.SetInt(static_cast<int32_t>(at)); return;
        case Number::kUint: out.SetUint(at); return;
        case Number::kInt64: out.SetInt64(tape_->numberAt_[at].i); return;
        case Number::kUint64: out.SetUint64(tape_->numberAt_[at].u); return;
        case Number::kDouble: out.SetDouble(tape_->numberAt_[at].d); return;
      }
      return;
    }
    case rapidjson::kArrayType:
      out.SetArray();
      out.Reserve(Size(), alloc);
      for (TapeValue v : GetArray()) {
        JsonValue item;
        v.copyTo(item, alloc);
        out.PushBack(item, alloc);
      }
      return;
    case rapidjson::kObjectType:
      out.SetObject();
      for (auto m = MemberBegin(); m != MemberEnd(); ++m) {
        JsonValue name(m->name.GetString(), m->name.GetStringLength(), alloc);
        JsonValue value;
        m->value.copyTo(value, alloc);
        out.AddMember(name, value, alloc);
      }
      return;
  }
}

const JsonValue& TapeValue::materialize() const {
  auto& doc = const_cast<JsonTape*>(tape_)->materialized_;
  if (!doc) doc = std::make_unique<JsonDocument>();
  auto& alloc = doc->GetAllocator();
  // The pool frees its values all at once, without running their destructors (none is needed).
  auto* v = new (alloc.Malloc(sizeof(JsonValue))) JsonValue();
  copyTo(*v, alloc);
  return *v;
}

}  // namespace ts
