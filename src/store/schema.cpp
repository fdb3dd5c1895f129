#include "store/schema.h"

#include <string>

namespace msgbridge {

std::optional<bool> hasColumn(const Texts& texts, std::string_view table,
                              std::string_view column) {
  const std::optional<std::set<std::string, std::less<>>> names = texts.columnsOf(table);
  if (!names) return std::nullopt;
  return names->contains(column);
}

std::optional<std::set<std::string, std::less<>>> columnsOf(const Texts& texts,
                                                            std::string_view table) {
  return texts.columnsOf(table);
}

Scheduling schedulingOf(const Texts& texts) {
  return hasColumn(texts, "message", "schedule_type").value_or(false) ? Scheduling::recorded
                                                                     : Scheduling::unrecorded;
}

}  // namespace msgbridge
