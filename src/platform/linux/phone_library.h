#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/phone_module.h"

namespace msgbridge::platform {

// What a phone number means: the digits of its national significant number,
// and its country calling code when the text gave one (0 when it did not).
struct PhoneMeaning {
  std::string national;
  int country = 0;

  bool operator==(const PhoneMeaning&) const = default;
};

// The phone number library, reached through its module (phone_module.h).
// A loaded module stays loaded until the process ends: a library that
// registered exit handlers cannot safely be unloaded.
class PhoneLibrary {
 public:
  // The module's file name; it is built beside the executable.
  static constexpr std::string_view moduleName = "msgbridge_phone.so";

  // Loads the module at the path; nothing when it cannot be loaded, lacks
  // a function or answers another interface version.
  [[nodiscard]] static std::optional<PhoneLibrary> load(const std::filesystem::path& module);

  // The module beside the running executable, loaded on the first call;
  // null, then and later, when it cannot be loaded.
  static const PhoneLibrary* besideExecutable();

  // What the text means when read in the region ("" for none); nothing
  // when it means no number.
  [[nodiscard]] std::optional<PhoneMeaning> meaning(std::string_view text,
                                                    const std::string& region) const;

 private:
  explicit PhoneLibrary(msgbridge_phone_meaning_fn meaning) : meaning_(meaning) {}

  msgbridge_phone_meaning_fn meaning_;
};

}  // namespace msgbridge::platform
