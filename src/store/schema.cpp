#include "store/schema.h"

#include <string>

#include "store/layout.h"

namespace msgbridge {
namespace {

constexpr std::string_view columnSql =
    "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE BINARY";

}  // namespace

std::optional<bool> hasColumn(const Texts& texts, std::string_view table,
                              std::string_view column) {
  const std::optional<Rows> rows = texts.rows(columnSql, {std::string(table), std::string(column)});
  if (!rows) return std::nullopt;
  return !rows->empty();
}

std::optional<std::set<std::string, std::less<>>> columnsOf(const Texts& texts,
                                                            std::string_view table) {
  const std::optional<Rows> rows = texts.rows(tableColumnsSql, {std::string(table)});
  if (!rows) return std::nullopt;
  std::set<std::string, std::less<>> names;
  for (const Row& row : *rows) {
    if (const auto* name = column<std::string>(row, 0)) names.insert(*name);
  }
  return names;
}

Scheduling schedulingOf(const Texts& texts) {
  return hasColumn(texts, "message", "schedule_type").value_or(false) ? Scheduling::recorded
                                                                     : Scheduling::unrecorded;
}

}  // namespace msgbridge
