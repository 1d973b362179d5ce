#pragma once
// The JSON types of the runtime. Scene files are read with RapidJSON: it parses a large scene
// several times faster than a DOM of std::map nodes, and its error offset gives line and
// column for messages.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <string_view>

namespace ts {

using JsonValue = rapidjson::Value;
using JsonDocument = rapidjson::Document;
using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Parses `text`; on a syntax error throws LoadError "<file>: line L, column C: <what>".
void parseJson(JsonDocument& doc, std::string_view text, const std::string& file);
// Reads a whole file; throws InputError naming the file when it cannot be read.
std::string readTextFile(const std::string& path);

// A short name of a JSON value's type for messages ("a number", "a string", ...).
const char* jsonTypeName(const JsonValue& v);

}  // namespace ts
