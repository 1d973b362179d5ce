#include "engine/store/ProgressStore.h"

// The browser build keeps progress in local storage instead (BrowserProgressStore.cpp).
#if !defined(__EMSCRIPTEN__)
#include <sqlite3.h>
#endif

#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/core/Log.h"

namespace ts {

namespace {

using Writes = std::vector<std::pair<std::string, int32_t>>;

// "TPST". Marks a file as ours, so we never write into another program's database.
constexpr int32_t kApplicationId = 0x54505354;

class MemoryProgressStore final : public ProgressStore {
 public:
  bool persistent() const override { return false; }

 protected:
  void persist(const Writes&) override {}
};

#if !defined(__EMSCRIPTEN__)
class Statement {
 public:
  Statement() = default;
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt** out() { return &stmt_; }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

class SqliteProgressStore final : public ProgressStore {
 public:
  // nullptr (with the reason) when the file is not usable as a store.
  static std::unique_ptr<SqliteProgressStore> open(const std::string& path, std::string& reason) {
    std::unique_ptr<SqliteProgressStore> store(new SqliteProgressStore(path));
    if (!store->setUp(reason)) return nullptr;
    return store;
  }

  ~SqliteProgressStore() override {
    sqlite3_finalize(upsert_);
    sqlite3_close_v2(db_);
  }

  bool persistent() const override { return true; }

 protected:
  void persist(const Writes& writes) override {
    std::string error;
    if (save(writes, error)) {
      unsaved_.clear();
      if (failing_) Log::info("store: saving to " + path_ + " works again");
      failing_ = false;
      return;
    }
    // Retried with the next commit, so the file only ever holds whole frames.
    for (const auto& [key, value] : writes) unsaved_[key] = value;
    // One line per run of failures: a full disk would otherwise log every frame.
    if (!failing_) {
      Log::error("store: cannot save progress to " + path_ + ": " + error +
                 "; progress is kept in memory");
    }
    failing_ = true;
  }

 private:
  explicit SqliteProgressStore(std::string path) : path_(std::move(path)) {}

  std::string lastError() const {
    if (db_ == nullptr) return "out of memory";
    std::string message = sqlite3_errmsg(db_);
    // The system's reason only belongs to file errors; otherwise it may be left from before.
    const int code = sqlite3_errcode(db_);
    const int sys = sqlite3_system_errno(db_);
    if (sys != 0 && (code == SQLITE_CANTOPEN || code == SQLITE_IOERR || code == SQLITE_FULL)) {
      message += std::string(" (") + std::strerror(sys) + ")";
    }
    return message;
  }

  bool exec(const char* sql, std::string& error) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    error = lastError();
    return false;
  }

  bool queryInt(const char* sql, int64_t& out, std::string& error) {
    Statement stmt;
    if (sqlite3_prepare_v2(db_, sql, -1, stmt.out(), nullptr) != SQLITE_OK ||
        sqlite3_step(stmt.get()) != SQLITE_ROW) {
      error = lastError();
      return false;
    }
    out = sqlite3_column_int64(stmt.get(), 0);
    return true;
  }

  // Everything up to the marking of a new file only reads: a file we do not own stays as it
  // was. sqlite3_open_v2 accepts any file; the first query shows what it holds.
  bool setUp(std::string& reason) {
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      reason = lastError();
      return false;
    }
    // Opened read-only when not writable; every commit would then fail.
    if (sqlite3_db_readonly(db_, "main") == 1) {
      reason = "file is read-only";
      return false;
    }
    int64_t appId = 0, objects = 0, tables = 0;
    if (!queryInt("PRAGMA application_id", appId, reason) ||
        !queryInt("SELECT count(*) FROM sqlite_master", objects, reason) ||
        !queryInt("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'progress'",
                  tables, reason)) {
      return false;
    }
    const bool fresh = objects == 0 && (appId == 0 || appId == kApplicationId);
    if (!fresh) {
      if (appId != kApplicationId && appId != 0) {
        char buf[96];
        std::snprintf(buf, sizeof buf,
                      "SQLite database of another application (application_id 0x%08x)",
                      static_cast<unsigned>(appId));
        reason = buf;
        return false;
      }
      // A table of that name alone is not enough: without our id it may be another program's.
      if (appId != kApplicationId || tables == 0) {
        reason = "SQLite database of another application (no progress table of ours)";
        return false;
      }
      if (!load(reason)) return false;
    } else {
      // One transaction: a file never carries our id without our table.
      const std::string init =
          "BEGIN IMMEDIATE;"
          "PRAGMA application_id = " +
          std::to_string(kApplicationId) +
          ";"
          "CREATE TABLE progress(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
          "COMMIT;";
      if (!exec(init.c_str(), reason)) {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
      }
    }
    // WAL: a commit appends to the log without rewriting pages; NORMAL keeps every commit
    // whole, and a power cut can cost only the last frames.
    if (!exec("PRAGMA journal_mode = WAL", reason) ||
        !exec("PRAGMA synchronous = NORMAL", reason)) {
      return false;
    }
    if (sqlite3_prepare_v3(db_, "INSERT OR REPLACE INTO progress(key, value) VALUES(?1, ?2)", -1,
                           SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) != SQLITE_OK) {
      reason = lastError();
      return false;
    }
    return true;
  }

  bool load(std::string& reason) {
    Statement stmt;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM progress", -1, stmt.out(), nullptr) !=
        SQLITE_OK) {
      reason = lastError();
      return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      if (sqlite3_column_type(stmt.get(), 0) != SQLITE_TEXT) {
        reason = "progress table holds a key that is not text";
        return false;
      }
      std::string key(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)),
                      static_cast<size_t>(sqlite3_column_bytes(stmt.get(), 0)));
      const int64_t value = sqlite3_column_int64(stmt.get(), 1);
      if (sqlite3_column_type(stmt.get(), 1) != SQLITE_INTEGER ||
          value < std::numeric_limits<int32_t>::min() ||
          value > std::numeric_limits<int32_t>::max()) {
        reason = "value of key '" + key + "' is not a 32-bit integer";
        return false;
      }
      preload(std::move(key), static_cast<int32_t>(value));
    }
    if (rc != SQLITE_DONE) {
      reason = lastError();
      return false;
    }
    return true;
  }

  bool write(const std::string& key, int32_t value, std::string& error) {
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(upsert_, 2, value);
    const int rc = sqlite3_step(upsert_);
    if (rc != SQLITE_DONE) error = lastError();
    sqlite3_reset(upsert_);
    return rc == SQLITE_DONE;
  }

  bool save(const Writes& writes, std::string& error) {
    bool ok = exec("BEGIN IMMEDIATE", error);
    for (auto it = unsaved_.begin(); ok && it != unsaved_.end(); ++it) {
      ok = write(it->first, it->second, error);
    }
    for (auto it = writes.begin(); ok && it != writes.end(); ++it) {
      ok = write(it->first, it->second, error);
    }
    ok = ok && exec("COMMIT", error);
    // A failed COMMIT may leave the transaction open.
    if (!ok && !sqlite3_get_autocommit(db_)) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return ok;
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  // Writes of failed commits, latest value per key.
  std::map<std::string, int32_t, std::less<>> unsaved_;
  bool failing_ = false;
};
#endif

}  // namespace

#if !defined(__EMSCRIPTEN__)
std::unique_ptr<ProgressStore> ProgressStore::open(const std::string& path) {
  if (path == ":memory:") return inMemory();
  std::string reason;
  if (path.empty()) {
    reason = "no path given";  // SQLite would make an anonymous temporary file
  } else if (auto store = SqliteProgressStore::open(path, reason)) {
    return store;
  }
  Log::warning("store: cannot use " + path + ": " + reason +
               "; progress is kept in memory for this run");
  return inMemory();
}
#endif

std::unique_ptr<ProgressStore> ProgressStore::inMemory() {
  return std::make_unique<MemoryProgressStore>();
}

bool ProgressStore::has(std::string_view key) const {
  return values_.find(key) != values_.end();
}

int32_t ProgressStore::getInt(std::string_view key, int32_t missing) const {
  auto it = values_.find(key);
  return it == values_.end() ? missing : it->second;
}

void ProgressStore::setInt(std::string_view key, int32_t value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), value).first;
  } else {
    it->second = value;
  }
  pending_.emplace_back(it->first, value);
  // The map's key: stays valid even if the listener writes again.
  if (listener_) listener_(it->first, value);
}

void ProgressStore::commit() {
  if (pending_.empty()) return;
  persist(pending_);
  pending_.clear();
}

}  // namespace ts
