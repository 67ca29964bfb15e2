#pragma once

#include <QString>

// Lengths as a person counts them: characters (code points), not the UTF-16
// units a QString holds. A name with a character outside the Basic
// Multilingual Plane (an emoji, a rare 汉字 such as 𠮷) counts it once, and a
// cut never leaves half of one behind, which would be stored as invalid text.
namespace mirelto::text::characters {

qsizetype count(const QString &text);
// The first `limit` characters of text (all of it when shorter).
QString left(const QString &text, qsizetype limit);

} // namespace mirelto::text::characters
