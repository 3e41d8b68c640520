#pragma once
// The first line of each key of a large file, for twincatch-check's register pass: open hash
// tables of fixed slots (line 0 marking a free slot), made for the lines the file's size
// suggests and grown by doubling should more come, with no allocation per line.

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
    std::size_t size = slots_.empty() ? kFirstSize : slots_.size();
    while (keys * 4 > size * 3) size *= 2;
    if (size != slots_.size()) resize(size);
  }

  // The first line of `key`, or 0; adds nothing.
  std::uint32_t find(const Key& key) const {
    if (slots_.empty()) return 0;
    return slot_for(const_cast<std::vector<Slot>&>(slots_), key).line;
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

  // The slot that holds `key`, or the free slot where it belongs, in a table whose size is a
  // power of two: the finaliser has mixed every bit of the key into the low ones.
  static std::size_t first_slot(const Key& key, std::size_t size) {
    return static_cast<std::size_t>(hash(key)) & (size - 1);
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

// The first line of each phone written nnn-nnn-nnnn, as nearly every register line begins: the
// ten digits (below 2^34) and the line number (below 2^30) in one 8-byte slot. The table is made
// for the lines the register holds, not its bytes (a slot and a third a line, whatever their
// length), and a slot is picked by multiplying the hash into the table's size, so any size
// serves: 10^7 lines take some 107 MB and one look-up a line.
class PhoneLineIndex {
  static constexpr int kLineBits = 30;

 public:
  static constexpr std::uint64_t kMostLines = (std::uint64_t{1} << kLineBits) - 1;

  // As FirstLineIndex::first_line, for `line` at most kMostLines.
  std::uint32_t first_line(std::uint64_t digits, std::uint32_t line) {
    if ((used_ + 1) * 4 > slots_.size() * 3)
      resize(slots_.empty() ? kFirstSize : slots_.size() * 2);
    std::uint64_t& slot = slot_for(slots_, digits);
    if (slot != 0) return static_cast<std::uint32_t>(slot & kMostLines);
    slot = digits << kLineBits | line;
    ++used_;
    return 0;
  }
  // Asks for the slot where `digits` begins its search to be fetched from memory, so that the
  // look-up made a few lines later need not wait for it. Only a hint: without it, as on a
  // compiler that has no such call, every answer is the same.
  void prefetch(std::uint64_t digits) const {
    if (slots_.empty()) return;
#if defined(__GNUC__)
    __builtin_prefetch(&slots_[first_index(slots_.size(), digits)]);
#else
    (void)digits;
#endif
  }

  // The first line of `digits`, or 0; adds nothing.
  std::uint32_t find(std::uint64_t digits) const {
    if (slots_.empty()) return 0;
    return static_cast<std::uint32_t>(slots_[slot_index(slots_, digits)] & kMostLines);
  }
  // Room for `keys` keys without growing: a third more slots than keys.
  void reserve(std::size_t keys) {
    const std::size_t size = keys + keys / 3 + 1;
    if (size > slots_.size()) resize(size < kFirstSize ? kFirstSize : size);
  }
  std::size_t slots() const { return slots_.size(); }

 private:
  static constexpr std::size_t kFirstSize = 1024;

  // The hash, multiplied into [0, size): every bit of it counts, and size need be no power of 2.
  static std::size_t first_index(std::size_t size, std::uint64_t digits) {
    std::uint64_t h = digits * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<std::size_t>((static_cast<unsigned __int128>(h) * size) >> 64);
  }
  static std::size_t slot_index(const std::vector<std::uint64_t>& slots, std::uint64_t digits) {
    const std::size_t size = slots.size();
    std::size_t i = first_index(size, digits);
    while (slots[i] != 0 && slots[i] >> kLineBits != digits) i = i + 1 == size ? 0 : i + 1;
    return i;
  }
  static std::uint64_t& slot_for(std::vector<std::uint64_t>& slots, std::uint64_t digits) {
    return slots[slot_index(slots, digits)];
  }
  void resize(std::size_t size) {
    std::vector<std::uint64_t> bigger(size);
    for (const std::uint64_t slot : slots_) {
      if (slot != 0) slot_for(bigger, slot >> kLineBits) = slot;
    }
    slots_.swap(bigger);
  }

  std::vector<std::uint64_t> slots_;
  std::size_t used_ = 0;
};

// A register line's key: its first 12 bytes, NUL after a shorter line (a line never holds one).
using RegisterKey = std::array<char, 12>;
// A phone's digits (check_rules.h) as two 32-bit halves, so that a slot takes 12 bytes.
using DigitsKey = std::array<std::uint32_t, 2>;

}  // namespace door::check
