#pragma once
// List<T>: a list field of scene data whose indexing is checked. A script that reads past
// the end of a list the scene gave it gets a SceneDataError naming the field, which the
// hook caller or the scheduler logs before ending that step, instead of undefined
// behaviour. Everything else is std::vector's.
#include <string>
#include <vector>

#include "engine/core/Errors.h"

namespace ts {

template <class T>
class List : public std::vector<T> {
 public:
  using std::vector<T>::vector;

  T& operator[](size_t i) {
    check(i);
    return std::vector<T>::operator[](i);
  }
  const T& operator[](size_t i) const {
    check(i);
    return std::vector<T>::operator[](i);
  }
  // The field's name, for the message (set by the loader).
  void setLabel(const char* label) { label_ = label; }

 private:
  void check(size_t i) const {
    if (i < this->size()) return;
    throw SceneDataError((label_ ? std::string("'") + label_ + "'" : std::string("a list")) + ": index " +
                         std::to_string(i) + " is out of range (" + std::to_string(this->size()) +
                         " entries)");
  }
  const char* label_ = nullptr;
};

}  // namespace ts
