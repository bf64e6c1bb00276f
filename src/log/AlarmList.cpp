/*
 * Folds the items of an alarm list into one set of bits.
 */
#include "log/AlarmList.h"

#include "model/Alarmconsts.h"
#include "platform/CommaText.h"

namespace kelvane {

AlarmListCodes ReadAlarmList(std::string_view list) {
    AlarmListCodes codes;
    ForEachCommaItem(list, [&](std::string_view item) {
        // The walk itself cannot be stopped, so items after an unknown one are skipped here.
        if (codes.unknown) return;
        const int code = AppAlarmCode(item);
        if (code == 0) {
            codes.unknown = true;
        } else {
            codes.bits |= static_cast<std::uint32_t>(code);
        }
    });
    return codes;
}

}  // namespace kelvane
