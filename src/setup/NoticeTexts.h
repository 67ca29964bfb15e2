#pragma once

#include <QString>

namespace mirelto::setup {

// The header and footer texts of the notice (添加文本表) as the setup window
// edits them: shown with "\n" line breaks, stored with carriage return and line
// feed, at most 255 stored characters.
class NoticeTexts {
public:
    static constexpr int Limit = 255;

    static QString toStored(const QString &shown);
    static QString toShown(const QString &stored);
    // The longest beginning of shown whose stored form fits the limit.
    static QString fitted(const QString &shown);
};

} // namespace mirelto::setup
