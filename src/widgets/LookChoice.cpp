#include "LookChoice.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace mirelto::widgets {

namespace {

const QString Key = QStringLiteral("Look/HighContrast");

} // namespace

LookChoice::LookChoice(QString file) : m_file(std::move(file)) {}

QString LookChoice::defaultFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Mirelto-look.conf"));
}

Look LookChoice::read() const {
    const QSettings settings(m_file, QSettings::IniFormat);
    return settings.value(Key).toString() == QLatin1String("true") ? Look::HighContrast
                                                                   : Look::Normal;
}

bool LookChoice::write(Look look) const {
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QSettings settings(m_file, QSettings::IniFormat);
    settings.setValue(Key, look == Look::HighContrast ? QStringLiteral("true")
                                                      : QStringLiteral("false"));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace mirelto::widgets
