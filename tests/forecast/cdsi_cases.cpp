// cdsi_cases SUPPORTING_DIR CASES_JSON: one JSON line per case, the engine's
// answer for the case's vaccine group at its assessment date.
#include "CaseRunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

using namespace mirelto::forecast;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: cdsi_cases SUPPORTING_DIR CASES_JSON\n");
        return 2;
    }
    ScheduleData data;
    QString error;
    if (!ScheduleData::load(args[1], &data, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QFile file(args[2]);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[2]), qPrintable(file.errorString()));
        return 1;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) {
        std::fprintf(stderr, "%s: not a cases file\n", qPrintable(args[2]));
        return 1;
    }
    const Engine engine(data);
    for (const QJsonValue &c : doc.object().value(u"cases").toArray()) {
        const QByteArray line =
            QJsonDocument(answerCase(engine, c.toObject())).toJson(QJsonDocument::Compact);
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}
