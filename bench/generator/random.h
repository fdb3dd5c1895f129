#pragma once

#include <array>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace msgbridge::bench {

// Randomness of our own: std's distributions differ between standard
// libraries, and a seed must give the same store everywhere. For the same
// reason each draw is a statement of its own: the order in which a compiler
// evaluates a call's arguments or the operands of + is its own to choose.
// Where one value is drawn in parts, the last part is drawn first, the order
// the stores made so far were drawn in.

inline std::uint64_t scramble(std::uint64_t z) {  // a bijection on 64 bits
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() { return scramble(state_ += 0x9e3779b97f4a7c15ULL); }
  // Uniform in [0, n).
  std::uint64_t below(std::uint64_t n) {
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(next()) * n) >> 64);
  }
  std::int64_t between(std::int64_t lo, std::int64_t hi) {  // inclusive
    return lo + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(hi - lo + 1)));
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  bool chance(double p) { return unit() < p; }
  template <typename T, std::size_t N>
  const T& pick(const std::array<T, N>& items) {
    return items[below(N)];
  }

 private:
  std::uint64_t state_;
};

// The value's last digits in upper-case hexadecimal.
inline std::string hex(std::uint64_t value, int digits) {
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%0*" PRIX64, digits, value);
  return std::string(buffer + (std::strlen(buffer) - static_cast<std::size_t>(digits)));
}

// A GUID unique for (kind, index): the first half is a bijection of both.
inline std::string guidFor(std::uint64_t kind, std::uint64_t index, std::uint64_t key) {
  std::uint64_t a = scramble((index << 4 | kind) ^ key);
  std::uint64_t b = scramble(a ^ 0x5851f42d4c957f2dULL);
  return hex(a >> 32, 8) + "-" + hex(a >> 16 & 0xFFFF, 4) + "-" + hex(a & 0xFFFF, 4) + "-" +
         hex(b >> 48, 4) + "-" + hex(b & 0xFFFFFFFFFFFFULL, 12);
}

}  // namespace msgbridge::bench
