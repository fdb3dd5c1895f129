#pragma once

#include <string_view>

namespace msgbridge::bench {

// Every index of a macOS 26.2 store, made after the bulk insert (see
// messages_layout.h). Among them are the ones the tool's ways to fetch go
// through, chat_message_join(chat_id, message_date, message_id) and
// message(is_read, is_from_me, is_finished), and the ones that compete with
// them for the planner's choice: chat_message_join(chat_id),
// chat_message_join(message_date), message(date).

// Indexes laid out by hand, grouped by table, partial ones over two lines.
// clang-format off
inline constexpr std::string_view indexes = R"sql(
CREATE INDEX chat_message_join_idx_message_id_only ON chat_message_join(message_id);
CREATE INDEX chat_message_join_idx_message_date_only ON chat_message_join(message_date);
CREATE INDEX chat_message_join_idx_message_date_id_chat_id
  ON chat_message_join(chat_id, message_date, message_id);
CREATE INDEX chat_message_join_idx_chat_id ON chat_message_join(chat_id);
CREATE INDEX chat_handle_join_idx_handle_id ON chat_handle_join(handle_id);
CREATE INDEX chat_recoverable_message_join_message_id_idx
  ON chat_recoverable_message_join(message_id);
CREATE INDEX handle_idx_id ON handle(id, rowid);
CREATE INDEX chat_idx_is_filtered ON chat(is_filtered);
CREATE INDEX chat_idx_group_id ON chat(group_id);
CREATE INDEX chat_idx_ck_sync_state ON chat(ck_sync_state);
CREATE INDEX chat_idx_chat_identifier ON chat(chat_identifier);
CREATE INDEX chat_idx_chat_identifier_service_name ON chat(chat_identifier, service_name);
CREATE INDEX chat_idx_is_archived_is_filtered ON chat(is_archived, is_filtered)
  WHERE is_archived = 0;
CREATE INDEX chat_idx_is_archived ON chat(is_archived);
CREATE INDEX chat_idx_chat_room_name_service_name ON chat(room_name, service_name);
CREATE INDEX message_idx_is_time_sensitive ON message(is_time_sensitive)
  WHERE is_time_sensitive=1;
CREATE INDEX message_idx_is_scheduled_message ON message(schedule_type, rowid)
  WHERE schedule_type=2;
CREATE INDEX message_idx_fallback_hash ON message(fallback_hash)
  WHERE fallback_hash IS NOT NULL;
CREATE INDEX message_idx_date ON message(date);
CREATE INDEX message_idx_isRead_isFromMe_itemType
  ON message(is_read, is_from_me, item_type, is_finished, is_system_message)
  WHERE is_read = 0 AND is_from_me = 0 AND item_type = 0 AND is_finished = 1
    AND is_system_message = 0;
CREATE INDEX message_idx_is_sent_is_from_me_error ON message(is_sent, is_from_me, error);
CREATE INDEX message_idx_associated_message2 ON message(associated_message_guid)
  WHERE associated_message_guid is not null;
CREATE INDEX message_idx_was_downgraded ON message(was_downgraded);
CREATE INDEX message_idx_isRead_1_isFromMe_0_itemType_0_isFinished_1_isSystemMessage_0
  ON message(is_read, is_from_me, item_type, is_finished, is_system_message, date DESC)
  WHERE is_read = 1 AND is_from_me = 0 AND item_type = 0 AND is_finished = 1
    AND is_system_message = 0;
CREATE INDEX message_idx_thread_originator_guid ON message(thread_originator_guid);
CREATE INDEX message_idx_handle ON message(handle_id, date);
CREATE INDEX message_idx_undelivered_one_to_one_imessage
  ON message(cache_roomnames,service,is_sent,is_delivered,was_downgraded,item_type)
  where cache_roomnames IS NULL AND service IN ('iMessage','RCS') AND is_sent = 1
    AND is_delivered = 0 AND was_downgraded = 0 AND item_type == 0 AND schedule_type == 0;
CREATE INDEX message_idx_is_pending_satellite_message ON message(is_pending_satellite_send)
  WHERE is_pending_satellite_send=1;
CREATE INDEX message_idx_composite_scheduled_message ON message(schedule_type, schedule_state);
CREATE INDEX message_idx_handle_id ON message(handle_id);
CREATE INDEX message_idx_is_read ON message(is_read, is_from_me, is_finished);
CREATE INDEX message_idx_failed ON message(is_finished, is_from_me, error);
CREATE INDEX message_idx_ck_sync_state_service ON message(ck_sync_state, service);
CREATE INDEX message_idx_expire_state ON message(expire_state);
CREATE INDEX message_idx_unread_finished_not_from_me_newest_first
  ON message(is_read, is_finished, is_from_me, date DESC, ROWID DESC)
  WHERE is_read = 0 AND is_finished = 1 AND is_from_me = 0;
CREATE INDEX message_idx_other_handle ON message(other_handle);
CREATE INDEX message_idx_schedule_state ON message(schedule_state);
CREATE INDEX message_idx_cache_has_attachments ON message(cache_has_attachments);
CREATE INDEX message_attachment_join_idx_attachment_id ON message_attachment_join(attachment_id);
CREATE INDEX message_attachment_join_idx_message_id ON message_attachment_join(message_id);
CREATE INDEX message_processing_task_idx_guid_task_flags
  ON message_processing_task(guid, task_flags);
CREATE INDEX attachment_idx_ck_sync_state ON attachment(ck_sync_state);
CREATE INDEX attachment_idx_purged_attachments_v2
  ON attachment(hide_attachment,ck_sync_state,transfer_state)
  WHERE hide_attachment=0 AND (ck_sync_state=1 OR ck_sync_state=4) AND transfer_state=0;
CREATE INDEX attachment_idx_is_sticker ON attachment(is_sticker);
CREATE INDEX persistent_tasks_report
  ON persistent_tasks(flag, flag_group, lane, reason, retry_count) WHERE retry_count < 5;
CREATE INDEX persistent_tasks_exec_sort ON persistent_tasks(lane DESC, flag_group ASC,
  flag_priority DESC, reason_priority DESC, retry_count ASC, ROWID ASC);
)sql";
// clang-format on

}  // namespace msgbridge::bench
