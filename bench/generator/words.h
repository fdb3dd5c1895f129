#pragma once

#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace msgbridge::bench {

// Words, names and emoji the texts and cards are made of.

// Tables laid out by hand.
// clang-format off
inline constexpr std::array<std::string_view, 96> vocabulary{
    "ok",      "yes",     "no",       "maybe",    "see",     "you",     "later",   "tonight",
    "are",     "we",      "still",    "on",       "for",     "dinner",  "running", "late",
    "sorry",   "traffic", "is",       "awful",    "call",    "me",      "when",    "free",
    "love",    "it",      "thanks",   "so",       "much",    "the",     "kids",    "school",
    "pickup",  "at",      "three",    "can",      "grab",    "milk",    "and",     "bread",
    "meeting", "moved",   "to",       "tomorrow", "morning", "did",     "get",     "my",
    "email",   "photo",   "from",     "trip",     "happy",   "birthday", "haha",   "lol",
    "that's",  "amazing", "what",     "time",     "train",   "leaves",  "just",    "landed",
    "heading", "home",    "now",      "weekend",  "plans",   "coffee",  "first",   "then",
    "gym",     "weather", "looks",    "great",    "rain",    "again",   "movie",   "starts",
    "¿qué",    "tal?",    "mañana",   "gracias",  "schön",   "Grüße",   "café",    "naïve",
    "привет",  "как",     "дела",     "ありがとう", "今日",   "大丈夫",  "좋아요",  "👍"};

inline constexpr std::array<std::string_view, 24> emoji{
    "😀", "😂", "🥲", "😍", "🙏", "👍🏽", "👋🏻", "❤️", "🔥", "🎉", "✅", "🤔",
    "👨‍👩‍👧‍👦", "🏳️‍🌈", "🇩🇪", "🇯🇵", "🇺🇸", "1️⃣", "🧑🏾‍💻", "🫠", "🐶", "☕", "🍕", "🚗"};

inline constexpr std::array<std::string_view, 40> firstNames{
    "Anna",  "Ben",    "Chloé",  "David",  "Elena", "Farid",  "Grace", "Hiro",
    "Ingrid", "José",  "Kwame",  "Lucía",  "Mia",   "Noah",   "Olga",  "Priya",
    "Quinn", "Rafael", "Sofia",  "Tomás",  "Uma",   "Viktor", "Wei",   "Ximena",
    "Yara",  "Zoë",    "Søren",  "Łukasz", "Amara", "Björn",  "Chen",  "Dmitri",
    "Emma",  "Fatima", "Giulia", "Hannah", "Ivan",  "Jasmine", "Kenji", "Liam"};

inline constexpr std::array<std::string_view, 40> lastNames{
    "Smith",   "García",  "Müller", "Rossi",   "Nguyen",  "Kim",     "Johnson", "Silva",
    "Kowalski", "Dubois", "Tanaka", "Okafor",  "Hansen",  "Ivanova", "Patel",   "Brown",
    "López",   "Novak",   "Cohen",  "O'Brien", "Andersson", "Wang",  "Schmidt", "Costa",
    "Yilmaz",  "Mensah",  "Jensen", "Fischer", "Moreau",  "Sato",    "Khan",    "Taylor",
    "Martin",  "Lee",     "Bauer",  "Nowak",   "Ortiz",   "Haddad",  "Berg",    "Park"};

inline constexpr std::array<std::string_view, 8> mailDomains{
    "icloud.com", "gmail.com", "me.com", "outlook.com", "yahoo.com", "example.org",
    "mail.de", "web.de"};
// clang-format on

// Letters of a name, lowercase ASCII, for an e-mail address.
inline std::string mailPart(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    if (c < 0x80 && std::isalpha(c)) out += static_cast<char>(std::tolower(c));
  }
  return out.empty() ? "x" : out;
}

}  // namespace msgbridge::bench
