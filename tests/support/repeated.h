#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace msgbridge::testing {

// The piece written that many times over.
inline std::string repeated(std::string_view piece, std::size_t times) {
  std::string all;
  all.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) all += piece;
  return all;
}

}  // namespace msgbridge::testing
