#pragma once
// The publisher services kit, as far as the game uses it: one set-up call. A repeated
// set-up in the same run does no harm; each call is counted and logged.
namespace ts {

class PublisherKit {
 public:
  static void setUp();
  static int setUpCount();
};

}  // namespace ts
