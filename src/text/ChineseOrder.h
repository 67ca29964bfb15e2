#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Chinese order (pinyin for the characters, then the strokes) as collation
// keys: two texts' keys compare as bytes the way the texts compare.
namespace mirelto::text {

class ChineseOrder {
public:
    ChineseOrder();
    ~ChineseOrder();
    ChineseOrder(const ChineseOrder &) = delete;
    ChineseOrder &operator=(const ChineseOrder &) = delete;

    // False when the collation cannot be opened; error() then says why.
    bool ok() const { return m_collator != nullptr; }
    QString error() const { return m_error; }

    QByteArray key(const QString &text) const;

private:
    struct Collator;
    Collator *m_collator = nullptr;
    QString m_error;
};

} // namespace mirelto::text
