#include "store/newest_key.h"

namespace msgbridge {

std::int64_t newestMessageKey(const Texts& texts) {
  const Rows rows = texts.must(newestKeySql);
  const std::int64_t* newest = rows.empty() ? nullptr : column<std::int64_t>(rows.front(), 0);
  return newest != nullptr ? *newest : 0;
}

}  // namespace msgbridge
