#pragma once
// Logging at three levels with pluggable sinks (console, trace, test capture).
// Lines carry their subsystem or script in the text; sinks see every line in order.
#include <string>
#include <string_view>
#include <vector>

namespace ts {

enum class LogLevel { Info, Warning, Error };

const char* logLevelName(LogLevel level);

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void write(LogLevel level, std::string_view message) = 0;
};

class Log {
 public:
  static void info(std::string_view message) { write(LogLevel::Info, message); }
  static void warning(std::string_view message) { write(LogLevel::Warning, message); }
  static void error(std::string_view message) { write(LogLevel::Error, message); }
  static void write(LogLevel level, std::string_view message);

  // Sinks are not owned; remove a sink before it dies.
  static void addSink(LogSink* sink);
  static void removeSink(LogSink* sink);
};

// Writes "level: message" to stderr, at or above a minimum level.
class ConsoleLogSink : public LogSink {
 public:
  explicit ConsoleLogSink(LogLevel minimum = LogLevel::Warning) : minimum_(minimum) {}
  void write(LogLevel level, std::string_view message) override;

 private:
  LogLevel minimum_;
};

// Keeps every line; for tests. Registers itself for its lifetime.
class CaptureLogSink : public LogSink {
 public:
  struct Line {
    LogLevel level;
    std::string message;
  };
  CaptureLogSink() { Log::addSink(this); }
  ~CaptureLogSink() override { Log::removeSink(this); }
  CaptureLogSink(const CaptureLogSink&) = delete;
  CaptureLogSink& operator=(const CaptureLogSink&) = delete;
  void write(LogLevel level, std::string_view message) override {
    lines.push_back({level, std::string(message)});
  }
  bool contains(std::string_view part) const;
  std::vector<Line> lines;
};

}  // namespace ts
