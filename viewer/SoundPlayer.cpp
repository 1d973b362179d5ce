/*
 * Plays named clips through a small pool of OpenAL sources. The constructor opens device and
 * context; if either fails, context_ stays null and play() returns at once. Otherwise play() gets
 * the clip's buffer, decoded from its WAV file on first use and cached by name, and starts it on
 * the next source in turn.
 */
#include "viewer/SoundPlayer.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace ts {

namespace {
constexpr int kSources = 6;

// Built byte by byte, so neither alignment nor the host's byte order matters. Going through
// unsigned char keeps a byte such as 0x80 from being sign-extended over the higher bits.
uint32_t le32(const char* p) {
  return static_cast<uint32_t>(static_cast<unsigned char>(p[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(p[3])) << 24;
}
uint16_t le16(const char* p) {
  return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}


// Opens the default device. Probing the sound systems of a machine without one (ALSA, then
// the others) writes a page of complaints to stderr; the one line in the log says enough.
ALCdevice* openQuietly() {
#if defined(__EMSCRIPTEN__)
  return alcOpenDevice(nullptr);
#else
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  ALCdevice* device = alcOpenDevice(nullptr);
  // Flushed while stderr still points at /dev/null, so buffered complaints do not surface after
  // the restore.
  std::fflush(stderr);
  if (saved >= 0) {
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
  if (null >= 0) close(null);
  return device;
#endif
}

}  // namespace

SoundPlayer::SoundPlayer(std::string folder) : folder_(std::move(folder)) {
  ALCdevice* device = openQuietly();
  if (!device) {
    Log::info("sound: no audio device; the game plays without sound");
    return;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    Log::info("sound: the audio device cannot be used; the game plays without sound");
    return;
  }
  device_ = device;
  context_ = context;
  sources_.resize(kSources);
  alGenSources(kSources, sources_.data());
}

SoundPlayer::~SoundPlayer() {
  if (!context_) return;
  // Sources go before buffers: OpenAL refuses to delete a buffer still attached to a source.
  alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
  for (auto& [name, b] : buffers_)
    if (b) alDeleteBuffers(1, &b);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(context_));
  alcCloseDevice(static_cast<ALCdevice*>(device_));
}

bool SoundPlayer::readWav(const std::string& bytes, Pcm& out) {
  const char* d = bytes.data();
  if (bytes.size() < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
    return false;
  bool format = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = le32(d + at + 4);
    const size_t body = at + 8;
    // The loop condition keeps body within the file, so this subtraction cannot wrap, as body +
    // size might with a 32-bit size_t.
    if (size > bytes.size() - body) return false;
    if (std::memcmp(d + at, "fmt ", 4) == 0) {
      if (size < 16 || le16(d + body) != 1 || le16(d + body + 14) != 16) return false;  // PCM, 16 bit
      out.channels = le16(d + body + 2);
      out.rate = static_cast<int>(le32(d + body + 4));
      if (out.channels < 1 || out.channels > 2 || out.rate <= 0) return false;
      format = true;
    } else if (std::memcmp(d + at, "data", 4) == 0) {
      if (!format) return false;
      // An odd last byte is dropped: a size of 5 gives 2 samples.
      out.samples.resize(size / 2);
      for (size_t i = 0; i < out.samples.size(); ++i)
        out.samples[i] = static_cast<int16_t>(le16(d + body + 2 * i));
      return !out.samples.empty();
    }
    // Chunks are padded to even length: a 5-byte body at 20 puts the next header at 26.
    at = body + size + (size & 1);
  }
  return false;
}

unsigned SoundPlayer::buffer(const std::string& clip) {
  if (auto it = buffers_.find(clip); it != buffers_.end()) return it->second;
  unsigned id = 0;
  const std::string path = folder_ + "/" + clip + ".wav";
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  Pcm pcm;
  if (in && readWav(bytes.str(), pcm)) {
    alGenBuffers(1, &id);
    alBufferData(id, pcm.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.samples.data(),
                 static_cast<ALsizei>(pcm.samples.size() * 2), pcm.rate);
  } else {
    Log::warning("sound: " + path + " is missing or not a 16-bit PCM WAV file");
  }
  // Failures are cached as 0 too, so a bad clip is read and warned about once.
  buffers_.emplace(clip, id);
  return id;
}

void SoundPlayer::play(std::string_view clip) {
  if (!context_ || muted_) return;
  const unsigned b = buffer(std::string(clip));
  if (!b) return;
  // Round robin: with 6 sources, the seventh clip takes the first source again and cuts off
  // whatever it still plays.
  const unsigned source = sources_[next_++ % sources_.size()];
  // A source must be stopped before its buffer can be changed.
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(b));
  alSourcePlay(source);
}

}  // namespace ts
