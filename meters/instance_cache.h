// The per-instance result cache of the meter functions.
#pragma once

#include <cstdint>
#include <string>

namespace meters {

struct InstanceEntry {
    int32_t LastTime = 0;   // seconds since local midnight of the last evaluation
    int32_t ProgramId = 0;  // 0: not looked up yet; 999: channel unknown
    std::string LastKanal;
    std::string LastNummer;
    std::string LastVisning;
    std::string LastForm;
    std::string LastResult;
    // False until the first evaluation: a new entry's zero LastTime and empty
    // texts would otherwise make a first call in the minute after midnight,
    // with empty parameters, look fresh and answer the empty text.
    bool Evaluated = false;
    // The reload count of the channel's guide text (GuideReloads) when the
    // answer was computed: a download that ended between calls makes the
    // entry stale at its next call.
    uint32_t SeenReloads = 0;
    // The channel key whose download was under way when the answer was
    // computed (empty: none): a stand-in answer, given anew once that
    // download has ended, inside a call's wait or between calls.
    std::string AwaitedChannel;
    // The downloads (guide::DownloadKind bits) that the entry's current try
    // has started or shared: a try is one evaluation after its minute and
    // the answers it gives anew inside that minute, and it starts each kind
    // at most once.
    uint8_t TriedDownloads = 0;
};

// Creates the table (1000 empty entries); called once at load.
void CreateInstanceTable();

// The entry of a meter instance: the low 16 bits of the host's number read as
// a signed number. Numbers outside 0 to 999 get entries of their own, made on
// first use, so every instance number has exactly one entry.
InstanceEntry& InstanceAt(int32_t instanceNumber);

}  // namespace meters
