/*
 * Maps an alarm's position in kAlarms to its older name; reordering that table means changing
 * these case labels.
 */
#include "GenLogTables.h"

namespace kelvane::genlog {

const char* AliasOf(int alarmIndex) {
    switch (alarmIndex) {
        case 2:
            return "LOW READING";
        case 3:
            return "HIGH READING";
        case 11:
            return "CONFIG ERROR";
        default:
            return nullptr;
    }
}

}  // namespace kelvane::genlog
