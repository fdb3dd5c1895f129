#pragma once

#include "app/request.h"

namespace msgbridge {

// The jobs that take a request. Each ends the run itself: with a reply
// through answer, or with a Stop status.

// The people lately written to, newest first, with names when allowed.
[[noreturn]] void recentJob(const Request& in);
// A summary of the latest message of each given conversation.
[[noreturn]] void threadsJob(const Request& in);
// The latest messages of one conversation, oldest first.
[[noreturn]] void readJob(const Request& in);
// Sends a text into an existing conversation and confirms it from the store.
[[noreturn]] void sendJob(const Request& in);
// Streams what the store records in the one-to-one conversations, a line
// each, for as long as it runs.
[[noreturn]] void watchJob(const Request& in);

}  // namespace msgbridge
