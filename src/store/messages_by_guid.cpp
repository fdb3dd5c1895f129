#include "store/messages_by_guid.h"

#include <algorithm>
#include <vector>

#include "store/filter.h"

namespace msgbridge {
namespace {

// Far below the fewest parameters a statement may have in any SQLite build
// (999).
constexpr std::size_t perStatement = 500;

}  // namespace

std::string messagesByGuidSql(std::size_t n) {
  return keysByGuidSql(n, 2) +
         " AND EXISTS (SELECT 1 FROM chat_message_join j JOIN chat c ON c.ROWID = j.chat_id"
         " WHERE j.message_id = m.ROWID AND " + filter::chatOfHandle + ")";
}

std::string keysByGuidSql(std::size_t n, std::size_t first) {
  std::string list;
  for (std::size_t k = 0; k < n; ++k) {
    list += (k == 0 ? "?" : ", ?") + std::to_string(first + k);
  }
  return "SELECT m.guid, m.ROWID FROM message m WHERE m.guid IN (" + list + ")";
}

namespace {

std::unordered_map<std::string, std::int64_t> byGuid(const Texts& texts,
                                                     std::span<const std::string> guids,
                                                     const std::string* conversation) {
  std::vector<std::string> asked(guids.begin(), guids.end());
  std::sort(asked.begin(), asked.end());
  asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
  std::unordered_map<std::string, std::int64_t> found;
  for (std::size_t start = 0; start < asked.size(); start += perStatement) {
    const std::size_t n = std::min(perStatement, asked.size() - start);
    Args args;
    if (conversation != nullptr) args.emplace_back(*conversation);
    args.insert(args.end(), asked.begin() + start, asked.begin() + start + n);
    const std::optional<Rows> rows =
        texts.rows(conversation != nullptr ? messagesByGuidSql(n) : keysByGuidSql(n, 1), args);
    if (!rows) break;
    for (const Row& row : *rows) {
      const auto* guid = column<std::string>(row, 0);
      const auto* key = column<std::int64_t>(row, 1);
      if (guid != nullptr && key != nullptr) found[*guid] = *key;
    }
  }
  return found;
}

}  // namespace

std::unordered_map<std::string, std::int64_t> messagesByGuid(const Texts& texts,
                                                             std::span<const std::string> guids,
                                                             const std::string& conversation) {
  return byGuid(texts, guids, &conversation);
}

std::unordered_map<std::string, std::int64_t> keysByGuid(const Texts& texts,
                                                         std::span<const std::string> guids) {
  return byGuid(texts, guids, nullptr);
}

}  // namespace msgbridge
