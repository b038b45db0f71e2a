#include "xmltv/programme_times.h"

#include "text/danish_weekdays.h"

namespace xmltv {
namespace {

constexpr int kListingDayStart = 5 * 60;  // 05:00, before which a listing day's show belongs to the next date

// True when `local`, on the date it was first read on, is the repeated hour
// of the night summer time ends and its winter reading is not before
// `earliest`: a clock that went back, not one that passed midnight.
bool IsSecondPassOfRepeatedHour(Minutes local, Minutes earliest) {
    return IsRepeatedLocalTime(local) && local - 60 >= earliest;
}

}  // namespace

CivilDate ListingDate(const DownloadStamp& downloaded, std::string_view dayName, int dayNumber) {
    if (std::optional<int> weekday = text::WeekdayOfDanishName(dayName)) {
        CivilDate guess = AddDays(downloaded.date, dayNumber - 1);
        int ahead = ((*weekday - Weekday(guess)) % 7 + 7) % 7;
        return AddDays(guess, ahead > 3 ? ahead - 7 : ahead);
    }
    CivilDate begun =
        downloaded.secondOfDay < kListingDayStart * 60 ? AddDays(downloaded.date, -1) : downloaded.date;
    return AddDays(begun, dayNumber - 1);
}

void ChannelClock::BeginDay(const CivilDate& listingDate) {
    date_ = listingDate;
    previousStartOfDay_.reset();
}

std::optional<ProgrammeTimes> ChannelClock::Place(std::string_view startText, std::string_view endText) {
    std::optional<int> start = ReadClockText(startText);
    if (!start || !date_) return std::nullopt;

    if (!previousStartOfDay_) {
        if (*start < kListingDayStart) date_ = AddDays(*date_, 1);
    } else if (*start < *previousStartOfDay_) {
        Minutes sameDate = MinutesAt(*date_, *start);
        if (!previousStartUtc_ || !IsSecondPassOfRepeatedHour(sameDate, *previousStartUtc_))
            date_ = AddDays(*date_, 1);
    }
    Instant startAt = InstantOfDanishLocal(MinutesAt(*date_, *start), previousStartUtc_);
    previousStartOfDay_ = *start;
    previousStartUtc_ = startAt.utc;

    std::optional<int> end = ReadClockText(endText);
    if (!end) return std::nullopt;
    // "24:MM" needs no rule of its own: minute 1440 + MM of the start's date
    // is already 00:MM of the next.
    Minutes stopLocal = MinutesAt(*date_, *end);
    if (*end < *start && !IsSecondPassOfRepeatedHour(stopLocal, startAt.utc)) stopLocal += 1440;
    return ProgrammeTimes{startAt, InstantOfDanishLocal(stopLocal, startAt.utc)};
}

}  // namespace xmltv
