-- A small Messages store for the demo, laid out as the Messages app lays it out:
-- the tests' layout, then rows. For the sqlite3 shell, run from the top folder
-- of the repository, as scripts/demo runs it.
.read tests/support/store_layout.sql

-- Chats: 45 is a one-to-one conversation, 43 a group. Current Messages
-- writes GUIDs like chat 5's, by which its scripting may not find the chat;
-- the account a chat belongs to is its account_id.
INSERT INTO chat (ROWID, guid, style, chat_identifier, service_name, account_id) VALUES
  (1, 'iMessage;-;+15551234567', 45, '+15551234567', 'iMessage', '6D1F4A7C-2B39-4E85-A0C2-91E7B3D5F864'),
  (2, 'iMessage;-;grace@example.com', 45, 'grace@example.com', 'iMessage', '6D1F4A7C-2B39-4E85-A0C2-91E7B3D5F864'),
  (3, 'iMessage;+;chat834912345678', 43, 'chat834912345678', 'iMessage', '6D1F4A7C-2B39-4E85-A0C2-91E7B3D5F864'),
  (4, 'iMessage;-;urn:biz:3f1c9a2e', 45, 'urn:biz:3f1c9a2e', 'iMessage', '6D1F4A7C-2B39-4E85-A0C2-91E7B3D5F864'),
  (5, 'any;-;+447700900123', 45, '+447700900123', 'SMS', 'C27E9B05-58D4-4A1F-8E36-0F4B9D2A7C13'),
  (6, 'SMS;-;12345', 45, '12345', 'SMS', 'C27E9B05-58D4-4A1F-8E36-0F4B9D2A7C13');

-- Dates are nanoseconds since 2001-01-01, set relative to now so the demo stays recent.
CREATE TEMP TABLE demo_clock AS SELECT (CAST(strftime('%s', 'now') AS INTEGER) - 978307200) * 1000000000 AS now;
INSERT INTO message (ROWID, guid, date, is_from_me, text, attributedBody, item_type, associated_message_type, cache_has_attachments) VALUES
  (1, 'demo-1', (SELECT now FROM demo_clock) - 7200 * 60000000000, 0, 'Are we still on for Thursday?', NULL, 0, 0, 0),
  (2, 'demo-2', (SELECT now FROM demo_clock) - 7199 * 60000000000, 1, NULL, X'040B73747265616D747970656481E803840140848484124E5341747472696275746564537472696E67008484084E534F626A656374008592848484084E53537472696E67019484012B1F5375726520E28094203620706D2061742074686520636166C3A920F09F918D86840269490119928484840C4E5344696374696F6E617279009484016901928496961D5F5F6B494D4D657373616765506172744174747269627574654E616D658692848484084E534E756D626572008484074E5356616C7565009484012A84999900868686', 0, 0, 0),
  (3, 'demo-3', (SELECT now FROM demo_clock) - 2880 * 60000000000, 0, '￼', NULL, 0, 0, 1),
  (4, 'demo-4', (SELECT now FROM demo_clock) - 2879 * 60000000000, 1, 'Loved an image', NULL, 0, 2000, 0),
  (5, 'demo-5', (SELECT now FROM demo_clock) - 1440 * 60000000000, 0, NULL, X'040B73747265616D747970656481E803840140848484124E5341747472696275746564537472696E67008484084E534F626A656374008592848484084E53537472696E67019484012B2C44696420796F752073656520746865206C656374757265206E6F746573206F6E2074686520656E67696E653F8684026949012C928484840C4E5344696374696F6E617279009484016901928496961D5F5F6B494D4D657373616765506172744174747269627574654E616D658692848484084E534E756D626572008484074E5356616C7565009484012A84999900868686', 0, 0, 0),
  (6, 'demo-6', (SELECT now FROM demo_clock) - 180 * 60000000000, 1, 'Yes! Reading them tonight.', NULL, 0, 0, 0),
  (7, 'demo-7', (SELECT now FROM demo_clock) - 40 * 60000000000, 0, NULL, X'040B73747265616D747970656481E803840140848484124E5341747472696275746564537472696E67008484084E534F626A656374008592848484084E53537472696E67019484012B2C52756E6E696E672074656E206D696E75746573206C6174652C2073617665206D652061207365617420E298958684026949012A928484840C4E5344696374696F6E617279009484016901928496961D5F5F6B494D4D657373616765506172744174747269627574654E616D658692848484084E534E756D626572008484074E5356616C7565009484012A84999900868686', 0, 0, 0),
  (8, 'demo-8', (SELECT now FROM demo_clock) - 4320 * 60000000000, 1, 'Can you review my compiler notes?', NULL, 0, 0, 0),
  (9, 'demo-9', (SELECT now FROM demo_clock) - 4315 * 60000000000, 0, 'Happy to. Send them over.', NULL, 0, 0, 0),
  (10, 'demo-10', (SELECT now FROM demo_clock) - 60 * 60000000000, 0, 'Dinner on Friday, everyone?', NULL, 0, 0, 0),
  (11, 'demo-11', (SELECT now FROM demo_clock) - 59 * 60000000000, 1, 'Count me in', NULL, 0, 0, 0),
  (12, 'demo-12', (SELECT now FROM demo_clock) - 2880 * 60000000000, 1, 'Where is my order?', NULL, 0, 0, 0),
  (13, 'demo-13', (SELECT now FROM demo_clock) - 14400 * 60000000000, 1, 'Thanks for the tour of the workshop.', NULL, 0, 0, 0),
  (14, 'demo-14', (SELECT now FROM demo_clock) - 10080 * 60000000000, 0, 'Your code is 482913', NULL, 0, 0, 0),
  (15, 'demo-15', (SELECT now FROM demo_clock) - 10079 * 60000000000, 1, 'STOP', NULL, 0, 0, 0);
INSERT INTO chat_message_join (chat_id, message_id, message_date) VALUES
  (1, 1, (SELECT date FROM message WHERE ROWID = 1)),
  (1, 2, (SELECT date FROM message WHERE ROWID = 2)),
  (1, 3, (SELECT date FROM message WHERE ROWID = 3)),
  (1, 4, (SELECT date FROM message WHERE ROWID = 4)),
  (1, 5, (SELECT date FROM message WHERE ROWID = 5)),
  (1, 6, (SELECT date FROM message WHERE ROWID = 6)),
  (1, 7, (SELECT date FROM message WHERE ROWID = 7)),
  (2, 8, (SELECT date FROM message WHERE ROWID = 8)),
  (2, 9, (SELECT date FROM message WHERE ROWID = 9)),
  (3, 10, (SELECT date FROM message WHERE ROWID = 10)),
  (3, 11, (SELECT date FROM message WHERE ROWID = 11)),
  (4, 12, (SELECT date FROM message WHERE ROWID = 12)),
  (5, 13, (SELECT date FROM message WHERE ROWID = 13)),
  (6, 14, (SELECT date FROM message WHERE ROWID = 14)),
  (6, 15, (SELECT date FROM message WHERE ROWID = 15));

-- What Messages shows on Ada's conversation besides the texts (read with
-- "details"). Tapbacks are rows of their own, joined to the chat and
-- pointing at a part of their message: message 4 is the person's love on
-- Ada's photo, message 16 Ada's emoji on message 6, which answers message 5
-- inline. Ada edited message 7 two minutes after sending it.
UPDATE message SET associated_message_guid = 'p:0/demo-3' WHERE ROWID = 4;
UPDATE message SET thread_originator_guid = 'demo-5' WHERE ROWID = 6;
UPDATE message SET date_edited = date + 2 * 60000000000 WHERE ROWID = 7;
INSERT INTO message (ROWID, guid, date, is_from_me, text, associated_message_type, associated_message_guid, associated_message_emoji) VALUES
  (16, 'demo-16', (SELECT now FROM demo_clock) - 150 * 60000000000, 0, 'Reacted 📚 to “Yes! Reading them tonight.”', 2006, 'p:0/demo-6', '📚');
INSERT INTO chat_message_join (chat_id, message_id, message_date) VALUES
  (1, 16, (SELECT date FROM message WHERE ROWID = 16));
-- Receipts: the person's messages sent and delivered, Ada read messages 2
-- and 6 (she sends read receipts), and the person read hers but the latest.
UPDATE message SET is_sent = 1, is_delivered = 1, date_delivered = date + 3000000000
  WHERE is_from_me = 1;
UPDATE message SET date_read = date + 20 * 60000000000 WHERE ROWID IN (2, 6);
UPDATE message SET date_read = date + 5 * 60000000000 WHERE ROWID IN (1, 3, 5);

-- Message 3's photo, on this Mac (scripts/demo-home writes the file), and a
-- link preview Messages keeps beside it, which no reply lists.
INSERT INTO attachment (ROWID, guid, filename, uti, mime_type, transfer_state, is_outgoing, transfer_name, total_bytes, hide_attachment) VALUES
  (1, 'demo-attachment-1', '~/Library/Messages/Attachments/4c/12/DEMO-1/IMG_0042.heic', 'public.heic', 'image/heic', 5, 0, 'IMG_0042.heic', 1843200, 0),
  (2, 'demo-attachment-2', '~/Library/Messages/Attachments/4c/12/DEMO-2/preview.pluginPayloadAttachment', NULL, NULL, 5, 0, 'preview.pluginPayloadAttachment', 2048, 0);
INSERT INTO message_attachment_join (message_id, attachment_id) VALUES (3, 1), (3, 2);
