// kelvane-report notes: the operator's record written as a delimited file and taken back, in the
// window's record file by default or the one --notes names; a bad row adds nothing.
#include <gtest/gtest.h>

#include "CliSupport.h"

namespace kelvane::cli_test {
namespace {

namespace fs = std::filesystem;

// This stands first in the files the tests import and in the exports they expect, so one constant
// fixes both directions. Each record row fills these ten columns, leaving a column empty where its
// kind has no value for it, as a note does for Seen, From and Until.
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

// Derived again further down, so the helpers here also serve the tests that combine a record with
// a polled log.
class NotesCli : public CliTest {
protected:
    // Runs kelvane-report notes; the window's record is in the test's data folder.
    ProcessResult Notes(const std::vector<std::string>& args) const {
        std::vector<std::string> all{"notes"};
        all.insert(all.end(), args.begin(), args.end());
        return Exec(all);
    }
    // Binary mode keeps every \r\n as written, which the byte comparisons rely on. The unnamed
    // stream is closed at the end of its statement, so the bytes are in the file before the path
    // is handed to a command. An earlier file of the same name is replaced.
    std::string FileWith(const std::string& name, const std::string& bytes) const {
        const std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Gives the path only and creates nothing, so a test can also use it to show that the file is
    // absent.
    std::string DefaultRecord() const { return PathOf("data/Corvane Apps/Kelvane/records.sqlite"); }
};

TEST_F(NotesCli, ImportThenExportGivesTheFileBackInEitherMode) {
    const std::string in = FileWith("in.csv", kHeading + kRecords);
    const ProcessResult imported = Notes({"--import", in});
    ASSERT_EQ(imported.status, 0) << imported.err;
    // Records are counted, not lines: the second note's text holds a line break inside its quotes,
    // so six records take seven lines after the heading.
    EXPECT_EQ(imported.out, "6 records imported into " + DefaultRecord() + ", 0 already there\n");
    EXPECT_TRUE(fs::exists(DefaultRecord()));

    const ProcessResult exported = Notes({});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, kHeading + kRecords);

    // Tab mode to a file, without headings, into another record file, and out again.
    ASSERT_EQ(Notes({"--tab", "--no-headings", "-o", PathOf("out/records.txt")}).status, 0);
    // A second, new record file: whatever it exports later can only have come from the
    // tab-separated file.
    const std::string other = PathOf("other.sqlite");
    // The file was written without headings and the import is not told so; the six records must
    // still all arrive, with the first row taken as data.
    const ProcessResult tabImport = Notes({"--notes", other, "--tab", "--import", PathOf("out/records.txt")});
    ASSERT_EQ(tabImport.status, 0) << tabImport.err;
    // Exported without --tab, so the records read from tab-separated text must come out as the
    // original comma-separated bytes.
    EXPECT_EQ(Notes({"--notes", other}).out, kHeading + kRecords);

    // The same file again adds nothing twice.
    const ProcessResult again = Notes({"--import", in});
    // Identical records are recognised as present: the same six rows give 0 imported and 6 already
    // there.
    EXPECT_EQ(again.out, "0 records imported into " + DefaultRecord() + ", 6 already there\n");
    EXPECT_EQ(Notes({}).out, kHeading + kRecords);
}

TEST_F(NotesCli, TheJsonOfTheRecordsGoesBackToo) {
    ASSERT_EQ(Notes({"--import", FileWith("in.csv", kHeading + kRecords)}).status, 0);
    const ProcessResult json = Notes({"--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    // The first record as JSON: keys in alphabetical order, null where the delimited row has an
    // empty field, and a T between date and time.
    const std::string first =
        "[\n  {\n    \"author\": \"ann\",\n    \"code\": null,\n    \"from\": null,\n    \"kind\": "
        "\"note\",\n"
        "    \"seen\": null,\n    \"site\": \"Alpha\",\n    \"text\": \"line changed on the 12th, new "
        "modem\",\n"
        "    \"unit\": null,\n    \"until\": null,\n    \"written\": \"2006-11-17T09:00:00\"\n  },\n";
    // Only the opening is compared here; the other five records are covered by the import and
    // export that follow.
    EXPECT_EQ(json.out.substr(0, first.size()), first);
    const std::string other = PathOf("other.sqlite");
    const ProcessResult imported = Notes({"--notes", other, "--import", FileWith("records.json", json.out)});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(Notes({"--notes", other}).out, kHeading + kRecords);

    // The first record is sound and the second has an unknown kind. The message counts records
    // from 1, so it names record 2, where a delimited file's message names a line.
    const ProcessResult bad = Notes({"--notes", other, "--import",
                                     FileWith("bad.json",
                                              "[{\"kind\": \"note\", \"site\": \"A\", \"written\": "
                                              "\"2006-11-17T09:00:00\", \"author\": \"x\", \"text\": "
                                              "\"ok\"}, {\"kind\": \"memo\"}]")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err,
              PathOf("bad.json") +
                  ", record 2: the kind 'memo' is none of note, acknowledgement, suspension; nothing was "
                  "imported.\n");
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
    // The first three fail on the record file and the last on the file to import. That last case
    // names no record, so it runs against the window's own, which must still not exist at the end
    // of the test.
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
        // Only the start is compared, as the message may go on after it.
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << c.what << ": " << run.err;
    }
    // Neither the export nor the attempted import may alter a file that is not a database.
    EXPECT_EQ(ReadAll(text), "not a database at all\n");
    EXPECT_FALSE(fs::exists(PathOf("none.sqlite")));
    // The window's record that was never written exports as empty, and is not created by that.
    const ProcessResult empty = Notes({});
    // A missing record is an error only when --notes names it; the window's own counts as empty
    // and gives status 0.
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, kHeading);
    EXPECT_FALSE(fs::exists(DefaultRecord()));
}

TEST_F(NotesCli, OptionsThatDoNotApplyAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    // The test creates none of the files named here. Status 2 with these messages shows the
    // refusal comes from the options themselves, before a missing file could be reported. The
    // short -o is reported under its long name.
    const Case cases[] = {
        {{"notes", "a.log"}, "kelvane-report: notes reads no LOG ('a.log' given)\n"},
        {{"notes", "--start", "2006-11-01"}, "kelvane-report: --start does not apply to notes\n"},
        {{"notes", "--import", "x.csv", "-o", "y.csv"},
         "kelvane-report: --output does not apply to --import\n"},
        {{"tree", "--notes", "r.sqlite", "a.log"},
         "kelvane-report: --notes belongs to notes, attention and check\n"},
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

namespace kelvane::cli_test {
namespace {

// Alpha polled daily until the 20th, Bravo every day of November 2006.
std::string TwoSitesLog() {
    // Gives 20 attempts for Alpha and 30 for Bravo, in date order. An entry takes 65 characters,
    // well within the buffer.
    std::string log;
    for (int day = 1; day <= 30; ++day) {
        char text[160];
        for (const char* site : {"Alpha", "Bravo"}) {
            if (site[0] == 'A' && day > 20) continue;
            std::snprintf(text, sizeof text,
                          "*** Polled %02d/11/2006 10:00:00 Site: D:\\Logs\\%s\\\r\nOnline: 60\r\n", day,
                          site);
            log += text;
        }
    }
    return log;
}

class RecordedCli : public NotesCli {
protected:
    // --today and --now are fixed so that ages do not depend on the day the tests run. The log is
    // written anew with the same bytes on each call, and its path goes last, after the options.
    ProcessResult Run(const std::string& command, const std::vector<std::string>& options) const {
        std::vector<std::string> args{command,   "--locale",   "en_GB",           "--today",    "2006-12-01",
                                      "--start", "2006-11-01", "--end",           "2006-11-30", "--days",
                                      "0",       "--now",      "2006-11-30 12:00"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(FileWith("poll.log", TwoSitesLog()));
        return Exec(args);
    }
};

TEST_F(RecordedCli, AttentionAndCheckHonourTheRecord) {
    const std::string records = PathOf("records.sqlite");
    // Without a record, the report and the check are the attention figures' own.
    const ProcessResult plain = Run("attention", {"--notes", records + ".none", "--no-filter-dates"});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.err, "No record file " + records + ".none\n");
    // With no --notes and no record of the window's yet, the report succeeds and its heading has
    // no Record columns.
    const ProcessResult bare = Run("attention", {"--no-filter-dates"});
    ASSERT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(bare.out.substr(0, bare.out.find("\r\n")),
              "Reason,Site,\"Last Success\",\"Last Attempt\",\"Usual Interval\",Detail");

    // The Seen time equals Alpha's last attempt, 20 November 10:00, so no later attempt stands
    // outside the acknowledgement.
    const std::string acknowledged =
        FileWith("ack.csv",
                 "acknowledgement,Alpha,,,\"2006-11-21 08:00:00\",ann,\"modem replaced\",\"2006-11-20 "
                 "10:00:00\",,\r\n");
    ASSERT_EQ(Notes({"--notes", records, "--import", acknowledged}).status, 0);
    const ProcessResult attention = Run("attention", {"--notes", records, "--no-filter-dates"});
    ASSERT_EQ(attention.status, 0) << attention.err;
    // Alpha stays listed, with the acknowledgement beside it. From 20 November 10:00 to --now, 30
    // November 12:00, is ten days and two hours, shown as 10 days. Bravo connected two hours
    // before --now and has no row.
    EXPECT_EQ(
        attention.out,
        "Reason,Site,\"Last Success\",\"Last Attempt\",\"Usual Interval\",Detail,Record,\"Record Detail\"\r\n"
        "Overdue,Alpha,\"20/11/2006 10:00\",\"20/11/2006 10:00\",\"24 h\",\"10 days\",acknowledged,\"ann "
        "21/11/2006 08:00: modem replaced\"\r\n");
    const ProcessResult check = Run("check", {"--notes", records});
    EXPECT_EQ(check.status, 0);
    // The acknowledged site leaves the overdue count and is counted under acknowledged instead, so
    // the check gives status 0 although the report above still lists Alpha as overdue.
    EXPECT_EQ(check.out,
              "KELVANE OK - 0 of 2 sites overdue | overdue=0;;;0;2 failing=0;;;0;2 suspended=0;;;0;2 "
              "acknowledged=1;;;0;2\n");

    // A record file that cannot be read: the check cannot say.
    const std::string damaged = FileWith("damaged.sqlite", "not a database\n");
    // The check answers with status 3 and a line on standard output, unlike notes, which gives
    // status 1 and writes to standard error for the same kind of file.
    const ProcessResult unknown = Run("check", {"--notes", damaged});
    EXPECT_EQ(unknown.status, 3);
    EXPECT_EQ(unknown.out.rfind("KELVANE UNKNOWN - The record file " + damaged + " is not a database", 0), 0u)
        << unknown.out;
}

}  // namespace
}  // namespace kelvane::cli_test
