#include "engine/data/Json.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/data/JsonScan.h"


namespace rapidjson {

template <>
inline void SkipWhitespace(EncodedInputStream<UTF8<>, MemoryStream>& is) {
  is.is_.src_ = ts::json::skipBlanks(is.is_.src_, is.is_.end_);
}

// Strings are copied a run of plain bytes at a time; the parser's byte loop takes the rest
// (escapes, the closing quote, errors). Only a parse without UTF-8 checks calls this.
template <>
template <>
inline void GenericReader<UTF8<>, UTF8<>, ts::JsonAllocator>::ScanCopyUnescapedString(
    EncodedInputStream<UTF8<>, MemoryStream>& is, StackStream<char>& os) {
  MemoryStream& m = is.is_;
  const size_t n = ts::json::plainRun(m.src_, m.end_);
  if (n == 0) return;  // an empty stack has no place to point to yet
  char* out = static_cast<char*>(os.Push(static_cast<SizeType>(n)));
  const char* in = m.src_;
  // Most runs are a short name: two overlapping fixed-size copies, no call.
  if (n >= 8 && n <= 16) {
    std::memcpy(out, in, 8);
    std::memcpy(out + n - 8, in + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(out, in, 4);
    std::memcpy(out + n - 4, in + n - 4, 4);
  } else {
    std::memcpy(out, in, n);
  }
  m.src_ += n;
}

}  // namespace rapidjson

namespace ts {

void* JsonAllocator::Malloc(size_t size) {
  if (size == 0) return nullptr;
  for (;;) {
    if (void* p = std::malloc(size)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void* JsonAllocator::Realloc(void* original, size_t, size_t newSize) {
  if (newSize == 0) {
    std::free(original);
    return nullptr;
  }
  for (;;) {
    if (void* p = std::realloc(original, newSize)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void JsonAllocator::Free(void* p) noexcept { std::free(p); }

namespace {

using Input = rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream>;
using Reader = rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JsonAllocator>;
// Numbers reach the handler as text and are converted there: RapidJSON's own exact
// conversion computes with an undefined bit count for a zero with a large exponent ("0e300").
constexpr unsigned kParseFlags = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag;

// Checking each byte of every string as UTF-8 is a fifth of the parse; a file of ASCII
// alone (most scenes) is valid UTF-8 as it stands, and a word-at-a-time scan proves it.
constexpr unsigned kParseAsciiFlags = rapidjson::kParseNumbersAsStringsFlag;

bool isAscii(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  for (; end - p >= 8; p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; p < end; ++p)
    if (static_cast<unsigned char>(*p) & 0x80) return false;
  return true;
}

[[noreturn]] void throwAt(std::string_view text, size_t offset, const std::string& file,
                          const std::string& what) {
  throw LoadError({file + ": " + lineColumnAt(text, offset) + ": " + what});
}

// The nesting limit is kept while the parser runs, by a handler between it and the
// document, so that no second pass is needed. The same handler refuses a key given twice in
// one object: which of the two counts would otherwise depend on who reads the file.
using json::kMaxDepth;
// Objects with more keys than this look keys up in a hash set instead of comparing them all.
constexpr size_t kLinearKeys = 32;

class CheckingHandler {
 public:
  CheckingHandler(JsonDocument& doc, const Input& input) : doc_(doc), input_(input) {}
  bool tooDeep() const { return tooDeep_; }
  bool duplicate() const { return duplicate_; }
  const std::string& duplicateKey() const { return duplicateKey_; }
  size_t duplicateOffset() const { return duplicateOffset_; }

  bool Null() { return doc_.Null(); }
  bool Bool(bool b) { return doc_.Bool(b); }
  bool Int(int i) { return doc_.Int(i); }
  bool Uint(unsigned u) { return doc_.Uint(u); }
  bool Int64(int64_t i) { return doc_.Int64(i); }
  bool Uint64(uint64_t u) { return doc_.Uint64(u); }
  bool Double(double d) { return doc_.Double(d); }
  // The text of a number, valid JSON syntax: stored as RapidJSON would.
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    if (json::storeNumber(s, n, doc_)) return true;
    numberTooBig_ = true;
    return false;
  }
  bool numberTooBig() const { return numberTooBig_; }
  bool String(const char* s, rapidjson::SizeType n, bool copy) { return doc_.String(s, n, copy); }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) {
    if (!newKey(std::string_view(s, n))) return false;
    return doc_.Key(s, n, copy);
  }
  bool StartObject() {
    if (!enter()) return false;
    levels_.push_back({spans_.size(), chars_.size(), nullptr});
    return doc_.StartObject();
  }
  bool EndObject(rapidjson::SizeType members) {
    --depth_;
    spans_.resize(levels_.back().firstSpan);
    chars_.resize(levels_.back().firstChar);
    levels_.pop_back();
    return doc_.EndObject(members);
  }
  bool StartArray() { return enter() && doc_.StartArray(); }
  bool EndArray(rapidjson::SizeType elements) {
    --depth_;
    return doc_.EndArray(elements);
  }

 private:
  struct Level {
    size_t firstSpan, firstChar;
    std::unique_ptr<std::unordered_set<std::string>> many;
  };

  bool enter() {
    if (++depth_ <= kMaxDepth) return true;
    tooDeep_ = true;
    return false;
  }

  bool newKey(std::string_view key) {
    Level& level = levels_.back();
    bool seen = false;
    if (level.many) {
      seen = !level.many->emplace(key).second;
    } else {
      for (size_t i = level.firstSpan; i < spans_.size() && !seen; ++i)
        seen = std::string_view(chars_.data() + spans_[i].first, spans_[i].second) == key;
      if (!seen) {
        spans_.emplace_back(chars_.size(), key.size());
        chars_.append(key);
        if (spans_.size() - level.firstSpan > kLinearKeys) {
          level.many = std::make_unique<std::unordered_set<std::string>>();
          for (size_t i = level.firstSpan; i < spans_.size(); ++i)
            level.many->emplace(chars_.data() + spans_[i].first, spans_[i].second);
        }
      }
    }
    if (seen) {
      duplicate_ = true;
      duplicateKey_ = std::string(key);
      duplicateOffset_ = input_.Tell();
    }
    return !seen;
  }

  JsonDocument& doc_;
  const Input& input_;
  int depth_ = 0;
  bool tooDeep_ = false;
  bool numberTooBig_ = false;
  bool duplicate_ = false;
  std::string duplicateKey_;
  size_t duplicateOffset_ = 0;
  // The keys of the objects open now, one after another: no allocation per key.
  std::string chars_;
  std::vector<std::pair<size_t, size_t>> spans_;
  std::vector<Level> levels_;
};

// Follows the document while the text is parsed again, to learn where its values stand.
class LineFinder {
 public:
  LineFinder(std::string_view text, const JsonDocument& doc, const Input& input,
             const std::unordered_set<const JsonValue*>& wanted,
             std::unordered_map<const JsonValue*, size_t>& out)
      : text_(text), doc_(doc), input_(input), wanted_(wanted), out_(out) {}

  bool Null() { return value(); }
  bool Bool(bool) { return value(); }
  bool Int(int) { return value(); }
  bool Uint(unsigned) { return value(); }
  bool Int64(int64_t) { return value(); }
  bool Uint64(uint64_t) { return value(); }
  bool Double(double) { return value(); }
  bool RawNumber(const char*, rapidjson::SizeType, bool) { return value(); }
  bool String(const char*, rapidjson::SizeType, bool) { return value(); }
  bool Key(const char*, rapidjson::SizeType, bool) { return true; }
  bool StartObject() { return open(); }
  bool EndObject(rapidjson::SizeType) { return close(); }
  bool StartArray() { return open(); }
  bool EndArray(rapidjson::SizeType) { return close(); }

 private:
  const JsonValue* next() {
    if (stack_.empty()) return &doc_;
    auto& [container, index] = stack_.back();
    if (container->IsArray()) {
      if (index >= container->Size()) return nullptr;
      return &(*container)[static_cast<rapidjson::SizeType>(index++)];
    }
    if (!container->IsObject() || index >= container->MemberCount()) return nullptr;
    return &(container->MemberBegin() + static_cast<ptrdiff_t>(index++))->value;
  }
  void note(const JsonValue* v) {
    if (!wanted_.count(v)) return;
    const size_t offset = input_.Tell();
    for (; scanned_ < offset && scanned_ < text_.size(); ++scanned_)
      if (text_[scanned_] == '\n') ++line_;
    out_[v] = line_;
  }
  bool value() {
    const JsonValue* v = next();
    if (!v) return false;
    note(v);
    return true;
  }
  bool open() {
    const JsonValue* v = next();
    if (!v) return false;
    note(v);
    stack_.emplace_back(v, 0);
    return true;
  }
  bool close() {
    if (stack_.empty()) return false;
    stack_.pop_back();
    return true;
  }

  std::string_view text_;
  const JsonDocument& doc_;
  const Input& input_;
  const std::unordered_set<const JsonValue*>& wanted_;
  std::unordered_map<const JsonValue*, size_t>& out_;
  std::vector<std::pair<const JsonValue*, size_t>> stack_;
  size_t scanned_ = 0, line_ = 1;
};

// Opens `path` for reading only when it is a regular file: a FIFO would block the open, and
// a device or /proc file never ends or lies about its size.
int openRegular(const std::string& path, size_t maxBytes, size_t& size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw InputError(path + ": cannot be read (" + std::strerror(errno) + ")");
  struct stat st {};
  std::string problem;
  if (::fstat(fd, &st) != 0) problem = std::string("cannot be read (") + std::strerror(errno) + ")";
  else if (S_ISDIR(st.st_mode)) problem = "is a folder, not a file";
  else if (!S_ISREG(st.st_mode)) problem = "not a regular file";
  else if (static_cast<uint64_t>(st.st_size) > maxBytes)
    problem = "larger than " + std::to_string(maxBytes >> 20) + " MB";
  if (!problem.empty()) {
    ::close(fd);
    throw InputError(path + ": " + problem);
  }
  size = static_cast<size_t>(st.st_size);
  return fd;
}

// Reads at most `limit` bytes; a file that grows past `maxBytes` while read is refused too.
std::string readAtMost(int fd, const std::string& path, size_t limit, size_t maxBytes, size_t expected) {
  std::string out;
  out.reserve(std::min(limit, expected));
  char buffer[1 << 16];
  while (out.size() < limit) {
    const size_t want = std::min(sizeof buffer, limit - out.size());
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      throw InputError(path + ": cannot be read (" + std::strerror(err) + ")");
    }
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
    if (out.size() > maxBytes) {
      ::close(fd);
      throw InputError(path + ": larger than " + std::to_string(maxBytes >> 20) + " MB");
    }
  }
  ::close(fd);
  return out;
}

}  // namespace

std::string lineColumnAt(std::string_view text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

void parseJson(JsonDocument& doc, std::string_view text, const std::string& file) {
  Reader reader;
  bool tooDeep = false, duplicate = false, numberTooBig = false;
  std::string duplicateKey;
  size_t duplicateOffset = 0;
  auto parse = [&](JsonDocument& target) {
    rapidjson::MemoryStream stream(text.data(), text.size());
    Input input(stream);
    CheckingHandler handler(target, input);
    bool ok = isAscii(text) ? !reader.Parse<kParseAsciiFlags>(input, handler).IsError()
                            : !reader.Parse<kParseFlags>(input, handler).IsError();
    tooDeep = handler.tooDeep();
    duplicate = handler.duplicate();
    numberTooBig = handler.numberTooBig();
    duplicateKey = handler.duplicateKey();
    duplicateOffset = handler.duplicateOffset();
    return ok;
  };
  doc.Populate(parse);
  if (!reader.HasParseError()) return;
  if (tooDeep)
    throwAt(text, reader.GetErrorOffset(), file, "nested deeper than " + std::to_string(kMaxDepth) + " levels");
  if (duplicate)
    throwAt(text, duplicateOffset, file, "the key \"" + duplicateKey + "\" is given twice in one object");
  if (numberTooBig)
    throwAt(text, reader.GetErrorOffset(), file, rapidjson::GetParseError_En(rapidjson::kParseErrorNumberTooBig));
  throwAt(text, reader.GetErrorOffset(), file, rapidjson::GetParseError_En(reader.GetParseErrorCode()));
}

std::unordered_map<const JsonValue*, size_t> linesOf(std::string_view text, const JsonDocument& doc,
                                                     const std::unordered_set<const JsonValue*>& wanted) {
  std::unordered_map<const JsonValue*, size_t> out;
  if (wanted.empty()) return out;
  rapidjson::MemoryStream stream(text.data(), text.size());
  Input input(stream);
  LineFinder finder(text, doc, input, wanted, out);
  Reader reader;
  reader.Parse<kParseFlags>(input, finder);
  return out;
}

std::string readTextFile(const std::string& path, size_t maxBytes) {
  size_t size = 0;
  int fd = openRegular(path, maxBytes, size);
  return readAtMost(fd, path, maxBytes + 1, maxBytes, size);
}

std::string readFileHead(const std::string& path, size_t maxBytes, size_t headBytes, size_t& size) {
  int fd = openRegular(path, maxBytes, size);
  return readAtMost(fd, path, headBytes, maxBytes, headBytes);
}

const char* jsonTypeName(rapidjson::Type type) {
  switch (type) {
    case rapidjson::kNullType: return "null";
    case rapidjson::kFalseType:
    case rapidjson::kTrueType: return "a flag";
    case rapidjson::kObjectType: return "an object";
    case rapidjson::kArrayType: return "a list";
    case rapidjson::kStringType: return "a string";
    case rapidjson::kNumberType: return "a number";
  }
  return "a value";
}

}  // namespace ts
