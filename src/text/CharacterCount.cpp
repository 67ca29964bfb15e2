#include "CharacterCount.h"

namespace mirelto::text::characters {

namespace {

bool pairAt(const QString &text, qsizetype i) {
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
}

} // namespace

qsizetype count(const QString &text) {
    qsizetype characters = 0;
    for (qsizetype i = 0; i < text.size(); i += pairAt(text, i) ? 2 : 1)
        ++characters;
    return characters;
}

QString left(const QString &text, qsizetype limit) {
    qsizetype end = 0;
    for (qsizetype taken = 0; end < text.size() && taken < limit; ++taken)
        end += pairAt(text, end) ? 2 : 1;
    return end >= text.size() ? text : text.left(end);
}

} // namespace mirelto::text::characters
