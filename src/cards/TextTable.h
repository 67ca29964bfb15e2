#pragma once

#include <QString>

#include <cstring>
#include <vector>

namespace mirelto::cards {

// Something kept for each distinct text, looked up by the text: the printed
// table asks once for each of its half a million fields and holds a few
// hundred distinct ones (its dates, its names). Hashed by FNV-1a over the
// characters and compared by memcmp: QHash's seeded hash and general string
// comparison took two thirds of the time of laying out a table.
template <typename Value> class TextTable {
public:
    // What is kept for text, or null.
    const Value *find(const QString &text) const {
        if (m_slots.empty())
            return nullptr;
        const Slot &slot = m_slots[slotOf(text, hashOf(text))];
        return slot.used ? &slot.value : nullptr;
    }
    // Valid until the next insert.
    const Value &insert(const QString &text, Value value) {
        if (static_cast<size_t>(m_count + 1) * 2 > m_slots.size())
            grow();
        const size_t hash = hashOf(text);
        Slot &slot = m_slots[slotOf(text, hash)];
        if (!slot.used) {
            slot.used = true;
            slot.hash = hash;
            slot.text = text;
            ++m_count;
        }
        slot.value = std::move(value);
        return slot.value;
    }
    qsizetype size() const { return m_count; }
    void clear() {
        m_slots.clear();
        m_count = 0;
    }

private:
    struct Slot {
        bool used = false;
        size_t hash = 0;
        QString text;
        Value value{};
    };

    static size_t hashOf(const QString &text) {
        quint64 hash = 0xcbf29ce484222325ULL;
        for (const QChar c : text)
            hash = (hash ^ c.unicode()) * 0x100000001b3ULL;
        // The high bits folded onto the low ones, which pick the slot.
        return static_cast<size_t>(hash ^ (hash >> 32));
    }
    size_t slotOf(const QString &text, size_t hash) const {
        const size_t mask = m_slots.size() - 1;
        const qsizetype size = text.size();
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (!slot.used || (slot.hash == hash && slot.text.size() == size &&
                               std::memcmp(slot.text.constData(), text.constData(),
                                           static_cast<size_t>(size) * sizeof(QChar)) == 0))
                return i;
        }
    }
    void grow() {
        std::vector<Slot> old = std::move(m_slots);
        m_slots = std::vector<Slot>(old.empty() ? 256 : old.size() * 2);
        const size_t mask = m_slots.size() - 1;
        for (Slot &slot : old) {
            if (!slot.used)
                continue;
            size_t i = slot.hash & mask;
            while (m_slots[i].used)
                i = (i + 1) & mask;
            m_slots[i] = std::move(slot);
        }
    }

    std::vector<Slot> m_slots; // open addressing, a power of two long, at most half used
    qsizetype m_count = 0;
};

} // namespace mirelto::cards
