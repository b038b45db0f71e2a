// Reading and converting an XMLTV guide of 100 MB (500 channels, 7 days),
// beside its limit in the same run: xmllint's streaming reader over the same
// file, parsing only. And the peak memory of one conversion, in a process of
// its own, which must not grow with the document.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "guide/xmltv/document_bytes.h"
#include "guide/xmltv/xmltv_listings.h"
#include "platform/fake/fakes.h"
#include "platform/xml_reader.h"

namespace {

constexpr int Channels = 500;
constexpr int Days = 7;
constexpr int ProgrammesADay = 72;  // 20 minutes each

// 15 January 2027 at noon, the first day of the guide.
const platform::LocalTime Noon{2027, 1, 15, 5, 12, 0, 0, 0};

// The guide, written once a process into the temporary folder.
const std::string& GuideFile() {
    static const std::string path = [] {
        std::string file = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                           std::string("/sendora-bench-") + std::to_string(getpid()) + ".xml";
        std::FILE* out = std::fopen(file.c_str(), "wb");
        std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv>\n",
                   out);
        for (int c = 0; c < Channels; ++c)
            std::fprintf(out,
                         "  <channel id=\"ch%d.example\"><display-name>Kanal %d</display-name></channel>\n",
                         c, c);
        char line[1024];
        for (int c = 0; c < Channels; ++c)
            for (int d = 0; d < Days; ++d)
                for (int p = 0; p < ProgrammesADay; ++p) {
                    int minutes = 5 * 60 + p * 20, next = minutes + 20;
                    std::snprintf(
                        line, sizeof line,
                        "  <programme start=\"202701%02d%02d%02d00 +0100\" stop=\"202701%02d%02d%02d00 "
                        "+0100\" "
                        "channel=\"ch%d.example\">\n    <title lang=\"da\">Program %d p\xC3\xA5 kanal "
                        "%d</title>\n"
                        "    <sub-title lang=\"da\">Afsnit %d</sub-title>\n    <desc lang=\"da\">En "
                        "beskrivelse af programmet med nogle ord om hvad det handler om, hvem der "
                        "medvirker &amp; hvorfor man b\xC3\xB8r se det.</desc>\n"
                        "    <category lang=\"da\">Dokumentar</category>\n  </programme>\n",
                        15 + d + minutes / 1440, minutes / 60 % 24, minutes % 60, 15 + d + next / 1440,
                        next / 60 % 24, next % 60, c, p, c, d);
                    std::fputs(line, out);
                }
        std::fputs("</tv>\n", out);
        std::fclose(out);
        static char removed[512];
        std::snprintf(removed, sizeof removed, "%s", file.c_str());
        std::atexit([] { std::remove(removed); });
        return file;
    }();
    return path;
}

long long FileBytes(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::fseek(file, 0, SEEK_END);
    long long size = std::ftell(file);
    std::fclose(file);
    return size;
}

// The program-ID table's 67 channels, each answering to one of the guide's.
guide::xmltv::Conversion ConvertGuide() {
    guide::xmltv::ConversionRequest request;
    std::string map;
    for (int k = 0; k < 67; ++k) {
        request.keys["K" + std::to_string(k)] = std::to_string(k + 1);
        map += "K" + std::to_string(k) + "=ch" + std::to_string(k * 7) + ".example,";
    }
    request.channelMap = guide::xmltv::ChannelMap(map);
    request.languages = guide::xmltv::LanguageList("");
    request.sourceName = "guide.xml";
    request.now = Noon;
    guide::xmltv::DocumentBytes bytes(GuideFile());
    platform::XmlReaderPtr reader =
        platform::OpenXmlReader([&bytes](char* buffer, size_t size) { return bytes.Read(buffer, size); });
    return guide::xmltv::ConvertDocument(*reader, request);
}

void ReadAndConvertXmltvGuide(benchmark::State& state) {
    const long long size = FileBytes(GuideFile());
    size_t days = 0;
    for (auto _ : state) {
        guide::xmltv::Conversion conversion = ConvertGuide();
        if (!conversion.problem.empty()) state.SkipWithError(conversion.problem.c_str());
        days = 0;
        for (const auto& [key, converted] : conversion.days) days += converted.size();
        benchmark::DoNotOptimize(days);
    }
    if (days != 67u * Days) state.SkipWithError("the guide did not give every key's seven days");
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(ReadAndConvertXmltvGuide)->Unit(benchmark::kMillisecond)->UseRealTime();

// xmllint --stream --noout: libxml2's own reader over the same file, checking
// well-formedness only; as a process, started and waited for.
void XmllintStream(benchmark::State& state) {
    const long long size = FileBytes(GuideFile());
    const std::string command = "xmllint --stream --noout " + GuideFile();
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("xmllint failed");
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(XmllintStream)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peak resident memory of one conversion in a child process of its own,
// in MiB, as the counter "peak_MiB" (its time is the child's whole run).
void XmltvGuidePeakMemory(benchmark::State& state) {
    GuideFile();
    double peak = 0;
    for (auto _ : state) {
        pid_t child = fork();
        if (child == 0) {
            guide::xmltv::Conversion conversion = ConvertGuide();
            _exit(conversion.problem.empty() ? 0 : 1);
        }
        int status = 0;
        struct rusage usage {};
        wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the conversion failed");
        peak = usage.ru_maxrss / 1024.0;
    }
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(XmltvGuidePeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
