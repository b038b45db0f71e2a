#include "guide/xmltv/document_bytes.h"

#include <zlib.h>

#include <vector>

#include "platform/files.h"

namespace guide::xmltv {

struct DocumentBytes::Inflater {
    z_stream stream{};
    std::vector<unsigned char> input = std::vector<unsigned char>(64 * 1024);
    bool ready = false;
    ~Inflater() {
        if (ready) inflateEnd(&stream);
    }
};

namespace {

std::string SizeText(uint64_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

}  // namespace

DocumentBytes::DocumentBytes(const std::string& path, uint64_t mostBytes)
    : file_(platform::OpenFileToRead(path)), mostBytes_(mostBytes) {
    if (file_ == nullptr) {
        problem_ = "the guide file could not be opened";
        return;
    }
    unsigned char magic[2] = {0, 0};
    size_t got = std::fread(magic, 1, 2, file_);
    std::rewind(file_);
    Begin(magic, got);
}

DocumentBytes::DocumentBytes(InMemory, std::string_view bytes, uint64_t mostBytes)
    : memory_(bytes), mostBytes_(mostBytes) {
    Begin(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size() < 2 ? bytes.size() : 2);
}

void DocumentBytes::Begin(const unsigned char* magic, size_t got) {
    // Told by its first bytes, not its name: a .gz that is not, and the
    // reverse, are read for what they are.
    compressed_ = got == 2 && magic[0] == 0x1F && magic[1] == 0x8B;
    if (!compressed_) return;
    inflater_ = std::make_unique<Inflater>();
    // 16 + 15: a gzip wrapper with the largest window.
    if (inflateInit2(&inflater_->stream, 16 + MAX_WBITS) != Z_OK)
        problem_ = "the gzip decompressor could not be started";
    else
        inflater_->ready = true;
}

DocumentBytes::~DocumentBytes() {
    if (file_ != nullptr) std::fclose(file_);
}

size_t DocumentBytes::ReadFile(void* buffer, size_t size) {
    if (file_ != nullptr) return std::fread(buffer, 1, size, file_);
    size_t n = size < memory_.size() ? size : memory_.size();
    memory_.copy(static_cast<char*>(buffer), n);
    memory_.remove_prefix(n);
    return n;
}

bool DocumentBytes::Failed() const { return file_ != nullptr && std::ferror(file_) != 0; }

long DocumentBytes::Fail(const std::string& problem) {
    if (problem_.empty()) problem_ = problem;
    return -1;
}

long DocumentBytes::Read(char* buffer, size_t size) {
    if (!problem_.empty()) return -1;
    if (size == 0) return 0;
    long got = compressed_ ? ReadInflated(buffer, size) : ReadPlain(buffer, size);
    if (got > 0) {
        given_ += static_cast<uint64_t>(got);
        if (given_ > mostBytes_)
            return Fail(std::string(compressed_ ? "the gzip expands past " : "the document is larger than ") +
                        SizeText(mostBytes_));
    }
    return got;
}

long DocumentBytes::ReadPlain(char* buffer, size_t size) {
    size_t got = ReadFile(buffer, size);
    if (got == 0 && Failed()) return Fail("the guide file could not be read");
    return static_cast<long>(got);
}

long DocumentBytes::ReadInflated(char* buffer, size_t size) {
    z_stream& z = inflater_->stream;
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = static_cast<uInt>(size);
    while (z.avail_out == size) {
        if (streamEnded_) {
            // A second member follows, as `cat a.gz b.gz` makes: read on.
            if (z.avail_in == 0) {
                z.next_in = inflater_->input.data();
                z.avail_in = static_cast<uInt>(ReadFile(inflater_->input.data(), inflater_->input.size()));
            }
            if (z.avail_in == 0) return 0;
            if (inflateReset(&z) != Z_OK) return Fail("the gzip could not be read");
            streamEnded_ = false;
        }
        if (z.avail_in == 0) {
            z.next_in = inflater_->input.data();
            z.avail_in = static_cast<uInt>(ReadFile(inflater_->input.data(), inflater_->input.size()));
            fileBytes_ += z.avail_in;
            if (fileBytes_ > mostBytes_) return Fail("the gzip file is larger than " + SizeText(mostBytes_));
            if (z.avail_in == 0 && Failed()) return Fail("the guide file could not be read");
            if (z.avail_in == 0) return Fail("the gzip is truncated: it ends before its data does");
        }
        int result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            streamEnded_ = true;
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            return Fail("the gzip is damaged (" + std::string(z.msg != nullptr ? z.msg : "bad data") + ")");
        }
    }
    return static_cast<long>(size - z.avail_out);
}

}  // namespace guide::xmltv
