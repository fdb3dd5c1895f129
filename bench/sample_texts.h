#pragma once

// Message texts of a chosen size for the microbenchmarks: plain ASCII, emoji
// made of several code points (the costly case for character counting),
// East Asian text, and a mix as people write it.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace msgbridge::bench {

enum class Script { ascii, emoji, cjk, mixed };

inline constexpr std::array<std::string_view, 4> scriptNames{"ascii", "emoji", "cjk", "mixed"};

// A text of about `bytes` bytes (never more, never a cut character).
inline std::string sampleText(Script script, std::size_t bytes) {
  static constexpr std::array<std::string_view, 12> words{
      "see", "you", "tonight", "running", "late,", "call", "me", "when", "free.", "thanks",
      "love", "it"};
  static constexpr std::array<std::string_view, 10> emoji{
      "👨‍👩‍👧‍👦", "👍🏽", "🇩🇪", "❤️", "🏳️‍🌈", "1️⃣", "🧑🏾‍💻", "😂", "🎉", "🙏"};
  static constexpr std::array<std::string_view, 8> cjk{"今日", "は", "大丈夫", "ですか",
                                                       "ありがとう", "좋아요", "明天", "见"};
  static constexpr std::array<std::string_view, 8> mixed{"see", "you", "café", "tonight",
                                                         "😂", "naïve", "👍🏽", "thanks"};
  std::string out;
  for (std::size_t i = 0;; ++i) {
    std::string_view piece;
    switch (script) {
      case Script::ascii: piece = words[i % words.size()]; break;
      case Script::emoji: piece = emoji[i % emoji.size()]; break;
      case Script::cjk: piece = cjk[i % cjk.size()]; break;
      case Script::mixed: piece = mixed[i % mixed.size()]; break;
    }
    std::size_t blank = (script == Script::emoji || script == Script::cjk || out.empty()) ? 0 : 1;
    if (out.size() + blank + piece.size() > bytes) break;
    if (blank) out += ' ';
    out += piece;
  }
  return out;
}

}  // namespace msgbridge::bench
