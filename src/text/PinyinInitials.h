#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace mirelto::text {

// The pinyin initials of a name, as the desk types them to find a child:
// 王小明 gives "wxm". Each Chinese character is read by ICU's Han-Latin
// transliteration (looked up once per character: a first fill reads a
// million names); Latin letters and digits stand for themselves, lowercased;
// anything else (blanks, dots, dashes) is left out.
class PinyinInitials {
public:
    PinyinInitials();
    ~PinyinInitials();
    PinyinInitials(const PinyinInitials &) = delete;
    PinyinInitials &operator=(const PinyinInitials &) = delete;

    // The one shared by the program's card writes (they all run on one thread).
    static PinyinInitials &shared();

    // The initials by the transliteration alone.
    QString of(const QString &name);
    // Every reading a search should find the name by: the transliteration's,
    // and where the first character is a surname read otherwise as a surname
    // (单 Shàn, 解 Xiè, …) that reading too. No duplicates; empty for a name
    // without letters.
    QStringList readingsOf(const QString &name);

    // The surname readings that differ from the characters' usual ones:
    // character -> initial of its reading as a surname.
    static const QHash<char32_t, QChar> &surnameReadings();

    // The letters a search typed, as the initials are kept: lowercase ASCII
    // letters and digits, blanks dropped. Empty when anything else is in it.
    static QString normalisedSearch(const QString &typed);

private:
    QChar initialOf(char32_t character);

    struct ToLatin; // ICU's transliterator, kept out of this header
    std::unique_ptr<ToLatin> m_toLatin;
    QHash<char32_t, QChar> m_known;
};

} // namespace mirelto::text
