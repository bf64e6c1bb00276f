// kelvane-report notes: the operator's record written as a delimited file and taken back, in the
// window's record file by default or the one --notes names; a bad row adds nothing.
#include <gtest/gtest.h>

#include "CliSupport.h"

namespace kelvane::cli_test {
namespace {

namespace fs = std::filesystem;

const std::string kHeading = "Kind,Site,Unit,Code,Written,Author,Text,Seen,From,Until\r\n";
// One record of each kind, as notes writes them (oldest first).
const std::string kRecords =
    "note,Alpha,,,\"2006-11-17 09:00:00\",ann,\"line changed on the 12th, new modem\",,,\r\n"
    "note,Alpha,3,,\"2006-11-17 09:10:00\",ann,\"two\r\nlines\",,,\r\n"
    "acknowledgement,\"Bravo North\",,,\"2006-11-17 10:00:00\",bob,known,\"2006-11-16 08:00:00\",,\r\n"
    "acknowledgement,Alpha,3,\"alarm 4\",\"2006-11-17 10:30:00\",bob,\"engineer booked\",\"2006-11-17 "
    "07:00:00\",,\r\n"
    "suspension,Charlie,,,\"2006-11-17 11:00:00\",ann,refit,,\"2006-11-17 11:00:00\",\"2006-11-24 "
    "00:00:00\"\r\n"
    "suspension,Delta,,,\"2006-11-17 11:05:00\",ann,\"closed for winter\",,\"2006-11-17 11:05:00\",\r\n";

class NotesCli : public CliTest {
protected:
    // Runs kelvane-report with its data folder (the window's record) in the test's folder too.
    ProcessResult Notes(const std::vector<std::string>& args) const {
        std::vector<std::string> all{"notes"};
        all.insert(all.end(), args.begin(), args.end());
        ProcessInput input;
        input.env.push_back("XDG_DATA_HOME=" + PathOf("data"));
        return Exec(all, input);
    }
    std::string FileWith(const std::string& name, const std::string& bytes) const {
        const std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string DefaultRecord() const { return PathOf("data/Corvane Apps/Kelvane/records.sqlite"); }
};

TEST_F(NotesCli, ImportThenExportGivesTheFileBackInEitherMode) {
    const std::string in = FileWith("in.csv", kHeading + kRecords);
    const ProcessResult imported = Notes({"--import", in});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "6 records imported into " + DefaultRecord() + ", 0 already there\n");
    EXPECT_TRUE(fs::exists(DefaultRecord()));

    const ProcessResult exported = Notes({});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, kHeading + kRecords);

    // Tab mode to a file, without headings, into another record file, and out again.
    ASSERT_EQ(Notes({"--tab", "--no-headings", "-o", PathOf("out/records.txt")}).status, 0);
    const std::string other = PathOf("other.sqlite");
    const ProcessResult tabImport = Notes({"--notes", other, "--tab", "--import", PathOf("out/records.txt")});
    ASSERT_EQ(tabImport.status, 0) << tabImport.err;
    EXPECT_EQ(Notes({"--notes", other}).out, kHeading + kRecords);

    // The same file again adds nothing twice.
    const ProcessResult again = Notes({"--import", in});
    EXPECT_EQ(again.out, "0 records imported into " + DefaultRecord() + ", 6 already there\n");
    EXPECT_EQ(Notes({}).out, kHeading + kRecords);
}

TEST_F(NotesCli, ABadRowRejectsTheWholeFileNamingItsLine) {
    const std::string in = FileWith("in.csv", kHeading + kRecords);
    ASSERT_EQ(Notes({"--import", in}).status, 0);
    const std::string bad = FileWith(
        "bad.csv", kHeading + "note,Echo,,,\"2006-11-18 09:00:00\",ann,fine,,,\r\n" +
                       "suspension,Echo,,,\"2006-11-18 09:00:00\",ann,x,,\"2006-11-19 09:00\",\"2006-11-18 "
                       "09:00\"\r\n");
    const ProcessResult run = Notes({"--import", bad});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, bad + ", line 3: a suspension ends before it starts; nothing was imported.\n");
    EXPECT_EQ(Notes({}).out, kHeading + kRecords);  // nothing of it, not even its good first row
}

TEST_F(NotesCli, RecordFilesThatCannotBeUsedAreSaidAndLeftAlone) {
    const std::string text = FileWith("text.sqlite", "not a database at all\n");
    const std::string in = FileWith("in.csv", kHeading + kRecords);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string err;  // the start of the message
    };
    const Case cases[] = {
        {"no such record", {"--notes", PathOf("none.sqlite")}, "No record file " + PathOf("none.sqlite")},
        {"not a database, exported", {"--notes", text}, "The record file " + text + " is not a database"},
        {"not a database, imported",
         {"--notes", text, "--import", in},
         "The record file " + text + " is not a database"},
        {"no such import", {"--import", PathOf("none.csv")}, "Error opening file: " + PathOf("none.csv")},
    };
    for (const Case& c : cases) {
        const ProcessResult run = Notes(c.args);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << c.what << ": " << run.err;
    }
    EXPECT_EQ(ReadAll(text), "not a database at all\n");
    EXPECT_FALSE(fs::exists(PathOf("none.sqlite")));
    // The window's record that was never written exports as empty, and is not created by that.
    const ProcessResult empty = Notes({});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, kHeading);
    EXPECT_FALSE(fs::exists(DefaultRecord()));
}

TEST_F(NotesCli, OptionsThatDoNotApplyAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    const Case cases[] = {
        {{"notes", "a.log"}, "kelvane-report: notes reads no LOG ('a.log' given)\n"},
        {{"notes", "--start", "2006-11-01"}, "kelvane-report: --start does not apply to notes\n"},
        {{"notes", "--import", "x.csv", "-o", "y.csv"},
         "kelvane-report: --output does not apply to --import\n"},
        {{"tree", "--notes", "r.sqlite", "a.log"}, "kelvane-report: --notes belongs to the notes command\n"},
        {{"site", "--import", "x.csv", "a.log"}, "kelvane-report: --import belongs to the notes command\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult run = Exec(c.args);
        EXPECT_EQ(run.status, 2) << c.args[1];
        EXPECT_EQ(run.err, std::string(c.err) + "Try 'kelvane-report --help'.\n") << c.args[1];
    }
}

}  // namespace
}  // namespace kelvane::cli_test
