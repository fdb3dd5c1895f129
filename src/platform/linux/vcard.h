#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msgbridge::platform {

// One contact card (vCard 3.0 or 4.0) as names and searches need it.
struct Card {
  // FN when it is not empty, else the given and family names of N joined by
  // a space; nothing when that is empty too. Always well-formed UTF-8.
  std::optional<std::string> name;
  std::vector<std::string> emails;  // EMAIL values, in card order
  std::vector<std::string> phones;  // TEL values, without a "tel:" scheme
};

// The cards of one file's text, in file order. Lines may end in CRLF or LF
// and be folded; property names, groups, BEGIN and END are read without
// regard to letter case. A card is taken only once its END is seen: one cut
// short might hold a truncated number or name.
std::vector<Card> parseCards(std::string_view text);

}  // namespace msgbridge::platform
