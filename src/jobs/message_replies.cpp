#include "jobs/message_replies.h"

#include <optional>
#include <vector>

#include "jobs/select_lists.h"
#include "store/iso_time.h"
#include "text/unicode.h"
#include "text/words.h"

namespace msgbridge {
namespace {

constexpr std::size_t longestText = 4000;  // characters

Reply fileOf(const Attachment& file) {
  return {
      {"name", textOrNull(file.name)},
      {"type", textOrNull(file.type)},
      {"bytes", file.bytes ? Reply(*file.bytes) : Reply(nullptr)},
      {"path", textOrNull(file.path)},
      {"onDisk", file.onDisk},
      {"state", stateText(file.state)},
  };
}

std::string_view deliveryText(Delivery delivery) {
  switch (delivery) {
    case Delivery::failed: return "failed";
    case Delivery::read: return "read";
    case Delivery::delivered: return "delivered";
    case Delivery::sent: return "sent";
    case Delivery::sending: return "sending";
  }
  return "";
}

Reply reactionOf(const Reaction& reaction) {
  return {
      {"kind", kindName(reaction.kind)},
      {"emoji", textOrNull(reaction.emoji)},
      {"fromMe", reaction.fromMe},
      {"part", reaction.part},
      {"at", isoTime(reaction.at)},
  };
}

void addDetails(Reply& message, const MessageDetail& detail) {
  message["reactions"] = Reply::array();
  if (!detail.unsent) {
    for (const Reaction& reaction : detail.reactions) {
      message["reactions"].push_back(reactionOf(reaction));
    }
  }
  message["edited"] = detail.edited;
  message["unsent"] = detail.unsent;
  message["replyTo"] = detail.replyTo ? Reply(*detail.replyTo) : Reply(nullptr);
  message["status"] = detail.status ? Reply(deliveryText(*detail.status)) : Reply(nullptr);
  message["readAt"] = detail.readAt ? Reply(isoTime(*detail.readAt)) : Reply(nullptr);
}

}  // namespace

Listed listed(const Rows& rows, const Told& told) {
  // One key a row, so that each row's files and details stand at its own
  // place; a row without a key is never listed, and what is asked for it
  // goes unused.
  std::vector<std::int64_t> keys;
  if (told.files != nullptr || told.details != nullptr) {
    for (const Row& row : rows) {
      const auto* id = column<std::int64_t>(row, ReadColumns::id);
      keys.push_back(id != nullptr ? *id : 0);
    }
  }
  const std::vector<std::vector<Attachment>> files =
      told.files != nullptr ? told.files->of(keys) : std::vector<std::vector<Attachment>>{};
  std::vector<MessageDetail> details;
  if (told.details != nullptr) {
    details = told.detailsAt ? told.details->of(rows, *told.detailsAt, told.conversation)
                             : told.details->of(keys, told.conversation);
  }

  Listed out;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const Row& row = rows[k];
    const auto* id = column<std::int64_t>(row, ReadColumns::id);
    const auto* fromMe = column<std::int64_t>(row, ReadColumns::fromMe);
    const auto* date = column<std::int64_t>(row, ReadColumns::date);
    if (id == nullptr || fromMe == nullptr || date == nullptr) continue;
    const auto* attachmentFlag = column<std::int64_t>(row, ReadColumns::attachment);
    const bool attachment = attachmentFlag != nullptr && *attachmentFlag == 1;
    // Messages shows a message unsent whole where it stood; its text and
    // files are gone.
    const bool unsent = told.details != nullptr && details[k].unsent;

    std::optional<std::string> text = unsent ? std::optional<std::string>("")
                                      : row.size() > ReadColumns::body
                                          ? words(row[ReadColumns::text], row[ReadColumns::body])
                                          : std::nullopt;
    if (!text) {
      ++out.unreadable;  // counted whatever its attachment, since its words are lost
      continue;
    }
    if (text->empty() && !attachment && !unsent) continue;  // nothing to show

    Reply message = {
        {"id", *id},
        {"fromMe", *fromMe == 1},
        {"sentAt", isoTime(*date)},
        {"text", firstCharacters(*text, longestText)},
        {"attachment", attachment && !unsent},
    };
    if (told.files != nullptr) {
      message["files"] = Reply::array();
      if (!unsent) {
        for (const Attachment& file : files[k]) message["files"].push_back(fileOf(file));
      }
    }
    if (told.details != nullptr) addDetails(message, details[k]);
    out.messages.push_back(std::move(message));
  }
  return out;
}

}  // namespace msgbridge
