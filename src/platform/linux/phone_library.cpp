#include "platform/linux/phone_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>

namespace msgbridge::platform {
namespace {

namespace fs = std::filesystem;

// The folder of the running executable, read from /proc so that it holds
// wherever the executable was started from; nothing when it cannot be read.
std::optional<fs::path> executableFolder() {
  std::array<char, 4096> target{};
  const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
  return fs::path(std::string(target.data(), static_cast<std::size_t>(length))).parent_path();
}

}  // namespace

std::optional<PhoneLibrary> PhoneLibrary::load(const fs::path& module) {
  // Everything is bound now, so that a module that cannot work is refused
  // here rather than failing later; its symbols stay out of the global scope.
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::nullopt;
  auto version = reinterpret_cast<msgbridge_phone_version_fn>(
      ::dlsym(handle, MSGBRIDGE_PHONE_VERSION_SYMBOL));
  auto meaning = reinterpret_cast<msgbridge_phone_meaning_fn>(
      ::dlsym(handle, MSGBRIDGE_PHONE_MEANING_SYMBOL));
  // A module refused stays loaded too, as any loaded module does.
  if (version == nullptr || meaning == nullptr || version() != MSGBRIDGE_PHONE_INTERFACE_VERSION) {
    return std::nullopt;
  }
  return PhoneLibrary(meaning);
}

const PhoneLibrary* PhoneLibrary::besideExecutable() {
  static const std::optional<PhoneLibrary> library = [] {
    std::optional<fs::path> folder = executableFolder();
    return folder ? load(*folder / moduleName) : std::nullopt;
  }();
  return library ? &*library : nullptr;
}

std::optional<PhoneMeaning> PhoneLibrary::meaning(std::string_view text,
                                                  const std::string& region) const {
  // A national significant number has at most 17 digits; digits taken as
  // written may be more, and then the call is made again with room for them.
  PhoneMeaning result;
  result.national.resize(24);
  for (;;) {
    const long count = meaning_(text.data(), text.size(), region.c_str(), result.national.data(),
                                result.national.size(), &result.country);
    if (count < 0) return std::nullopt;
    const auto needed = static_cast<std::size_t>(count);
    const bool fitted = needed <= result.national.size();
    result.national.resize(needed);
    if (fitted) return result;
  }
}

}  // namespace msgbridge::platform
