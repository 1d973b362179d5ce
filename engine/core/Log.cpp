/*
 * Hands each message to the registered sinks in the order they were added, and holds the console
 * and capture sinks' own logic.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Text.h"

namespace ts {

namespace {
// Built on first use, so a sink registered during static initialisation finds a constructed list.
std::vector<LogSink*>& sinks() {
  static std::vector<LogSink*> list;
  return list;
}
}  // namespace

const char* logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Log::write(LogLevel level, std::string_view message) {
  // Copy: a sink may remove itself while it writes.
  auto list = sinks();
  for (LogSink* s : list) s->write(level, message);
}

void Log::addSink(LogSink* sink) { sinks().push_back(sink); }

void Log::removeSink(LogSink* sink) {
  auto& list = sinks();
  // Drops every entry for this sink, so one added twice goes entirely; an unknown sink changes
  // nothing.
  list.erase(std::remove(list.begin(), list.end(), sink), list.end());
}

void ConsoleLogSink::write(LogLevel level, std::string_view message) {
  // Relies on the enumerators' order: with minimum Warning, Info (0 < 1) is dropped and Error
  // passes.
  if (level < minimum_) return;
  // One line per message, whatever the scene data put in it.
  std::string line = escapeControl(message);
  std::fprintf(stderr, "%s: %s\n", logLevelName(level), line.c_str());
}

bool CaptureLogSink::contains(std::string_view part) const {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const Line& l) { return l.message.find(part) != std::string::npos; });
}

}  // namespace ts
