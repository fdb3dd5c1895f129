#include "text/characters.h"

// Only ICU's C API: it is what macOS's own ICU exports, unversioned, on
// every system the tool supports.
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace msgbridge {
namespace {

// ICU gives offsets as 32-bit integers.
constexpr std::size_t icuReach = std::numeric_limits<std::int32_t>::max();

struct CloseIterator {
  void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
using Iterator = std::unique_ptr<UBreakIterator, CloseIterator>;

struct CloseText {
  void operator()(UText* text) const { utext_close(text); }
};
using Text = std::unique_ptr<UText, CloseText>;

// Building a break iterator costs far more than walking a handle with it, so
// one spare is kept for the next walk.
thread_local Iterator spare;

Iterator borrowIterator() {
  if (spare) return std::move(spare);
  UErrorCode status = U_ZERO_ERROR;
  // The root locale ("") has the default rules for characters.
  Iterator made(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
  // Without its break rules ICU is not installed properly, and every count of
  // characters would be wrong: better no answer at all.
  if (U_FAILURE(status) || !made) std::abort();
  return made;
}

bool isAscii(std::string_view text) {
  unsigned char seen = 0;
  for (char c : text) seen |= static_cast<unsigned char>(c);
  return seen < 0x80;
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

struct Characters::Icu {
  Iterator iterator = borrowIterator();
  Text utext;
  std::size_t base = 0;  // the iterator sees the bytes [base, end) of the text
  std::size_t end = 0;
  std::size_t width = 0;

  Icu() = default;
  Icu(const Icu&) = delete;
  Icu& operator=(const Icu&) = delete;
  ~Icu() {
    if (!spare) spare = std::move(iterator);
  }

  // Shows the iterator the text from `from`, a boundary, for about `bytes`
  // bytes, never ending inside a scalar.
  void show(std::string_view text, std::size_t from, std::size_t bytes) {
    width = std::min(bytes, icuReach);
    end = from + std::min(width, text.size() - from);
    std::size_t cut = end;
    while (cut > from && cut < text.size() && isContinuation(text[cut])) --cut;
    if (cut == from) {  // a window narrower than its first scalar
      while (end < text.size() && isContinuation(text[end])) ++end;
    } else {
      end = cut;
    }
    base = from;
    UErrorCode status = U_ZERO_ERROR;
    // The text object is reused: ICU fills in the one it is given.
    utext.reset(utext_openUTF8(utext.release(), text.data() + from,
                               static_cast<std::int64_t>(end - from), &status));
    ubrk_setUText(iterator.get(), utext.get(), &status);
    if (U_FAILURE(status)) std::abort();  // only a failed allocation gets here
  }
};

Characters::Characters(std::string_view text, Breaking breaking, std::size_t window)
    : text_(text) {
  if (text.empty() || (breaking == Breaking::fastest && isAscii(text))) return;
  icu_ = std::make_unique<Icu>();
  icu_->show(text_, 0, std::max<std::size_t>(window, 1));
}

Characters::~Characters() = default;

std::optional<std::string_view> Characters::next() {
  if (at_ >= text_.size()) return std::nullopt;
  std::size_t to = nextBoundary();
  std::string_view character = text_.substr(at_, to - at_);
  at_ = to;
  return character;
}

std::size_t Characters::nextBoundary() {
  if (!icu_) {
    bool crlf = text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n';
    return at_ + (crlf ? 2 : 1);
  }
  Icu& icu = *icu_;
  for (;;) {
    std::int32_t found = ubrk_next(icu.iterator.get());
    std::size_t boundary =
        found == UBRK_DONE ? icu.end : icu.base + static_cast<std::size_t>(found);
    if (boundary <= at_) boundary = icu.end;  // cannot happen on well-formed text; never stall
    // The end of a window is a boundary only when the text ends there too.
    if (boundary < icu.end || icu.end == text_.size()) return boundary;
    if (icu.base != at_) {
      icu.show(text_, at_, icu.width);  // look again from the last true boundary
    } else if (icu.width < icuReach) {
      icu.show(text_, at_, icu.width * 2);  // one character wider than the window
    } else {
      return boundary;  // a single character of 2 GiB: cut where ICU can see
    }
  }
}

}  // namespace msgbridge
