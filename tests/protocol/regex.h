// <regex> for the protocol tests. In the sanitizer builds GCC 12 reports a false
// "may be used uninitialized" inside the library's own regex compiler; the warning
// is silenced for the library's code alone.
#ifndef VARNIC_TESTS_PROTOCOL_REGEX_H
#define VARNIC_TESTS_PROTOCOL_REGEX_H

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

#endif
