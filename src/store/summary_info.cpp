#include "store/summary_info.h"

#include <algorithm>
#include <string>

#include "platform/property_list.h"
#include "text/reaction_target.h"

namespace msgbridge {
namespace {

using platform::PropertyList;

const PropertyList* entry(const PropertyList& dictionary, std::string_view key) {
  for (const auto& [name, value] : dictionary.entries) {
    if (name == key) return &value;
  }
  return nullptr;
}

// A part index as Messages writes one, a small number; anything else is
// none.
std::optional<std::int64_t> partOf(std::int64_t number) {
  if (number < 0 || number >= mostParts) return std::nullopt;
  return number;
}
std::optional<std::int64_t> partOf(const std::string& key) {
  if (key.empty() || key.size() > 2 ||
      !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return partOf(std::stoll(key));
}

void sortOnce(std::vector<std::int64_t>& numbers) {
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
}

}  // namespace

std::optional<SummaryInfo> summaryInfo(std::span<const std::uint8_t> bytes) {
  const std::optional<PropertyList> list = platform::readPropertyList(bytes);
  if (!list || list->kind != PropertyList::Kind::dictionary) return std::nullopt;
  SummaryInfo info;
  if (const PropertyList* otr = entry(*list, "otr");
      otr != nullptr && otr->kind == PropertyList::Kind::dictionary) {
    for (const auto& [key, value] : otr->entries) {
      if (const std::optional<std::int64_t> part = partOf(key)) info.parts.push_back(*part);
    }
  }
  if (const PropertyList* rp = entry(*list, "rp");
      rp != nullptr && rp->kind == PropertyList::Kind::array) {
    for (const PropertyList& item : rp->items) {
      if (item.kind != PropertyList::Kind::integer) continue;
      if (const std::optional<std::int64_t> part = partOf(item.integer)) {
        info.retracted.push_back(*part);
      }
    }
  }
  if (const PropertyList* ec = entry(*list, "ec");
      ec != nullptr && ec->kind == PropertyList::Kind::dictionary) {
    info.edited = !ec->entries.empty();
  }
  sortOnce(info.parts);
  sortOnce(info.retracted);
  return info;
}

}  // namespace msgbridge
