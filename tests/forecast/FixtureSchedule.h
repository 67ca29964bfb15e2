#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A small schedule written to a temporary folder: antigen Alpha (group Alpha),
// two doses, vaccines A1 (preferable), A2 (allowable), A9 (inadvertent), X1 (no
// rule of Alpha's), and antigen Beta with the live vaccine B1 that blocks A1 for
// 28 days. Tests change one piece of text to make the data they need.
class FixtureSchedule {
public:
    explicit FixtureSchedule(const QString &policy = QString()) {
        m_index = QStringLiteral(R"({"supportingDataVersion": "t1", %1
          "antigens": [{"antigen": "Alpha", "file": "antigens/Alpha.json"},
                       {"antigen": "Beta", "file": "antigens/Beta.json"}]})")
                      .arg(policy.isEmpty() ? QString() : policy + u',');
        m_schedule = QStringLiteral(R"({
          "liveVirusConflicts": {"liveVirusConflict": [
            {"previous": {"cvx": "B1"}, "current": {"cvx": "A1"}, "conflictBeginInterval": "1 day",
             "minConflictEndInterval": "24 days", "conflictEndInterval": "28 days"}]},
          "vaccineGroups": {"vaccineGroup": [{"name": "Alpha", "administerFullVaccineGroup": "No"},
                                             {"name": "Beta", "administerFullVaccineGroup": "No"}]},
          "vaccineGroupToAntigenMap": {"vaccineGroupMap": [{"name": "Alpha", "antigen": ["Alpha"]},
                                                           {"name": "Beta", "antigen": ["Beta"]}]},
          "cvxToAntigenMap": {"cvxMap": [
            {"cvx": "A1", "association": [{"antigen": "Alpha", "associationBeginAge": "", "associationEndAge": ""}]},
            {"cvx": "A2", "association": [{"antigen": "Alpha", "associationBeginAge": "", "associationEndAge": ""}]},
            {"cvx": "A9", "association": [{"antigen": "Alpha", "associationBeginAge": "", "associationEndAge": ""}]},
            {"cvx": "X1", "association": [{"antigen": "Alpha", "associationBeginAge": "", "associationEndAge": ""}]},
            {"cvx": "B1", "association": [{"antigen": "Beta", "associationBeginAge": "", "associationEndAge": ""}]}]}})");
        m_alpha =
            QStringLiteral(R"({"antigen": "Alpha", "immunity": null, "contraindications": null,
          "series": [{"seriesName": "Alpha 2-dose", "seriesType": "Standard", "requiredGender": [],
            "selectSeries": {"defaultSeries": "Yes", "productPath": "No", "seriesGroup": "1",
              "seriesPriority": "A", "seriesPreference": "1", "minAgeToStart": "", "maxAgeToStart": ""},
            "indication": [],
            "seriesDose": [
              {"doseNumber": "Dose 1", "recurringDose": "No", "seasonalRecommendation": null,
               "age": [{"absMinAge": "", "minAge": "12 months", "earliestRecAge": "12 months",
                        "latestRecAge": "16 months", "maxAge": "5 years", "effectiveDate": "", "cessationDate": ""}],
               "interval": [], "allowableInterval": [],
               "preferableVaccine": [{"cvx": "A1", "beginAge": "", "endAge": "", "forecastVaccineType": "Y"}],
               "allowableVaccine": [{"cvx": "A2", "beginAge": "", "endAge": ""}],
               "inadvertentVaccine": [{"cvx": "A9"}], "conditionalSkip": []},
              {"doseNumber": "Dose 2", "recurringDose": "No", "seasonalRecommendation": null,
               "age": [{"absMinAge": "", "minAge": "15 months", "earliestRecAge": "4 years",
                        "latestRecAge": "7 years", "maxAge": "", "effectiveDate": "", "cessationDate": ""}],
               "interval": [{"fromPrevious": "Y", "fromTargetDose": "", "fromMostRecent": "", "fromRelevantObs": null,
                             "absMinInt": "", "minInt": "4 weeks", "earliestRecInt": "", "latestRecInt": "",
                             "intervalPriority": "", "effectiveDate": "", "cessationDate": ""}],
               "allowableInterval": [],
               "preferableVaccine": [{"cvx": "A1", "beginAge": "", "endAge": "", "forecastVaccineType": "Y"}],
               "allowableVaccine": [], "inadvertentVaccine": [], "conditionalSkip": []}]}]})");
        m_beta = QStringLiteral(R"({"antigen": "Beta", "immunity": null, "contraindications": null,
          "series": [{"seriesName": "Beta 1-dose", "seriesType": "Standard", "requiredGender": [],
            "selectSeries": {"defaultSeries": "Yes", "seriesGroup": "1", "seriesPriority": "A", "seriesPreference": "1"},
            "indication": [],
            "seriesDose": [{"doseNumber": "Dose 1", "age": [{"absMinAge": "12 months", "minAge": "12 months"}],
               "interval": [], "allowableInterval": [],
               "preferableVaccine": [{"cvx": "B1", "beginAge": "", "endAge": ""}],
               "allowableVaccine": [], "inadvertentVaccine": [], "conditionalSkip": []}]}]})");
    }

    // Replaces text in the Alpha file (the test's change to the data).
    void changeAlpha(const QString &from, const QString &to) { m_alpha.replace(from, to); }
    void changeSchedule(const QString &from, const QString &to) { m_schedule.replace(from, to); }

    // Writes the files (leaving out one when asked) and returns the folder.
    QString write(const QString &leaveOut = QString()) {
        QDir dir(m_dir.path());
        dir.mkpath(QStringLiteral("antigens"));
        const std::pair<QString, QString> files[] = {
            {QStringLiteral("index.json"), m_index},
            {QStringLiteral("schedule.json"), m_schedule},
            {QStringLiteral("antigens/Alpha.json"), m_alpha},
            {QStringLiteral("antigens/Beta.json"), m_beta}};
        for (const auto &[name, text] : files) {
            if (name == leaveOut)
                continue;
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::WriteOnly))
                f.write(text.toUtf8());
        }
        return m_dir.path();
    }

private:
    QTemporaryDir m_dir;
    QString m_index, m_schedule, m_alpha, m_beta;
};
