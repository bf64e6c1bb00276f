// A loaded log that grows is read on from where its last complete line ended; after any number of
// continuations the list must be exactly what a whole load of the file gives, and a file that changed
// under the reader must be reported so that it is read again.
#include <gtest/gtest.h>

#include <filesystem>

#include "FollowTestSupport.h"

namespace kelvane {
namespace {

using namespace follow_test;
using test::PromptRecorder;
using test::TempLog;

// What a load is judged by: the list written out as one string, so that a single comparison covers
// it, and the prompts in the order they came.
struct Whole {
    std::string everything;
    std::vector<test::Prompt> prompts;
};

// Gives the expected result for the tests below by parsing text from memory in one go, with no
// file and no follow state, so nothing a continuation does can affect it.
Whole WholeLoad(const std::string& text) {
    PromptRecorder prompts;
    TAlSiteList sites;
    TBrelLogParser(Locale::Default(), prompts.Callback()).ParseText(text, sites);
    return {Everything(sites), prompts.prompts};
}

// A parser that records faulty lines instead of prompting, read by threads threads.
struct Reader {
    // Declared before the parser, which is given its address: members are destroyed in reverse
    // order, so the log outlives the parser that writes to it. A copied Reader's parser would
    // still point at the first one's log.
    std::vector<FaultyLine> faulty;
    TBrelLogParser parser{Locale::Default()};
    explicit Reader(int threads) {
        parser.SetParallelism(threads, 1, 2048);
        parser.SetFaultyLineLog(&faulty);
    }
};

// Pieces of rest: in one, or cut at a few places of every kind.
std::vector<std::string> Pieces(const std::string& rest, bool several, unsigned seed) {
    // Below four bytes the rest stays whole, which also keeps the divisor rest.size() - 1 below
    // from being zero.
    if (!several || rest.size() < 4) return {rest};
    std::mt19937 rng(seed);
    std::vector<std::size_t> at{0, rest.size()};
    // Gives offsets from 1 to size - 1, so a random cut does not fall on either end. Two of them
    // may still be equal.
    for (int k = 0; k < 4; ++k) at.push_back(1 + rng() % (rest.size() - 1));
    // Also cuts the first CR LF in two, so that one piece ends in the CR and the next begins with
    // the LF.
    if (const std::size_t cr = rest.find("\r\n"); cr != std::string::npos) at.push_back(cr + 1);
    std::sort(at.begin(), at.end());
    std::vector<std::string> pieces;
    // Neighbouring offsets bound each piece, and together the pieces are rest again. With ten
    // bytes and the offsets 0, 3, 3, 7, 8, 10 they have 3, 0, 4, 1 and 2 bytes; the empty one
    // appends nothing, which the caller must accept as Unchanged.
    for (std::size_t k = 0; k + 1 < at.size(); ++k) pieces.push_back(rest.substr(at[k], at[k + 1] - at[k]));
    return pieces;
}

// Loads the file up to a cut, appends the remainder in one or several pieces with a Continue after
// each, and compares list, faulty lines and position with one load of the full text. It does so
// for each kind of cut, with one and two threads.
TEST(Follow, EveryCutContinuedGivesAWholeLoad) {
    for (unsigned seed : {1u, 2u}) {
        const GeneratedLog log = MakeFollowLog(seed, 160);
        const Whole whole = WholeLoad(log.text);
        // Without a faulty line in the generated text, the comparison of prompts at the end would
        // hold for two empty lists and prove nothing.
        ASSERT_FALSE(whole.prompts.empty());
        for (int cut = 0; cut < 6; ++cut) {
            const std::vector<std::size_t>& offsets = log.cuts[static_cast<std::size_t>(cut)];
            ASSERT_FALSE(offsets.empty()) << CutName(static_cast<Cut>(cut));
            // The first, middle and last offset of each kind; a kind with a single offset is
            // simply tried three times.
            for (const std::size_t at : {offsets.front(), offsets[offsets.size() / 2], offsets.back()}) {
                for (int threads : {1, 2}) {
                    for (bool several : {false, true}) {
                        const std::string where = std::string(CutName(static_cast<Cut>(cut))) + " at " +
                                                  std::to_string(at) + ", threads " +
                                                  std::to_string(threads) +
                                                  (several ? ", in pieces" : ", in one piece");
                        const TempLog file(log.text.substr(0, at));
                        Reader reader(threads);
                        TAlSiteList sites;
                        LogFollowState follow;
                        // With false, a last line without its newline is left for the
                        // continuation. With true it would be read at once, and a cut inside a
                        // line would then end in Reload, as the next test shows.
                        reader.parser.ParseFile(file.Path(), sites, follow, false);
                        for (const std::string& piece :
                             Pieces(log.text.substr(at), several, seed + static_cast<unsigned>(at))) {
                            WriteFile(file.Path(), piece, true);
                            // A piece that completes no line gives Unchanged, one that completes a
                            // line gives Appended. Reload is a failure here, since the file only
                            // grows.
                            const ContinueStatus status = reader.parser.Continue(follow, sites);
                            ASSERT_TRUE(status == ContinueStatus::Appended ||
                                        status == ContinueStatus::Unchanged)
                                << where << ": status " << static_cast<int>(status);
                        }
                        // Position counts bytes of the file, so equality with the text's size
                        // means that no complete line was left unread.
                        EXPECT_EQ(follow.position, log.text.size()) << where;
                        EXPECT_EQ(Everything(sites), whole.everything) << where;
                        // The log gathers the faulty lines of the load and of all continuations.
                        // Matching the whole load's prompts needs the same order, and line numbers
                        // that run on from the start of the file rather than from each piece.
                        EXPECT_EQ(AsPrompts(reader.faulty), whole.prompts) << where;
                        for (const FaultyLine& f : reader.faulty) ASSERT_EQ(f.file, file.Path()) << where;
                    }
                }
            }
        }
    }
}

// A whole load reads a last line that has no newline yet, as Open always has. Completed as it was read,
// the line is passed over; completed otherwise, the file must be read again.
TEST(Follow, LastLineReadWithoutItsNewline) {
    const std::string head = "*** [0001] 17/11/2006 09:33:49 Site: D:\\Logs\\Alpha\\\n";
    // In the Reload cases the load has already acted on text that turns out different: "Online:
    // 12" was read as 12 where the finished line says 125. A loaded CR counts as part of the line,
    // so a lone LF after it means Reload too, while CR LF arriving together after "Online: 125"
    // merely ends the line.
    const struct {
        const char* name;
        std::string loaded;
        std::string appended;
        ContinueStatus expected;
    } cases[] = {
        {"completed as read", head + "Online: 125", "\nUnit 3 trips: 0005\n", ContinueStatus::Appended},
        {"completed as read, CR LF", head + "Online: 125", "\r\nOnline: 7\n", ContinueStatus::Appended},
        {"blanks only", head + "  \t", "Online: 9\n", ContinueStatus::Appended},
        {"cut inside the line", head + "Online: 12", "5\n", ContinueStatus::Reload},
        {"cut inside a CR LF", head + "Online: 125\r", "\n", ContinueStatus::Reload},
        {"cut inside a header", head + "*** [0001] 17/11/20", "06 10:00:00 Site: D:\\Logs\\Beta\\\n",
         ContinueStatus::Reload},
    };
    for (const auto& c : cases) {
        const TempLog file(c.loaded);
        PromptRecorder prompts;
        TBrelLogParser parser(Locale::Default(), prompts.Callback());
        TAlSiteList sites;
        LogFollowState follow;
        // True makes the load read the last line even without its newline, which the next check
        // confirms against a whole load of the same text.
        parser.ParseFile(file.Path(), sites, follow, true);
        EXPECT_EQ(Everything(sites), WholeLoad(c.loaded).everything)
            << c.name << ": the load is a whole load";
        WriteFile(file.Path(), c.appended, true);
        EXPECT_EQ(parser.Continue(follow, sites), c.expected) << c.name;
        // After Reload the list still holds what the unfinished line gave, so there is nothing to
        // compare until the file is read again.
        if (c.expected == ContinueStatus::Appended) {
            EXPECT_EQ(Everything(sites), WholeLoad(c.loaded + c.appended).everything) << c.name;
        }
    }
}

// Checks that nothing of an unfinished line reaches the list, neither a shorter number that would
// parse nor a line lacking only its LF.
TEST(Follow, ALineStillBeingWrittenWaitsForItsNewline) {
    const TempLog file("*** [0001] 17/11/2006 09:33:49 Site: D:\\Logs\\Alpha\\\r\n");
    TBrelLogParser parser(Locale::Default());
    TAlSiteList sites;
    LogFollowState follow;
    parser.ParseFile(file.Path(), sites, follow, false);
    EXPECT_EQ(parser.Continue(follow, sites), ContinueStatus::Unchanged);
    // After the second piece the file ends in "Online: 1", after the third in "Online: 125" and a
    // CR. The seconds must stay 0 both times, not become 1 or 125.
    for (const char* piece : {"Onl", "ine: 1", "25\r"}) {
        WriteFile(file.Path(), piece, true);
        EXPECT_EQ(parser.Continue(follow, sites), ContinueStatus::Unchanged) << piece;
        EXPECT_EQ(sites.SiteAt(0)->ConnAt(0).OnlineSecs, 0u) << piece;
    }
    // One write ends the waiting line and brings another complete one, so a single Continue takes
    // both. With the header that makes the three lines counted below.
    WriteFile(file.Path(), "\nUnit 2 alarms: \"SENSOR FAILURE\"\n", true);
    EXPECT_EQ(parser.Continue(follow, sites), ContinueStatus::Appended);
    EXPECT_EQ(sites.SiteAt(0)->ConnAt(0).OnlineSecs, 125u);
    EXPECT_EQ(sites.SiteAt(0)->LastConnect, sites.SiteAt(0)->ConnAt(0).Time);
    EXPECT_EQ(follow.lines, 3);
    ASSERT_EQ(sites.SiteAt(0)->UnitCount(), 1);
}

// The poller's rotation and other changes at the path: the caller learns what to do.
TEST(Follow, AFileThatChangesUnderTheReader) {
    const std::string text = "*** [0001] 17/11/2006 09:33:49 Site: D:\\Logs\\Alpha\\\nOnline: 5\n";
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        void (*change)(const std::string& path, const std::string& text);
        ContinueStatus expected;
    } cases[] = {
        {"grown", [](const std::string& p, const std::string&) { WriteFile(p, "Online: 6\n", true); },
         ContinueStatus::Appended},
        {"shorter",
         [](const std::string& p, const std::string& t) { WriteFile(p, t.substr(0, 20) + "\n", false); },
         ContinueStatus::Reload},
        {"replaced by another file",
         [](const std::string& p, const std::string& t) {
             // The new file starts with the same bytes and is longer, exactly as the grown one
             // would be. Size and content cannot tell them apart; only its being another file can.
             WriteFile(p + ".new", t + "Online: 6\n", false);
             fs::rename(p + ".new", p);
         },
         ContinueStatus::Reload},
        {"rewritten with another first line",
         [](const std::string& p, const std::string& t) {
             // Rewritten in place and longer than before, so the size looks like growth and the
             // changed beginning has to give it away.
             WriteFile(p, "*** [0002] 18/11/2006 09:33:49 Site: D:\\Logs\\Beta\\\n" + t, false);
         },
         ContinueStatus::Reload},
        {"deleted", [](const std::string& p, const std::string&) { fs::remove(p); }, ContinueStatus::Missing},
        {"a folder now",
         [](const std::string& p, const std::string&) {
             fs::remove(p);
             fs::create_directory(p);
         },
         ContinueStatus::Unreadable},
        {"unchanged", [](const std::string&, const std::string&) {}, ContinueStatus::Unchanged},
    };
    for (const auto& c : cases) {
        // A plain path rather than a TempLog, because the cases delete it, rename over it or put a
        // folder there. For the same reason remove_all clears it before and after: it takes files
        // and folders alike and accepts that nothing is there.
        const std::string path = (fs::temp_directory_path() / "kelvane_follow_change.log").string();
        fs::remove_all(path);
        WriteFile(path, text, false);
        TBrelLogParser parser(Locale::Default());
        TAlSiteList sites;
        LogFollowState follow;
        parser.ParseFile(path, sites, follow);
        const std::string before = Everything(sites);
        c.change(path, text);
        EXPECT_EQ(parser.Continue(follow, sites), c.expected) << c.name;
        // Whatever the status, a continuation that appends nothing must leave the list as it was,
        // so the caller can go on showing it.
        if (c.expected != ContinueStatus::Appended) {
            EXPECT_EQ(Everything(sites), before) << c.name << ": kept";
        }
        fs::remove_all(path);
    }
}

// Several logs in one list follow their own positions; the same log loaded twice too, whose current
// attempts share their time exactly.
TEST(Follow, SeveralLogsInOneList) {
    const std::string a1 = "*** [0001] 01/11/2006 10:00:00 Site: D:\\Logs\\North\\\nOnline: 5\n";
    const std::string a2 =
        "Online: 50\nUnit 1 trips: 0003\n*** [0001] 01/11/2006 12:00:00 Site: D:\\Logs\\North\\\n";
    const std::string b1 = "*** [0001] 01/11/2006 11:00:00 Site: D:\\Logs\\north\\\n";
    const std::string b2 = "Online: 70\nUnit 1 trips: 0004\n";
    // With sameFile the log is loaded twice under two follow states and grows once. Both
    // continuations must then take the same new lines, each from its own position.
    for (bool sameFile : {false, true}) {
        const TempLog a(a1);
        const TempLog b(b1);
        const std::string& second = sameFile ? a.Path() : b.Path();
        TBrelLogParser parser(Locale::Default());
        TAlSiteList sites;
        LogFollowState followA;
        LogFollowState followB;
        parser.ParseFile(a.Path(), sites, followA);
        parser.ParseFile(second, sites, followB);
        WriteFile(a.Path(), a2, true);
        if (!sameFile) WriteFile(b.Path(), b2, true);
        // Continued in the opposite order to the loads. "Online: 50" must still go to the 10:00
        // attempt of the first log, although the second log's 11:00 attempt is in the list by now.
        EXPECT_EQ(parser.Continue(followB, sites), ContinueStatus::Appended);
        EXPECT_EQ(parser.Continue(followA, sites), ContinueStatus::Appended);
        TAlSiteList whole;
        // The expected list reads each full text in turn, in the order of the loads, so
        // interleaving the continuations must make no difference.
        TBrelLogParser(Locale::Default()).ParseText(a1 + a2, whole);
        TBrelLogParser(Locale::Default()).ParseText(sameFile ? a1 + a2 : b1 + b2, whole);
        EXPECT_EQ(Everything(sites), Everything(whole)) << (sameFile ? "the same log twice" : "two logs");
    }
}

// Faulty appended lines go to the prompt, or are answered OK and recorded; a Cancel stops following.
TEST(Follow, FaultyAppendedLines) {
    // The unit line stands before any header and is faulty itself, so the load prompts once. The
    // text has two lines, which makes the appended ones 3, 4 and 5.
    const std::string loaded =
        "Unit 1 alarms: \"SENSOR FAILURE\"\n*** [0001] 17/11/2006 09:33:49 Site: D:\\Logs\\A\\\n";
    const std::string appended = "Unit x trips: 5\nOnline: 3\nUnit 1 alarms: \"BOGUS\"\n";
    const std::vector<test::Prompt> expected = {
        test::ErrorPrompt("Unit - no number", 3, "Unit x trips: 5"),
        test::ErrorPrompt("Unit - unknown alarm", 5, "Unit 1 alarms: \"BOGUS\"")};
    for (int cancelAt : {0, 1}) {
        const TempLog file(loaded);
        PromptRecorder prompts(cancelAt == 0 ? 0 : 2);  // the load's own prompt is the first
        TBrelLogParser parser(Locale::Default(), prompts.Callback());
        TAlSiteList sites;
        LogFollowState follow;
        parser.ParseFile(file.Path(), sites, follow);
        ASSERT_EQ(prompts.prompts.size(), 1u);
        WriteFile(file.Path(), appended, true);
        const ContinueStatus status = parser.Continue(follow, sites);
        // Drops the load's prompt so that only those of the appended lines are compared.
        prompts.prompts.erase(prompts.prompts.begin());
        if (cancelAt == 0) {
            EXPECT_EQ(status, ContinueStatus::Appended);
            EXPECT_EQ(prompts.prompts, expected);
        } else {
            EXPECT_EQ(status, ContinueStatus::NotFollowable);
            EXPECT_EQ(sites.SiteAt(0)->ConnAt(0).OnlineSecs, 0u) << "nothing after the cancelled line";
            // More complete lines do not revive a cancelled follow state.
            WriteFile(file.Path(), "Online: 4\n", true);
            EXPECT_EQ(parser.Continue(follow, sites), ContinueStatus::NotFollowable);
        }
    }
    std::vector<FaultyLine> faulty;
    const TempLog file(loaded);
    TBrelLogParser parser(Locale::Default());
    TAlSiteList sites;
    LogFollowState follow;
    parser.ParseFile(file.Path(), sites, follow);
    WriteFile(file.Path(), appended, true);
    // Set only after the load, so the log holds the two appended faults and not the one from the
    // load.
    parser.SetFaultyLineLog(&faulty);
    EXPECT_EQ(parser.Continue(follow, sites), ContinueStatus::Appended);
    ASSERT_EQ(faulty.size(), 2u);
    EXPECT_EQ(faulty[1], (FaultyLine{file.Path(), 5, expected[1].caption, expected[1].text}));
    EXPECT_EQ(sites.SiteAt(0)->ConnAt(0).OnlineSecs, 3u);
}

// Bytes written while a continuation reads are read by the next one.
TEST(Follow, AFileGrowingDuringAContinuation) {
    const GeneratedLog log = MakeFollowLog(9, 60);
    // The two offsets are picked from the cuts and need not be exact thirds, but this one must lie
    // before the next: their difference is unsigned and is the length of the middle part.
    const std::size_t third = log.cuts[static_cast<int>(Cut::InsideLine)][20];
    const std::size_t twoThirds = log.cuts[static_cast<int>(Cut::InsideCrLf)].back();
    const TempLog file(log.text.substr(0, third));
    TBrelLogParser parser(Locale::Default());
    TAlSiteList sites;
    LogFollowState follow;
    parser.ParseFile(file.Path(), sites, follow, false);
    WriteFile(file.Path(), log.text.substr(third, twoThirds - third), true);
    AppendedLines appended;
    // Does the first half of a continuation: it reads the new lines into appended without being
    // given the list. TakeInto then adds them to the list and updates follow, which leaves room to
    // write to the file in between.
    ASSERT_EQ(parser.ReadAppended(follow, appended), ContinueStatus::Appended);
    WriteFile(file.Path(), log.text.substr(twoThirds), true);
    // Follow may advance only as far as was read, not to the file's present size, or the last
    // Continue would miss the end. The bytes read stopped between a CR and its LF, so that line
    // too is left to it.
    ASSERT_EQ(TBrelLogParser::TakeInto(appended, sites, follow), ContinueStatus::Appended);
    ASSERT_EQ(parser.Continue(follow, sites), ContinueStatus::Appended);
    EXPECT_EQ(Everything(sites), WholeLoad(log.text).everything);
}

}  // namespace
}  // namespace kelvane
