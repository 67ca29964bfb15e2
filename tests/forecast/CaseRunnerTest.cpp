#include "CaseRunner.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace mirelto::forecast;

namespace {

QJsonObject json(const char *text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

// CDC names one reason for a dose; the answer matches when its first reason is
// that one, or when the dose failed that check as well as an earlier one.
TEST(CaseRunnerTest, AnyReasonTheDoseFailedAnswersTheCase) {
    const QJsonObject testCase = json(R"({"doses": [{"evaluationStatus": "Not Valid",
        "evaluationReason": "Interval: too Soon"}], "expected": {"seriesStatus": "Not complete",
        "forecastNumber": "2", "earliestDate": null, "recommendedDate": null, "pastDueDate": null}})");
    struct Case {
        const char *what;
        const char *dose; // the answer's dose
        bool matches;
    };
    const Case cases[] = {
        {"the first reason",
         R"({"evaluationStatus": "Not Valid", "evaluationReason": "Interval: too Soon"})", true},
        {"another reason of the dose",
         R"({"evaluationStatus": "Not Valid", "evaluationReason": "Age: Too Young",
             "evaluationReasons": ["Age: Too Young", "Interval: too Soon"]})",
         true},
        {"a reason the dose did not fail",
         R"({"evaluationStatus": "Not Valid", "evaluationReason": "Age: Too Young"})", false},
        {"other reasons, not CDC's",
         R"({"evaluationStatus": "Not Valid", "evaluationReason": "Age: Too Young",
             "evaluationReasons": ["Age: Too Young", "Live Virus Conflict"]})",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject answer = json(R"({"seriesStatus": "Not complete", "forecastNumber": "2",
            "earliestDate": null, "recommendedDate": null, "pastDueDate": null})");
        answer.insert(QStringLiteral("doses"), QJsonArray{json(c.dose)});
        const QStringList found = differences(testCase, answer);
        EXPECT_EQ(found.isEmpty(), c.matches) << found.join(u"; ").toStdString();
    }
}
