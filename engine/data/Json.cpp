#include "engine/data/Json.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>

#include <cstdint>

#include <fstream>
#include <sstream>

#include "engine/core/Errors.h"

namespace ts {

namespace {

[[noreturn]] void throwAt(std::string_view text, size_t offset, const std::string& file,
                          const std::string& what) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  throw LoadError({file + ": line " + std::to_string(line) + ", column " + std::to_string(column) +
                   ": " + what});
}

// The parser and the loader recurse on nesting, so a file nested absurdly deep would
// overflow the stack; real scene files stay below 20 levels. The limit is kept while the
// parser runs, by a handler between it and the document, so that no second pass is needed.
constexpr int kMaxDepth = 256;

class DepthLimit {
 public:
  explicit DepthLimit(JsonDocument& doc) : doc_(doc) {}
  bool tooDeep() const { return tooDeep_; }

  bool Null() { return doc_.Null(); }
  bool Bool(bool b) { return doc_.Bool(b); }
  bool Int(int i) { return doc_.Int(i); }
  bool Uint(unsigned u) { return doc_.Uint(u); }
  bool Int64(int64_t i) { return doc_.Int64(i); }
  bool Uint64(uint64_t u) { return doc_.Uint64(u); }
  bool Double(double d) { return doc_.Double(d); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) { return doc_.RawNumber(s, n, copy); }
  bool String(const char* s, rapidjson::SizeType n, bool copy) { return doc_.String(s, n, copy); }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return doc_.Key(s, n, copy); }
  bool StartObject() { return enter() && doc_.StartObject(); }
  bool EndObject(rapidjson::SizeType members) {
    --depth_;
    return doc_.EndObject(members);
  }
  bool StartArray() { return enter() && doc_.StartArray(); }
  bool EndArray(rapidjson::SizeType elements) {
    --depth_;
    return doc_.EndArray(elements);
  }

 private:
  bool enter() {
    if (++depth_ <= kMaxDepth) return true;
    tooDeep_ = true;
    return false;
  }
  JsonDocument& doc_;
  int depth_ = 0;
  bool tooDeep_ = false;
};

}  // namespace

void parseJson(JsonDocument& doc, std::string_view text, const std::string& file) {
  rapidjson::Reader reader;
  bool tooDeep = false;
  auto parse = [&](JsonDocument& target) {
    DepthLimit limit(target);
    rapidjson::MemoryStream stream(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(stream);
    bool ok = !reader.Parse<rapidjson::kParseFullPrecisionFlag>(input, limit).IsError();
    tooDeep = limit.tooDeep();
    return ok;
  };
  doc.Populate(parse);
  if (!reader.HasParseError()) return;
  if (tooDeep)
    throwAt(text, reader.GetErrorOffset(), file, "nested deeper than " + std::to_string(kMaxDepth) + " levels");
  throwAt(text, reader.GetErrorOffset(), file, rapidjson::GetParseError_En(reader.GetParseErrorCode()));
}

std::string readTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path + ": cannot be read");
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const char* jsonTypeName(const JsonValue& v) {
  switch (v.GetType()) {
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
