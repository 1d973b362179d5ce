// The browser build's ProgressStore: progress kept in the page's local storage, so a reload
// resumes. All entries live in one storage item, a JSON object ({"LNo": 2, "ScNo": 2}),
// written whole at each commit: a frame's writes land together or not at all, as a SQLite
// transaction does natively. Local storage is synchronous (about 11 µs for an item this
// small), so a commit per frame costs nothing worth measuring.
//
// Storage that is refused (a privacy setting, an opaque origin) or holds an item that is not
// ours is reported in one warning line and the run goes on in memory, leaving the item as it
// was. Storage that becomes full is reported in one error line; the writes are kept in
// memory and tried again with the next commit.
#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <map>
#include <string>

#include "engine/core/Log.h"
#include "engine/store/ProgressStore.h"

namespace {

// Byte length of the item's UTF-8, -1 when there is none, -2 when storage is refused.
EM_JS(int, ts_storage_length, (const char* name), {
  try {
    var value = window.localStorage.getItem(UTF8ToString(name));
    return value === null ? -1 : lengthBytesUTF8(value);
  } catch (e) {
    return -2;
  }
});

EM_JS(void, ts_storage_copy, (const char* name, char* out, int capacity), {
  var value = window.localStorage.getItem(UTF8ToString(name)) || "";
  stringToUTF8(value, out, capacity);
});

// 0 stored, 1 storage full, 2 refused.
EM_JS(int, ts_storage_write, (const char* name, const char* value), {
  try {
    window.localStorage.setItem(UTF8ToString(name), UTF8ToString(value));
    return 0;
  } catch (e) {
    return e && (e.name === "QuotaExceededError" || e.code === 22) ? 1 : 2;
  }
});

// A probe write: reading may be allowed where writing is not.
EM_JS(int, ts_storage_probe, (), {
  try {
    var key = "tapstory.probe";
    window.localStorage.setItem(key, "1");
    window.localStorage.removeItem(key);
    return 0;
  } catch (e) {
    return e && (e.name === "QuotaExceededError" || e.code === 22) ? 1 : 2;
  }
});

}  // namespace

namespace ts {

namespace {

using Writes = std::vector<std::pair<std::string, int32_t>>;
using Values = std::map<std::string, int32_t, std::less<>>;

class LocalStorageProgressStore final : public ProgressStore {
 public:
  // nullptr (with the reason) when the storage cannot be used.
  static std::unique_ptr<LocalStorageProgressStore> open(const std::string& item,
                                                        std::string& reason) {
    const int length = ts_storage_length(item.c_str());
    if (length == -2 || ts_storage_probe() == 2) {
      reason = "the browser refuses local storage to this page";
      return nullptr;
    }
    std::unique_ptr<LocalStorageProgressStore> store(new LocalStorageProgressStore(item));
    if (length >= 0) {
      std::string text(static_cast<size_t>(length) + 1, '\0');
      ts_storage_copy(item.c_str(), text.data(), static_cast<int>(text.size()));
      text.resize(static_cast<size_t>(length));
      if (!store->load(text, reason)) return nullptr;
    }
    return store;
  }

  bool persistent() const override { return true; }

 protected:
  void persist(const Writes& writes) override {
    for (const auto& [key, value] : writes) saved_[key] = value;
    const std::string text = serialise();
    const int rc = ts_storage_write(item_.c_str(), text.c_str());
    if (rc == 0) {
      if (failing_) Log::info("store: saving to the browser's local storage works again");
      failing_ = false;
      return;
    }
    // saved_ keeps every value, so the next commit writes them all again.
    if (!failing_) {
      Log::error(std::string("store: cannot save progress to the browser's local storage (") +
                 (rc == 1 ? "it is full" : "refused") + "); progress is kept in memory");
    }
    failing_ = true;
  }

 private:
  explicit LocalStorageProgressStore(std::string item) : item_(std::move(item)) {}

  bool load(const std::string& text, std::string& reason) {
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) {
      reason = "the item '" + item_ + "' is not a JSON object of progress";
      return false;
    }
    for (const auto& m : doc.GetObject()) {
      const std::string key(m.name.GetString(), m.name.GetStringLength());
      if (!m.value.IsInt()) {
        reason = "the item '" + item_ + "': value of key '" + key + "' is not a 32-bit integer";
        return false;
      }
      saved_[key] = m.value.GetInt();
    }
    for (const auto& [key, value] : saved_) preload(key, value);
    return true;
  }

  std::string serialise() const {
    std::string out = "{";
    for (const auto& [key, value] : saved_) {
      if (out.size() > 1) out += ',';
      out += '"';
      // Keys are the game's own ("ScNo", "LNo"); escape anyway, so any key stays valid JSON.
      for (char c : key) {
        if (c == '"' || c == '\\') {
          out += '\\';
          out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += c;
        }
      }
      out += "\":";
      out += std::to_string(value);
    }
    out += '}';
    return out;
  }

  std::string item_;
  Values saved_;
  bool failing_ = false;
};

}  // namespace

// `path` names the local storage item; ":memory:" keeps progress for this page view only.
std::unique_ptr<ProgressStore> ProgressStore::open(const std::string& path) {
  if (path == ":memory:") return inMemory();
  std::string reason;
  if (path.empty()) {
    reason = "no item name given";
  } else if (auto store = LocalStorageProgressStore::open(path, reason)) {
    return store;
  }
  Log::warning("store: cannot use the browser's local storage: " + reason +
               "; progress is kept in memory for this visit");
  return inMemory();
}

}  // namespace ts
#endif
