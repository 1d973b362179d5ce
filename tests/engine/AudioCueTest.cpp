// Sound cues: what plays when an object comes into view or a button is pressed, and that a
// run without a sound out looks at no cue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/overlay/Overlay.h"
#include "tests/harness/Harness.h"

using namespace ts;
using namespace ts::test;

namespace {

class Recorder : public AudioOut {
 public:
  std::vector<std::string> played;
  void play(std::string_view clip) override { played.emplace_back(clip); }
};

const char* kScene = R"({"scene": "cues", "objects": [
    {"name": "Shown", "components": [{"type": "AudioCue", "clip": "hello"}]},
    {"name": "Group", "children": [
      {"name": "Panel", "active": false, "components": [{"type": "AudioCue", "clip": "win"}]}]},
    {"name": "Key", "components": [
      {"type": "ScreenRect", "position": [100, 100], "size": [50, 50]},
      {"type": "Button", "onClick": []},
      {"type": "AudioCue", "clip": "tap", "when": "pressed"}]}]})";

TEST(AudioCue, PlaysWhenItsObjectComesIntoViewOrItsButtonIsPressedNotForWhatShowsAtTheLoad) {
  SceneHarness h({kScene});
  Recorder out;
  h.engine().setAudioOut(&out);
  h.frames(2);
  EXPECT_EQ(out.played, std::vector<std::string>{});

  h.object("Group/Panel").setActive(true);
  h.frames(2);
  h.object("Group").setActive(false);  // out of view with its parent, and back
  h.frames(1);
  h.object("Group").setActive(true);
  h.frames(1);
  h.component<Button>("Key").press();
  EXPECT_EQ(out.played, (std::vector<std::string>{"win", "win", "tap"}));
}

TEST(AudioCue, WithoutASoundOutNothingPlaysAndNothingBreaks) {
  SceneHarness h({kScene});
  h.frames(1);
  h.object("Group/Panel").setActive(true);
  h.component<Button>("Key").press();
  h.frames(1);
  EXPECT_TRUE(h.logLines("error").empty());
}

}  // namespace
