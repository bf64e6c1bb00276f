#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/SiteName.h"

namespace kelvane {

// Finds sites by name ignoring letter case, for the site list and for the batches a log is read
// into alike. Open addressing over slots that hold an entry beside the high half of its name's hash, a
// tag compared first, so that a probe reads a name only when the tags agree. The owner keeps the
// names: Entry is how it refers to a site (a pointer, or a number plus one), a value-initialised
// Entry marks a free slot, and the calls take nameOf(entry), which gives an entry's name.
template <typename Entry>
class SiteIndex {
public:
    // firstSize: the slots taken at the first insertion, a power of two.
    explicit SiteIndex(std::size_t firstSize = 64) : firstSize_(firstSize) {}

    // The entry of this name, or Entry{} when there is none.
    template <typename NameOf>
    Entry Find(std::string_view name, NameOf&& nameOf) const {
        if (slots_.empty()) return Entry{};
        const std::uint64_t hash = SiteNameHash{}(name);
        return slots_[Probe(name, hash, nameOf)].entry;
    }

    // The entry of this name; when there is none, make() gives the new entry, which is added.
    template <typename NameOf, typename Make>
    Entry FindOrAdd(std::string_view name, NameOf&& nameOf, Make&& make) {
        if ((count_ + 1) * 2 > slots_.size()) Grow(nameOf);
        const std::uint64_t hash = SiteNameHash{}(name);
        Slot& slot = slots_[Probe(name, hash, nameOf)];
        if (slot.entry != Entry{}) return slot.entry;
        slot = Slot{Tag(hash), make()};
        ++count_;
        return slot.entry;
    }

    void Clear() {
        slots_.clear();
        count_ = 0;
    }

private:
    struct Slot {
        std::uint32_t tag = 0;
        Entry entry{};
    };

    static std::uint32_t Tag(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

    // The slot that holds name, or the free slot where it would go.
    template <typename NameOf>
    std::size_t Probe(std::string_view name, std::uint64_t hash, NameOf& nameOf) const {
        const std::size_t mask = slots_.size() - 1;
        const std::uint32_t tag = Tag(hash);
        std::size_t i = static_cast<std::size_t>(hash) & mask;
        for (; slots_[i].entry != Entry{}; i = (i + 1) & mask) {
            if (slots_[i].tag == tag && SiteNameEqual{}(nameOf(slots_[i].entry), name)) break;
        }
        return i;
    }

    // Doubles the slots (keeping them at most half full) and places every entry again.
    template <typename NameOf>
    void Grow(NameOf& nameOf) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? firstSize_ : old.size() * 2, Slot{});
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.entry == Entry{}) continue;
            std::size_t i = static_cast<std::size_t>(SiteNameHash{}(nameOf(slot.entry))) & mask;
            while (slots_[i].entry != Entry{}) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::size_t firstSize_;
    std::vector<Slot> slots_;  // a power of two in size, at most half full
    std::size_t count_ = 0;
};

}  // namespace kelvane
