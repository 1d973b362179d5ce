#include "engine/store/ProgressStore.h"

// The browser build keeps progress in local storage instead (BrowserProgressStore.cpp).
#if !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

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

// True when `path` exists and can be read but this process may not write it or its folder
// (where SQLite keeps the write-ahead log).
bool readableButNotWritable(const std::string& path) {
  if (::access(path.c_str(), R_OK) != 0) return false;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return ::access(path.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK) != 0;
}

// A file name as an SQLite URI path: '%', '?' and '#' would end or change it.
std::string uriPath(const std::string& path) {
  std::string out = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

class SqliteProgressStore final : public ProgressStore {
 public:
  // nullptr (with the reason) when the file is not usable as a store. `readOnly` tells
  // whether it failed only because it may not be written.
  static std::unique_ptr<SqliteProgressStore> open(const std::string& path, std::string& reason,
                                                   bool& readOnly) {
    std::unique_ptr<SqliteProgressStore> store(new SqliteProgressStore(path));
    if (!store->setUp(reason)) {
      readOnly = store->readOnly_ || readableButNotWritable(path);
      return nullptr;
    }
    return store;
  }

  // The saved progress of a file this run may not write (read-only, or in use by another
  // run), read once; the store then lives in memory and the file is closed again.
  static std::unique_ptr<SqliteProgressStore> snapshot(const std::string& path, std::string& reason) {
    std::unique_ptr<SqliteProgressStore> store(new SqliteProgressStore(path));
    store->snapshot_ = true;
    // Without write access to the folder, SQLite cannot share a write-ahead log: the file
    // is then read as it stands.
    for (const char* query : {"?mode=ro", "?mode=ro&immutable=1"}) {
      reason.clear();
      if (store->readAll(uriPath(path) + query, reason)) break;
    }
    sqlite3_close_v2(store->db_);
    store->db_ = nullptr;
    if (!reason.empty()) return nullptr;
    return store;
  }

  ~SqliteProgressStore() override {
    stopCheckpointer();
    // A last frame that met the checkpoint.
    if (db_ && !snapshot_ && !unsaved_.empty()) persist({});
    // At exit the log goes into the file and is emptied, so the next run starts with none.
    if (db_ && !snapshot_) sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_finalize(upsert_);
    sqlite3_close_v2(db_);
    if (lockFd_ >= 0) ::close(lockFd_);
  }

  bool persistent() const override { return !snapshot_; }
  void checkpointSoon() override { wakeCheckpointer(); }
  // Deferred writes are saved by the next commit, also when that frame writes nothing; after
  // a failure they wait for the next frame with writes, so a full disk is not retried every frame.
  bool unsavedLeft() const override { return !unsaved_.empty() && !failing_; }
  // Holds `fd`'s lock on the file (another run's open sees it) until the store closes.
  void holdLock(int fd) { lockFd_ = fd; }

 protected:
  void persist(const Writes& writes) override {
    if (snapshot_) return;
    std::string error;
    deferred_ = false;
    if (save(writes, error)) {
      unsaved_.clear();
      if (failing_) Log::info("store: saving to " + path_ + " works again");
      failing_ = false;
      return;
    }
    // Retried with the next commit, so the file only ever holds whole frames.
    for (const auto& [key, value] : writes) unsaved_[key] = value;
    // Our own checkpoint holds the log for a moment: these writes go with the next frame's.
    if (deferred_) return;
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

  // Reads a file opened read-only: ours, or empty (nothing saved yet).
  bool readAll(const std::string& uri, std::string& reason) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    if (sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
      reason = lastError();
      return false;
    }
    bool fresh = false;
    return checkOwner(fresh, reason) && (fresh || load(reason));
  }

  // Whether the file is a store of ours (`fresh`: an empty file, or ours without content).
  bool checkOwner(bool& fresh, std::string& reason) {
    int64_t appId = 0, objects = 0, tables = 0;
    if (!queryInt("PRAGMA application_id", appId, reason) ||
        !queryInt("SELECT count(*) FROM sqlite_master", objects, reason) ||
        !queryInt("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'progress'",
                  tables, reason)) {
      return false;
    }
    fresh = objects == 0 && (appId == 0 || appId == kApplicationId);
    if (fresh) return true;
    if (appId != kApplicationId && appId != 0) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "SQLite database of another application (application_id 0x%08x)",
                    static_cast<unsigned>(appId));
      reason = buf;
      return false;
    }
    // A table of that name alone is not enough: without our id it may be another program's.
    if (appId != kApplicationId || tables == 0) {
      reason = "SQLite database of another application (no progress table of ours)";
      return false;
    }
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
      readOnly_ = true;
      return false;
    }
    // Another program may be between its transactions: wait for it a little.
    sqlite3_busy_handler(db_, &SqliteProgressStore::onBusy, this);
    bool fresh = false;
    if (!checkOwner(fresh, reason)) return false;
    if (!fresh) {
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
    startCheckpointer();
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

  // A checkpoint copies the log into the file and syncs both: milliseconds, too long for a
  // frame. SQLite's own runs inside the commit that passes its size; here the commit only
  // counts the log's pages (the WAL hook, which also turns the automatic checkpoint off) and
  // wakes a thread of our own, with a connection of its own, that checkpoints beside the
  // frames (a passive checkpoint never blocks the writer). Without that thread (its
  // connection would not open) the automatic checkpoint stays.
  static constexpr int kCheckpointPages = 256;

  static int onBusy(void* selfPtr, int tries) {
    auto* self = static_cast<SqliteProgressStore*>(selfPtr);
    if (self->checkpointing_.load(std::memory_order_acquire)) {
      self->deferred_ = true;
      return 0;
    }
    if (tries >= 50) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
  }

  static int onWalCommit(void* self, sqlite3*, const char*, int pages) {
    if (pages >= kCheckpointPages) static_cast<SqliteProgressStore*>(self)->wakeCheckpointer();
    return SQLITE_OK;
  }

  void startCheckpointer() {
    // A connection learns that the file is in WAL mode only when it first reads it; until then
    // a checkpoint through it does nothing.
    if (sqlite3_open_v2(path_.c_str(), &checkpointDb_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(checkpointDb_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_close_v2(checkpointDb_);
      checkpointDb_ = nullptr;
      return;
    }
    try {
      checkpointer_ = std::thread([this] { runCheckpointer(); });
    } catch (const std::system_error&) {
      sqlite3_close_v2(checkpointDb_);
      checkpointDb_ = nullptr;
      return;
    }
    sqlite3_wal_hook(db_, &SqliteProgressStore::onWalCommit, this);
  }

  void wakeCheckpointer() {
    if (!checkpointDb_) return;
    {
      std::lock_guard<std::mutex> lock(checkpointMutex_);
      checkpointWanted_ = true;
    }
    checkpointWake_.notify_one();
  }

  void runCheckpointer() {
    std::unique_lock<std::mutex> lock(checkpointMutex_);
    for (;;) {
      checkpointWake_.wait(lock, [this] { return checkpointWanted_ || checkpointStop_; });
      if (checkpointStop_) return;
      checkpointWanted_ = false;
      lock.unlock();
      // First without the writer's lock, so that most of the log is copied and synced while
      // frames go on committing. Then with it, if it is free at that moment (otherwise SQLite
      // falls back to a passive pass): the few pages written meanwhile are copied and the log
      // starts over, so that it cannot grow without end when every frame writes. A frame
      // that finds the lock taken meanwhile does not wait (onBusy): its writes are saved with
      // the next frame's.
      checkpointing_.store(true, std::memory_order_release);
      sqlite3_wal_checkpoint_v2(checkpointDb_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      if (sqlite3_wal_checkpoint_v2(checkpointDb_, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr) ==
          SQLITE_OK) {
        // The first write after a restart syncs the log's new header (milliseconds): let it
        // be this thread's, with a write that changes nothing (the store never sets
        // user_version).
        sqlite3_exec(checkpointDb_,
                     "BEGIN IMMEDIATE; PRAGMA user_version = 0; COMMIT;", nullptr, nullptr, nullptr);
        if (!sqlite3_get_autocommit(checkpointDb_)) sqlite3_exec(checkpointDb_, "ROLLBACK", nullptr, nullptr, nullptr);
      }
      checkpointing_.store(false, std::memory_order_release);
      lock.lock();
    }
  }

  void stopCheckpointer() {
    if (!checkpointDb_) return;
    if (db_) sqlite3_wal_hook(db_, nullptr, nullptr);
    {
      std::lock_guard<std::mutex> lock(checkpointMutex_);
      checkpointStop_ = true;
    }
    checkpointWake_.notify_one();
    checkpointer_.join();
    sqlite3_close_v2(checkpointDb_);
    checkpointDb_ = nullptr;
  }

  std::string path_;
  sqlite3* checkpointDb_ = nullptr;
  std::thread checkpointer_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool checkpointWanted_ = false;
  bool checkpointStop_ = false;
  std::atomic<bool> checkpointing_{false};
  // Set by onBusy when this frame's commit met our own checkpoint.
  bool deferred_ = false;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  // Writes of failed commits, latest value per key.
  std::map<std::string, int32_t, std::less<>> unsaved_;
  bool failing_ = false;
  bool readOnly_ = false;
  bool snapshot_ = false;
  int lockFd_ = -1;
};
#endif

}  // namespace

#if !defined(__EMSCRIPTEN__)
std::unique_ptr<ProgressStore> ProgressStore::open(const std::string& path) {
  if (path == ":memory:") return inMemory();
  std::string reason;
  const char* notSaved = "; this run plays from its saved progress and keeps its own in memory: it will not be saved";
  if (path.empty()) {
    reason = "no path given";  // SQLite would make an anonymous temporary file
  } else {
    // One run at a time writes a store: a second one would fight it for every commit. The
    // lock goes with the process, also when it is killed.
    auto tryLock = [&](int& fd) {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
      if (fd < 0) return true;  // nothing there yet
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
      ::close(fd);
      fd = -1;
      return false;
    };
    auto inUse = [&]() -> std::unique_ptr<ProgressStore> {
      std::string why;
      auto snapshot = SqliteProgressStore::snapshot(path, why);
      if (snapshot) {
        Log::warning("store: " + path + " is in use by another run" + notSaved);
        return snapshot;
      }
      Log::warning("store: " + path + " is in use by another run, and cannot be read (" + why +
                   "); progress is kept in memory for this run");
      return inMemory();
    };
    int lock = -1;
    if (!tryLock(lock)) return inUse();
    bool readOnly = false;
    if (auto store = SqliteProgressStore::open(path, reason, readOnly)) {
      // A file made just now is locked now.
      if (lock < 0 && !tryLock(lock)) return inUse();
      store->holdLock(lock);
      return store;
    }
    if (lock >= 0) ::close(lock);
    if (readOnly) {
      std::string why;
      if (auto snapshot = SqliteProgressStore::snapshot(path, why)) {
        Log::warning("store: " + path + " is read-only" + notSaved);
        return snapshot;
      }
      reason = why;
    }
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
  if (pending_.empty() && !unsavedLeft()) return;
  persist(pending_);
  pending_.clear();
}

}  // namespace ts
