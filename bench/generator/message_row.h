#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/database.h"

namespace msgbridge::bench {

using Bytes = std::vector<std::uint8_t>;

// The columns of one message row the generator fills; the rest keep their
// defaults (cache_has_attachments among them: the store's trigger sets it
// when an attachment is joined to the row). Each field is bound to the
// parameter named after its column (dateRead to :date_read), and an absent
// value is NULL.
struct MessageRow {
  std::int64_t rowid = 0;
  std::string guid;
  std::optional<std::string> text;
  std::int64_t handleId = 0;
  std::string service;
  std::string account;
  std::string accountGuid;
  std::int64_t date = 0;
  std::int64_t dateRead = 0;
  std::int64_t dateDelivered = 0;
  std::int64_t isDelivered = 1;
  std::int64_t isFinished = 1;
  std::int64_t isFromMe = 0;
  std::int64_t isRead = 0;
  std::int64_t isSent = 0;
  std::int64_t error = 0;
  std::int64_t isEmpty = 0;
  std::optional<std::string> cacheRoomnames;
  std::int64_t itemType = 0;
  std::optional<std::int64_t> otherHandle;
  std::optional<std::string> groupTitle;
  std::int64_t groupActionType = 0;
  std::optional<std::string> associatedMessageGuid;
  std::int64_t associatedMessageType = 0;
  std::int64_t associatedMessageRangeLength = 0;
  std::optional<std::string> associatedMessageEmoji;
  std::optional<std::string> balloonBundleId;
  std::optional<Bytes> payloadData;
  std::optional<Bytes> attributedBody;
  std::int64_t ckSyncState = 1;
  std::optional<std::string> ckRecordId;
  std::string destinationCallerId;
  std::optional<std::string> replyToGuid;
  std::optional<std::string> threadOriginatorGuid;
  std::optional<std::string> threadOriginatorPart;
  std::int64_t partCount = 1;
  std::int64_t version = 10;
  std::int64_t wasDataDetected = 1;
  std::int64_t hasDdResults = 0;
  std::optional<std::string> expressiveSendStyleId;
  std::int64_t isAudioMessage = 0;
  std::optional<Bytes> messageSummaryInfo;
  std::optional<std::int64_t> dateEdited;
  std::optional<std::int64_t> dateRetracted;
  std::int64_t sortId = 0;
};

// Inserts message rows into the store, one statement prepared for them all.
class MessageInsert {
 public:
  explicit MessageInsert(testing::Database& db);
  void run(const MessageRow& row);

 private:
  testing::Statement statement_;
};

}  // namespace msgbridge::bench
