#pragma once

// The outcomes and wording the rebuild shares between its two engines.
#include "CardRebuild.h"

namespace mirelto::setup::rebuild {

inline RebuildResult refused(const QString &message) {
    return {RebuildResult::Status::Refused, message, {}, {}, false, 0, {}};
}

inline RebuildResult failed(const QString &message) {
    return {RebuildResult::Status::Failed, message, {}, {}, false, 0, {}};
}

inline QString unchanged(const QString &cardName) {
    return QStringLiteral("\r\n原有数据库“%1”没有改变。").arg(cardName);
}

inline QString withReason(const QString &reason) {
    return reason.isEmpty() ? QStringLiteral("。") : QStringLiteral("：%1").arg(reason);
}

} // namespace mirelto::setup::rebuild
