// The engine's name as the banner and "id name" show it.
#ifndef VARNIC_FRONTEND_VERSION_H
#define VARNIC_FRONTEND_VERSION_H

#include <string>

// "Varnic <version>", plus " 64bit" in the 64-bit build.
const std::string engine_name();

// The authors' line shown after the name in the banner and after "id author ".
const std::string& engine_authors();

#endif
