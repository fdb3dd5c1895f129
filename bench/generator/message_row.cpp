#include "message_row.h"

#include <array>
#include <string>
#include <string_view>

namespace msgbridge::bench {
namespace {

// The columns a row fills, in the order of MessageRow's fields.
// clang-format off
constexpr std::array<std::string_view, 45> columns{
    "ROWID", "guid", "text", "handle_id", "service", "account", "account_guid", "date", "date_read",
    "date_delivered", "is_delivered", "is_finished", "is_from_me", "is_read", "is_sent", "error",
    "is_empty", "cache_roomnames", "item_type", "other_handle", "group_title",
    "group_action_type", "associated_message_guid", "associated_message_type",
    "associated_message_range_length", "associated_message_emoji", "balloon_bundle_id",
    "payload_data", "attributedBody", "ck_sync_state", "ck_record_id", "destination_caller_id",
    "reply_to_guid", "thread_originator_guid", "thread_originator_part", "part_count", "version",
    "was_data_detected", "has_dd_results", "expressive_send_style_id", "is_audio_message",
    "message_summary_info", "date_edited", "date_retracted", "sort_id",
};
// clang-format on

// INSERT INTO message (ROWID, guid, ...) VALUES (:ROWID, :guid, ...), built
// by appending: GCC 12 at -O3 warns falsely (-Wrestrict) of overlapping
// copies in the temporaries of ":" + std::string(column).
std::string insertSql() {
  std::string names, parameters;
  for (std::string_view column : columns) {
    const std::string_view comma = names.empty() ? "" : ", ";
    names.append(comma).append(column);
    parameters.append(comma).append(":").append(column);
  }
  std::string sql = "INSERT INTO message (";
  sql.append(names).append(") VALUES (").append(parameters).append(")");
  return sql;
}

}  // namespace

MessageInsert::MessageInsert(testing::Database& db) : statement_(db.prepare(insertSql())) {}

void MessageInsert::run(const MessageRow& row) {
  statement_.bind(":ROWID", row.rowid)
      .bind(":guid", row.guid)
      .bind(":text", row.text)
      .bind(":handle_id", row.handleId)
      .bind(":service", row.service)
      .bind(":account", row.account)
      .bind(":account_guid", row.accountGuid)
      .bind(":date", row.date)
      .bind(":date_read", row.dateRead)
      .bind(":date_delivered", row.dateDelivered)
      .bind(":is_delivered", row.isDelivered)
      .bind(":is_finished", row.isFinished)
      .bind(":is_from_me", row.isFromMe)
      .bind(":is_read", row.isRead)
      .bind(":is_sent", row.isSent)
      .bind(":error", row.error)
      .bind(":is_empty", row.isEmpty)
      .bind(":cache_roomnames", row.cacheRoomnames)
      .bind(":item_type", row.itemType)
      .bind(":other_handle", row.otherHandle)
      .bind(":group_title", row.groupTitle)
      .bind(":group_action_type", row.groupActionType)
      .bind(":associated_message_guid", row.associatedMessageGuid)
      .bind(":associated_message_type", row.associatedMessageType)
      .bind(":associated_message_range_length", row.associatedMessageRangeLength)
      .bind(":associated_message_emoji", row.associatedMessageEmoji)
      .bind(":balloon_bundle_id", row.balloonBundleId)
      .bind(":payload_data", row.payloadData)
      .bind(":attributedBody", row.attributedBody)
      .bind(":ck_sync_state", row.ckSyncState)
      .bind(":ck_record_id", row.ckRecordId)
      .bind(":destination_caller_id", row.destinationCallerId)
      .bind(":reply_to_guid", row.replyToGuid)
      .bind(":thread_originator_guid", row.threadOriginatorGuid)
      .bind(":thread_originator_part", row.threadOriginatorPart)
      .bind(":part_count", row.partCount)
      .bind(":version", row.version)
      .bind(":was_data_detected", row.wasDataDetected)
      .bind(":has_dd_results", row.hasDdResults)
      .bind(":expressive_send_style_id", row.expressiveSendStyleId)
      .bind(":is_audio_message", row.isAudioMessage)
      .bind(":message_summary_info", row.messageSummaryInfo)
      .bind(":date_edited", row.dateEdited)
      .bind(":date_retracted", row.dateRetracted)
      .bind(":sort_id", row.sortId)
      .run();
}

}  // namespace msgbridge::bench
