/*
 * Formats events as single lines of JSON and hands each finished line to the attached sinks. An
 * event starts the text with the clock values, the returned TraceLine appends members to it, and
 * its destructor closes the object and delivers it. All of this happens in one string owned by the
 * Trace, so a line must be finished before the next event starts. The file sink collects lines in
 * memory and writes them when flushed.
 */
#include "engine/trace/Trace.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Errors.h"
#include "engine/core/Text.h"

namespace ts {

FileTraceSink::FileTraceSink(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) throw InputError("cannot write the trace file " + path);
}

FileTraceSink::~FileTraceSink() {
  flush();
  if (file_) std::fclose(file_);
}

void FileTraceSink::line(std::string_view jsonLine) {
  buffer_.append(jsonLine);
  buffer_.push_back('\n');
}

void FileTraceSink::flush() {
  if (!file_ || buffer_.empty()) return;
  std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
  std::fflush(file_);
  buffer_.clear();
}

void Trace::removeSink(TraceSink* sink) {
  // Sinks are held as plain pointers and not deleted here. Removing one that was not added changes
  // nothing.
  sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void Trace::appendNumber(std::string& out, double v) {
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  // Six decimals: microseconds of time, and well below what a float position resolves.
  char buf[64];
  // The trailing zeros go next, then a bare point: 2.500000 becomes 2.5 and 100.000000 becomes
  // 100, as the point stops the trimming.
  int n = std::snprintf(buf, sizeof buf, "%.6f", v);
  while (n > 1 && buf[n - 1] == '0') --n;
  if (n > 1 && buf[n - 1] == '.') --n;
  // A tiny negative such as -0.0000001 has been trimmed to "-0" and is written as plain 0.
  if (n == 2 && buf[0] == '-' && buf[1] == '0') {
    buf[0] = '0';
    n = 1;
  }
  out.append(buf, static_cast<size_t>(n));
}

void Trace::appendString(std::string& out, std::string_view s) {
  // Every line stays valid JSON: bytes that are not UTF-8 are written as U+FFFD.
  for (unsigned char c : s) {
    if (c < 0x80) continue;
    // Checked at the first non-ASCII byte only, so plain text skips the validation. The repaired
    // copy is valid, so the recursion goes one level deep.
    if (!isValidUtf8(s)) {
      appendString(out, toValidUtf8(s));
      return;
    }
    break;
  }
  out.push_back('"');
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

TraceLine Trace::event(const char* ev) {
  // A line without a trace ignores every member added to it and delivers nothing.
  if (sinks_.empty()) return TraceLine(nullptr);
  Clock c = clock_ ? clock_() : Clock{};
  line_.clear();
  line_ += "{\"f\":";
  line_ += std::to_string(c.frame);
  line_ += ",\"rt\":";
  appendNumber(line_, c.real);
  line_ += ",\"st\":";
  appendNumber(line_, c.scene);
  line_ += ",\"ev\":";
  appendString(line_, ev);
  return TraceLine(this);
}

void Trace::key(const char* k) {
  // The comma is always right, since event() has already written the leading members.
  line_.push_back(',');
  appendString(line_, k);
  line_.push_back(':');
}

void Trace::finish() {
  line_.push_back('}');
  for (TraceSink* s : sinks_) s->line(line_);
}

void Trace::flush() {
  for (TraceSink* s : sinks_) s->flush();
}

TraceLine::~TraceLine() {
  // A moved-from line holds null, so each event is delivered once.
  if (trace_) trace_->finish();
}

TraceLine& TraceLine::str(const char* key, std::string_view value) {
  if (trace_) {
    trace_->key(key);
    Trace::appendString(trace_->line_, value);
  }
  return *this;
}

TraceLine& TraceLine::num(const char* key, double value) {
  if (trace_) {
    trace_->key(key);
    Trace::appendNumber(trace_->line_, value);
  }
  return *this;
}

TraceLine& TraceLine::integer(const char* key, long long value) {
  if (trace_) {
    trace_->key(key);
    trace_->line_ += std::to_string(value);
  }
  return *this;
}

TraceLine& TraceLine::flag(const char* key, bool value) {
  if (trace_) {
    trace_->key(key);
    trace_->line_ += value ? "true" : "false";
  }
  return *this;
}

TraceLine& TraceLine::vec3(const char* key, Vec3 v) {
  if (trace_) {
    trace_->key(key);
    std::string& l = trace_->line_;
    l.push_back('[');
    for (int i = 0; i < 3; ++i) {
      if (i) l.push_back(',');
      Trace::appendNumber(l, v[i]);
    }
    l.push_back(']');
  }
  return *this;
}

TraceLine& TraceLine::vec2(const char* key, Vec2 v) {
  if (trace_) {
    trace_->key(key);
    std::string& l = trace_->line_;
    l.push_back('[');
    Trace::appendNumber(l, v[0]);
    l.push_back(',');
    Trace::appendNumber(l, v[1]);
    l.push_back(']');
  }
  return *this;
}

}  // namespace ts
