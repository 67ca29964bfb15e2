#include "FittedTexts.h"

#include <cstring>

namespace mirelto::cards {

size_t FittedTexts::hashOf(const QString &text) {
    // FNV-1a over the UTF-16 units, its high bits folded onto the low ones
    // that pick the slot.
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const QChar c : text)
        hash = (hash ^ c.unicode()) * 0x100000001b3ULL;
    return static_cast<size_t>(hash ^ (hash >> 32));
}

size_t FittedTexts::slotOf(const QString &text, size_t hash) const {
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

const QString *FittedTexts::find(const QString &text) const {
    if (m_slots.empty())
        return nullptr;
    const Slot &slot = m_slots[slotOf(text, hashOf(text))];
    return slot.used ? &slot.fitted : nullptr;
}

const QString &FittedTexts::insert(const QString &text, QString fitted) {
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
    slot.fitted = std::move(fitted);
    return slot.fitted;
}

void FittedTexts::clear() {
    m_slots.clear();
    m_count = 0;
}

void FittedTexts::grow() {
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

} // namespace mirelto::cards
