#pragma once
// JsonTape: a JSON text read in one pass into a flat list of tokens, which TapeValue walks
// with the part of RapidJSON's value interface that readers of scene data use.
//
// A scene file is read this way first: no value is allocated, strings are views into the
// text (only a string with escapes is copied, into one shared buffer), and a container's
// token knows where it ends, so that what follows it is reached at once. The tape takes only
// what RapidJSON takes: on anything else (a syntax error, bytes that are not UTF-8, a key
// given twice, nesting too deep, a number too large) it says no, and the caller reads the
// file with parseJson, whose messages say where and what.
//
// The text is read lazily, a slice at a time: `read` reads the first slice, and a value's
// accessors read on as far as that value needs (its token, or a container's end). A walk
// over the values thus runs just behind the reading, on text and tokens still in the cache.
// What the tape refuses in a later slice is thrown from the accessor as JsonTape::Refused.
// End markers of iteration read nothing; Size() of a container reads to its end.
//
// A large text is read on by a worker thread instead, the tape's own, while its values are
// walked: an accessor that needs what is not read yet waits for it. The values and the
// refusals are the same either way.
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Json.h"

namespace ts {

class JsonTape;
class TapeMemberIterator;
struct TapeArray;

class TapeValue {
 public:
  TapeValue(const JsonTape& tape, uint32_t at) : tape_(&tape), at_(at) {}

  rapidjson::Type GetType() const;
  bool IsNull() const { return GetType() == rapidjson::kNullType; }
  bool IsBool() const { return GetType() == rapidjson::kTrueType || GetType() == rapidjson::kFalseType; }
  bool GetBool() const { return GetType() == rapidjson::kTrueType; }
  bool IsObject() const { return GetType() == rapidjson::kObjectType; }
  bool IsArray() const { return GetType() == rapidjson::kArrayType; }
  bool IsString() const { return GetType() == rapidjson::kStringType; }
  bool IsNumber() const { return GetType() == rapidjson::kNumberType; }
  bool IsInt() const;
  int GetInt() const;
  double GetDouble() const;
  // Not NUL-terminated: always with its length.
  const char* GetString() const;
  rapidjson::SizeType GetStringLength() const;

  // Arrays.
  rapidjson::SizeType Size() const;
  // Whether Size() is at hand without reading on: a container read to its end, or no container.
  bool SizeKnown() const;
  TapeValue operator[](rapidjson::SizeType i) const;  // reads to the list's end and walks i entries: for short lists
  TapeArray GetArray() const;

  // Objects.
  rapidjson::SizeType MemberCount() const { return Size(); }
  TapeMemberIterator MemberBegin() const;
  TapeMemberIterator MemberEnd() const;
  TapeMemberIterator FindMember(std::string_view name) const;
  // A name written in the code: its length known where this is inlined, the bytes compared
  // without a call.
  template <size_t N>
  TapeMemberIterator FindMember(const char (&name)[N]) const;

  // The same value in RapidJSON's DOM, for the readers that take only that. It lives as long
  // as the tape's current reading.
  const JsonValue& materialize() const;
  // Copies the value into `out`, allocating from `alloc`.
  void copyTo(JsonValue& out, JsonDocument::AllocatorType& alloc) const;

 private:
  friend class JsonTape;
  friend class TapeMemberIterator;
  friend class TapeArrayIterator;
  uint32_t end() const;  // the token after this value and all it holds
  uint32_t numberType() const;  // a JsonTape::Number::Type
  const JsonTape* tape_;
  uint32_t at_;
};

// An iterator past the last entry is a marker holding its container: whether a place is the
// end is known only once the container's end is read, and comparing reads no further than
// that place needs.
constexpr uint32_t kTapeEndMark = UINT32_MAX;

class TapeArrayIterator {
 public:
  TapeArrayIterator(const JsonTape& tape, uint32_t at, uint32_t endOf = kTapeEndMark)
      : tape_(&tape), at_(at), endOf_(endOf) {}
  TapeValue operator*() const { return {*tape_, at_}; }
  TapeArrayIterator& operator++() {
    at_ = TapeValue(*tape_, at_).end();
    return *this;
  }
  bool operator==(const TapeArrayIterator& o) const;
  bool operator!=(const TapeArrayIterator& o) const { return !(*this == o); }

 private:
  friend class TapeValue;
  const JsonTape* tape_;
  uint32_t at_;     // kTapeEndMark on an end marker
  uint32_t endOf_;  // an end marker's container
};

struct TapeArray {
  TapeArrayIterator b, e;
  TapeArrayIterator begin() const { return b; }
  TapeArrayIterator end() const { return e; }
};

struct TapeMember {
  TapeValue name, value;
};

class TapeMemberIterator {
 public:
  TapeMemberIterator(const JsonTape& tape, uint32_t at) : m_{{tape, at}, {tape, at + 1}} {}
  const TapeMember* operator->() const { return &m_; }
  const TapeMember& operator*() const { return m_; }
  TapeMemberIterator& operator++() {
    m_.name.at_ = m_.value.end();
    m_.value.at_ = m_.name.at_ + 1;
    return *this;
  }
  bool operator==(const TapeMemberIterator& o) const;
  bool operator!=(const TapeMemberIterator& o) const { return !(*this == o); }

 private:
  friend class TapeValue;
  // An end marker: the container in `name`, kTapeEndMark in `value`.
  static TapeMemberIterator endOf(const JsonTape& tape, uint32_t container) {
    TapeMemberIterator m(tape, container);
    m.m_.value.at_ = kTapeEndMark;
    return m;
  }
  TapeMember m_;
};

inline TapeMemberIterator TapeValue::MemberBegin() const { return {*tape_, at_ + 1}; }
inline TapeMemberIterator TapeValue::MemberEnd() const { return TapeMemberIterator::endOf(*tape_, at_); }
inline TapeArray TapeValue::GetArray() const { return {{*tape_, at_ + 1}, {*tape_, kTapeEndMark, at_}}; }

class JsonTape {
 public:
  // Thrown by an accessor whose value needed text that the tape turned out not to take.
  struct Refused : std::exception {
    const char* what() const noexcept override;
  };
  // Text read at a time: a slice stays in the cache until the values in it are walked. At
  // 16 KB a load misses the first-level cache a third less often than at 32 or 64 KB.
  static constexpr size_t kSliceBytes = 16 * 1024;
  // Texts from this size on are read by the worker: below it, handing over costs more than
  // reading alongside gains.
  static constexpr size_t kWorkerFromBytes = 256 * 1024;

  JsonTape();
  ~JsonTape();
  // Starts reading `text`, which must outlive every value of this reading, and reads its
  // first slice (of at least one token): false when the tape does not take that much (see
  // above). Reading again reuses the buffers.
  bool read(std::string_view text, size_t sliceBytes = kSliceBytes);
  // Reads `text` whole: false when the tape does not take it.
  bool readAll(std::string_view text);
  // Reads what is left of the text: false when the tape does not take it.
  bool finish();
  TapeValue root() const {
    if (written() == 0) readTo(0);
    return {*this, 0};
  }
  // Waits for the worker to be done with the text (stopping it early): no reading outlives it.
  void stop();
  // Ends the reading (the worker stopped) and drops the values materialized from it. The
  // buffers keep their storage for the next reading: freed, a large file's next load would
  // fault in every page of its tape afresh (a fifth more time at 90 MB).
  void endReading();
  // Texts of at least `bytes` go to the worker from the next `read` on (where there are threads).
  void setWorkerFrom(size_t bytes) { workerFrom_ = bytes; }
  // A walk that catches up with the worker spins this many pauses before it sleeps (0: it
  // sleeps at once, as the tests of waking want).
  void setSpinsBeforeSleep(unsigned pauses) { spinsBeforeSleep_ = pauses; }
  // A few tens of microseconds: the next slice is mostly there by then, and waking costs a
  // system call each side.
  static constexpr unsigned kSpinsBeforeSleep = 32 * 1024;

 private:
  friend class TapeValue;
  friend class TapeArrayIterator;
  friend class TapeMemberIterator;
  // `at`: a string's byte offset (in the text, or with kEscaped in the buffer of copies), a
  // 32-bit number's own bits (kInt, kUint) or a wider number's place in numbers_, a
  // container's end. `word`: the kind in the low 3 bits, then kEscaped, then a string's
  // length or a container's count of entries.
  struct Token {
    uint32_t at;
    uint32_t word;
  };
  static constexpr uint32_t kKindMask = 7, kEscaped = 8, kSizeShift = 4;
  // A number as RapidJSON stores it: its type (which of RapidJSON's five calls it takes, in a
  // number token's size bits), its value as a double, and as an integer when it is one. Most
  // numbers of a scene fit in 32 bits and stay in their token: the walk reads no second line
  // for them, and the tape holds no record of them.
  struct Number {
    enum Type : uint32_t { kInt, kUint, kInt64, kUint64, kDouble };
    double d;
    union {
      int64_t i;
      uint64_t u;
    };
  };
  [[gnu::always_inline]] static bool inToken(uint32_t type) { return type <= Number::kUint; }
  void pushNumber(Number::Type type, const Number& n);
  struct Open {
    uint32_t token;
    uint32_t count;
    uint64_t keyBits;  // a small hash of each key so far: a new key is compared only on a hit
    bool object;
  };
  // Keys of objects up to this size are compared as they come.
  static constexpr uint32_t kComparedKeys = 16;

  // Where the reading stopped: about to read a value, an object's key, or what follows a value.
  enum class Step : uint8_t { kValue, kKey, kNext, kDone, kRefused };

  bool slice();
  bool sliceOnce();
  bool refuse() {
    step_ = Step::kRefused;
    return false;
  }
  // The slow paths of the accessors: read on until the token `at` is written, or the
  // container at `at` is closed, or either `at` is past `container`'s last entry or not.
  [[gnu::cold]] void readTo(uint32_t at) const;
  [[gnu::cold]] uint32_t readToEnd(uint32_t container) const;
  [[gnu::cold]] bool readToEndOrPast(uint32_t container, uint32_t at) const;
  // Waits until `ready(tokens written)` or the worker is done: what `ready` says then. Once
  // asleep, it is woken when `wakeAt` tokens are written (kNextToken: one more than now) or
  // the reading ends, not at every slice: each wake costs the worker a system call.
  static constexpr uint32_t kNextToken = 0, kNever = UINT32_MAX;
  template <class Ready>
  bool await(uint32_t wakeAt, Ready ready) const;
  struct Worker;
  void work();
  // Tokens handed out so far; a worker's release store follows what they hold.
  [[gnu::always_inline]] uint32_t written() const { return published_.load(std::memory_order_acquire) & kCountMask; }
  static constexpr uint32_t kFinished = 1u << 31, kCountMask = kFinished - 1;
  // A container's token changes when it closes, while the walk may be reading it (builtins:
  // the browser build's C++ library has no std::atomic_ref).
  [[gnu::always_inline]] static uint32_t wordOf(const Token& t) {
    return __atomic_load_n(&t.word, __ATOMIC_RELAXED);
  }
  [[gnu::always_inline]] static uint32_t endAt(const Token& t) {
    return __atomic_load_n(&t.at, __ATOMIC_ACQUIRE);
  }
  // A value handed out is always written: the root by `read`, an entry once comparing its
  // place with the end said it is not the end (which reads on as far as needed), a list's
  // entries by operator[] once the list is closed.
  [[gnu::always_inline]] const Token& token(uint32_t at) const {
    // On the worker, a closed container's entries may come before the count that covers them.
    assert(threaded_ ? at < tokens_.capacity() : at < tokens_.size());
    return tokenAt_[at];
  }
  // A container's end (0 while it is open: no container ends at the tape's first token).
  [[gnu::always_inline]] uint32_t endOf(uint32_t container) const {
    const uint32_t e = endAt(token(container));
    return e != 0 ? e : readToEnd(container);
  }
  // Whether `at`, a place in `container` or just after it, is past its last entry.
  [[gnu::always_inline]] bool isEnd(uint32_t container, uint32_t at) const {
    const uint32_t e = endAt(token(container));
    if (e != 0) return at == e;
    if (at < written()) return false;  // written while the container is open: inside it
    return readToEndOrPast(container, at);
  }

  bool quickString(const char*& p, const char* end);
  bool quickNumber(const char*& p, const char* end);
  bool newKey();
  bool string(const char*& p, const char* end);
  bool escapedString(const char* start, const char*& p, const char* end);
  bool number(const char*& p, const char* end);
  void push(rapidjson::Type kind) { tokens_.push_back({0, static_cast<uint32_t>(kind)}); }
  bool open(rapidjson::Type kind);
  bool close();
  bool keysDiffer(uint32_t object);
  std::string_view stringAt(uint32_t at) const;
  // The reading's own view of a key it wrote.
  std::string_view keyAt(uint32_t at) const {
    const Token& t = tokens_[at];
    return {((t.word & kEscaped) ? escaped_.data() : text_.data()) + t.at, t.word >> kSizeShift};
  }
  // Where the walk finds what the reading wrote, on lines the reading does not write.
  void publishStorage() {
    tokenAt_ = tokens_.data();
    numberAt_ = numbers_.data();
    escapedAt_ = escaped_.data();
  }
  // The token after the closed value at `at`, for the reading's own checks.
  uint32_t after(uint32_t at) const {
    const Token& t = tokens_[at];
    const auto kind = t.word & kKindMask;
    return kind == rapidjson::kObjectType || kind == rapidjson::kArrayType ? t.at : at + 1;
  }

  // What the walk reads, on lines of their own: the reading writes next to its vectors'
  // ends at every token.
  alignas(64) std::string_view text_;
  const Token* tokenAt_ = nullptr;
  const Number* numberAt_ = nullptr;
  const char* escapedAt_ = nullptr;
  bool threaded_ = false;  // this reading is the worker's
  size_t workerFrom_ = kWorkerFromBytes;
  unsigned spinsBeforeSleep_ = kSpinsBeforeSleep;
  std::unique_ptr<Worker> worker_;
  std::unique_ptr<JsonDocument> materialized_;  // values handed out by materialize()

  alignas(64) const char* p_ = nullptr;
  size_t sliceBytes_ = kSliceBytes;
  Step step_ = Step::kDone;
  std::vector<Token> tokens_;
  std::vector<Number> numbers_;
  // Reserved the size of the text at the first escape (unescaping only shrinks), so that it
  // never moves: views of its strings stay valid while the reading goes on.
  std::string escaped_;
  std::vector<Open> open_;  // json::kMaxDepth of them, depth_ in use
  uint32_t depth_ = 0;
  std::vector<std::string_view> sorted_;
  // Its own cache line: the walk polls it while the worker writes tokens.
  alignas(64) std::atomic<uint32_t> published_{0};  // tokens written, kFinished once done
  mutable std::atomic<uint32_t> wakeAt_{0};          // a sleeping walk's, 0 while none sleeps
};

[[gnu::always_inline]] inline rapidjson::Type TapeValue::GetType() const {
  return static_cast<rapidjson::Type>(JsonTape::wordOf(tape_->token(at_)) & JsonTape::kKindMask);
}

[[gnu::always_inline]] inline uint32_t TapeValue::numberType() const { return JsonTape::wordOf(tape_->token(at_)) >> JsonTape::kSizeShift; }

[[gnu::always_inline]] inline bool TapeValue::IsInt() const {
  if (!IsNumber()) return false;
  const auto type = numberType();
  return type == JsonTape::Number::kInt || (type == JsonTape::Number::kUint && tape_->token(at_).at <= INT32_MAX);
}

[[gnu::always_inline]] inline int TapeValue::GetInt() const {
  const uint32_t at = tape_->token(at_).at;
  return JsonTape::inToken(numberType()) ? static_cast<int>(at) : static_cast<int>(tape_->numberAt_[at].i);
}

[[gnu::always_inline]] inline double TapeValue::GetDouble() const {
  const uint32_t at = tape_->token(at_).at;
  switch (numberType()) {
    case JsonTape::Number::kInt: return static_cast<int32_t>(at);
    case JsonTape::Number::kUint: return at;
    default: return tape_->numberAt_[at].d;
  }
}

[[gnu::always_inline]] inline const char* TapeValue::GetString() const { return tape_->stringAt(at_).data(); }
[[gnu::always_inline]] inline rapidjson::SizeType TapeValue::GetStringLength() const {
  return JsonTape::wordOf(tape_->token(at_)) >> JsonTape::kSizeShift;
}
inline rapidjson::SizeType TapeValue::Size() const {
  if (IsObject() || IsArray()) tape_->endOf(at_);
  return JsonTape::wordOf(tape_->token(at_)) >> JsonTape::kSizeShift;
}

[[gnu::always_inline]] inline bool TapeValue::SizeKnown() const {
  return !(IsObject() || IsArray()) || JsonTape::endAt(tape_->token(at_)) != 0;
}

inline std::string_view JsonTape::stringAt(uint32_t at) const {
  const Token& t = token(at);
  const uint32_t word = wordOf(t);
  return {((word & kEscaped) ? escapedAt_ : text_.data()) + t.at, word >> kSizeShift};
}

[[gnu::always_inline]] inline uint32_t TapeValue::end() const {
  const JsonTape::Token& t = tape_->token(at_);
  const auto kind = JsonTape::wordOf(t) & JsonTape::kKindMask;
  if (kind != rapidjson::kObjectType && kind != rapidjson::kArrayType) return at_ + 1;
  const uint32_t e = JsonTape::endAt(t);
  return e != 0 ? e : tape_->readToEnd(at_);
}

template <size_t N>
inline TapeMemberIterator TapeValue::FindMember(const char (&name)[N]) const {
  const size_t n = std::char_traits<char>::length(name);
  TapeMemberIterator m = MemberBegin(), e = MemberEnd();
  for (; m != e; ++m)
    if (m->name.GetStringLength() == n && std::memcmp(m->name.GetString(), name, n) == 0) break;
  return m;
}

[[gnu::always_inline]] inline bool TapeArrayIterator::operator==(const TapeArrayIterator& o) const {
  if (o.at_ == kTapeEndMark) return at_ == kTapeEndMark ? endOf_ == o.endOf_ : tape_->isEnd(o.endOf_, at_);
  if (at_ == kTapeEndMark) return tape_->isEnd(endOf_, o.at_);
  return at_ == o.at_;
}

[[gnu::always_inline]] inline bool TapeMemberIterator::operator==(const TapeMemberIterator& o) const {
  const TapeValue &a = m_.name, &b = o.m_.name;
  if (o.m_.value.at_ == kTapeEndMark)
    return m_.value.at_ == kTapeEndMark ? a.at_ == b.at_ : a.tape_->isEnd(b.at_, a.at_);
  if (m_.value.at_ == kTapeEndMark) return a.tape_->isEnd(a.at_, b.at_);
  return a.at_ == b.at_;
}

}  // namespace ts
