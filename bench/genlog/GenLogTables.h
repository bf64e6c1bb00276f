#pragma once

// The texts a synthetic polling log may contain: alarm names, link errors, towns, folders and
// baud rates.

#include <cstddef>
#include <string_view>

namespace kelvane::genlog {

// Long alarm names in code order (bit 1 << index), with how often each one turns up.
struct AlarmName {
    const char* name;
    unsigned weight;
};
inline constexpr AlarmName kAlarms[] = {
    {"SENSOR FAILURE", 10}, {"SENSOR VARIANCE", 4}, {"LOW TEMPERATURE", 8}, {"HIGH TEMPERATURE", 10},
    {"NO SENSORS", 1},      {"TRIP FAILURE", 4},    {"FEED FAILURE", 3},    {"WATER FAILURE", 2},
    {"MAINS FAILURE", 5},   {"OUTPUT FAILURE", 2},  {"MANUAL OVERRIDE", 3}, {"SYSTEM ERROR", 2},
    {"OUTPUT TIMEOUT", 2},  {"BATTERY LOW", 3},     {"NETWORK FAILURE", 3}, {"SYSTEM RESET", 4},
};

// Older controllers report three alarms under other names: the other name of the alarm at
// alarmIndex in kAlarms, or nullptr.
const char* AliasOf(int alarmIndex);

// Link-error texts with their weights.
struct LinkError {
    const char* text;
    unsigned weight;
};
// Link-error texts that mean the attempt failed.
inline constexpr LinkError kFatalErrors[] = {
    {"TAPI: Couldn't connect call", 50},
    {"TAPI: Couldn't set config for device", 8},
    {"TAPI: Couldn't read config file", 4},
    {"Corvane link: User abort", 8},
    {"Corvane link: Link reset failure", 14},
    {"Portix Unknown Error", 10},  // holds none of the searched texts
    {"Modem not responding", 6},   // an unknown text as well
};
// Link-error texts that still let the attempt count as a connection; the first two end the download.
inline constexpr LinkError kMinorErrors[] = {
    {"Log download failed: Link exception", 4},
    {"Log download failed: Log corruption", 3},
    {"Corvane link: WriteFile failure", 2},
    {"Corvane link: Read/write op failure", 3},
};
inline constexpr std::size_t kDownloadFailures = 2;

// Towns for the site names, separated by commas; the order is deliberately not alphabetical.
inline constexpr std::string_view kPlaceList =
    "Ashford,Barnsley,Carlisle,Kings Lynn,Doncaster,Exeter,Falkirk,Grantham,Harrogate,"
    "Ipswich,Milton Keynes,Kendal,Lincoln,Macclesfield,Newark,Oldham,Penrith,Redruth,"
    "St Albans,Taunton,Uttoxeter,Wakefield,Yeovil,Bishops Stortford,Ayr,Bangor,Chester,"
    "Dundee,Ely,Fort William,Gloucester,Hexham,Inverness,Jarrow,Keswick,Ledbury,Morpeth,"
    "Northallerton,Oban,Perth,Ripon,Stafford,Thirsk,Ulverston,Warminster,Whitby,Barrow,"
    "Buxton,Castle Douglas,Dover,Evesham,Frome,Goole,Hereford";

// Folders the polling program keeps its sites under.
inline constexpr const char* kSiteRoots[] = {"D:\\Logs\\",
                                             "D:\\Logs\\",
                                             "D:\\Logs\\",
                                             "C:\\Portix\\Sites\\",
                                             "\\\\POLLSRV\\Logs\\North\\",
                                             "\\\\POLLSRV\\Logs\\South\\"};

inline constexpr const char* kBauds[] = {"2400", "9600", "14400", "19200", "33600"};

}  // namespace kelvane::genlog
