// The chunked record array behind attempts and events: every way of reaching its records agrees
// with a plain vector, across the sizes where chunks begin and end, in the heap and in an arena.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/ChunkedArray.h"

namespace kelvane {
namespace {

struct Record {
    double time;
    std::uint32_t a;
    std::uint32_t b;
};

void ExpectSame(const ChunkedArray<Record>& array, const std::vector<Record>& want, std::size_t n) {
    ASSERT_EQ(array.size(), want.size()) << n;
    ASSERT_EQ(array.empty(), want.empty()) << n;
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(array[i].time, want[i].time) << n << " at " << i;
    }
    // Forward, with iterators stepping over chunk ends.
    std::size_t i = 0;
    for (const Record& r : array) {
        ASSERT_EQ(r.a, want[i].a) << n << " at " << i;
        ++i;
    }
    ASSERT_EQ(i, want.size());
    // Backward, and jumps.
    auto it = array.end();
    for (std::size_t k = want.size(); k-- > 0;) {
        --it;
        ASSERT_EQ(it->a, want[k].a) << n << " at " << k;
    }
    for (std::size_t k = 0; k < want.size(); k += 7) {
        ASSERT_EQ((array.begin() + static_cast<std::ptrdiff_t>(k))->a, want[k].a);
        ASSERT_EQ(array.begin()[static_cast<std::ptrdiff_t>(k)].a, want[k].a);
        ASSERT_EQ((array.end() - array.begin()), static_cast<std::ptrdiff_t>(want.size()));
    }
    // Chunk by chunk.
    std::vector<Record> joined;
    for (std::size_t c = 0; c < array.ChunkCount(); ++c) {
        const auto [records, count] = array.Chunk(c);
        ASSERT_GT(count, 0u);
        joined.insert(joined.end(), records, records + count);
    }
    ASSERT_EQ(joined.size(), want.size());
    if (!want.empty()) {
        ASSERT_EQ(array.back().a, want.back().a);
        // A search over the sorted times finds each place a vector search finds.
        for (std::size_t k = 0; k < want.size(); k += 3) {
            const auto got = std::lower_bound(array.begin(), array.end(), want[k].time,
                                              [](const Record& r, double t) { return r.time < t; });
            const auto expected = std::lower_bound(want.begin(), want.end(), want[k].time,
                                                   [](const Record& r, double t) { return r.time < t; });
            ASSERT_EQ(got - array.begin(), expected - want.begin());
        }
    }
}

// The room a list holds beyond its records is at most its last chunk: the first chunks double
// (16, 16, 32, 64), the rest hold 128 each.
TEST(ChunkedArray, CapacityIsTheChunksTaken) {
    struct Case {
        std::size_t size;
        std::size_t capacity;
    };
    for (const Case c : {Case{0, 0}, Case{1, 16}, Case{16, 16}, Case{17, 32}, Case{32, 32}, Case{33, 64},
                         Case{65, 128}, Case{128, 128}, Case{129, 256}, Case{257, 384}, Case{1000, 1024}}) {
        ModelArena arena;
        ChunkedArray<Record> array(&arena);
        for (std::size_t i = 0; i < c.size; ++i) array.push_back(Record{static_cast<double>(i), 0, 0});
        EXPECT_EQ(array.capacity(), c.capacity) << c.size;
        // Appending a block takes the same chunks as appending one by one.
        ChunkedArray<Record> appended;
        const std::vector<Record> block(c.size, Record{1.0, 2, 3});
        appended.append(block.data(), block.size());
        EXPECT_EQ(appended.capacity(), c.capacity) << c.size;
    }
}

TEST(ChunkedArray, AgreesWithAVectorAtEverySize) {
    ModelArena arena;
    for (const std::size_t n : {0u, 1u, 15u, 16u, 17u, 32u, 255u, 256u, 257u, 511u, 512u, 1000u, 5000u}) {
        for (ModelArena* where : {static_cast<ModelArena*>(nullptr), &arena}) {
            ChunkedArray<Record> array(where);
            std::vector<Record> want;
            // One at a time for a while, then in runs of different lengths.
            std::size_t i = 0;
            for (; i < n && i < 20; ++i) {
                want.push_back(Record{static_cast<double>(i / 2), static_cast<std::uint32_t>(i), 0});
                array.push_back(want.back());
            }
            for (std::size_t run = 1; i < n; run = run * 3 % 301 + 1) {
                const std::size_t count = std::min(run, n - i);
                const std::size_t from = want.size();
                for (std::size_t k = 0; k < count; ++k, ++i) {
                    want.push_back(Record{static_cast<double>(i / 2), static_cast<std::uint32_t>(i), 1});
                }
                array.append(want.data() + from, count);
            }
            ExpectSame(array, want, n);

            // Copied out, reordered and written back.
            std::vector<Record> out;
            array.CopyTo(out);
            ASSERT_EQ(out.size(), want.size());
            std::reverse(out.begin(), out.end());
            array.CopyFrom(out);
            std::reverse(want.begin(), want.end());
            for (std::size_t k = 0; k < want.size(); ++k) ASSERT_EQ(array[k].a, want[k].a);
        }
    }
}

TEST(ChunkedArray, RecordsStayWhereTheyAreAsTheArrayGrows) {
    ChunkedArray<Record> array;
    array.push_back(Record{1, 1, 1});
    const Record* first = &array[0];
    for (std::uint32_t i = 0; i < 10000; ++i) array.push_back(Record{2, i, i});
    EXPECT_EQ(first, &array[0]);
    EXPECT_EQ(first->a, 1u);
}

// Records written in the arena join the array where they are (a load writes a site's stretch of a
// log once, in the list's memory): every way of reaching the records still agrees with a vector, as
// pushes, appends and adoptions of every length follow each other. A short stretch, or the part of
// one that fills the room left in the last chunk, is copied; the rest is used in place.
TEST(ChunkedArray, AdoptedRecordsAreReachedWhereTheyAre) {
    constexpr std::size_t kMin = ChunkedArray<Record>::kMinAdopted;
    enum class Op { Push, Adopt };
    struct Step {
        Op op;
        std::size_t count;
    };
    const std::vector<std::vector<Step>> cases = {
        {{Op::Adopt, kMin}},
        {{Op::Adopt, kMin - 1}},
        {{Op::Push, 5}, {Op::Adopt, 11 + kMin - 1}},  // the room filled, the rest too short
        {{Op::Push, 5}, {Op::Adopt, 100}},
        {{Op::Push, 16}, {Op::Adopt, kMin}, {Op::Push, 1}},  // a full first chunk: nothing to fill
        {{Op::Adopt, 40}, {Op::Push, 1}, {Op::Adopt, 50}, {Op::Push, 200}, {Op::Adopt, kMin}},
        {{Op::Push, 100},
         {Op::Adopt, 300},
         {Op::Push, 300},
         {Op::Adopt, 33},
         {Op::Adopt, 7},
         {Op::Adopt, 64}},
        {{Op::Adopt, 1000}, {Op::Adopt, 1000}, {Op::Push, 129}},
    };
    for (std::size_t n = 0; n < cases.size(); ++n) {
        ModelArena arena;
        ChunkedArray<Record> array(&arena);
        std::vector<Record> want;
        std::vector<std::pair<std::size_t, const Record*>> inPlace;  // index, where it must be
        std::uint32_t next = 0;
        for (const Step& step : cases[n]) {
            const std::size_t before = array.size();
            const std::size_t room = array.capacity() - before;
            auto* records = static_cast<Record*>(arena.Allocate(step.count * sizeof(Record)));
            for (std::size_t k = 0; k < step.count; ++k, ++next) {
                records[k] = Record{static_cast<double>(next / 3), next, 7};
                want.push_back(records[k]);
            }
            if (step.op == Op::Push) {
                for (std::size_t k = 0; k < step.count; ++k) array.push_back(records[k]);
                continue;
            }
            array.adopt(records, step.count);
            const std::size_t filled = std::min(room, step.count);
            if (step.count - filled >= kMin) {
                for (std::size_t k = filled; k < step.count; ++k)
                    inPlace.emplace_back(before + k, records + k);
            }
        }
        ExpectSame(array, want, n);
        EXPECT_GE(array.capacity(), array.size()) << n;
        for (const auto& [index, where] : inPlace) ASSERT_EQ(&array[index], where) << n << " at " << index;
        // Each record lies in the chunk ChunkOf names.
        for (std::size_t i = 0; i < want.size(); ++i) {
            const auto [records, count] = array.Chunk(array.ChunkOf(i));
            ASSERT_TRUE(&array[i] >= records && &array[i] < records + count) << n << " at " << i;
        }
        // Sorted through the iterators (as attempts are, when a log goes back in time), and copied
        // out and back.
        std::sort(array.begin(), array.end(), [](const Record& a, const Record& b) { return a.a > b.a; });
        std::sort(want.begin(), want.end(), [](const Record& a, const Record& b) { return a.a > b.a; });
        ExpectSame(array, want, n);
        std::vector<Record> out;
        array.CopyTo(out);
        std::reverse(out.begin(), out.end());
        array.CopyFrom(out);
        for (std::size_t k = 0; k < want.size(); ++k) ASSERT_EQ(array[k].a, want[want.size() - 1 - k].a) << n;
    }
}

// Without an arena an array owns its chunks, so nothing is adopted: the records are copied.
TEST(ChunkedArray, AnArrayOnTheHeapCopiesWhatItIsGiven) {
    ChunkedArray<Record> array;
    std::vector<Record> records(100, Record{1, 2, 3});
    array.adopt(records.data(), records.size());
    ASSERT_EQ(array.size(), 100u);
    EXPECT_NE(&array[50], &records[50]);
    records[50].a = 9;
    EXPECT_EQ(array[50].a, 2u);
}

TEST(ModelArena, BlocksAreAlignedAndApart) {
    ModelArena arena;
    std::vector<char*> blocks;
    for (std::size_t bytes : {1u, 64u, 100u, 4096u, 3u << 20, 10u}) {
        auto* p = static_cast<char*>(arena.Allocate(bytes));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
        std::fill(p, p + bytes, static_cast<char>(blocks.size()));
        blocks.push_back(p);
    }
    // Each block still holds what was written into it.
    EXPECT_EQ(blocks[0][0], 0);
    EXPECT_EQ(blocks[3][4095], 3);
    EXPECT_EQ(blocks[4][(3u << 20) - 1], 4);
    EXPECT_EQ(blocks[5][9], 5);
}

}  // namespace
}  // namespace kelvane
