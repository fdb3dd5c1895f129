#include "store/schema.h"

#include <string>

namespace msgbridge {

std::optional<bool> hasColumn(const Texts& texts, std::string_view table,
                              std::string_view column) {
  const Texts::Columns* names = texts.columnsOf(table);
  if (names == nullptr) return std::nullopt;
  return names->contains(column);
}

std::optional<std::set<std::string, std::less<>>> columnsOf(const Texts& texts,
                                                            std::string_view table) {
  const Texts::Columns* names = texts.columnsOf(table);
  if (names == nullptr) return std::nullopt;
  return *names;
}

Scheduling schedulingOf(const Texts& texts) {
  return hasColumn(texts, "message", "schedule_type").value_or(false) ? Scheduling::recorded
                                                                     : Scheduling::unrecorded;
}

}  // namespace msgbridge
