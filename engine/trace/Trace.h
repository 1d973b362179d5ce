#pragma once
// Trace: JSON Lines, one event per line in the order things happened. Every line has
// f (frame number), rt (real seconds since the run began), st (scaled seconds on the current
// scene's clock; the nominal time while a timed step runs) and ev.
//
//   engine.trace().event("active").str("obj", path).flag("on", true);
//
// The line is finished when the TraceLine goes out of scope. With no sink attached nothing
// is formatted.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace ts {

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void line(std::string_view jsonLine) = 0;
  virtual void flush() {}
};

// Appends to a file, written out at the end of every frame.
class FileTraceSink : public TraceSink {
 public:
  explicit FileTraceSink(const std::string& path);  // throws InputError when not writable
  ~FileTraceSink() override;
  void line(std::string_view jsonLine) override;
  void flush() override;

 private:
  std::FILE* file_ = nullptr;
  std::string buffer_;
};

// Keeps the lines in memory (tests).
class MemoryTraceSink : public TraceSink {
 public:
  void line(std::string_view jsonLine) override { lines.emplace_back(jsonLine); }
  std::vector<std::string> lines;
};

class Trace;

class TraceLine {
 public:
  TraceLine(TraceLine&& other) noexcept : trace_(other.trace_) { other.trace_ = nullptr; }
  TraceLine(const TraceLine&) = delete;
  ~TraceLine();
  TraceLine& str(const char* key, std::string_view value);
  TraceLine& num(const char* key, double value);
  TraceLine& integer(const char* key, long long value);
  TraceLine& flag(const char* key, bool value);
  TraceLine& vec3(const char* key, Vec3 value);
  TraceLine& vec2(const char* key, Vec2 value);

 private:
  friend class Trace;
  explicit TraceLine(Trace* t) : trace_(t) {}
  Trace* trace_;
};

class Trace {
 public:
  struct Clock {
    long long frame = 0;
    double real = 0.0;
    double scene = 0.0;
  };
  using ClockSource = std::function<Clock()>;

  void setClockSource(ClockSource source) { clock_ = std::move(source); }
  void addSink(TraceSink* sink) { sinks_.push_back(sink); }
  void removeSink(TraceSink* sink);
  // Callers test this before building costly values such as object paths.
  bool on() const { return !sinks_.empty(); }

  TraceLine event(const char* ev);
  void flush();

  // Formatting helpers shared with the dump writer.
  static void appendNumber(std::string& out, double v);
  static void appendString(std::string& out, std::string_view s);

 private:
  friend class TraceLine;
  void key(const char* k);
  void finish();

  ClockSource clock_;
  std::vector<TraceSink*> sinks_;
  std::string line_;
};

}  // namespace ts
