#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/request.h"
#include "store/page_cursor.h"

namespace msgbridge {

// Whether a handle text is a person's address: an e-mail address (any text
// with "@" that does not begin with "urn:"), or a phone number of at least 7
// number characters and otherwise only "+-() ". At most 254 characters.
// Characters are grapheme clusters; a number is a cluster whose first scalar
// has a Unicode numeric type.
[[nodiscard]] bool looksLikeAPerson(std::string_view handle);

// The request's "handles": 1 to 60 texts that all look like a person, in
// request order, duplicates kept. Anything else ends the run with badInput.
std::vector<std::string> handles(const Request& in);

// The request's "handles" as handles takes them, or nothing when the
// request has none: a watch of every conversation. Present but no such list,
// it ends the run with badInput (a watch never widens what it was asked).
[[nodiscard]] std::optional<std::vector<std::string>> someHandles(const Request& in);

// The request's "newer" for a watch: nothing when the request has none (the
// watch starts from now), else a text this tool made as a watch's cursor;
// anything else (a read's cursor among them) ends the run with badInput.
[[nodiscard]] std::optional<NewerPage> watchFrom(const Request& in);

// The request's "handle": a text that looks like a person. Anything else
// ends the run with badInput.
std::string handle(const Request& in);

// The request's boolean under the key: its value when it is a boolean, else
// false, as for any optional field of the wrong type.
[[nodiscard]] bool flag(const Request& in, std::string_view key);

// The page the request's "page" asks for, of the handle's conversation;
// nothing when the request has no "page". A "page" that is no text, or a
// text that is neither empty nor a cursor this tool made for the
// conversation, ends the run with badInput: a host that asked for a page
// must never be shown another part of the conversation than it asked for.
[[nodiscard]] std::optional<PageCursor> page(const Request& in, std::string_view handle);

// The request's "limit" clamped to 1..most when it is an integer that fits 64
// bits, else usual unchanged.
std::int64_t limit(const Request& in, std::int64_t most, std::int64_t usual);

}  // namespace msgbridge
