#pragma once

#include <string>

#include "store/latest.h"

namespace msgbridge {

// The fixed SQL of the reading jobs, in one place so that the benchmarks
// run exactly what the jobs run.

// recent: one-to-one chats with a message since ?1, merged by identifier,
// in which the user wrote at least once then; newest first.
const std::string& recentStatement();

// threads: the latest message's is_from_me, date and ROWID.
const LatestStatements& threadsStatements();

// read: a message's ROWID, is_from_me, date, cache_has_attachments, text and
// attributedBody.
const LatestStatements& readStatements();

}  // namespace msgbridge
