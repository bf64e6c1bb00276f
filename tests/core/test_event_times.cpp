// Event times as the event lists keep them: bit for bit, the special values of a double included,
// and matched by exact time however a list finds an event.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/EventList.h"

namespace kelvane {
namespace {

std::uint64_t BitsOf(TDateTime time) { return std::bit_cast<std::uint64_t>(time); }
TDateTime TimeOf(std::uint64_t bits) { return std::bit_cast<TDateTime>(bits); }

const TDateTime kNegativeZero = TimeOf(0x8000000000000000u);
const TDateTime kNaN = TimeOf(0x7FF8000000000123u);  // quiet, with a payload

// Times a detour through arithmetic or a changed layout would disturb: both zeros, NaNs of either
// sign with payloads (one signalling), the infinities, the smallest denormal, the largest value.
const std::vector<TDateTime> kSpecialTimes = {
    0.0,
    kNegativeZero,
    kNaN,
    TimeOf(0xFFF800000000BEEFu),
    TimeOf(0x7FF0000000000001u),
    std::numeric_limits<TDateTime>::infinity(),
    -std::numeric_limits<TDateTime>::infinity(),
    std::numeric_limits<TDateTime>::denorm_min(),
    -std::numeric_limits<TDateTime>::max(),
};

TEST(EventTimes, EveryBitPatternComesBackExactly) {
    for (const TDateTime t : kSpecialTimes) {
        SCOPED_TRACE(std::to_string(BitsOf(t)));
        TAlUnitAlarm event(t, 0x5);
        EXPECT_EQ(BitsOf(event.Time), BitsOf(t));
        TAlUnitAlarm assigned;
        EXPECT_EQ(BitsOf(assigned.Time), 0u);
        assigned.Time = t;
        EXPECT_EQ(BitsOf(assigned.Time), BitsOf(t));

        // Through a list: appended alone, and after a batch that fills more than one chunk.
        EventList list;
        list.Add(0x1, t);
        std::vector<TAlUnitAlarm> batch;
        for (int i = 0; i < 40; ++i) batch.emplace_back(1000.0 + i, 0x2);
        batch.emplace_back(t, 0x4);
        list.AddAll(batch.data(), batch.size());
        EXPECT_EQ(BitsOf(list.At(0).Time), BitsOf(t));
        // A time equal to nothing (NaN) is another event; any other time merges with the first.
        const bool nan = t != t;
        EXPECT_EQ(list.Count(), nan ? 42 : 41);
        EXPECT_EQ(list.At(0).Bits, nan ? 0x1u : 0x5u);
        EXPECT_EQ(BitsOf(list.At(list.Count() - 1).Time), nan ? BitsOf(t) : BitsOf(1039.0));
    }
}

// The times added before +0.0 joins the event at -0.0, and the way the list finds that event.
struct ZeroCase {
    const char* name;
    std::vector<TDateTime> times;
    bool batch;  // added with AddAll rather than one by one
};

std::vector<TDateTime> Around(int from, int to) {
    std::vector<TDateTime> times;
    for (int i = from; i <= to; ++i) times.push_back(i == 0 ? kNegativeZero : TDateTime(i));
    return times;
}

std::vector<TDateTime> Concat(std::vector<TDateTime> a, const std::vector<TDateTime>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// -0.0 and +0.0 are one time: they merge into one event, which keeps the time it was added with,
// through sorting and whichever search finds it. A NaN time never matches, not even itself.
TEST(EventTimes, ZerosMergeAndNaNsStaySeparateHoweverFound) {
    const ZeroCase cases[] = {
        {"the newest event", {kNegativeZero}, false},
        {"a short list", Around(-1, 1), false},
        {"a long list in order (binary search)", Around(-20, 20), false},
        {"a long list out of order (hash index)", Concat(Around(1, 20), Around(-20, 0)), false},
        {"a batch out of order", Concat(Around(1, 20), Around(-20, 0)), true},
    };
    for (const ZeroCase& c : cases) {
        SCOPED_TRACE(c.name);
        EventList list;
        if (c.batch) {
            std::vector<TAlUnitAlarm> events;
            for (const TDateTime t : c.times) events.emplace_back(t, 0x1);
            list.AddAll(events.data(), events.size());
        } else {
            for (const TDateTime t : c.times) list.Add(0x1, t);
        }
        const int count = list.Count();
        ASSERT_EQ(count, static_cast<int>(c.times.size()));
        const auto zeroBits = [&] {
            std::uint32_t bits = 0;
            for (const TAlUnitAlarm& e : list.Items()) bits |= e.Time == 0.0 ? e.Bits : 0;
            return bits;
        };

        const TAlUnitAlarm& merged = list.Add(0x2, 0.0);
        EXPECT_EQ(BitsOf(merged.Time), BitsOf(kNegativeZero));
        EXPECT_EQ(list.Count(), count);
        EXPECT_EQ(zeroBits(), 0x3u);

        list.Sort();
        EXPECT_EQ(list.BitsIn(0.0, 0.0), 0x3u);
        EXPECT_EQ(list.BitsIn(kNegativeZero, kNegativeZero), 0x3u);
        for (int i = 1; i < list.Count(); ++i) EXPECT_LT(list.At(i - 1).Time, list.At(i).Time);
        EXPECT_EQ(BitsOf(list.Add(0x4, 0.0).Time), BitsOf(kNegativeZero));
        EXPECT_EQ(list.Count(), count);

        // NaNs are appended every time, the list found by exact time all the same afterwards.
        const TAlUnitAlarm nans[] = {{kNaN, 0x8}, {kNaN, 0x10}};
        list.AddAll(nans, 2);
        list.Add(0x20, kNaN);
        ASSERT_EQ(list.Count(), count + 3);
        for (int i = count; i < count + 3; ++i) EXPECT_EQ(BitsOf(list.At(i).Time), BitsOf(kNaN));
        list.Add(0x40, 0.0);
        EXPECT_EQ(list.Count(), count + 3);
        EXPECT_EQ(zeroBits(), 0x47u);
    }
}

}  // namespace
}  // namespace kelvane
