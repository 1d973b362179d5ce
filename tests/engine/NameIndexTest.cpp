// Name lookups of a load: a NameIndex must find exactly the names it holds, whatever their
// length, and the registry's tables must find every class, field and operation described.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/NameIndex.h"
#include "engine/data/Reflect.h"

namespace ts {
namespace {

// Names that agree in the bytes a lookup keys on: the same ends, the same first, middle and
// last byte, one a prefix of another, and long names that differ only in their middle.
const std::vector<std::string> kNames = {
    "a", "b", "ab", "ba", "abc", "aXc", "abcd", "abce", "abcde", "abXde", "abcdefg", "abcXefg",
    "position", "positio", "positions", "positionX", "rotation",
    "ScreenRect", "ScreenText", "ScreenImage", "ScreenRectangle",
    "0123456789abcdef",           // 16: the two words cover it
    "0123456789abcdefg",          // 17
    "01234567X9abcdefg",          // 17, differs where neither word looks
    "aaaaaaaa1aaaaaaaa", "aaaaaaaa2aaaaaaaa",
    "a very long name that goes on well past sixteen bytes: 1",
    "a very long name that goes on well past sixteen bytes: 2",
    "a very long name that goes on well past sixXeen bytes: 1",
    std::string("nul\0a", 5), std::string("nul\0b", 5), "",
};

TEST(NameIndex, FindsEachNameItHoldsAndNoOther) {
  NameIndex index;
  for (size_t i = 0; i < kNames.size(); ++i) ASSERT_TRUE(index.add(kNames[i], static_cast<uint32_t>(i))) << i;
  EXPECT_EQ(index.size(), kNames.size());
  for (size_t i = 0; i < kNames.size(); ++i) EXPECT_EQ(index.find(kNames[i]), i) << kNames[i];

  // Every name with one byte changed, one dropped or one added is not in (unless it is
  // another of the names).
  auto held = [&](const std::string& n) {
    for (const auto& k : kNames)
      if (k == n) return true;
    return false;
  };
  for (const std::string& name : kNames) {
    std::vector<std::string> near = {name + "x", "x" + name};
    for (size_t at = 0; at < name.size(); ++at) {
      std::string changed = name;
      changed[at] = static_cast<char>(changed[at] ^ 0x20);
      near.push_back(changed);
      near.push_back(name.substr(0, at) + name.substr(at + 1));
    }
    for (const std::string& n : near) {
      if (!held(n)) {
        EXPECT_EQ(index.find(n), NameIndex::kNone) << "'" << n << "' near '" << name << "'";
      }
    }
  }
}

TEST(NameIndex, KeepsTheFirstOfANameAndFindsNothingWhenEmpty) {
  NameIndex index;
  EXPECT_EQ(index.find("x"), NameIndex::kNone);
  EXPECT_EQ(index.find(""), NameIndex::kNone);
  EXPECT_TRUE(index.add("speed", 4));
  EXPECT_FALSE(index.add("speed", 9));
  EXPECT_EQ(index.find("speed"), 4u);
  index.clear();
  EXPECT_EQ(index.find("speed"), NameIndex::kNone);
  EXPECT_TRUE(index.add("speed", 9));
  EXPECT_EQ(index.find("speed"), 9u);
}

TEST(NameIndex, FindsNamesThatShareASlot) {
  // Too many numbered names for every one to get its own slot: some are found further on.
  NameIndex index;
  std::vector<std::string> names;
  for (int i = 0; i < 600; ++i) names.push_back((i % 2 ? "Item" : "Group") + std::to_string(i));
  for (size_t i = 0; i < names.size(); ++i) ASSERT_TRUE(index.add(names[i], static_cast<uint32_t>(i)));
  EXPECT_GT(index.displaced(), 0u);
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(index.find(names[i]), i) << names[i];
  EXPECT_EQ(index.find("Item600"), NameIndex::kNone);
  EXPECT_EQ(index.find("Group1"), NameIndex::kNone);
}

TEST(NameIndex, TheRegistryFindsEveryClassFieldAndOperationByName) {
  const ClassRegistry& registry = ClassRegistry::instance();
  for (const ClassInfo* c : registry.all()) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(registry.find(c->name), c);
    for (const std::string& near : {c->name + "x", c->name.substr(0, c->name.size() - 1)}) {
      const ClassInfo* other = registry.find(near);
      EXPECT_TRUE(!other || other->name == near) << near;
    }
    for (size_t i = 0; i < c->fields.size(); ++i) {
      const std::string& n = c->fields[i]->name;
      size_t first = 0;
      while (c->fields[first]->name != n) ++first;
      EXPECT_EQ(c->fieldIndex(n), first) << n;
      EXPECT_EQ(c->field(n), c->fields[first].get()) << n;
      EXPECT_EQ(c->fieldIndex(n + "_"), ClassInfo::kNoField) << n;
    }
    for (const OperationInfo& op : c->operations) {
      const OperationInfo* found = c->operation(op.name);
      ASSERT_NE(found, nullptr) << op.name;
      EXPECT_EQ(found->name, op.name);
      EXPECT_EQ(c->operation(op.name + "_"), nullptr) << op.name;
    }
  }
  EXPECT_EQ(registry.find(""), nullptr);
}

}  // namespace
}  // namespace ts
