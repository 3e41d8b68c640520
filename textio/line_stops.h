#pragma once
// Finding the bytes at which a line read must stop copying (CR, NUL and 26), 64 bytes at a
// time: the rest of a line is copied whole, so a register line costs one test of this kind.
// And finding a key in a block, sixteen places at a time, for a scan that passes over the lines
// that cannot begin with it.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textio/control_codes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace textio {

inline constexpr std::size_t kStopScanWidth = 64;

inline constexpr char kStopCarriageReturn = 13;
inline constexpr char kStopNul = 0;
inline constexpr char kStopEndOfData = kEndOfData;

inline bool is_line_stop(char byte) {
  return byte == kStopCarriageReturn || byte == kStopNul || byte == kStopEndOfData;
}

// Bit i is set when chunk[i] is a CR, a NUL or a 26; `chunk` holds kStopScanWidth bytes.
// Plain C++ for any machine: eight bytes at a time, each byte's test folded into its top bit.
inline std::uint64_t line_stops_portable(const char* chunk) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  // Top bit of each byte that is zero, exactly (no borrow between bytes).
  auto zero_bytes = [](std::uint64_t word) { return ~(((word & kLow7) + kLow7) | word | kLow7); };
  std::uint64_t stops = 0;
  for (std::size_t offset = 0; offset < kStopScanWidth; offset += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, chunk + offset, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    const std::uint64_t tops = zero_bytes(word) | zero_bytes(word ^ (kOnes * kStopCarriageReturn)) |
                               zero_bytes(word ^ (kOnes * kStopEndOfData));
    // Gathers the eight top bits into one byte, the first byte's bit lowest.
    const std::uint64_t bits = ((tops >> 7) * 0x0102040810204080) >> 56;
    stops |= bits << offset;
  }
  return stops;
}

// Bit i is set when chunk[i] is below 32: a line of text has none before its CR.
inline std::uint64_t control_bytes_portable(const char* chunk) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  constexpr std::uint64_t kHigh3 = 0xE0E0E0E0E0E0E0E0;
  std::uint64_t controls = 0;
  for (std::size_t offset = 0; offset < kStopScanWidth; offset += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, chunk + offset, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    const std::uint64_t high = word & kHigh3;  // zero exactly for bytes below 32
    const std::uint64_t tops = ~(((high & kLow7) + kLow7) | high | kLow7);
    controls |= (((tops >> 7) * 0x0102040810204080) >> 56) << offset;
  }
  return controls;
}

#if defined(__SSE2__)
inline std::uint64_t control_bytes(const char* chunk) {
  const __m128i highest_control = _mm_set1_epi8(31);
  std::uint64_t controls = 0;
  for (std::size_t offset = 0; offset < kStopScanWidth; offset += sizeof(__m128i)) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + offset));
    const __m128i below_32 = _mm_cmpeq_epi8(_mm_min_epu8(bytes, highest_control), bytes);
    controls |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(below_32)))
                << offset;
  }
  return controls;
}

inline std::uint64_t line_stops(const char* chunk) {
  const __m128i carriage_return = _mm_set1_epi8(kStopCarriageReturn);
  const __m128i nul = _mm_setzero_si128();
  const __m128i end_of_data = _mm_set1_epi8(kStopEndOfData);
  std::uint64_t stops = 0;
  for (std::size_t offset = 0; offset < kStopScanWidth; offset += sizeof(__m128i)) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + offset));
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, carriage_return), _mm_cmpeq_epi8(bytes, nul)),
        _mm_cmpeq_epi8(bytes, end_of_data));
    stops |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(hits)))
             << offset;
  }
  return stops;
}
#else
inline std::uint64_t control_bytes(const char* chunk) { return control_bytes_portable(chunk); }
inline std::uint64_t line_stops(const char* chunk) { return line_stops_portable(chunk); }
#endif

// The first CR, NUL or 26 in [from, to), or `to`.
inline const char* find_line_stop(const char* from, const char* to) {
  while (static_cast<std::size_t>(to - from) >= kStopScanWidth) {
    if (const std::uint64_t stops = line_stops(from)) return from + std::countr_zero(stops);
    from += kStopScanWidth;
  }
  while (from != to && !is_line_stop(*from)) ++from;
  return from;
}

// The CRs of [from, to), and whether an LF stands right before one of them (LF CR, which a
// read keeps as data): a register scan's passed-over lines are its CRs when there is none.
struct CarriageReturns {
  std::size_t count = 0;
  bool after_line_feed = false;
};

inline CarriageReturns carriage_returns_portable(const char* from, const char* to) {
  CarriageReturns found;
  char before = 0;
  for (; from != to; ++from) {
    const bool carriage_return = *from == kStopCarriageReturn;
    found.count += carriage_return ? 1 : 0;
    found.after_line_feed |= carriage_return && before == kLineFeed;
    before = *from;
  }
  return found;
}

#if defined(__SSE2__)
inline CarriageReturns carriage_returns(const char* from, const char* to) {
  const __m128i carriage_return = _mm_set1_epi8(kStopCarriageReturn);
  const __m128i line_feed = _mm_set1_epi8(kLineFeed);
  constexpr auto kBytes = static_cast<std::ptrdiff_t>(sizeof(__m128i));
  // Each byte of `counts` counts the CRs at its place in up to 255 groups of sixteen, then
  // goes into the total.
  constexpr int kMostGroups = 255;
  CarriageReturns found;
  unsigned feed_before = 0;  // 1: the byte before the sixteen is an LF
  unsigned feed_then_return = 0;
  while (to - from >= kBytes) {
    __m128i counts = _mm_setzero_si128();
    for (int group = 0; group < kMostGroups && to - from >= kBytes; ++group, from += kBytes) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
      const __m128i returns = _mm_cmpeq_epi8(bytes, carriage_return);
      counts = _mm_sub_epi8(counts, returns);  // a match is -1
      const auto return_bits = static_cast<unsigned>(_mm_movemask_epi8(returns));
      const auto feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feed)));
      feed_then_return |= ((feeds << 1) | feed_before) & return_bits;
      feed_before = feeds >> (kBytes - 1);
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    found.count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                   static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
  const CarriageReturns tail = carriage_returns_portable(from, to);
  found.count += tail.count;
  found.after_line_feed = feed_then_return != 0 || tail.after_line_feed ||
                          (feed_before != 0 && from != to && *from == kStopCarriageReturn);
  return found;
}
#else
inline CarriageReturns carriage_returns(const char* from, const char* to) {
  return carriage_returns_portable(from, to);
}
#endif

// The first place in [from, to) that holds a NUL, a `mark` byte (where `mark` is not negative)
// or the start of all of `key`, or `to`. The key (not empty) holds none of those bytes. The
// first and the last byte of the key are tested together, so that a text full of one of them
// costs little.
inline const char* find_key_or_stop_portable(const char* from, const char* to, std::string_view key,
                                             int mark) {
  const std::size_t size = key.size();
  for (; from != to; ++from) {
    const int byte = static_cast<unsigned char>(*from);
    if (byte == 0 || byte == mark) break;
    if (static_cast<std::size_t>(to - from) >= size && from[0] == key.front() &&
        from[size - 1] == key.back() && std::memcmp(from, key.data(), size) == 0) {
      break;
    }
  }
  return from;
}

#if defined(__SSE2__)
inline const char* find_key_or_stop(const char* from, const char* to, std::string_view key,
                                    int mark) {
  const std::size_t size = key.size();
  const __m128i nul = _mm_setzero_si128();
  const __m128i marks = mark < 0 ? nul : _mm_set1_epi8(static_cast<char>(mark));
  const __m128i first = _mm_set1_epi8(key.front());
  const __m128i last = _mm_set1_epi8(key.back());
  // Sixteen places at once, while the loads end at or before `to`.
  constexpr auto kPlaces = static_cast<std::ptrdiff_t>(sizeof(__m128i));
  while (to - from >= kPlaces - 1 + static_cast<std::ptrdiff_t>(size)) {
    const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size - 1));
    const auto stops = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(heads, nul), _mm_cmpeq_epi8(heads, marks))));
    auto places = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
    if (stops != 0) places &= (stops & -stops) - 1;  // the places before the first stop
    while (places != 0) {
      const char* place = from + std::countr_zero(places);
      if (std::memcmp(place, key.data(), size) == 0) return place;
      places &= places - 1;
    }
    if (stops != 0) return from + std::countr_zero(stops);
    from += kPlaces;
  }
  return find_key_or_stop_portable(from, to, key, mark);
}
#else
inline const char* find_key_or_stop(const char* from, const char* to, std::string_view key,
                                    int mark) {
  return find_key_or_stop_portable(from, to, key, mark);
}
#endif

}  // namespace textio
