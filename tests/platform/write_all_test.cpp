// The shared write loop over a fake system write that takes what a script says, call by call.
#include "platform/write_all.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr services::Error no_space = 28;
constexpr services::Error broken = 32;
constexpr long fails = -1;

struct Outcome {
    bool written;
    services::Error error;
    std::string arrived;
    std::vector<std::size_t> asked; // the count of each call
};

// Each entry of takes is one call: how many bytes it takes (at most what is asked), or fails.
Outcome write_with(const std::string& text, const std::vector<long>& takes) {
    Outcome outcome{false, 0, {}, {}};
    std::size_t call = 0;
    outcome.written = services::write_all(
        text.data(), text.size(), no_space, outcome.error,
        [&](const unsigned char* from, std::size_t count, services::Error& error) -> long {
            outcome.asked.push_back(count);
            if (call == takes.size())
                ADD_FAILURE() << "called again after " << call << " calls";
            const long take = call < takes.size() ? takes[call++] : 0;
            if (take < 0) {
                error = broken;
                return -1;
            }
            const auto n = std::min(static_cast<std::size_t>(take), count);
            outcome.arrived.append(reinterpret_cast<const char*>(from), n);
            return static_cast<long>(n);
        });
    return outcome;
}

TEST(WriteAll, GoesOnAfterShortWritesUntilEveryByteHasGone) {
    const Outcome outcome = write_with("0123456789", {3, 1, 100});
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(outcome.arrived, "0123456789");
    EXPECT_EQ(outcome.asked, (std::vector<std::size_t>{10, 7, 6}));
}

TEST(WriteAll, TakesAWriteOfNothingForNoSpaceAndStops) {
    const Outcome outcome = write_with("0123456789", {4, 0});
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.error, no_space);
    EXPECT_EQ(outcome.arrived, "0123");
    EXPECT_EQ(outcome.asked.size(), 2U);
}

TEST(WriteAll, PassesAFailureOnWithItsReason) {
    const Outcome outcome = write_with("0123456789", {2, fails});
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.error, broken);
    EXPECT_EQ(outcome.asked.size(), 2U);
}

TEST(WriteAll, AsksNothingOfTheSystemForNothing) {
    const Outcome outcome = write_with("", {});
    EXPECT_TRUE(outcome.written);
    EXPECT_TRUE(outcome.asked.empty());
}

} // namespace
