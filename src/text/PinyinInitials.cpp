#include "PinyinInitials.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace mirelto::text {

namespace {

bool isAsciiLetterOrDigit(char32_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

QChar lowered(char32_t c) {
    return c >= u'A' && c <= u'Z' ? QChar(static_cast<char16_t>(c - u'A' + u'a'))
                                  : QChar(static_cast<char16_t>(c));
}

} // namespace

struct PinyinInitials::ToLatin {
    std::unique_ptr<icu::Transliterator> transliterator;
};

PinyinInitials::PinyinInitials() {
    UErrorCode status = U_ZERO_ERROR;
    // Latin-ASCII drops the tone marks, so ǎ gives a.
    std::unique_ptr<icu::Transliterator> transliterator(
        icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    if (U_SUCCESS(status) && transliterator)
        m_toLatin = std::make_unique<ToLatin>(ToLatin{std::move(transliterator)});
}

PinyinInitials::~PinyinInitials() = default;

PinyinInitials &PinyinInitials::shared() {
    static PinyinInitials instance;
    return instance;
}

const QHash<char32_t, QChar> &PinyinInitials::surnameReadings() {
    // Our own table of surnames whose reading differs from the character's
    // usual one (the transliteration gives 单 dān, 解 jiě, 曾 céng, 区 qū,
    // 仇 chóu, 查 chá, 朴 pǔ, 盖 gài).
    static const QHash<char32_t, QChar> readings = {
        {U'单', u's'}, // Shàn
        {U'解', u'x'}, // Xiè
        {U'曾', u'z'}, // Zēng
        {U'区', u'o'}, // Ōu
        {U'仇', u'q'}, // Qiú
        {U'查', u'z'}, // Zhā
        {U'朴', u'p'}, // Piáo
        {U'盖', u'g'}, // Gě
    };
    return readings;
}

QChar PinyinInitials::initialOf(char32_t character) {
    if (isAsciiLetterOrDigit(character))
        return lowered(character);
    const auto known = m_known.constFind(character);
    if (known != m_known.constEnd())
        return *known;
    QChar initial;
    if (m_toLatin) {
        icu::UnicodeString text(static_cast<UChar32>(character));
        m_toLatin->transliterator->transliterate(text);
        for (int32_t i = 0; i < text.length(); ++i) {
            const char32_t c = static_cast<char32_t>(text.char32At(i));
            if (isAsciiLetterOrDigit(c)) {
                initial = lowered(c);
                break;
            }
            if (!u_isspace(static_cast<UChar32>(c)))
                break; // punctuation and the like give no letter
        }
    }
    m_known.insert(character, initial);
    return initial;
}

QString PinyinInitials::of(const QString &name) {
    QString initials;
    for (const char32_t c : name.toUcs4()) {
        const QChar initial = initialOf(c);
        if (!initial.isNull())
            initials += initial;
    }
    return initials;
}

QStringList PinyinInitials::readingsOf(const QString &name) {
    QStringList readings;
    const QString usual = of(name);
    if (usual.isEmpty())
        return readings;
    readings << usual;
    const QList<uint> characters = name.trimmed().toUcs4();
    if (!characters.isEmpty()) {
        const auto surname = surnameReadings().constFind(characters.first());
        if (surname != surnameReadings().constEnd()) {
            // The surname's letter takes the place of the first character's.
            QString asSurname = *surname + of(name.trimmed()).mid(1);
            if (!readings.contains(asSurname))
                readings << asSurname;
        }
    }
    return readings;
}

QString PinyinInitials::normalisedSearch(const QString &typed) {
    QString letters;
    for (const QChar c : typed) {
        if (c.isSpace())
            continue;
        if (c.unicode() > 127 || !isAsciiLetterOrDigit(c.unicode()))
            return {};
        letters += lowered(c.unicode());
    }
    return letters;
}

} // namespace mirelto::text
