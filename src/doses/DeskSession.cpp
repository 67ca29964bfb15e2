#include "DeskSession.h"

namespace mirelto::cards {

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

} // namespace mirelto::cards
