#include "engine/data/Json.h"

#include <rapidjson/error/en.h>

#include <fstream>
#include <sstream>

#include "engine/core/Errors.h"

namespace ts {

void parseJson(JsonDocument& doc, std::string_view text, const std::string& file) {
  doc.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
  if (!doc.HasParseError()) return;
  size_t offset = doc.GetErrorOffset();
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
                   ": " + rapidjson::GetParseError_En(doc.GetParseError())});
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
