// Stopping a load from outside through a CancelToken: before anything is read, part way through a
// file read in one pass or in parallel parts, while faulty lines are put to the user, and while a read
// waits on a FIFO. A cancelled load throws LoadCancelled and leaves no thread behind; the prompt's own
// OK/Cancel keeps its meaning.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "log/BrelLogParser.h"
#include "model/AlarmSite.h"
#include "platform/CancelToken.h"
#include "platform/LoadCancelled.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvane {
namespace {

using test::PromptRecorder;
using test::TempLog;

// Attempts at a few sites, a faulty unit line every faultEvery attempts (0: none).
std::string MakeLog(int attempts, int faultEvery = 0) {
    std::string log;
    for (int a = 0; a < attempts; ++a) {
        char header[96];
        std::snprintf(header, sizeof header,
                      "*** [0001] %02d/11/2006 %02d:%02d:00 Site: D:\\Logs\\Site%d\\\n", 1 + a % 28, a % 24,
                      a % 60, a % 7);
        log += header;
        log += "Unit 3 alarms: \"SENSOR FAILURE\",\"LOW TEMPERATURE\"\n";
        if (faultEvery > 0 && a % faultEvery == faultEvery - 1) log += "Unit 4 alarms: \"BOGUS\"\n";
        log += "Online: 125\n";
    }
    return log;
}

// How a test's parser reads the file: in one pass, or in small parts on several threads.
struct Mode {
    const char* name;
    int threads;
};
constexpr Mode kModes[] = {{"one pass", 1}, {"parallel", 3}};

void Configure(TBrelLogParser& parser, const Mode& mode) { parser.SetParallelism(mode.threads, 1, 4096); }

// Success when the call throws LoadCancelled with its message.
template <typename F>
::testing::AssertionResult ThrowsCancelled(F&& f) {
    try {
        f();
    } catch (const LoadCancelled& e) {
        if (std::string(e.what()) == "Load cancelled") return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "message \"" << e.what() << "\"";
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "threw something else: " << e.what();
    }
    return ::testing::AssertionFailure() << "threw nothing";
}

TEST(CancelLoad, ATokenAlreadyCancelledStopsTheLoadBeforeAnyLine) {
    TempLog log(MakeLog(2000, 5));
    for (const Mode& mode : kModes) {
        CancelToken cancel;
        cancel.Cancel();
        PromptRecorder prompts;
        TBrelLogParser parser(Locale::Default(), prompts.Callback());
        Configure(parser, mode);
        parser.SetCancel(&cancel);
        TAlSiteList sites;
        EXPECT_TRUE(ThrowsCancelled([&] { parser.ParseFile(log.Path(), sites); })) << mode.name;
        EXPECT_TRUE(prompts.prompts.empty()) << mode.name;
        EXPECT_EQ(sites.Count(), 0) << mode.name;
        EXPECT_TRUE(ThrowsCancelled([&] { parser.ParseText("*** [0001] x\n", sites); })) << mode.name;
    }
}

TEST(CancelLoad, ProgressCancellingPartWayStopsOnePassAndParallelLoads) {
    const std::string text = MakeLog(20000);
    TempLog log(text);
    for (const Mode& mode : kModes) {
        CancelToken cancel;
        std::uint64_t lastSeen = 0;
        TBrelLogParser parser;
        Configure(parser, mode);
        parser.SetCancel(&cancel);
        parser.SetProgress([&](std::uint64_t done, std::uint64_t) {
            lastSeen = done;
            if (done > 0) cancel.Cancel();
        });
        TAlSiteList sites;
        EXPECT_TRUE(ThrowsCancelled([&] { parser.ParseFile(log.Path(), sites); })) << mode.name;
        EXPECT_LT(lastSeen, text.size()) << mode.name << ": the load ran to its end";
    }
}

TEST(CancelLoad, CancellingWhileFaultyLinesArePromptedAsksNoMore) {
    TempLog log(MakeLog(3000, 50));
    for (const Mode& mode : kModes) {
        CancelToken cancel;
        int asked = 0;
        // The user's OK goes on as ever; the token, raised meanwhile, stops the load.
        TBrelLogParser parser(Locale::Default(), [&](const std::string&, const std::string&) {
            if (++asked == 3) cancel.Cancel();
            return true;
        });
        Configure(parser, mode);
        parser.SetCancel(&cancel);
        TAlSiteList sites;
        EXPECT_TRUE(ThrowsCancelled([&] { parser.ParseFile(log.Path(), sites); })) << mode.name;
        EXPECT_EQ(asked, 3) << mode.name;
    }
}

TEST(CancelLoad, AParserLoadsWholeAgainOnceItsTokenIsReset) {
    TempLog log(MakeLog(3000, 40));
    for (const Mode& mode : kModes) {
        CancelToken cancel;
        TBrelLogParser parser;
        Configure(parser, mode);
        parser.SetCancel(&cancel);
        parser.SetProgress([&](std::uint64_t, std::uint64_t) { cancel.Cancel(); });
        TAlSiteList dropped;
        EXPECT_TRUE(ThrowsCancelled([&] { parser.ParseFile(log.Path(), dropped); })) << mode.name;

        cancel.Reset();
        parser.SetProgress({});
        TAlSiteList sites;
        parser.ParseFile(log.Path(), sites);
        TBrelLogParser fresh;
        TAlSiteList expected;
        fresh.ParseFile(log.Path(), expected);
        EXPECT_EQ(test::DumpModel(sites), test::DumpModel(expected)) << mode.name;
    }
}

TEST(CancelLoad, ThePromptsCancelStillKeepsWhatCameBefore) {
    // Returning false from the prompt is the user's Cancel: no exception, the lines before are kept.
    TempLog log(MakeLog(3000, 100));
    for (const Mode& mode : kModes) {
        CancelToken cancel;
        PromptRecorder prompts(2);
        TBrelLogParser parser(Locale::Default(), prompts.Callback());
        Configure(parser, mode);
        parser.SetCancel(&cancel);
        TAlSiteList sites;
        parser.ParseFile(log.Path(), sites);
        EXPECT_EQ(prompts.prompts.size(), 2u) << mode.name;
        EXPECT_GT(sites.Count(), 0) << mode.name;
        EXPECT_FALSE(cancel.IsCancelled()) << mode.name;
    }
}

#if !defined(_WIN32)
// A FIFO in the temporary folder, removed at the end.
class Fifo {
public:
    Fifo()
        : path_(std::filesystem::temp_directory_path() / ("kelvane_cancel_" + std::to_string(::getpid()))) {
        std::filesystem::remove(path_);
        ok_ = ::mkfifo(path_.c_str(), 0600) == 0;
    }
    ~Fifo() { std::filesystem::remove(path_); }
    bool ok() const { return ok_; }
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
    bool ok_ = false;
};

// Starts a load of the FIFO, cancels it from this thread and waits for it; a load that does not end
// in time is released by a writer, so the test fails instead of hanging.
void ExpectFifoLoadCancelled(const Fifo& fifo, const char* what) {
    CancelToken cancel;
    auto load = std::async(std::launch::async, [&] {
        TBrelLogParser parser;
        parser.SetCancel(&cancel);
        TAlSiteList sites;
        parser.ParseFile(fifo.Path(), sites);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel.Cancel();
    if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << what << ": the load did not stop";
        const int fd = ::open(fifo.Path().c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    EXPECT_TRUE(ThrowsCancelled([&] { load.get(); })) << what;
}

TEST(CancelLoad, AFifoWithNoWriterIsCancelledWhileTheLoadWaits) {
    Fifo fifo;
    ASSERT_TRUE(fifo.ok());
    ExpectFifoLoadCancelled(fifo, "no writer");
}

TEST(CancelLoad, AFifoWhoseWriterFallsSilentIsCancelledWhileTheReadWaits) {
    Fifo fifo;
    ASSERT_TRUE(fifo.ok());
    // The writer opens as soon as the load does, sends a few lines and then holds the FIFO open.
    std::thread writer([&] {
        int fd = -1;
        for (int i = 0; i < 500 && fd < 0; ++i) {
            fd = ::open(fifo.Path().c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (fd < 0) return;
        const std::string lines = MakeLog(3);
        if (::write(fd, lines.data(), lines.size()) < 0) ADD_FAILURE() << "cannot write the FIFO";
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ::close(fd);
    });
    ExpectFifoLoadCancelled(fifo, "silent writer");
    writer.join();
}
#endif

}  // namespace
}  // namespace kelvane
