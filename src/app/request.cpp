#include "app/request.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/stop.h"

namespace msgbridge {

std::optional<Request> parseRequest(std::string_view bytes) {
  if (bytes.empty()) return Request::object();
  // No JSON text holds a zero byte, but the reader takes one for the end of
  // its input and would accept whatever came after it.
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  try {
    // A parse failure comes back as a discarded value, which is no object.
    Request parsed = Request::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) return std::nullopt;
    return parsed;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // whatever the reader refuses is no request
  }
}

Request readInput() {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      stop(Stop::badInput);  // an input that cannot be read is no request
    }
  }
  std::optional<Request> request = parseRequest(bytes);
  if (!request) stop(Stop::badInput);
  return std::move(*request);
}

}  // namespace msgbridge
