#pragma once
// The first line of each key of a large file, for twincatch-check's register pass: an open
// hash table of fixed slots (a key and a line number, line 0 marking a free slot), made for the
// number of lines counted beforehand and grown by doubling should more come, so that 10^7 lines
// cost one slot array at three quarters full and no allocation per line.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace door::check {

template <typename Key>
class FirstLineIndex {
 public:
  // The line that first held `key`; when none did, `line` (above 0) becomes its first and the
  // answer is 0.
  std::uint32_t first_line(const Key& key, std::uint32_t line) {
    if ((used_ + 1) * 4 > slots_.size() * 3) grow();
    Slot& slot = slot_for(slots_, key);
    if (slot.line != 0) return slot.line;
    slot.key = key;
    slot.line = line;
    ++used_;
    return 0;
  }

  // Room for `keys` keys without growing.
  void reserve(std::size_t keys) {
    if (keys * 4 > slots_.size() * 3) resize(keys * 4 / 3 + 1);
  }

  std::size_t size() const { return used_; }
  static constexpr std::size_t kSlotBytes = sizeof(Key) + sizeof(std::uint32_t);

 private:
  struct Slot {
    Key key{};
    std::uint32_t line = 0;
  };
  static_assert(sizeof(Slot) == kSlotBytes, "slots hold no padding");

  static std::uint64_t hash(const Key& key) {
    std::uint64_t h = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
    for (std::size_t i = 0; i < sizeof(Key); i += 4) {
      std::uint32_t word;
      std::memcpy(&word, bytes + i, sizeof word);
      h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    }
    // Multiplication carries only upwards: the finaliser brings the high bits down to the
    // low bits that pick the slot.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
  }

  // The slot that holds `key`, or the free slot where it belongs. The hash's high bits pick
  // the first slot in a table of any size.
  static std::size_t first_slot(const Key& key, std::size_t size) {
    return static_cast<std::size_t>((static_cast<unsigned __int128>(hash(key)) * size) >> 64);
  }

  static Slot& slot_for(std::vector<Slot>& slots, const Key& key) {
    const std::size_t size = slots.size();
    std::size_t i = first_slot(key, size);
    for (;; i = i + 1 == size ? 0 : i + 1) {
      if (slots[i].line == 0 || slots[i].key == key) return slots[i];
    }
  }

  void grow() { resize(slots_.empty() ? kFirstSize : slots_.size() * 2); }

  void resize(std::size_t size) {
    std::vector<Slot> bigger(size);
    for (const Slot& slot : slots_) {
      if (slot.line != 0) slot_for(bigger, slot.key) = slot;
    }
    slots_.swap(bigger);
  }

  static constexpr std::size_t kFirstSize = 1024;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

// A register line's key: its first 12 bytes, NUL after a shorter line (a line never holds one).
using RegisterKey = std::array<char, 12>;
// A phone's digits (check_rules.h) as two 32-bit halves, so that a slot takes 12 bytes.
using DigitsKey = std::array<std::uint32_t, 2>;

}  // namespace door::check
