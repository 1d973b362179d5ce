#pragma once
// ProgressStore: the persistent 32-bit integer key-value store of saved progress.
//
// Reads see every write at once. Writes reach storage only at commit(), which the engine
// calls once at the end of every frame: all writes of a frame land in one transaction, so
// a killed process keeps the last committed frame whole. A missing key answers the
// caller's default.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ts {

class ProgressStore {
 public:
  using WriteListener = std::function<void(const std::string& key, int32_t value)>;

  virtual ~ProgressStore() = default;

  // ":memory:" gives an in-memory store. A file that cannot be opened or is not a valid
  // store is reported in one warning line and left untouched; the run goes on in memory.
  static std::unique_ptr<ProgressStore> open(const std::string& path);
  static std::unique_ptr<ProgressStore> inMemory();

  bool has(std::string_view key) const;
  int32_t getInt(std::string_view key, int32_t missing) const;
  void setInt(std::string_view key, int32_t value);
  // Writes this frame's changes in one transaction; nothing to do when none. A frame that
  // meets the store's own checkpoint leaves its writes to the next frame's transaction.
  void commit();

  // Called on every write, before commit (the trace records store writes).
  void setWriteListener(WriteListener listener) { listener_ = std::move(listener); }
  // True when this store writes to a file.
  virtual bool persistent() const = 0;
  // A good moment to fold the write-ahead log into the file (a scene load): done beside the
  // frames, never inside one. Nothing to do for stores without a log.
  virtual void checkpointSoon() {}

 protected:
  ProgressStore() = default;
  void preload(std::string key, int32_t value) { values_[std::move(key)] = value; }
  virtual void persist(const std::vector<std::pair<std::string, int32_t>>& writes) = 0;
  // Writes of earlier commits still to be saved, for a commit of a frame without writes.
  virtual bool unsavedLeft() const { return false; }

 private:
  std::map<std::string, int32_t, std::less<>> values_;
  std::vector<std::pair<std::string, int32_t>> pending_;
  WriteListener listener_;
};

}  // namespace ts
