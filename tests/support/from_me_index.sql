-- Messages' columns of a few values and its index that keeps is_from_me
-- second behind one of them. A store that carries it, and the join index of
-- store_layout.sql, is searched for the people written to chat by chat.
ALTER TABLE message ADD COLUMN is_read INTEGER DEFAULT 0;
ALTER TABLE message ADD COLUMN is_finished INTEGER DEFAULT 1;
CREATE INDEX message_idx_is_read ON message (is_read, is_from_me, is_finished);
