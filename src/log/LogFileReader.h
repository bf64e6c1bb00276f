#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "log/LogFollowState.h"
#include "log/ReadSettings.h"

namespace kelvane {

class FileReader;
class TAlSiteList;

// Reads a whole log into a site list: the one way in for a plain file, a gzip-compressed one (known
// by its first bytes, whatever its name), a pipe or text in memory, read in one pass or, when large,
// in parallel parts with the same result.
class LogFileReader {
public:
    explicit LogFileReader(const ReadSettings& settings) : settings_(settings) {}

    // Reads the file into sites and runs UpdateSummaries; throws FileOpenError(fileName) when it cannot
    // be opened. A regular file still being written is read up to the size it had when opened. When
    // a compressed file is damaged or cut off, what came before is kept as from a file that ends
    // there, then "Error reading compressed file: ..." thrown.
    //
    // With follow, leaves there what continuing needs to read on from the end of the last complete
    // line. With wholeFile a last line without its newline is read too, as a plain load reads it;
    // otherwise it waits for its newline, as a continuation would.
    void Read(const std::string& fileName, TAlSiteList& sites, LogFollowState* follow = nullptr,
              bool wholeFile = true);

    // Reads log text already in memory into sites and runs UpdateSummaries.
    void ReadText(std::string_view text, TAlSiteList& sites);

    // The first two bytes of a file just opened, fewer at its end: they tell a compressed log.
    static std::string ReadStart(FileReader& file);

private:
    // A regular file being followed: read up to its last complete line, then its last line.
    void ReadFollowed(FileReader& file, const std::string& fileName, TAlSiteList& sites,
                      LogFollowState& follow, bool wholeFile);

    const ReadSettings& settings_;
};

}  // namespace kelvane
