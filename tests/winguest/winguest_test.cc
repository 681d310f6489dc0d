#include <gtest/gtest.h>
TEST(Winguest, Placeholder) {}
