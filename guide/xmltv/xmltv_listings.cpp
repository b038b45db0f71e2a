// Reading an XMLTV document: its channels, matched to the channel keys; its
// programmes, each in the listing day (05:00 to 05:00 of the meters' clock)
// in which it starts; then each key's days written as the scraper writes a
// page's.
#include "guide/xmltv/xmltv_listings.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <utility>

#include "guide/listing_scraper.h"
#include "text/codec.h"
#include "text/danish_weekdays.h"
#include "text/text.h"

namespace guide::xmltv {

// Reads the fields as a UTC calendar time and applies no time zone, so two results can be compared
// or subtracted only when both times come from the same clock. The date must exist, because
// sys_days gives an unspecified value for an invalid one; UtcMomentOf checks this before it calls.
long long SecondsOf(const platform::LocalTime& t) {
    using namespace std::chrono;
    sys_days day = year_month_day{year{t.year}, month{static_cast<unsigned>(t.month)},
                                  std::chrono::day{static_cast<unsigned>(t.day)}};
    return static_cast<long long>(day.time_since_epoch().count()) * 86400 + t.hour * 3600 + t.minute * 60 +
           t.second;
}

// Leaves the time of day out, so the division is exact before 1970 too: 1969-12-31 gives -86400 /
// 86400 = -1, whereas noon of that day would give -43200 / 86400, which truncates to 0.
long long DayNumberOf(const platform::LocalTime& t) { return SecondsOf({t.year, t.month, t.day}) / 86400; }

long long CurrentListingDay(const platform::LocalTime& now) {
    // At 05:00:00 sharp yesterday's listing day is still current, and one second later today's is.
    // ListingDayOf draws its line differently: a programme that starts at 05:00 already belongs to
    // the new day.
    return DayNumberOf(now) - (now.hour * 3600 + now.minute * 60 + now.second > 5 * 3600 ? 0 : 1);
}

namespace {

using Seconds = long long;

// The inverse of SecondsOf, with the weekday filled in as well (0 is Sunday). The fields are in
// whatever clock the seconds were counted in.
platform::LocalTime TimeOf(Seconds seconds) {
    using namespace std::chrono;
    // Rounds down, not toward zero, so that the rest stays within 0 to 86399. For -1 second the
    // day is (-1 - 86399) / 86400 = -1 and the rest 86399, which is 23:59:59 on 1969-12-31.
    long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    Seconds rest = seconds - days * 86400;
    year_month_day date{sys_days{std::chrono::days{days}}};
    weekday wd{sys_days{std::chrono::days{days}}};
    platform::LocalTime t;
    t.year = static_cast<int>(date.year());
    t.month = static_cast<int>(static_cast<unsigned>(date.month()));
    t.day = static_cast<int>(static_cast<unsigned>(date.day()));
    t.weekday = static_cast<int>(wd.c_encoding());
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

// The calendar day of the listing day in which a local time lies.
long long ListingDayOf(const platform::LocalTime& local) {
    // A start at 04:59 belongs to the listing day before its own date, one at 05:00 to its own
    // date.
    long long day = DayNumberOf(local);
    return local.hour < 5 ? day - 1 : day;
}

std::string Clock(int minutesOfDay) {
    return text::TwoDigits(minutesOfDay / 60) + ":" + text::TwoDigits(minutesOfDay % 60);
}

struct Choice {
    std::string text;
    // -1 means that nothing has been offered yet, so the first text offered is taken whatever its
    // language.
    int rank = -1;  // the preferred language's place; the first element otherwise
};

// Keeps the text of the most preferred language seen so far.
void Offer(Choice& choice, const std::string& lang, const std::string& text,
           const std::vector<std::string>& languages) {
    // A language not in the list, or none given, ranks after the listed ones. With da and en, "sv"
    // gets 2, "en" 1 and "da" 0. Tags are compared whole apart from case, so "da-DK" ranks 2 as
    // well.
    int rank = static_cast<int>(languages.size());
    for (size_t i = 0; i < languages.size(); ++i)
        if (text::UpperAscii(languages[i]) == text::UpperAscii(lang)) rank = static_cast<int>(i);
    // A strict comparison: of two texts with the same rank the first in the document stays, so a
    // second Danish title does not replace the first.
    if (choice.rank < 0 || rank < choice.rank) {
        choice.text = text;
        choice.rank = rank;
    }
}

struct Programme {
    Seconds start = 0;
    // UTC seconds like the start. Empty when the document's stop is missing, does not parse or is
    // not later than the start; DaysOf then works out an end.
    std::optional<Seconds> stop;
    std::string title, description, category;  // as the guide files keep them
};

// Holds the state between nodes: Step fetches a node, Take files its contents in the fields below,
// and the end tags of a channel or programme hand them to EndChannel or EndProgramme. Because the
// state lies in members, reading can pause after a node and go on in a later Step. The XML reader,
// the request and the result are held by reference and must outlive this object.
class Reader {
public:
    Reader(platform::XmlReader& reader, const ConversionRequest& request, Conversion& out)
        : reader_(reader), request_(request), out_(out) {
        // Keys mapped by hand are matched before the first node is read, so they work even when
        // the document has no channel element for the id, and a matching name cannot claim them
        // later.
        for (const auto& [key, id] : request.keys) {
            auto mapped = request.channelMap.find(text::UpperAscii(key));
            if (mapped != request.channelMap.end()) Match(key, mapped->second);
        }
        currentDay_ = CurrentListingDay(request.now);
    }

    // Reads up to `mostNodes` nodes: true once the document has ended or
    // failed (out.problem then says why).
    bool Step(size_t mostNodes) {
        for (size_t n = 0; n < mostNodes; ++n) {
            platform::XmlStep step = platform::NextXmlNode(reader_, node_);
            if (step == platform::XmlStep::End) {
                if (!rootSeen_) out_.problem = "not an XMLTV guide: it holds no element";
                return true;
            }
            if (step == platform::XmlStep::Failed) {
                out_.problem = platform::XmlReaderProblem(reader_);
                if (out_.problem.empty()) out_.problem = "not well-formed XML";
                return true;
            }
            // The root is checked once and not passed to Take, which deals with the depths below
            // it.
            if (!rootSeen_ && node_.kind == platform::XmlNodeKind::StartElement) {
                rootSeen_ = true;
                if (node_.name != "tv") {
                    out_.problem = "not an XMLTV guide: its root element is <" +
                                   std::string(node_.name.substr(0, 40)) + ">";
                    return true;
                }
                continue;
            }
            Take(node_);
            // A programme of a channel no key answers to: its content is
            // passed over by the parser, no node of it given.
            if (skip_) {
                // The element's end tag is not seen by Take after the skip, so the state it would
                // have cleared is cleared here. The whole skipped element counts as one node
                // against mostNodes.
                skip_ = false;
                element_.clear();
                if (!platform::SkipXmlElement(reader_)) {
                    out_.problem = platform::XmlReaderProblem(reader_);
                    if (out_.problem.empty()) out_.problem = "not well-formed XML";
                    return true;
                }
            }
        }
        return false;
    }

    std::map<std::string, std::vector<Programme>>& Programmes() { return programmes_; }
    long long CurrentDay() const { return currentDay_; }

private:
    void Match(const std::string& key, const std::string& id) {
        // The first match of a key stands; a later channel that folds alike does not take it over.
        // One id may still serve several keys.
        if (keyOf_.count(key) != 0) return;
        keyOf_[key] = id;
        keysOfId_[id].push_back(key);
        out_.matchedIds[key] = id;
    }

    // A key not mapped by hand answers to a channel whose id (whole, or up
    // to its first dot) or any display name folds as the key does.
    void MatchByName(const std::string& id, const std::vector<std::string>& names) {
        // The id "dr1.dr.dk" folds to "dr1drdk" and, up to its dot, to "dr1", so the key "DR 1"
        // finds it. An id without a dot is just folded twice, since substr then takes it whole.
        std::vector<std::string> folded = {FoldedName(id), FoldedName(id.substr(0, id.find('.')))};
        for (const std::string& name : names) folded.push_back(FoldedName(name));
        for (const auto& [key, listingId] : request_.keys) {
            if (keyOf_.count(key) != 0 || request_.channelMap.count(text::UpperAscii(key)) != 0) continue;
            // Keys are in Windows-1252 and the document's names in UTF-8, so the key is converted
            // before folding; otherwise Danish letters would not compare equal.
            std::string foldedKey = FoldedName(text::Cp1252ToUtf8(key));
            // A key with nothing left after folding would match any channel name that also folds
            // to nothing.
            if (foldedKey.empty()) continue;
            if (std::find(folded.begin(), folded.end(), foldedKey) != folded.end()) Match(key, id);
        }
    }

    std::string Attribute(const platform::XmlNode& node, std::string_view name) {
        for (const auto& [n, v] : node.attributes)
            if (n == name) return std::string(v);
        // A missing attribute and an empty one look the same to the callers, which treat both as
        // not given.
        return {};
    }

    // The root has depth 0, so channel and programme are at depth 1, their fields at 2 and a
    // field's text at 3. Text nested deeper inside a field is not collected.
    void Take(const platform::XmlNode& node) {
        using K = platform::XmlNodeKind;
        if (node.kind == K::StartElement) {
            if (node.depth == 1) {
                element_ = node.name;
                if (node.name == "channel") {
                    channelId_ = Attribute(node, "id");
                    displayNames_.clear();
                } else if (node.name == "programme") {
                    programmeChannel_ = Attribute(node, "channel");
                    start_ = Attribute(node, "start");
                    stop_ = Attribute(node, "stop");
                    title_ = subTitle_ = description_ = category_ = Choice{};
                    // A programme of a channel no key answers to is passed
                    // over without its texts: most of a large guide.
                    wanted_ = nullptr;
                    // A programme without a channel is not marked for skipping: it is read to its
                    // end tag, where EndProgramme counts it. One whose channel answers to no key
                    // is skipped and not counted.
                    if (!programmeChannel_.empty()) {
                        // Gives an id without a channel element before this point a chance to
                        // match by the id alone. The set limits this to the first programme of
                        // each id, since folding the names for every programme of a large guide
                        // would be slow.
                        if (seenIds_.insert(programmeChannel_).second) MatchByName(programmeChannel_, {});
                        auto keys = keysOfId_.find(programmeChannel_);
                        // The pointer stays valid while the programme is read, because a std::map
                        // does not move its values when others are inserted.
                        if (keys != keysOfId_.end()) wanted_ = &keys->second;
                        skip_ = wanted_ == nullptr;
                    }
                }
            } else if (node.depth == 2 && (element_ != "programme" || wanted_ != nullptr)) {
                field_ = node.name;
                lang_ = Attribute(node, "lang");
                fieldText_.clear();
            }
            return;
        }
        if (node.kind == K::Text) {
            // A field's text may come in several nodes, which are joined. The size is tested
            // before appending, so the text can pass the bound by part of one node; GuideFieldText
            // makes the final cut for programme texts.
            if (node.depth == 3 && !field_.empty() && fieldText_.size() < MostFieldBytes)
                fieldText_ += node.text;
            return;
        }
        // The end tag of a field settles it: display names pile up, while each programme text
        // competes by language in Offer. Clearing field_ keeps text between fields from being
        // added to the last one.
        if (node.depth == 2) {
            const std::vector<std::string>& languages = request_.languages;
            if (element_ == "channel" && field_ == "display-name") displayNames_.push_back(fieldText_);
            if (element_ == "programme") {
                if (field_ == "title") Offer(title_, lang_, fieldText_, languages);
                if (field_ == "sub-title") Offer(subTitle_, lang_, fieldText_, languages);
                if (field_ == "desc") Offer(description_, lang_, fieldText_, languages);
                if (field_ == "category") Offer(category_, lang_, fieldText_, languages);
            }
            field_.clear();
        } else if (node.depth == 1) {
            if (node.name == "channel") EndChannel();
            if (node.name == "programme") EndProgramme();
            element_.clear();
        }
    }

    void EndChannel() {
        if (channelId_.empty()) return;
        // Channels are listed whether or not a key matches them, so the result shows which ids the
        // document has.
        out_.channels.emplace_back(channelId_, displayNames_.empty() ? "" : displayNames_.front());
        MatchByName(channelId_, displayNames_);
    }

    void EndProgramme() {
        if (programmeChannel_.empty()) {
            ++out_.programmesSkipped;
            return;
        }
        if (wanted_ == nullptr) return;
        std::optional<platform::LocalTime> start = UtcMomentOf(start_);
        if (!start) {
            ++out_.programmesSkipped;
            return;
        }
        Programme programme;
        programme.start = SecondsOf(*start);
        // A stop that is not after the start is dropped, so a kept stop is later than the start
        // and no programme has a negative length.
        if (std::optional<platform::LocalTime> stop = UtcMomentOf(stop_);
            stop && SecondsOf(*stop) > programme.start)
            programme.stop = SecondsOf(*stop);
        // Only the days the files hold are kept: memory stays bounded by
        // them, not by the document.
        long long day = ListingDayOf(platform::LocalTimeAt(*start));
        // Keeps seven listing days, the current one and MostLaterDays after it. Programmes outside
        // them are dropped without counting as skipped, as nothing is wrong with them.
        if (day < currentDay_ || day > currentDay_ + MostLaterDays) return;
        std::string title = title_.text;
        if (!subTitle_.text.empty()) title += ": " + subTitle_.text;
        // The title and sub-title are joined before the conversion, so the field bound applies to
        // both together.
        programme.title = GuideFieldText(title);
        programme.description = GuideFieldText(description_.text);
        programme.category = GuideFieldText(category_.text);
        // Each key gets its own copy, because DaysOf later sorts and trims each key's list by
        // itself.
        for (const std::string& key : *wanted_) programmes_[key].push_back(programme);
    }

    platform::XmlReader& reader_;
    platform::XmlNode node_;
    bool rootSeen_ = false;
    const ConversionRequest& request_;
    Conversion& out_;
    long long currentDay_ = 0;
    std::map<std::string, std::string> keyOf_;
    // The reverse of keyOf_, and Match fills both. wanted_ points at a value in here, so entries
    // must not be erased while a programme is being read.
    std::map<std::string, std::vector<std::string>> keysOfId_;
    std::set<std::string> seenIds_;
    const std::vector<std::string>* wanted_ = nullptr;  // the keys of the programme read, if any
    bool skip_ = false;
    std::map<std::string, std::vector<Programme>> programmes_;
    std::string element_, field_, lang_, fieldText_;
    std::string channelId_;
    std::vector<std::string> displayNames_;
    std::string programmeChannel_, start_, stop_;
    Choice title_, subTitle_, description_, category_;
};

// The key goes in as it is, in Windows-1252 like the rest of the guide text. For 5 January 2024 at
// 07:03:09 the line ends "d. 05/01/2024 kl. 07:03:09]".
std::string SourceLine(const std::string& sourceName, const std::string& key, const std::string& dayText,
                       const platform::LocalTime& now) {
    char year[16];
    std::snprintf(year, sizeof year, "%04d", now.year);
    return "[Data fra " + sourceName + " for " + key + " " + dayText + " opdateret d. " +
           text::TwoDigits(now.day) + "/" + text::TwoDigits(now.month) + "/" + year + " kl. " +
           text::TwoDigits(now.hour) + ":" + text::TwoDigits(now.minute) + ":" + text::TwoDigits(now.second) +
           "]\r\n";
}

// The show lines of one key's programmes, in order of their starts: a
// programme without a stop, or whose stop passes the next start, ends at
// that start; the last one without a stop ends 35 minutes on, as a page's.
std::vector<ConvertedDay> DaysOf(std::vector<Programme>& programmes, const std::string& key,
                                 const std::string& listingId, const ConversionRequest& request,
                                 long long currentDay) {
    // The sort must be stable, and must come before std::unique: unique compares neighbours and
    // keeps the first, which is the earlier in the document only if equal starts kept their order.
    std::stable_sort(programmes.begin(), programmes.end(),
                     [](const Programme& a, const Programme& b) { return a.start < b.start; });
    // Two programmes at the same minute: the first in the document stays.
    programmes.erase(std::unique(programmes.begin(), programmes.end(),
                                 [](const Programme& a, const Programme& b) { return a.start == b.start; }),
                     programmes.end());
    std::vector<ConvertedDay> days;
    const std::string link = "KanalID=" + text::ReplaceEvery(listingId, " ", "");
    for (size_t i = 0; i < programmes.size(); ++i) {
        Programme& p = programmes[i];
        // Starts at 20:00 with a stop at 21:00, and at 20:30 with none, give 20:00 to 20:30 and,
        // if no other follows, 20:30 to 21:05. A stop before the next start is kept, which leaves
        // a gap between the shows.
        Seconds stop = p.stop.value_or(p.start + 35 * 60);
        if (i + 1 < programmes.size() && (!p.stop || stop > programmes[i + 1].start))
            stop = programmes[i + 1].start;
        platform::LocalTime start = platform::LocalTimeAt(TimeOf(p.start));
        platform::LocalTime end = platform::LocalTimeAt(TimeOf(stop));
        long long listingDay = ListingDayOf(start);
        int dayNumber = static_cast<int>(listingDay - currentDay);
        // The programmes are sorted by start, so those of one listing day come together and
        // comparing with the last day made is enough.
        if (days.empty() || days.back().dayNumber != dayNumber) {
            ConvertedDay day;
            day.dayNumber = dayNumber;
            days.push_back(day);
        }
        ConvertedDay& day = days.back();
        // A show line has its fields in a fixed order between "##" marks, so an empty text is
        // written as "N/A" to keep its place.
        day.guideText += "==" + Clock(start.hour * 60 + start.minute) + "##" +
                         Clock(end.hour * 60 + end.minute) + "##" + (p.title.empty() ? "N/A" : p.title) +
                         "##" + (p.description.empty() ? "N/A" : p.description) + "##" +
                         (p.category.empty() ? "N/A" : p.category) + "##" + link + "###\r\n";
        ++day.shows;
        // The end as the channel info line gives it: minutes from the
        // listing day's midnight, past 24 hours after it.
        long long endMinutes = (DayNumberOf(end) - listingDay) * 1440 + end.hour * 60 + end.minute;
        // Each show overwrites the value, so the day's last show decides it. A show from 23:30 to
        // 01:00 ends on the next date, which gives 1440 + 60 = 1500.
        day.lastEndMinutes = endMinutes;
    }
    // The source line and the channel info line are added in a second pass, because the last end
    // of a day is known only when its shows have been written.
    for (ConvertedDay& day : days) {
        long long endMinutes = day.lastEndMinutes;
        platform::LocalTime date = TimeOf((currentDay + day.dayNumber) * 86400);
        std::string dayText(text::DanishWeekdayName(date.weekday));
        // The hours are not wrapped at 24: 1500 minutes are written as "25:00".
        std::string lastEnd = text::TwoDigits(static_cast<int>(endMinutes / 60)) + ":" +
                              text::TwoDigits(static_cast<int>(endMinutes % 60));
        day.guideText = SourceLine(request.sourceName, key, dayText, request.now) + day.guideText +
                        "[Channel Info: Day = \"" + dayText + "\" LastDayEnd = \"" + lastEnd + "\"]";
    }
    return days;
}

}  // namespace

std::string FoldedName(std::string_view utf8) {
    std::string folded;
    for (size_t at = 0; at < utf8.size();) {
        text::Utf8Step step = text::DecodeUtf8(utf8.substr(at), text::BadUtf8::WholeSequence);
        at += step.length;
        char32_t c = step.code;
        if (c >= 'A' && c <= 'Z') c += 0x20;
        // Latin-1 has its capitals 0x20 below the small letters, so "Ø" (0xD8) becomes "ø" (0xF8)
        // and "TV 2 ØST" folds to "tv2øst". 0xD7 is the multiplication sign and has no small form.
        if (c >= 0xC0 && c <= 0xDE && c != 0xD7) c += 0x20;
        // Drops the division sign (0xF7) and the replacement character (0xFFFD), so badly encoded
        // bytes do not take part in the match. Other characters from 0xDF up are kept, those
        // beyond Latin-1 without any change of case.
        bool keep =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 0xDF && c != 0xF7 && c != 0xFFFD);
        if (keep) text::AppendUtf8(folded, c);
    }
    return folded;
}

std::map<std::string, std::string> ChannelMap(std::string_view setting) {
    std::map<std::string, std::string> map;
    size_t start = 0;
    // The bound includes the end, so the empty rest after a last comma is one more entry, which is
    // dropped. substr allows a start equal to the size.
    while (start <= setting.size()) {
        size_t comma = setting.find(',', start);
        std::string_view entry =
            setting.substr(start, comma == std::string_view::npos ? comma : comma - start);
        // Splits at the first "=", so an id may contain others. "DR1=dr1.dr.dk, tv2 = tv2.dk"
        // gives DR1 and TV2; when a key comes twice the later entry replaces the earlier.
        size_t equals = entry.find('=');
        if (equals != std::string_view::npos) {
            std::string key = text::TrimBlanks(entry.substr(0, equals));
            std::string id = text::TrimBlanks(entry.substr(equals + 1));
            if (!key.empty() && !id.empty()) map[text::UpperAscii(key)] = id;
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return map;
}

std::vector<std::string> LanguageList(std::string_view setting) {
    std::vector<std::string> languages;
    size_t start = 0;
    while (start <= setting.size()) {
        size_t comma = setting.find(',', start);
        std::string language =
            text::TrimBlanks(setting.substr(start, comma == std::string_view::npos ? comma : comma - start));
        // The order of the setting is kept, as Offer takes a language's place in the list as its
        // rank.
        if (!language.empty()) languages.push_back(language);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (languages.empty()) languages = {"da", "en"};
    return languages;
}

std::optional<platform::LocalTime> UtcMomentOf(std::string_view time) {
    // Reads exactly `count` digits at `at`, and fails when the text is too short or holds anything
    // else there, a sign or a blank included.
    auto digits = [&](size_t at, size_t count, int& value) {
        if (at + count > time.size()) return false;
        value = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (time[i] < '0' || time[i] > '9') return false;
            value = value * 10 + (time[i] - '0');
        }
        return true;
    };
    platform::LocalTime t;
    if (!digits(0, 4, t.year) || !digits(4, 2, t.month) || !digits(6, 2, t.day) || !digits(8, 2, t.hour) ||
        !digits(10, 2, t.minute))
        return std::nullopt;
    size_t at = 12;
    t.second = 0;
    // Seconds may be left out, but a digit in their place must be the first of two. Without them
    // the offset is looked for from position 12, otherwise from 14.
    if (at < time.size() && time[at] >= '0' && time[at] <= '9') {
        if (!digits(12, 2, t.second)) return std::nullopt;
        at = 14;
    }
    using namespace std::chrono;
    year_month_day date{year{t.year}, month{static_cast<unsigned>(t.month)},
                        std::chrono::day{static_cast<unsigned>(t.day)}};
    // Tested before SecondsOf, which needs a real date; ok() refuses days such as 30 February. A
    // second of 60 is refused too.
    if (t.year < 1970 || !date.ok() || t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
    int offset = 0;
    while (at < time.size() && time[at] == ' ') ++at;
    if (at < time.size()) {
        char sign = time[at];
        int hours = 0, minutes = 0;
        // The offset must be a sign and four digits that end the text, so a zone name such as
        // "CET" makes the whole time unreadable instead of passing for UTC.
        if ((sign != '+' && sign != '-') || time.size() != at + 5 || !digits(at + 1, 2, hours) ||
            !digits(at + 3, 2, minutes) || hours > 14 || minutes > 59)
            return std::nullopt;
        offset = (hours * 60 + minutes) * 60 * (sign == '-' ? -1 : 1);
    }
    // The offset is how far the written time is ahead of UTC, so it is subtracted: "20240315203000
    // +0100" becomes 19:30:00. Working in seconds carries the change over midnight, month and year
    // ends.
    return TimeOf(SecondsOf(t) - offset);
}

std::string GuideFieldText(std::string_view utf8) {
    std::string out;
    for (size_t at = 0; at < utf8.size() && out.size() < MostFieldBytes;) {
        text::Utf8Step step = text::DecodeUtf8(utf8.substr(at), text::BadUtf8::WholeSequence);
        at += step.length;
        char32_t c = step.code;
        // Line breaks become blanks here, which keeps a show on one line of the guide text. 0x80
        // to 0x9F are control codes in Unicode, though Windows-1252 has printable characters at
        // those byte values.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            out += ' ';
        } else if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '#') {
            out += "&#35;";  // a "#" would run into the line's "##" separators
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            char byte = text::Cp1252Byte(c);
            // "?" marks a character the code page lacks. A real question mark was handled by the
            // branch above, so the two cannot be confused. U+010D, for example, is written as
            // "&#269;".
            if (byte != '?')
                out += byte;
            else
                out += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
        }
    }
    // The loop tests the size before each character, so a reference of several bytes can run past
    // the bound.
    if (out.size() > MostFieldBytes) out.resize(MostFieldBytes);
    return text::TrimBlanks(out);
}

// The order of the members matters: the reader keeps references to request and out, and its
// constructor already reads the one and writes to the other, so both must be declared before it.
// For the same reason a State must not be copied or moved.
struct DocumentConversion::State {
    State(platform::XmlReader& xml, ConversionRequest given)
        : request(std::move(given)), reader(xml, request, out) {}
    ConversionRequest request;
    Conversion out;
    Reader reader;
    bool done = false;
};

DocumentConversion::DocumentConversion(platform::XmlReader& reader, ConversionRequest request)
    : state_(std::make_unique<State>(reader, std::move(request))) {}

// Defined here because State is complete here; the header only declares it, and unique_ptr needs
// the full type to delete it.
DocumentConversion::~DocumentConversion() = default;

bool DocumentConversion::Step(size_t mostNodes) {
    // Once done, further calls return true without touching the XML reader again.
    if (!state_->done) state_->done = state_->reader.Step(mostNodes);
    return state_->done;
}

Conversion DocumentConversion::Result() {
    Conversion& out = state_->out;
    if (!out.problem.empty()) {
        // Matches made before the failure are withdrawn. The days are still empty, as they are
        // filled only further down; the channels seen so far stay in the result.
        out.matchedIds.clear();
        return std::move(out);
    }
    for (auto& [key, programmes] : state_->reader.Programmes()) {
        // The lookup needs no test for a missing key: programmes are stored under keys that Match
        // was given, and those come from request.keys. A key that matched but had no programme in
        // the kept days gets no entry.
        auto listingId = state_->request.keys.find(key);
        out.days[key] =
            DaysOf(programmes, key, listingId->second, state_->request, state_->reader.CurrentDay());
    }
    // out is a reference into the state, so without the move the whole result would be copied. The
    // move leaves the state's result spent.
    return std::move(out);
}

// The conversion takes its own copy of the request. Step is still called in a loop, since its
// contract allows it to return before the document ends.
Conversion ConvertDocument(platform::XmlReader& xml, const ConversionRequest& request) {
    DocumentConversion conversion(xml, request);
    while (!conversion.Step(SIZE_MAX)) {
    }
    return conversion.Result();
}

}  // namespace guide::xmltv
