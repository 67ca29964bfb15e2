#pragma once

#include <QString>

#include <vector>

namespace mirelto::cards {

// The texts of one column shape as fitted into its field, looked up by the
// text as read: a table of half a million fields holds a few hundred distinct
// dates. Hashed by a multiply over the characters and compared by memcmp:
// QHash's seeded hash and general string comparison took two thirds of the
// time of laying out a table.
class FittedTexts {
public:
    // The fitted form of text, or null when it was not kept.
    const QString *find(const QString &text) const;
    const QString &insert(const QString &text, QString fitted);
    qsizetype size() const { return m_count; }
    void clear();

private:
    struct Slot {
        bool used = false;
        size_t hash = 0;
        QString text;
        QString fitted;
    };
    static size_t hashOf(const QString &text);
    size_t slotOf(const QString &text, size_t hash) const;
    void grow();

    std::vector<Slot> m_slots; // open addressing, a power of two long, at most half used
    qsizetype m_count = 0;
};

} // namespace mirelto::cards
