#pragma once
// Ref<T>: a weak handle to a scene object or component.
//
// A target derives from Tracked, which owns a life token. Every Ref shares that token
// weakly, so a Ref knows whether its target still exists: once the target is destroyed
// (or removed at once), `alive()` is false and `->` throws MissingReference instead of
// touching freed memory. Refs are never dangling; they are only ever dead.
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "engine/core/Errors.h"
#include "engine/core/Pool.h"

namespace ts {

class Tracked {
 public:
  // Scene objects and components come from the runtime's free lists (see Pool.h). With a
  // virtual destructor the size given back is that of the class deleted.
  static void* operator new(size_t bytes) { return pool::allocate(bytes); }
  static void operator delete(void* p, size_t bytes) noexcept { pool::release(p, bytes); }
  static void* operator new(size_t bytes, std::align_val_t a) { return ::operator new(bytes, a); }
  static void operator delete(void* p, size_t, std::align_val_t a) noexcept { ::operator delete(p, a); }

  Tracked() = default;
  Tracked(const Tracked&) {}
  Tracked& operator=(const Tracked&) { return *this; }
  virtual ~Tracked() = default;

  // Made when the first Ref is taken: most objects and components of a scene are never
  // referred to, and then cost no allocation of their own. Empty once expired.
  const std::shared_ptr<char>& lifeToken() const {
    if (!life_ && !expired_) life_ = std::allocate_shared<char>(pool::Allocator<char>(), 0);
    return life_;
  }
  // Kills every Ref to this target now, even while its memory still lives a little longer.
  void expireRefs() {
    life_.reset();
    expired_ = true;
  }
  bool expired() const { return expired_; }

 private:
  mutable std::shared_ptr<char> life_;
  bool expired_ = false;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target) {
    if (target) life_ = target->lifeToken();
  }
  Ref(T& target) : Ref(&target) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : ptr_(other.ptr_), life_(other.life_), label_(other.label_) {}

  // The target exists (the Ref was set and the target has not been destroyed).
  bool alive() const { return ptr_ != nullptr && !life_.expired(); }
  // Set, but its target has been destroyed since.
  bool gone() const { return ptr_ != nullptr && life_.expired(); }
  explicit operator bool() const { return alive(); }

  T& get() const {
    if (!alive()) throw MissingReference(describeMissing());
    return *ptr_;
  }
  T* operator->() const { return &get(); }
  T& operator*() const { return get(); }
  // The target, or nullptr when it is unset or gone.
  T* tryGet() const { return alive() ? ptr_ : nullptr; }

  void reset() {
    ptr_ = nullptr;
    life_.reset();
  }

  // Name of the field this Ref fills (set by the loader); used only in error messages.
  const char* label() const { return label_; }
  void setLabel(const char* label) { label_ = label; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.tryGet() == b.tryGet(); }
  friend bool operator==(const Ref& a, const T* b) { return a.tryGet() == b; }

 private:
  template <class U>
  friend class Ref;

  std::string describeMissing() const {
    std::string what = label_ ? std::string("'") + label_ + "'" : std::string("a reference");
    return what + (ptr_ ? " refers to a destroyed object" : " is not set");
  }

  T* ptr_ = nullptr;
  std::weak_ptr<char> life_;
  const char* label_ = nullptr;
};

}  // namespace ts
