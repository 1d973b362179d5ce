// The window's sound: the clips the scene generator writes decode, anything else is refused,
// and a player without a device (or muted) plays nothing without failing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/harness/Harness.h"
#include "viewer/SoundPlayer.h"

namespace ts {
namespace {

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SoundPlayer, TheGamesClipsDecodeAndBrokenFilesAreRefused) {
  for (const char* clip : {"tap", "message", "win", "lose"}) {
    SoundPlayer::Pcm pcm;
    ASSERT_TRUE(SoundPlayer::readWav(bytesOf(test::sourcePath(std::string("assets/sounds/") + clip + ".wav")), pcm))
        << clip;
    EXPECT_EQ(pcm.channels, 1);
    EXPECT_EQ(pcm.rate, 22050);
    EXPECT_GT(pcm.samples.size(), 500u) << clip;  // at least a few hundredths of a second
  }
  const std::string good = bytesOf(test::sourcePath("assets/sounds/tap.wav"));
  SoundPlayer::Pcm pcm;
  for (const std::string& bad : {std::string(), good.substr(0, 30), std::string("RIFF\x10\0\0\0WAVEjunk", 16),
                                 std::string(good).replace(20, 2, "\x03\0", 2)})  // not PCM
    EXPECT_FALSE(SoundPlayer::readWav(bad, pcm));
}

TEST(SoundPlayer, PlaysNothingWithoutADeviceOrAFileAndNeverFails) {
  SoundPlayer player(test::sourcePath("assets/sounds"));
  player.play("tap");
  player.play("no-such-clip");
  player.setMuted(true);
  player.play("win");
  EXPECT_TRUE(player.muted());
}

}  // namespace
}  // namespace ts
