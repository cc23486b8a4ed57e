// The engine's name in each build form.
#include <gtest/gtest.h>

#include <string>

#include "frontend/version.h"

namespace {

TEST(EngineName, CarriesTheBuildSuffix) {
#if defined(IS_64BIT)
  EXPECT_EQ(engine_name(), "Varnic " VARNIC_VERSION " 64bit");
#else
  EXPECT_EQ(engine_name(), "Varnic " VARNIC_VERSION);
#endif
  EXPECT_FALSE(engine_authors().empty());
}

}  // namespace
