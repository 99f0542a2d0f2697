#pragma once

#include <atomic>
#include <exception>
#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace zembo::state {

// What every user of a poisoned lock reports.
inline constexpr std::string_view poisoned_lock_text = "poisoned lock: another task failed inside";

// A mutual-exclusion lock around one value that remembers when a holder ended
// abnormally: an exception that unwinds through a held guard poisons the lock
// for the rest of the run, and from then on `lock` refuses with
// `poisoned_lock_text`, so nobody works on a value left half changed.
//
// Any thread may lock. Nothing waits for another thread while holding a
// guard; see ZemboState for the rule that no path holds two of its locks.
template <class T>
class PoisonableLock {
 public:
  // Exclusive access to the value while it lives. Movable, so `lock` can
  // hand it out; a moved-from guard owns nothing.
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(other.owner_), lock_(std::move(other.lock_)), exceptions_at_entry_(other.exceptions_at_entry_) {}
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    // More exceptions in flight than when the guard was taken means one is
    // unwinding through this holder right now.
    ~Guard() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_) owner_->mark_poisoned();
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class PoisonableLock;
    Guard(PoisonableLock& owner, std::unique_lock<std::mutex> lock)
        : owner_(&owner), lock_(std::move(lock)), exceptions_at_entry_(std::uncaught_exceptions()) {}

    PoisonableLock* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  template <class... Args>
  explicit PoisonableLock(std::in_place_t, Args&&... args) : value_(std::forward<Args>(args)...) {}
  explicit PoisonableLock(T value) : value_(std::move(value)) {}

  PoisonableLock(const PoisonableLock&) = delete;
  PoisonableLock& operator=(const PoisonableLock&) = delete;

  // Waits for the lock; answers the guard, or `poisoned_lock_text` (with the
  // lock already released) once a holder has failed inside.
  std::expected<Guard, std::string> lock() {
    std::unique_lock<std::mutex> held(mutex_);
    if (poisoned()) return std::unexpected(std::string(poisoned_lock_text));
    return Guard(*this, std::move(held));
  }

  bool poisoned() const { return poisoned_.load(); }

  // For a holder that learns of its own failure without unwinding through
  // the guard (a pass that catches what escaped it). Never undone.
  void mark_poisoned() { poisoned_.store(true); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_;
};

}  // namespace zembo::state
