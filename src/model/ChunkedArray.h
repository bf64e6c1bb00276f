#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelvane {

// Memory for the records of one site list. A large log gives a list hundreds of megabytes of
// attempts and events, written once while it is read. Here the memory comes from the system in
// regions of a few megabytes, growing to 64 MiB, and is handed out front to back: no allocator's
// bookkeeping per chunk, and nothing given back before the arena goes, with its list, so no page is
// taken fresh twice.
//
// A list is filled by one thread at a time, but a load's reading threads take memory from its
// arena too, for the records it will adopt (ChunkedArray::adopt): allocations are synchronised.
class ModelArena {
public:
    ModelArena() = default;
    ~ModelArena();
    ModelArena(const ModelArena&) = delete;
    ModelArena& operator=(const ModelArena&) = delete;

    // bytes of memory aligned to 64 bytes, valid while the arena lives. Safe to call from several
    // threads: a load's reading threads write the records the list will keep in its memory.
    void* Allocate(std::size_t bytes);

private:
    struct Region {
        void* base;
        std::size_t size;
    };
    std::mutex mutex_;  // guards what follows
    std::vector<Region> regions_;
    char* next_ = nullptr;  // the free rest of the last region
    char* end_ = nullptr;
    char* prepared_ = nullptr;  // the last region is backed by memory up to here (MemoryRegion::Prepare)
    std::size_t nextRegionSize_ = std::size_t{2} << 20;
};

// A growing array of plain records kept in chunks that never move: appending never copies what
// is there, and references to elements stay valid. The first chunks double in size (16, 16, 32
// and 64 elements), the rest hold 128 each, so short arrays stay small; the last chunk of each of
// the many per-site and per-unit arrays is partly empty, and as the arena packs chunks side by side
// that empty room shares its pages with the next chunk and is resident too, so full chunks stay modest.
// Chunks come from an arena when one is given (and go with it), else from the heap.
//
// Records already written in an arena's memory can join the array as a chunk of their own (adopt),
// without being copied: a load groups a stretch of log by site in the memory the records keep. The
// chunks are then of differing sizes, and an index is found through their starts.
template <typename T>
class ChunkedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;

    template <bool Const>
    class Iterator {
        using Owner = std::conditional_t<Const, const ChunkedArray, ChunkedArray>;

    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const T*, T*>;
        using reference = std::conditional_t<Const, const T&, T&>;

        Iterator() = default;
        Iterator(Owner* owner, std::size_t index) : owner_(owner), index_(index) { Reload(); }
        operator Iterator<true>() const { return Iterator<true>(owner_, index_); }

        reference operator*() const { return *at_; }
        pointer operator->() const { return at_; }
        reference operator[](difference_type n) const { return (*owner_)[Shift(n)]; }

        // Steps within a chunk move a pointer; the chunk is looked up again only at its end.
        Iterator& operator++() {
            ++index_;
            if (++at_ == chunkEnd_) Reload();
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        Iterator& operator--() { return *this -= 1; }
        Iterator operator--(int) {
            Iterator old = *this;
            *this -= 1;
            return old;
        }
        Iterator& operator+=(difference_type n) {
            index_ = Shift(n);
            Reload();
            return *this;
        }
        Iterator& operator-=(difference_type n) { return *this += -n; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }

    private:
        std::size_t Shift(difference_type n) const {
            return static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
        }
        void Reload() {
            if (owner_ == nullptr || index_ >= owner_->size_) {
                at_ = chunkEnd_ = nullptr;
                return;
            }
            const auto [chunk, offset] = owner_->Locate(index_);
            at_ = owner_->chunks_[chunk] + offset;
            chunkEnd_ = owner_->chunks_[chunk] + owner_->ChunkSize(chunk);
        }

        Owner* owner_ = nullptr;
        std::size_t index_ = 0;
        pointer at_ = nullptr;
        pointer chunkEnd_ = nullptr;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    explicit ChunkedArray(ModelArena* arena = nullptr) : arena_(arena) {}
    ~ChunkedArray() {
        if (!arena_) {
            for (T* chunk : chunks_) ::operator delete(chunk);
        }
    }
    ChunkedArray(const ChunkedArray&) = delete;
    ChunkedArray& operator=(const ChunkedArray&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Records the chunks taken so far hold when full: size() plus the room left in the last one.
    std::size_t capacity() const { return ChunkStart(chunks_.size()); }

    T& operator[](std::size_t i) {
        const auto [chunk, offset] = Locate(i);
        return chunks_[chunk][offset];
    }
    const T& operator[](std::size_t i) const {
        const auto [chunk, offset] = Locate(i);
        return chunks_[chunk][offset];
    }
    T& back() { return *(tail_ - 1); }
    const T& back() const { return *(tail_ - 1); }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, size_); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size_); }

    void push_back(const T& value) {
        if (tail_ == chunkEnd_) AddChunk();
        *tail_++ = value;
        ++size_;
    }

    // Appends count records in their order.
    void append(const T* first, std::size_t count) {
        while (count > 0) {
            if (tail_ == chunkEnd_) AddChunk();
            const auto room = static_cast<std::size_t>(chunkEnd_ - tail_);
            const std::size_t n = count < room ? count : room;
            std::memcpy(static_cast<void*>(tail_), first, n * sizeof(T));
            tail_ += n;
            first += n;
            size_ += n;
            count -= n;
        }
    }

    // Fewer records than this are copied by adopt: a chunk of a few records would cost its readers
    // more than the copy saves.
    static constexpr std::size_t kMinAdopted = 32;

    // Appends count records that are in memory of this array's arena and stay there: the room left in the
    // last chunk is filled with the first of them, and the rest become a chunk of their own when there are at
    // least kMinAdopted, else are copied as append does. The records are then this array's, to change in
    // place.
    void adopt(T* first, std::size_t count) {
        const auto room = static_cast<std::size_t>(chunkEnd_ - tail_);
        const std::size_t fill = count < room ? count : room;
        append(first, fill);
        first += fill;
        count -= fill;
        if (count == 0) return;
        if (count < kMinAdopted || arena_ == nullptr) return append(first, count);
        MakeIrregular();
        chunks_.push_back(first);
        size_ += count;
        starts_.push_back(size_);
        tail_ = chunkEnd_ = first + count;
    }

    // Asks for the memory the next push_back or append writes, ahead of the write.
    void PrefetchTail() const { __builtin_prefetch(tail_, 1); }

    // The records in chunks, for loops that run over many: chunk c holds Chunk(c).
    std::size_t ChunkCount() const { return chunks_.size(); }
    std::size_t ChunkOf(std::size_t i) const { return Locate(i).first; }
    std::pair<const T*, std::size_t> Chunk(std::size_t c) const {
        const std::size_t start = ChunkStart(c);
        return {chunks_[c], std::min(ChunkSize(c), size_ - start)};
    }

    // Copies every record out, in order, into out (which is resized).
    void CopyTo(std::vector<T>& out) const {
        out.resize(size_);
        std::size_t done = 0;
        for (std::size_t c = 0; done < size_; ++c) {
            const std::size_t n = std::min(ChunkSize(c), size_ - done);
            std::memcpy(static_cast<void*>(out.data() + done), chunks_[c], n * sizeof(T));
            done += n;
        }
    }

    // Overwrites the records with as many from in, in order.
    void CopyFrom(const std::vector<T>& in) {
        std::size_t done = 0;
        for (std::size_t c = 0; done < size_; ++c) {
            const std::size_t n = std::min(ChunkSize(c), size_ - done);
            std::memcpy(static_cast<void*>(chunks_[c]), in.data() + done, n * sizeof(T));
            done += n;
        }
    }

private:
    static constexpr unsigned kFirstShift = 4;
    static constexpr unsigned kLastShift = 7;
    static constexpr std::size_t kFirst = std::size_t{1} << kFirstShift;  // elements of the first chunk
    static constexpr std::size_t kLast = std::size_t{1} << kLastShift;    // elements of every full-size chunk
    static constexpr std::size_t kLadder = kLastShift - kFirstShift;  // chunks that double after the first

    static std::size_t LadderSize(std::size_t chunk) {
        if (chunk == 0) return kFirst;
        return chunk <= kLadder ? kFirst << (chunk - 1) : kLast;
    }

    static std::size_t LadderStart(std::size_t chunk) {
        if (chunk == 0) return 0;
        return chunk <= kLadder ? kFirst << (chunk - 1) : kLast * (chunk - kLadder);
    }

    // The chunk of element i on the ladder of sizes and its place there.
    static std::pair<std::size_t, std::size_t> LadderLocate(std::size_t i) {
        if (i < kFirst) return {0, i};
        if (i < kLast) {
            const auto width = static_cast<std::size_t>(std::bit_width(i));
            return {width - kFirstShift, i - (std::size_t{1} << (width - 1))};
        }
        return {(i >> kLastShift) + kLadder, i & (kLast - 1)};
    }

    std::size_t ChunkSize(std::size_t chunk) const {
        return starts_.empty() ? LadderSize(chunk) : starts_[chunk + 1] - starts_[chunk];
    }
    std::size_t ChunkStart(std::size_t chunk) const {
        return starts_.empty() ? LadderStart(chunk) : starts_[chunk];
    }
    std::pair<std::size_t, std::size_t> Locate(std::size_t i) const {
        if (starts_.empty()) return LadderLocate(i);
        const auto after = std::upper_bound(starts_.begin(), starts_.end() - 1, i);
        const auto chunk = static_cast<std::size_t>(after - starts_.begin()) - 1;
        return {chunk, i - starts_[chunk]};
    }

    // Keeps each chunk's start from here on (the last chunk is full when a chunk is adopted).
    void MakeIrregular() {
        if (!starts_.empty()) return;
        starts_.reserve(chunks_.size() + 2);
        for (std::size_t c = 0; c <= chunks_.size(); ++c) starts_.push_back(LadderStart(c));
    }

    void AddChunk() {
        const std::size_t n = starts_.empty() ? LadderSize(chunks_.size()) : kLast;
        void* memory = arena_ ? arena_->Allocate(n * sizeof(T)) : ::operator new(n * sizeof(T));
        chunks_.push_back(static_cast<T*>(memory));
        if (!starts_.empty()) starts_.push_back(starts_.back() + n);
        tail_ = chunks_.back();
        chunkEnd_ = tail_ + n;
    }

    ModelArena* arena_;
    std::vector<T*> chunks_;
    // Empty while the chunks follow the ladder of sizes; else the start of each chunk, and after
    // them the end of the last one's room.
    std::vector<std::size_t> starts_;
    T* tail_ = nullptr;  // where the next record goes, in the last chunk
    T* chunkEnd_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace kelvane
