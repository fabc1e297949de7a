// Slot tables behind the kit's object handles. A released slot bumps its check number,
// so a stale handle never reaches the newer object that takes the slot.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kit_types.h"

namespace Kit {

template <typename T>
class HandleTable {
 public:
  explicit HandleTable(int kind, int maxSlots = HANDLE_MAX_SLOTS) : kind_(kind), maxSlots_(maxSlots) {}

  // Stores the object and returns its handle, or -1 when the table is full.
  ObjectHandle Add(std::unique_ptr<T> object) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    int slot = -1;
    for (int i = searchStart_; i < static_cast<int>(slots_.size()); ++i) {
      if (!slots_[i].object) {
        slot = i;
        break;
      }
    }
    if (slot < 0) {
      if (static_cast<int>(slots_.size()) >= maxSlots_) return -1;
      slots_.push_back(Slot{});
      slot = static_cast<int>(slots_.size()) - 1;
    }
    searchStart_ = slot + 1;
    Slot& s = slots_[slot];
    s.object = std::move(object);
    ++count_;
    return MakeObjectHandle(kind_, s.check, slot);
  }

  // The object behind a handle, or nullptr when the handle is -1, of another kind, stale
  // or out of range.
  T* Get(ObjectHandle handle) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    int slot = SlotOf(handle);
    return slot < 0 ? nullptr : slots_[slot].object.get();
  }

  bool Release(ObjectHandle handle) {
    std::unique_ptr<T> doomed;
    {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      int slot = SlotOf(handle);
      if (slot < 0) return false;
      doomed = std::move(slots_[slot].object);
      slots_[slot].check = (slots_[slot].check + 1) & HANDLE_CHECK_MASK;
      ++releases_;
      if (slot < searchStart_) searchStart_ = slot;
      --count_;
    }
    return true;
  }

  template <typename Fn>
  void ForEach(Fn fn) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].object) fn(MakeObjectHandle(kind_, slots_[i].check, static_cast<int>(i)), *slots_[i].object);
    }
  }

  // Releases every object for which keep() is false (all when no predicate is given).
  template <typename Pred>
  void ReleaseIf(Pred pred) {
    std::vector<std::unique_ptr<T>> doomed;
    {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].object && pred(*slots_[i].object)) {
          doomed.push_back(std::move(slots_[i].object));
          slots_[i].check = (slots_[i].check + 1) & HANDLE_CHECK_MASK;
          ++releases_;
          --count_;
        }
      }
      searchStart_ = 0;
    }
  }
  void ReleaseAll() {
    ReleaseIf([](const T&) { return true; });
  }

  int Count() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return count_;
  }
  int Kind() const { return kind_; }
  // Objects released since the table was made: what was looked up before stays valid
  // while this stays the same.
  uint64_t ReleaseCount() const { return releases_.load(std::memory_order_acquire); }
  const std::atomic<uint64_t>& ReleaseCounter() const { return releases_; }

 private:
  struct Slot {
    std::unique_ptr<T> object;
    int check = 1;
  };

  int SlotOf(ObjectHandle handle) const {
    if (handle < 0) return -1;
    if (HandleKindOf(handle) != kind_) return -1;
    int slot = HandleSlotOf(handle);
    if (slot >= static_cast<int>(slots_.size())) return -1;
    if (!slots_[slot].object) return -1;
    if (slots_[slot].check != HandleCheckOf(handle)) return -1;
    return slot;
  }

  int kind_;
  int maxSlots_;
  std::vector<Slot> slots_;
  int searchStart_ = 0;
  int count_ = 0;
  std::atomic<uint64_t> releases_{0};
  mutable std::recursive_mutex mutex_;
};

}  // namespace Kit
