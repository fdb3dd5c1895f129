#pragma once

// The C interface of msgbridge_phone, the module that holds the phone number
// library. The library (with protocol buffers, regular expressions and a
// second ICU) takes longer to load and start than a whole job without it, so
// it sits in a module of its own that the contacts stand-in loads on the
// first lookup that needs it. C, so that nothing of either side's C++ runtime
// crosses: the executable may carry its own.

#include <stddef.h>

extern "C" {

// Raised whenever the functions below change; a module that answers another
// version is not used.
#define MSGBRIDGE_PHONE_INTERFACE_VERSION 1

// int msgbridge_phone_interface_version(void)
#define MSGBRIDGE_PHONE_VERSION_SYMBOL "msgbridge_phone_interface_version"
typedef int (*msgbridge_phone_version_fn)(void);

// long msgbridge_phone_meaning(text, length, region, national, capacity, country)
//
// Reads the number `text` (UTF-8, `length` bytes) in `region` (two capital
// letters, or "" for none) and gives what it means: the digits of its
// national significant number, and its country calling code when the text
// gave one (0 when it did not). A number the library cannot read means its
// digits as written, with no country code. Writes at most `capacity` digits
// to `national` (not terminated) and the code to `*country`. Returns the
// count of digits, which may exceed `capacity` (call again with more room),
// or -1 when the text means no number at all.
#define MSGBRIDGE_PHONE_MEANING_SYMBOL "msgbridge_phone_meaning"
typedef long (*msgbridge_phone_meaning_fn)(const char* text, size_t length, const char* region,
                                           char* national, size_t capacity, int* country);

}  // extern "C"
