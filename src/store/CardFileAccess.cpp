#include "CardFileAccess.h"

namespace mirelto::store {

namespace {
// Written once at start-up, before any window opens; read on the one
// user-interface thread.
QString &refusalText() {
    static QString text;
    return text;
}
} // namespace

bool CardFileAccess::allowed() {
    return refusalText().isEmpty();
}

QString CardFileAccess::refusal() {
    return refusalText();
}

void CardFileAccess::allow() {
    refusalText().clear();
}

void CardFileAccess::refuse(const QString &why) {
    refusalText() = why.isEmpty() ? QStringLiteral("建卡数据库“New.mdb”现在不能使用。") : why;
}

} // namespace mirelto::store
