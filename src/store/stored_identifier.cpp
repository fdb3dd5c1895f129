#include "store/stored_identifier.h"

#include <algorithm>

#include "store/filter.h"

namespace msgbridge {
namespace {

constexpr std::string_view punctuation = " -()";

// Of the one-to-one chats whose identifier is ?1 or ?2, the identifier,
// ?1 first.
const std::string identifierSql = "SELECT c.chat_identifier FROM chat c WHERE " +
                                  filter::oneToOneChat +
                                  " AND c.chat_identifier IN (?1, ?2)"
                                  " ORDER BY c.chat_identifier IS ?1 DESC LIMIT 1";

}  // namespace

std::optional<std::string> withoutPunctuation(std::string_view handle) {
  if (handle.find('@') != std::string_view::npos) return std::nullopt;
  std::string number;
  std::copy_if(handle.begin(), handle.end(), std::back_inserter(number),
               [](char c) { return punctuation.find(c) == std::string_view::npos; });
  if (number.size() == handle.size()) return std::nullopt;
  return number;
}

std::string storedIdentifier(const Texts& texts, const std::string& handle) {
  const std::optional<std::string> number = withoutPunctuation(handle);
  if (!number) return handle;
  const Rows rows = texts.must(identifierSql, {handle, *number});
  const auto* stored = rows.empty() ? nullptr : column<std::string>(rows.front(), 0);
  return stored != nullptr ? *stored : handle;
}

}  // namespace msgbridge
