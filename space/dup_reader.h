#pragma once
// Reads the files of a duplicate search ahead of their hashing. The queued files
// are read in order by a thread of its own into a ring of 8 MiB pieces, which the
// hashing side takes in the same order: while one piece is hashed the next is
// read, across the ends of files too. Reading copies from the page cache at a few
// GB/s and hashing runs at about 1.5 GB/s, so with a processor to spare the whole
// search costs little more than its hashing. On a busy machine the reading
// thread may not get a processor in time: then the hashing side reads the piece
// itself rather than wait. One read at a time, in queue order, whoever makes it.
//
// Hashing gigabytes must not push the user's files out of the page cache: the
// pages of a range that were not cached before it was read are dropped again.
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DupReader {
public:
    // Reads like ::read; tests inject failures through it.
    using ReadFunction = ssize_t (*)(int fd, void* buf, size_t count);

    static constexpr size_t kMebibyte = 1'048'576;
    static constexpr size_t kPiece = 8 * kMebibyte;  // the most one piece holds
    static constexpr size_t kPieces = 2;             // one hashed while the next is read

    enum class Span {
        ends,   // the first mebibyte and, for files over 2 MiB, the last one
        whole,  // every byte to the end of the file, which must be its length
    };

    struct Piece {
        const unsigned char* data = nullptr;
        size_t size = 0;        // 0 marks the end of a file
        bool complete = false;  // at the end: the file opened and its span was read exactly
    };

    // Once `cancelled` is set nothing more is read: every file still to come ends incomplete.
    DupReader(ReadFunction read, const std::atomic<bool>& cancelled);
    ~DupReader();
    DupReader(const DupReader&) = delete;
    DupReader& operator=(const DupReader&) = delete;

    // Reads `span` of the file at `path` after every file queued before it.
    void queue(std::string path, Span span);

    // The next piece of the queued files in order, each file's pieces closed by its end;
    // gives the previous piece's memory back for reading. An incomplete end when
    // every queued file has ended.
    Piece next();

private:
    class Source;
    struct Job {
        std::string path;
        Span span;
    };
    struct Entry {
        int buffer = -1;  // none at the end of a file
        size_t size = 0;
        bool complete = false;
    };

    unsigned char* buffer(int index) const { return memory_.get() + size_t(index) * kPiece; }
    bool canRead() const;
    void readNext(std::unique_lock<std::mutex>& lock);
    void run();

    const ReadFunction read_;
    const std::atomic<bool>& cancelled_;
    // Left uninitialised: every byte handed out was read first, and zeroing the
    // pieces up front costs a page fault per page before any file is read.
    const std::unique_ptr<unsigned char[]> memory_;

    std::mutex mutex_;
    std::condition_variable changed_;
    // Under mutex_:
    std::deque<Job> jobs_;      // files not opened yet
    std::deque<Entry> ready_;   // read, not handed out yet
    std::vector<int> free_;     // buffers nobody holds
    int handedOut_ = -1;        // the buffer of the piece last handed out
    size_t unended_ = 0;        // queued files whose end was not handed out
    bool inFile_ = false;       // a file is open and not read to its end
    bool reading_ = false;
    bool stop_ = false;
    // Only by whoever reads (one at a time):
    std::unique_ptr<Source> source_;

    std::thread thread_;
};
