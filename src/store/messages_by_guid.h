#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>

#include "store/texts.h"

namespace msgbridge {

// The keys of the messages of the conversation the store keeps under the
// identifier that have the guids given, by guid, through the store's
// unique index on message.guid; a guid of another conversation's message,
// or of none, is left out. A failing statement gives what was found before
// it: callers read a missing key as no message.
[[nodiscard]] std::unordered_map<std::string, std::int64_t> messagesByGuid(
    const Texts& texts, std::span<const std::string> guids, const std::string& conversation);

// Its statement for n guids: ?1 the identifier, the guids from ?2 on.
[[nodiscard]] std::string messagesByGuidSql(std::size_t n);

// The same of every conversation, for a caller that reads the messages
// through a statement of their conversation anyway: the guid's index alone.
[[nodiscard]] std::unordered_map<std::string, std::int64_t> keysByGuid(
    const Texts& texts, std::span<const std::string> guids);

// Its statement for n guids, from ?first on.
[[nodiscard]] std::string keysByGuidSql(std::size_t n, std::size_t first);

}  // namespace msgbridge
