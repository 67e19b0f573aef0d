// The first interrupt only raises the flag while a StopOnInterrupt lives.
#include "util/platform/interrupt.h"

#include <gtest/gtest.h>

#include <csignal>

namespace krn::platform {
namespace {

#ifndef _WIN32
TEST(StopOnInterrupt, TheFirstInterruptRaisesTheFlag) {
  for (const int signal : {SIGINT, SIGTERM}) {
    StopOnInterrupt stop;
    EXPECT_FALSE(stop.stopped());
    std::raise(signal);
    EXPECT_TRUE(stop.stopped()) << signal;
  }
}
#endif

}  // namespace
}  // namespace krn::platform
