// Edits and unsends as macOS 26 records them. An edited message keeps its
// key, guid, date and current text; date_edited is the time of its last
// edit, and message_summary_info, a binary property list, holds "otr" (each
// body part's range in the text, by part) and "ec" (each edited part's
// versions, oldest first: the time, in seconds since 2001, and the archived
// text). An unsent one loses its text and archive, is empty, has no parts
// left, and its summary says who unsent it ("amc"), that it was unsent
// ("ust"), the parts edited out ("ep"), the parts it had ("otr") and the
// parts unsent ("rp"); date_edited is stamped, date_retracted stays 0.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "generator.h"
#include "support/archive_builder.h"
#include "support/property_list_builder.h"

namespace msgbridge::bench {
namespace {

namespace plist = testing::plist;

// Messages allows edits within 15 minutes of sending, unsends within 2.
constexpr std::int64_t editWindow = 15 * 60 * nanos;
constexpr std::int64_t unsendWindow = 2 * 60 * nanos;

plist::PropertyList textRanges(std::int64_t length) {
  return plist::dictionary(
      {{"0", plist::dictionary({{"le", plist::integer(length)}, {"lo", plist::integer(0)}})}});
}

double secondsSince2001(std::int64_t ns) { return static_cast<double>(ns) / nanos; }

std::string archived(const std::string& text) {
  const Bytes bytes = testing::archivedText(text, testing::LengthForm::shortest,
                                            testing::ClassChain::immutable, std::nullopt);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// A text of an iMessage chat since macOS 13: one in 100 edited, three in
// 1,000 unsent, from either side.
void Generator::editOrUnsend(DrawnMessage& drawn, const std::string& body, std::int64_t when) {
  MessageRow& m = drawn.row;
  const double r = random_.unit();
  if (r < 0.003) {
    m.dateEdited = when + random_.between(3, unsendWindow / nanos) * nanos;
    m.text.reset();
    m.attributedBody.reset();
    m.isEmpty = 1;
    m.partCount = 0;
    m.messageSummaryInfo = testing::binaryPropertyList(plist::dictionary({
        {"amc", plist::integer(1)},
        {"ust", plist::boolean(true)},
        {"ep", plist::array({plist::integer(0)})},
        {"otr", textRanges(utf16Length(body))},
        {"rp", plist::array({plist::integer(0)})},
    }));
  } else if (r < 0.013) {
    // Mostly once, some twice, a few up to the five times allowed.
    const double times = random_.unit();
    const std::int64_t edits = times < 0.75 ? 1 : times < 0.9 ? 2 : random_.between(3, 5);
    std::vector<std::pair<std::int64_t, std::string>> versions{{when, ""}};
    for (std::int64_t k = 0; k < edits; ++k) {
      const std::int64_t after = versions.back().first + random_.between(5, 150) * nanos;
      versions.emplace_back(std::min(after, when + editWindow - nanos), "");
    }
    for (std::size_t k = 0; k + 1 < versions.size(); ++k) {
      versions[k].second = text(1 + random_.below(8));
    }
    versions.back().second = body;
    std::vector<plist::PropertyList> events;
    for (const auto& [at, version] : versions) {
      events.push_back(plist::dictionary(
          {{"d", plist::real(secondsSince2001(at))}, {"t", plist::data(archived(version))}}));
    }
    m.dateEdited = versions.back().first;
    m.messageSummaryInfo = testing::binaryPropertyList(plist::dictionary({
        {"otr", textRanges(utf16Length(body))},
        {"ec", plist::dictionary({{"0", plist::array(std::move(events))}})},
    }));
  }
}

}  // namespace msgbridge::bench
