// cdsi_check SUPPORTING_DIR CASES_JSON DIFFERENCES_JSON SUITE
// Runs every case of one suite and compares the answers with CDC's. Fails on a
// case that differs and is not listed in the differences file, and on a listed
// case that now passes, so that the list stays true. Exit 77 = data missing.
#include "CaseRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

using namespace mirelto::forecast;

namespace {

QJsonObject readObject(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject())
        *error = path + QStringLiteral(": ") + parseError.errorString();
    return doc.object();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr,
                     "usage: cdsi_check SUPPORTING_DIR CASES_JSON DIFFERENCES_JSON SUITE\n");
        return 2;
    }
    if (!QFile::exists(args[2]) || !QDir(args[1]).exists()) {
        std::printf("SKIP: the cases (%s) or the schedule (%s) are not here\n", qPrintable(args[2]),
                    qPrintable(args[1]));
        return 77;
    }
    ScheduleData data;
    QString error;
    if (!ScheduleData::load(args[1], &data, &error)) {
        std::printf("FAIL: %s\n", qPrintable(error));
        return 1;
    }
    const QJsonObject cases = readObject(args[2], &error);
    const QJsonObject listed = readObject(args[3], &error);
    if (!error.isEmpty()) {
        std::printf("FAIL: %s\n", qPrintable(error));
        return 1;
    }
    const QString suite = args[4];
    const Engine engine(data);
    int total = 0;
    int passed = 0;
    int problems = 0;
    for (const QJsonValue &v : cases.value(u"cases").toArray()) {
        const QJsonObject c = v.toObject();
        if (suite != u"*" && c.value(u"suite").toString() != suite)
            continue;
        ++total;
        const QString id = c.value(u"id").toString();
        const QStringList diff = differences(c, answerCase(engine, c));
        const bool isListed = listed.contains(id);
        if (diff.isEmpty()) {
            ++passed;
            if (isListed) {
                ++problems;
                std::printf("LISTED BUT PASSES %s: remove it from the differences file\n",
                            qPrintable(id));
            }
        } else {
            if (!isListed)
                ++problems;
            std::printf("%s %s (%s): %s\n", isListed ? "LISTED" : "FAIL", qPrintable(id),
                        qPrintable(c.value(u"vaccineGroup").toString()),
                        qPrintable(diff.join(u"; ")));
        }
    }
    std::printf("%s: %d of %d cases as CDC expects (%.1f %%); %d listed differences; %d problems\n",
                qPrintable(suite), passed, total, total ? 100.0 * passed / total : 0.0,
                total - passed, problems);
    return problems == 0 ? 0 : 1;
}
