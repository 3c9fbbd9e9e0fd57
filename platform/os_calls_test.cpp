// The fault injection of the system-call table: the armed call fails, the
// others pass through, and clearing restores normal service.
#include "platform/os_calls.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

TEST(OsCalls, NthCallFailsWithTheArmedErrorOnly) {
  os_fault_clear();
  os_fault_arm(OsCall::Open, 2, OS_EIO);
  const int fd1 = os_calls.open("/dev/null", O_RDONLY, 0);
  ASSERT_GE(fd1, 0);
  EXPECT_EQ(os_calls.open("/dev/null", O_RDONLY, 0), -1);
  EXPECT_EQ(os_last_errno(), OS_EIO);
  const int fd3 = os_calls.open("/dev/null", O_RDONLY, 0);
  EXPECT_GE(fd3, 0);
  EXPECT_EQ(os_fault_calls(OsCall::Open), 3);
  EXPECT_EQ(os_fault_fired(), 1);
  os_calls.close(fd1);
  os_calls.close(fd3);
  os_fault_clear();
}

TEST(OsCalls, RepeatingFaultFailsEveryLaterCallUntilCleared) {
  os_fault_clear();
  os_fault_arm(OsCall::Open, 1, OS_ENOSPC, true);
  EXPECT_EQ(os_calls.open("/dev/null", O_RDONLY, 0), -1);
  EXPECT_EQ(os_calls.open("/dev/null", O_RDONLY, 0), -1);
  os_fault_clear();
  const int fd = os_calls.open("/dev/null", O_RDONLY, 0);
  EXPECT_GE(fd, 0);
  os_calls.close(fd);
}
