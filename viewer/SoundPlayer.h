#pragma once
// SoundPlayer: the window's sound out, through OpenAL (in the browser, emscripten's OpenAL
// on Web Audio). Clips are 16-bit PCM WAV files, `<folder>/<clip>.wav`, read the first time
// each is played and kept. A handful of sources take turns, so clips overlap.
//
// Without an audio device it plays nothing, says so once in the log, and costs nothing. A
// headless run never makes one, so it needs no device.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/Audio.h"

namespace ts {

class SoundPlayer : public AudioOut {
 public:
  explicit SoundPlayer(std::string folder);
  ~SoundPlayer() override;
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  void play(std::string_view clip) override;
  bool available() const { return context_ != nullptr; }
  bool muted() const { return muted_; }
  void setMuted(bool on) { muted_ = on; }

  // Decodes a 16-bit PCM WAV file (mono or stereo); false when it is not one.
  struct Pcm {
    int channels = 0, rate = 0;
    std::vector<int16_t> samples;
  };
  static bool readWav(const std::string& bytes, Pcm& out);

 private:
  unsigned buffer(const std::string& clip);

  std::string folder_;
  void* device_ = nullptr;
  void* context_ = nullptr;
  std::vector<unsigned> sources_;
  size_t next_ = 0;
  std::map<std::string, unsigned, std::less<>> buffers_;  // 0: the file is missing or bad
  bool muted_ = false;
};

}  // namespace ts
