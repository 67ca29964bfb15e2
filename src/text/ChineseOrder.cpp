#include "ChineseOrder.h"

#include <unicode/ucol.h>

namespace mirelto::text {

struct ChineseOrder::Collator {
    UCollator *ucol = nullptr;
};

ChineseOrder::ChineseOrder() {
    UErrorCode status = U_ZERO_ERROR;
    UCollator *ucol = ucol_open("zh", &status);
    if (U_FAILURE(status)) {
        if (ucol)
            ucol_close(ucol);
        m_error = QStringLiteral("无法按中文排序：%1").arg(QString::fromUtf8(u_errorName(status)));
        return;
    }
    m_collator = new Collator{ucol};
}

ChineseOrder::~ChineseOrder() {
    if (m_collator) {
        ucol_close(m_collator->ucol);
        delete m_collator;
    }
}

QByteArray ChineseOrder::key(const QString &text) const {
    QByteArray key(64, Qt::Uninitialized);
    const auto *chars = reinterpret_cast<const UChar *>(text.utf16());
    const auto fill = [&] {
        return ucol_getSortKey(m_collator->ucol, chars, int(text.size()),
                               reinterpret_cast<uint8_t *>(key.data()), int(key.size()));
    };
    int size = fill();
    if (size > key.size()) {
        key.resize(size);
        size = fill();
    }
    key.resize(size);
    return key;
}

} // namespace mirelto::text
