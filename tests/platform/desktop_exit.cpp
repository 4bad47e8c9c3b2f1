#include <gtest/gtest.h>
TEST(DesktopExit, Placeholder) {}
