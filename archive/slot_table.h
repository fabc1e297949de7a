// Fixed-size table of owned records behind the file layer's handles. A handle is
// tag (bits 28-31) | check number (bits 15-27, never 0) | slot (bits 0-14), so handle 0,
// handles of another table and handles of a record since closed are all refused.
// Add and Remove must be serialised by the caller's lock or by the table's own; Get may run
// at the same time on another slot (each open file is used by one thread at a time).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

using VfsHandle = uint64_t;  // 0: no handle

template <typename T>
class SlotTable {
 public:
  static constexpr uint32_t SLOT_COUNT = 0x8000;
  static constexpr uint32_t CHECK_MASK = 0x1FFF;

  explicit SlotTable(uint32_t tag) : tag_(tag) {}
  ~SlotTable() {
    if (!slots_) return;
    for (uint32_t i = 0; i < SLOT_COUNT; ++i) delete slots_[i].object.load();
  }

  // Stores the record; 0 when the table is full.
  VfsHandle Add(std::unique_ptr<T> object) {
    std::lock_guard<std::mutex> lock(mutex_);
    Allocate();
    for (uint32_t i = 0; i < SLOT_COUNT; ++i) {
      Slot& s = slots_[i];
      if (s.object.load(std::memory_order_relaxed) != nullptr) continue;
      uint32_t check = s.check.load(std::memory_order_relaxed);
      s.object.store(object.release(), std::memory_order_release);
      ++count_;
      return VfsHandle(tag_ | check << 15 | i);
    }
    return 0;
  }

  T* Get(VfsHandle handle) const {
    int slot = SlotOf(handle);
    return slot < 0 ? nullptr : slots_[slot].object.load(std::memory_order_acquire);
  }

  // Takes the record out; the slot's check number moves on so the handle goes stale.
  std::unique_ptr<T> Remove(VfsHandle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    int slot = SlotOf(handle);
    if (slot < 0) return nullptr;
    Slot& s = slots_[slot];
    T* object = s.object.exchange(nullptr, std::memory_order_acq_rel);
    if (object == nullptr) return nullptr;
    uint32_t check = s.check.load(std::memory_order_relaxed) + 1;
    s.check.store(check > CHECK_MASK ? 1 : check, std::memory_order_relaxed);
    --count_;
    return std::unique_ptr<T>(object);
  }

  int Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }
  bool IsFull() const { return Count() >= int(SLOT_COUNT); }
  uint32_t Tag() const { return tag_; }

 private:
  struct Slot {
    std::atomic<T*> object{nullptr};
    std::atomic<uint32_t> check{1};
  };

  void Allocate() {
    if (!slots_) {
      slots_.reset(new Slot[SLOT_COUNT]);
      slotsReady_.store(true, std::memory_order_release);
    }
  }

  int SlotOf(VfsHandle handle) const {
    if ((handle & 0xF0000000u) != tag_ || (handle >> 32) != 0) return -1;
    if (!slotsReady_.load(std::memory_order_acquire)) return -1;
    uint32_t slot = uint32_t(handle & 0x7FFF);
    uint32_t check = uint32_t(handle >> 15) & CHECK_MASK;
    if (check == 0 || slots_[slot].check.load(std::memory_order_relaxed) != check) return -1;
    return int(slot);
  }

  const uint32_t tag_;
  mutable std::mutex mutex_;
  std::unique_ptr<Slot[]> slots_;
  std::atomic<bool> slotsReady_{false};
  int count_ = 0;
};
