// The engine's name and version as the banner and "id name" show them.
#include "frontend/version.h"

// The build passes the version (CMakeLists.txt, VARNIC_VERSION).
#ifndef VARNIC_VERSION
#error "VARNIC_VERSION is not defined"
#endif

namespace {

// Plain character arrays: constant-initialised, so engine_name() is right even when
// called from another file's static initialisation.
const char AppName[] = "Varnic";
const char EngineVersion[] = VARNIC_VERSION;

#if defined(IS_64BIT)
const char BuildSuffix[] = " 64bit";
#else
const char BuildSuffix[] = "";
#endif

}  // namespace

const std::string engine_name() { return std::string(AppName) + " " + EngineVersion + BuildSuffix; }

const std::string& engine_authors() {
  static const std::string authors = "the Varnic developers";
  return authors;
}
