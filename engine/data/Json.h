#pragma once
// The JSON types of the runtime. Scene files are read with RapidJSON: it parses a large scene
// several times faster than a DOM of std::map nodes, and its error offset gives line and
// column for messages.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace ts {

// RapidJSON's own allocator returns null when memory runs out and its callers then write
// through it; this one fails the way operator new does (the new-handler, else bad_alloc).
struct JsonAllocator {
  static const bool kNeedFree = true;
  void* Malloc(size_t size);
  void* Realloc(void* original, size_t originalSize, size_t newSize);
  static void Free(void* p) noexcept;
};

using JsonValue = rapidjson::GenericValue<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<JsonAllocator>>;
using JsonDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<JsonAllocator>, JsonAllocator>;
using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Largest JSON file read (scene, build list, replay): far beyond any real scene, and a bound
// on what a hostile file can make the loader allocate.
constexpr size_t kMaxJsonBytes = 64u << 20;

// Parses `text`; throws LoadError "<file>: line L, column C: <what>" on a syntax error, on
// text that is not UTF-8, and on a key given twice in one object.
void parseJson(JsonDocument& doc, std::string_view text, const std::string& file);
// Reads a whole file, which must be a regular file of at most `maxBytes`; throws InputError
// "<path>: <reason>" at once otherwise (a FIFO or a device is never waited on or drained).
std::string readTextFile(const std::string& path, size_t maxBytes = kMaxJsonBytes);
// The first `headBytes` of such a file (fewer when it is shorter); its size goes to `size`.
std::string readFileHead(const std::string& path, size_t maxBytes, size_t headBytes, size_t& size);

// "line L, column C" of a byte offset of `text`.
std::string lineColumnAt(std::string_view text, size_t offset);
// The line of each value in `wanted`, found by parsing `text` (the text `doc` was parsed
// from) again alongside the document: values carry no position, and only files with errors
// need one.
std::unordered_map<const JsonValue*, size_t> linesOf(std::string_view text, const JsonDocument& doc,
                                                     const std::unordered_set<const JsonValue*>& wanted);

// A short name of a JSON value's type for messages ("a number", "a string", ...).
const char* jsonTypeName(rapidjson::Type type);
inline const char* jsonTypeName(const JsonValue& v) { return jsonTypeName(v.GetType()); }

}  // namespace ts
