#include "CaseRunner.h"

#include <QJsonArray>

#include <algorithm>

namespace mirelto::forecast {

QString statusText(DoseStatus status) {
    switch (status) {
    case DoseStatus::Valid:
        return QStringLiteral("Valid");
    case DoseStatus::NotValid:
        return QStringLiteral("Not Valid");
    case DoseStatus::Extraneous:
        return QStringLiteral("Extraneous");
    case DoseStatus::NotEvaluated:
        break;
    }
    return QStringLiteral("Not Evaluated");
}

QString reasonText(DoseReason reason) {
    switch (reason) {
    case DoseReason::None:
        return {};
    case DoseReason::TooYoung:
        return QStringLiteral("Age: Too Young");
    case DoseReason::TooSoon:
        return QStringLiteral("Interval: too Soon");
    case DoseReason::TooOld:
        return QStringLiteral("Age: Too Old");
    case DoseReason::LiveVirusConflict:
        return QStringLiteral("Live Virus Conflict");
    case DoseReason::NotPreferableOrAllowable:
        return QStringLiteral("Not a preferable or allowable vaccine");
    case DoseReason::Inadvertent:
        return QStringLiteral("Inadvertent Vaccine");
    case DoseReason::SeriesComplete:
        return QStringLiteral("Series Already Complete");
    }
    return {};
}

QString seriesText(SeriesStatus status) {
    switch (status) {
    case SeriesStatus::NotComplete:
        return QStringLiteral("Not complete");
    case SeriesStatus::Complete:
        return QStringLiteral("Complete");
    case SeriesStatus::AgedOut:
        return QStringLiteral("Aged out");
    case SeriesStatus::Immune:
        return QStringLiteral("Immune");
    case SeriesStatus::Contraindicated:
        return QStringLiteral("Contraindicated");
    case SeriesStatus::NotRecommended:
        break;
    }
    return QStringLiteral("Not Recommended");
}

namespace {

QJsonValue dateValue(Day day) {
    return day == 0 ? QJsonValue() : QJsonValue(isoText(day));
}

} // namespace

QJsonObject answerCase(const Engine &engine, const QJsonObject &testCase) {
    QJsonObject answer;
    answer.insert(QStringLiteral("id"), testCase.value(u"id"));
    const ScheduleData &data = engine.data();
    const int group = data.groupIndex(testCase.value(u"vaccineGroup").toString());
    if (group < 0) {
        answer.insert(QStringLiteral("error"),
                      QStringLiteral("unknown vaccine group %1")
                          .arg(testCase.value(u"vaccineGroup").toString()));
        return answer;
    }
    Patient patient;
    patient.birth = parseIso(testCase.value(u"dob").toString());
    const QString gender = testCase.value(u"gender").toString();
    patient.gender = gender.isEmpty() ? 0 : gender.at(0).toUpper().toLatin1();
    for (const QJsonValue &v : testCase.value(u"observations").toArray())
        patient.observations.push_back(
            Observation{v.toObject().value(u"code").toString().toInt(),
                        parseIso(v.toObject().value(u"date").toString())});
    std::vector<GivenDose> doses;
    for (const QJsonValue &v : testCase.value(u"doses").toArray())
        doses.push_back(GivenDose{parseIso(v.toObject().value(u"date").toString()),
                                  v.toObject().value(u"cvx").toString()});
    std::vector<GroupResult> results;
    QString error;
    if (!engine.evaluate(patient, doses, parseIso(testCase.value(u"assessmentDate").toString()),
                         group, &results, &error)) {
        answer.insert(QStringLiteral("error"), error);
        return answer;
    }
    GroupResult r = results.front();
    // A dose of another group's vaccine is answered as its own group sees it.
    const bool foreign = std::any_of(r.doses.begin(), r.doses.end(), [](const DoseResult &d) {
        return d.status == DoseStatus::NotEvaluated;
    });
    if (foreign) {
        std::vector<GroupResult> everyGroup;
        engine.evaluate(patient, doses, parseIso(testCase.value(u"assessmentDate").toString()), -1,
                        &everyGroup, &error);
        for (size_t i = 0; i < r.doses.size(); ++i)
            for (const GroupResult &other : everyGroup)
                if (r.doses[i].status == DoseStatus::NotEvaluated)
                    r.doses[i] = other.doses[i];
    }
    QJsonArray doseAnswers;
    for (const DoseResult &d : r.doses) {
        QJsonObject o;
        o.insert(QStringLiteral("evaluationStatus"), statusText(d.status));
        const QString reason = reasonText(d.reason);
        o.insert(QStringLiteral("evaluationReason"),
                 reason.isEmpty() ? QJsonValue() : QJsonValue(reason));
        // A dose that failed several checks lists them all, the first one first.
        if ((d.failed & ~DoseResult::bit(d.reason)) != 0) {
            QJsonArray all{reason};
            for (unsigned k = 1; k < 16; ++k)
                if (DoseReason(k) != d.reason && d.failedFor(DoseReason(k)))
                    all.append(reasonText(DoseReason(k)));
            o.insert(QStringLiteral("evaluationReasons"), all);
        }
        doseAnswers.append(o);
    }
    answer.insert(QStringLiteral("doses"), doseAnswers);
    answer.insert(QStringLiteral("seriesStatus"), seriesText(r.forecast.status));
    const bool due = r.forecast.status == SeriesStatus::NotComplete;
    answer.insert(QStringLiteral("forecastNumber"),
                  due ? QJsonValue(QString::number(r.forecast.nextDose)) : QJsonValue());
    answer.insert(QStringLiteral("earliestDate"),
                  due ? dateValue(r.forecast.earliest) : QJsonValue());
    answer.insert(QStringLiteral("recommendedDate"),
                  due ? dateValue(r.forecast.recommended) : QJsonValue());
    answer.insert(QStringLiteral("pastDueDate"),
                  due ? dateValue(r.forecast.pastDue) : QJsonValue());
    // For whoever studies a difference: each antigen's series and answer.
    if (qEnvironmentVariableIsSet("CDSI_CASES_DETAIL")) {
        QJsonArray antigens;
        for (const AntigenResult &a : r.antigens) {
            QJsonObject o;
            o.insert(QStringLiteral("antigen"), data.antigens[size_t(a.antigen)].name);
            o.insert(QStringLiteral("series"), a.series ? a.series->name : QString());
            o.insert(QStringLiteral("status"), seriesText(a.forecast.status));
            o.insert(QStringLiteral("next"), a.forecast.nextDose);
            o.insert(QStringLiteral("dates"),
                     QStringLiteral("%1 %2 %3")
                         .arg(isoText(a.forecast.earliest), isoText(a.forecast.recommended),
                              isoText(a.forecast.pastDue)));
            QStringList ds;
            for (const DoseResult &d : a.doses)
                ds << statusText(d.status) + u'/' + reasonText(d.reason);
            o.insert(QStringLiteral("doses"), ds.join(u", "));
            antigens.append(o);
        }
        answer.insert(QStringLiteral("antigens"), antigens);
    }
    return answer;
}

namespace {

// CDC's sheets spell a few words two ways ("Not Complete", "Interval too soon").
QString folded(const QJsonValue &v) {
    QString s = v.toString().trimmed().toLower();
    s.remove(u':');
    return s.simplified();
}

void compare(QStringList *out, const QString &what, const QJsonValue &expected,
             const QJsonValue &got) {
    if (folded(expected) != folded(got))
        out->append(QStringLiteral("%1 expected %2, got %3")
                        .arg(what, expected.isNull() ? QStringLiteral("null") : expected.toString(),
                             got.isNull() ? QStringLiteral("null") : got.toString()));
}

} // namespace

QStringList differences(const QJsonObject &testCase, const QJsonObject &answer) {
    QStringList out;
    if (answer.contains(u"error"))
        return {QStringLiteral("error: ") + answer.value(u"error").toString()};
    const QJsonArray expectedDoses = testCase.value(u"doses").toArray();
    const QJsonArray gotDoses = answer.value(u"doses").toArray();
    for (qsizetype i = 0; i < expectedDoses.size() && i < gotDoses.size(); ++i) {
        const QJsonObject e = expectedDoses[i].toObject();
        const QJsonObject g = gotDoses[i].toObject();
        const QString which = QStringLiteral("dose %1").arg(i + 1);
        compare(&out, which + QStringLiteral(" status"), e.value(u"evaluationStatus"),
                g.value(u"evaluationStatus"));
        // A valid dose has no reason; CDC leaves some reasons blank. Where a
        // dose failed several checks, CDC names one of them, and any of the
        // engine's reasons answers it.
        const QJsonValue expectedReason = e.value(u"evaluationReason");
        const QJsonArray others = g.value(u"evaluationReasons").toArray();
        const bool named = std::any_of(others.begin(), others.end(), [&](const QJsonValue &r) {
            return folded(r) == folded(expectedReason);
        });
        if (!expectedReason.toString().isEmpty() && !named)
            compare(&out, which + QStringLiteral(" reason"), expectedReason,
                    g.value(u"evaluationReason"));
    }
    const QJsonObject expected = testCase.value(u"expected").toObject();
    compare(&out, QStringLiteral("seriesStatus"), expected.value(u"seriesStatus"),
            answer.value(u"seriesStatus"));
    for (const char *key : {"forecastNumber", "earliestDate", "recommendedDate", "pastDueDate"})
        compare(&out, QLatin1String(key), expected.value(QLatin1String(key)),
                answer.value(QLatin1String(key)));
    return out;
}

} // namespace mirelto::forecast
