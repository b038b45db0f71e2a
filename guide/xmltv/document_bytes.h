// The bytes of an XMLTV document as the XML reader asks for them: a file
// read a piece at a time, gunzipped on the way when its first bytes are
// gzip's, within a bound on the document's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace guide::xmltv {

// The most bytes of a document, decompressed (and of the file as it is): the
// largest public guides hold some hundreds of MB; four times their size
// passes any of them, while a document that never ends or a gzip that
// expands without bound stops here, after a few seconds of reading.
inline constexpr uint64_t MostDocumentBytes = 2ull * 1024 * 1024 * 1024;

class DocumentBytes {
public:
    // Opens the file; Problem() says why when it cannot be read.
    explicit DocumentBytes(const std::string& path, uint64_t mostBytes = MostDocumentBytes);
    // The document's bytes as they came (a guide already in memory); they
    // must outlive the reader.
    struct InMemory {};
    DocumentBytes(InMemory, std::string_view bytes, uint64_t mostBytes = MostDocumentBytes);
    ~DocumentBytes();
    DocumentBytes(const DocumentBytes&) = delete;
    DocumentBytes& operator=(const DocumentBytes&) = delete;

    // Up to `size` bytes of the document: how many, 0 at its end, -1 on a
    // failure (Problem() says which).
    long Read(char* buffer, size_t size);

    const std::string& Problem() const { return problem_; }
    bool Compressed() const { return compressed_; }
    uint64_t BytesGiven() const { return given_; }

private:
    long Fail(const std::string& problem);
    void Begin(const unsigned char* magic, size_t got);
    long ReadPlain(char* buffer, size_t size);
    long ReadInflated(char* buffer, size_t size);
    size_t ReadFile(void* buffer, size_t size);
    bool Failed() const;

    // C's stdio, opened by the platform: in the Windows build without the
    // iostreams.
    std::FILE* file_ = nullptr;
    std::string_view memory_;  // without a file: the bytes still to read
    uint64_t mostBytes_;
    uint64_t given_ = 0;
    uint64_t fileBytes_ = 0;
    bool compressed_ = false;
    bool streamEnded_ = false;
    std::string problem_;
    struct Inflater;
    std::unique_ptr<Inflater> inflater_;
};

}  // namespace guide::xmltv
