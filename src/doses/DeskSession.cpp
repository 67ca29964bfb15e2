#include "DeskSession.h"

namespace mirelto::doses {

namespace {

QString &storedGivenBy() {
    static QString name;
    return name;
}

} // namespace

QString DeskSession::givenBy() {
    return storedGivenBy();
}

void DeskSession::setGivenBy(const QString &name) {
    storedGivenBy() = name.trimmed();
}

} // namespace mirelto::doses
