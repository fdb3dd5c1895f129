// The module msgbridge_phone: libphonenumber behind the C interface of
// phone_module.h. Built as a shared module beside the executable; only the
// two functions below are visible.

#include "platform/linux/phone_module.h"

#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <string>

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// Read in the region when there is one; a number the library cannot read
// (no region and no "+", or no valid number at all) is its digits as written.
long meaning(const std::string& text, const char* region, std::string& national, int& country) {
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  PhoneNumber number;
  // "ZZ" is the library's unknown region: it reads only numbers with "+".
  if (util.ParseAndKeepRawInput(text, *region == '\0' ? "ZZ" : region, &number) ==
      PhoneNumberUtil::NO_PARSING_ERROR) {
    util.GetNationalSignificantNumber(number, &national);
    // The region's code is a guess; one the text wrote (with "+", an
    // international prefix, or plainly in front) is not.
    const bool guessed = number.country_code_source() == PhoneNumber::FROM_DEFAULT_COUNTRY;
    country = guessed ? 0 : number.country_code();
    return static_cast<long>(national.size());
  }
  national = text;
  util.NormalizeDigitsOnly(&national);
  country = 0;
  return national.empty() ? -1 : static_cast<long>(national.size());
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int msgbridge_phone_interface_version(void) {
  return MSGBRIDGE_PHONE_INTERFACE_VERSION;
}

__attribute__((visibility("default"))) long msgbridge_phone_meaning(const char* text, size_t length,
                                                                    const char* region,
                                                                    char* national, size_t capacity,
                                                                    int* country) {
  // Nothing may escape through the C boundary, an exception least of all.
  try {
    std::string digits;
    int code = 0;
    const long count = meaning(std::string(text, length), region, digits, code);
    if (count >= 0) {
      std::copy_n(digits.data(), std::min(digits.size(), capacity), national);
      *country = code;
    }
    return count;
  } catch (...) {
    return -1;
  }
}

}  // extern "C"
