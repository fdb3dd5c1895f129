#include "platform/linux/vcard.h"

#include <algorithm>

#include "text/utf8.h"

namespace msgbridge::platform {
namespace {

bool sameLetters(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return upper(x) == upper(y);
  });
}

// The logical lines of the text: physical lines with their CR LF or LF
// removed, each line that starts with a space or tab joined to the one
// before without that first character.
std::vector<std::string> unfoldedLines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!lines.empty() && (line.starts_with(' ') || line.starts_with('\t'))) {
      lines.back().append(line.substr(1));
    } else {
      lines.emplace_back(line);
    }
  }
  return lines;
}

// A content line: [group "."] name *(";" parameter) ":" value.
struct Property {
  std::string_view name;   // without its group
  std::string_view value;  // escapes not yet undone
};

std::optional<Property> property(std::string_view line) {
  // Parameter values may be quoted and hold ":" or ";".
  bool quoted = false;
  std::size_t nameEnd = std::string_view::npos;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == ';' && nameEnd == std::string_view::npos) nameEnd = i;
    if (c == ':') {
      std::string_view name = line.substr(0, std::min(nameEnd, i));
      if (std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
        name.remove_prefix(dot + 1);
      }
      return Property{name, line.substr(i + 1)};
    }
  }
  return std::nullopt;
}

// Undoes the text escapes: \n and \N are a line break, any other escaped
// character stands for itself (\, \; \\ and the \: some writers use).
std::string unescaped(std::string_view value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      text += next == 'n' || next == 'N' ? '\n' : next;
    } else {
      text += value[i];
    }
  }
  return text;
}

// The value cut at every unescaped separator, escapes kept.
std::vector<std::string_view> split(std::string_view value, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\') {
      ++i;
    } else if (value[i] == separator) {
      parts.push_back(value.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(value.substr(start));
  return parts;
}

// One component of N; several values (unescaped ",") are joined by spaces.
std::string component(const std::vector<std::string_view>& components, std::size_t index) {
  if (index >= components.size()) return {};
  std::string joined;
  for (std::string_view value : split(components[index], ',')) {
    std::string text = unescaped(value);
    if (text.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += text;
  }
  return joined;
}

// N is family;given;additional;prefixes;suffixes.
std::string givenAndFamily(std::string_view value) {
  const std::vector<std::string_view> components = split(value, ';');
  std::string given = component(components, 1);
  std::string family = component(components, 0);
  if (given.empty() || family.empty()) return given + family;
  return given + ' ' + family;
}

// A card being read, until its END.
struct Reading {
  Card card;
  std::optional<std::string> formatted;   // the first FN
  std::optional<std::string> structured;  // from the first N
};

Card finished(Reading&& reading) {
  Card card = std::move(reading.card);
  std::string name = reading.formatted.value_or("");
  if (name.empty()) name = reading.structured.value_or("");
  // A card written in another encoding must not make the reply unwritable.
  if (!name.empty()) card.name = repairUtf8(name);
  return card;
}

}  // namespace

std::vector<Card> parseCards(std::string_view text) {
  std::vector<Card> cards;
  std::optional<Reading> reading;
  for (const std::string& line : unfoldedLines(text)) {
    std::optional<Property> found = property(line);
    if (!found) continue;
    const auto [name, value] = *found;
    if (sameLetters(name, "BEGIN") && sameLetters(value, "VCARD")) {
      reading.emplace();  // an unfinished card before it is dropped
    } else if (!reading) {
      continue;
    } else if (sameLetters(name, "END") && sameLetters(value, "VCARD")) {
      cards.push_back(finished(std::move(*reading)));
      reading.reset();
    } else if (sameLetters(name, "FN")) {
      if (!reading->formatted) reading->formatted = unescaped(value);
    } else if (sameLetters(name, "N")) {
      if (!reading->structured) reading->structured = givenAndFamily(value);
    } else if (sameLetters(name, "EMAIL")) {
      reading->card.emails.push_back(unescaped(value));
    } else if (sameLetters(name, "TEL")) {
      std::string number = unescaped(value);
      // vCard 4 may write it as a URI: "tel:+1-555-123-4567;ext=89".
      if (sameLetters(std::string_view(number).substr(0, 4), "tel:")) {
        number = number.substr(4, number.find(';') - 4);
      }
      reading->card.phones.push_back(std::move(number));
    }
  }
  return cards;
}

}  // namespace msgbridge::platform
