#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace msgbridge {

// How character boundaries are found. In pure ASCII text every byte is a
// character except CR LF, which is one, so such text needs no break iterator;
// `icu` asks for ICU's iterator whatever the text (tests compare the two).
enum class Breaking { fastest, icu };

// Walks the characters (extended grapheme clusters) of well-formed UTF-8
// text, first to last. Each character is a view into the text.
class Characters {
 public:
  // ICU's iterator counts in 32-bit offsets, so longer texts are handed to it
  // in windows of at most this many bytes, each starting at a boundary.
  static constexpr std::size_t widestWindow = std::size_t{1} << 30;

  explicit Characters(std::string_view text, Breaking breaking = Breaking::fastest,
                      std::size_t window = widestWindow);
  Characters(const Characters&) = delete;
  Characters& operator=(const Characters&) = delete;
  ~Characters();

  // The next character, or nothing once the whole text has been walked.
  [[nodiscard]] std::optional<std::string_view> next();

 private:
  struct Icu;

  std::size_t nextBoundary();

  std::string_view text_;
  std::size_t at_ = 0;
  std::unique_ptr<Icu> icu_;  // only for text that is not pure ASCII
};

}  // namespace msgbridge
