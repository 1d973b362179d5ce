#include "engine/data/Json.h"

#include <rapidjson/error/en.h>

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
// overflow the stack; real scene files stay below 20 levels.
constexpr int kMaxDepth = 256;

void checkDepth(std::string_view text, const std::string& file) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth)
        throwAt(text, i, file, "nested deeper than " + std::to_string(kMaxDepth) + " levels");
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
}

}  // namespace

void parseJson(JsonDocument& doc, std::string_view text, const std::string& file) {
  checkDepth(text, file);
  doc.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
  if (!doc.HasParseError()) return;
  throwAt(text, doc.GetErrorOffset(), file, rapidjson::GetParseError_En(doc.GetParseError()));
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
