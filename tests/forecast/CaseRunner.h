#pragma once

#include "forecast/Engine.h"

#include <QJsonObject>
#include <QString>

// Runs one case of a cases file (CDC's shape) through the engine and writes the
// answer in the same words as the file's expectations.
namespace mirelto::forecast {

// The answer line of cdsi_cases for one case, or an object with "error".
QJsonObject answerCase(const Engine &engine, const QJsonObject &testCase);

// What differs between an answer and the case's expectation, one phrase per
// field; empty when the answer is as expected.
QStringList differences(const QJsonObject &testCase, const QJsonObject &answer);

QString statusText(DoseStatus status);
QString reasonText(DoseReason reason);
QString seriesText(SeriesStatus status);

} // namespace mirelto::forecast
