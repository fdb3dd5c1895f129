-- Messages' own trigger: a message's join rows follow a change of its date.
-- A store that carries it is read through the join index of store_layout.sql.
CREATE TRIGGER update_message_date_after_update_on_message AFTER UPDATE OF date ON message
BEGIN
  UPDATE chat_message_join SET message_date = NEW.date
  WHERE message_id = NEW.ROWID AND message_date != NEW.date;
END;
