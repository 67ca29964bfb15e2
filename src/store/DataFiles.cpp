#include "DataFiles.h"

#include "CardFile.h"
#include "DataFolder.h"
#include "DoseTables.h"
#include "Engine.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "ServerConnection.h"
#include "text/LunarCalendar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

#include <algorithm>
#include <memory>

namespace mirelto::store {

namespace {

struct VaccineRow {
    const char *name;
    const char *reference;
    const char *interval;
};

// The national childhood schedule (2021 programme, pertussis change of 2025).
constexpr VaccineRow DefaultVaccines[] = {
    {"乙肝1", "出生时", "零个月"},    {"卡介苗", "出生时", "零个月"},
    {"乙肝2", "乙肝1", "一个月"},     {"脊灰1", "出生时", "二个月"},
    {"百白破1", "出生时", "二个月"},  {"脊灰2", "脊灰1", "一个月"},
    {"脊灰3", "脊灰2", "一个月"},     {"百白破2", "百白破1", "二个月"},
    {"乙肝3", "乙肝1", "六个月"},     {"A群流脑1", "出生时", "六个月"},
    {"百白破3", "百白破2", "二个月"}, {"麻腮风1", "出生时", "八个月"},
    {"乙脑1", "出生时", "八个月"},    {"A群流脑2", "A群流脑1", "三个月"},
    {"百白破4", "出生时", "一岁半"},  {"麻腮风2", "出生时", "一岁半"},
    {"甲肝", "出生时", "一岁半"},     {"乙脑2", "出生时", "二岁"},
    {"AC流脑1", "出生时", "三岁"},    {"脊灰4", "出生时", "四岁"},
    {"AC流脑2", "出生时", "六岁"},    {"百白破5", "出生时", "六岁"},
};

const QStringList &expectedTables(const QString &bareName) {
    static const QStringList start = [] {
        QStringList names;
        for (const TableDef &def : schema::startTables())
            names << def.name;
        return names;
    }();
    static const QStringList adjust = [] {
        QStringList names;
        for (const TableDef &def : schema::adjustTables())
            names << def.name;
        return names;
    }();
    static const QStringList cards = {schema::CardTable};
    if (bareName == StartFile)
        return start;
    if (bareName == AdjustFile)
        return adjust;
    return cards;
}

QString temporaryPathFor(const QString &path) {
    return path + QStringLiteral(".creating");
}

// Builds a file under a temporary name and puts it in place only when whole.
template <typename Build> bool buildInPlace(const QString &path, QString *error, Build build) {
    const QString temporary = temporaryPathFor(path);
    Database::remove(temporary);
    bool built = false;
    {
        auto db = Database::create(temporary, error);
        if (!db)
            return false;
        built = db->transaction() && build(*db);
        if (built)
            built = db->commit();
        else
            db->rollback();
        if (!built && error && error->isEmpty())
            *error = db->errorText();
    }
    if (built && !Database::rename(temporary, path)) {
        built = false;
        if (error)
            *error = QStringLiteral("无法建立文件“%1”。").arg(QFileInfo(path).fileName());
    }
    if (!built)
        Database::remove(temporary);
    return built;
}

bool createTables(Database &db, const QList<TableDef> &tables) {
    for (const TableDef &def : tables) {
        if (!db.createTable(def))
            return false;
    }
    return true;
}

// The clinic's vaccine names; none and the reason in *error when they could
// not all be read (a card table made from part of them would lack columns).
std::optional<QStringList> readVaccineNames(Database &start, QString *error) {
    QStringList names;
    QSqlQuery query(start.connection());
    query.setForwardOnly(true);
    query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                   .arg(quoted(schema::VaccineName), quoted(schema::VaccineTable)));
    while (query.next())
        names << query.value(0).toString();
    if (query.lastError().isValid()) {
        *error = describeSqlError(query.lastError(), nullptr, {}, start.connection());
        return std::nullopt;
    }
    return names;
}

} // namespace

QStringList DataFileSetup::defaultVaccineNames() {
    QStringList names;
    for (const VaccineRow &row : DefaultVaccines)
        names << QString::fromUtf8(row.name);
    return names;
}

QString DataFileSetup::defaultHeader() {
    return QStringLiteral("儿童预防接种通知单");
}

QString DataFileSetup::defaultFooter() {
    return QStringLiteral("请家长按上列日期带孩子来接种，并带好《预防接种证》。");
}

namespace {

// A PostgreSQL array literal of texts, each element quoted.
QString textArray(const QStringList &texts) {
    QStringList quotedTexts;
    quotedTexts.reserve(texts.size());
    for (QString text : texts) {
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        quotedTexts << QLatin1Char('"') + text + QLatin1Char('"');
    }
    return QLatin1Char('{') + quotedTexts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// A hundred years of days, in one statement: a server gets them as two
// arrays, a file as one JSON array of pairs. Statements of some hundred rows
// each cost a server a plan of a thousand parameters apiece, and a file a
// parse whose named parameters are looked up one by one: seconds in all.
bool writeLunarDays(Database &db, const QList<text::LunarDay> &days) {
    const QString table = quoted(schema::LunarTable);
    if (db.onServer()) {
        QStringList solar;
        QStringList lunar;
        for (const text::LunarDay &day : days) {
            solar << day.solar.toString(Qt::ISODate);
            lunar << day.lunar;
        }
        return db.exec(QStringLiteral("INSERT INTO %1 (%2, %3) SELECT CAST(s AS DATE), l FROM "
                                      "unnest(CAST(? AS TEXT[]), CAST(? AS TEXT[])) AS u(s, l)")
                           .arg(table, quoted(schema::LunarSolar), quoted(schema::LunarText)),
                       {textArray(solar), textArray(lunar)});
    }
    QJsonArray pairs;
    for (const text::LunarDay &day : days)
        pairs.append(QJsonArray{day.solar.toString(Qt::ISODate), day.lunar});
    return db.exec(QStringLiteral("INSERT INTO %1 (%2, %3) SELECT json_extract(value, '$[0]'), "
                                  "json_extract(value, '$[1]') FROM json_each(?) ORDER BY key")
                       .arg(table, quoted(schema::LunarSolar), quoted(schema::LunarText)),
                   {QString::fromUtf8(QJsonDocument(pairs).toJson(QJsonDocument::Compact))});
}

// The empty password is everyone's: its salted hash is made once a run, not
// once a file (tests make hundreds of start files).
QString emptyPasswordHash() {
    static const QString hashed = PasswordHash::hash(QString());
    return hashed;
}

} // namespace

bool DataFileSetup::createStartFile(const QString &path, QString *error) {
    return buildInPlace(path, error, [](Database &db) {
        if (!createTables(db, schema::startTables()) || !ensureBatchTable(db))
            return false;
        const QString vaccines =
            QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?)").arg(quoted(schema::VaccineTable));
        for (const VaccineRow &row : DefaultVaccines) {
            if (!db.exec(vaccines, {QString::fromUtf8(row.name), QString::fromUtf8(row.reference),
                                    QString::fromUtf8(row.interval), QStringLiteral("无")}))
                return false;
        }
        const QList<text::LunarDay> days = text::shippedLunarDays();
        if (days.isEmpty()) {
            db.setErrorText(QStringLiteral("程序自带的阴历表无法读取。"));
            return false;
        }
        if (!writeLunarDays(db, days))
            return false;
        return db.exec(
                   QStringLiteral("INSERT INTO %1 VALUES (?, ?)").arg(quoted(schema::NoticeTable)),
                   {defaultHeader(), defaultFooter()}) &&
               db.exec(
                   QStringLiteral("INSERT INTO %1 VALUES (?)").arg(quoted(schema::PasswordTable)),
                   {emptyPasswordHash()}) &&
               db.exec(QStringLiteral("INSERT INTO %1 VALUES (?)").arg(quoted(schema::WebTable)),
                       {QStringLiteral("help.html")});
    });
}

bool DataFileSetup::createAdjustFile(const QString &path, const QStringList &cardFields,
                                     QString *error) {
    return buildInPlace(path, error, [&cardFields](Database &db) {
        if (!createTables(db, schema::adjustTables()))
            return false;
        const QString view =
            QStringLiteral("INSERT INTO %1 VALUES (?, 1)").arg(quoted(schema::ColumnViewTable));
        for (const QString &field : cardFields) {
            if (!db.exec(view, {field}))
                return false;
        }
        return db.exec(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?)")
                           .arg(quoted(schema::PageTable)),
                       {QStringLiteral("9 A4 210 x 297 毫米"), QStringLiteral("1-纵向"),
                        QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("20"),
                        QStringLiteral("20")});
    });
}

bool DataFileSetup::createMissing(const QString &folder, QStringList *errors, CardFileUse cardUse) {
    QDir().mkpath(folder);
    // Two desks starting at once on a new database: the second waits for the
    // first to finish its files, or it would remove the first's unfinished
    // ones as left over from a crash. The server drops the lock with the
    // connection.
    std::unique_ptr<ServerConnection> firstRun;
    if (Engine::onServer()) {
        firstRun = std::make_unique<ServerConnection>(Engine::server());
        if (firstRun->open(nullptr)) {
            QSqlQuery lock(firstRun->connection());
            lock.prepare(QStringLiteral("SELECT pg_advisory_lock(hashtext(CAST(? AS text)))"));
            lock.addBindValue(Engine::schemaFor(DataFolder::fileIn(folder, StartFile)) +
                              QStringLiteral(" first run"));
            lock.exec();
        }
    }
    bool ok = true;
    auto note = [&](const QString &error) {
        ok = false;
        if (errors)
            errors->append(error);
    };

    const QString startPath = DataFolder::fileIn(folder, StartFile);
    if (!Database::exists(startPath)) {
        QString error;
        if (!createStartFile(startPath, &error))
            note(QStringLiteral("无法建立数据文件“%1”：%2").arg(StartFile, error));
    }

    const QString cardPath = DataFolder::fileIn(folder, CardFile);
    const QString adjustPath = DataFolder::fileIn(folder, AdjustFile);
    if (Database::exists(cardPath) && Database::exists(adjustPath))
        return ok;

    // The card table follows the clinic's vaccine table as it stands now.
    QStringList vaccineNames;
    bool haveNames = false;
    if (auto start = Database::open(startPath, nullptr);
        start && start->hasTable(schema::VaccineTable)) {
        QString error;
        if (auto names = readVaccineNames(*start, &error)) {
            vaccineNames = *names;
            haveNames = true;
        } else {
            note(QStringLiteral("无法读取数据文件“%1”中的疫苗名称：%2").arg(StartFile, error));
        }
    }

    if (!Database::exists(cardPath) && haveNames && cardUse == CardFileUse::Open) {
        const QString temporary = temporaryPathFor(cardPath);
        Database::remove(temporary);
        QString error;
        if (!createCardFile(temporary, vaccineNames, &error) ||
            !Database::rename(temporary, cardPath, &error)) {
            Database::remove(temporary);
            note(QStringLiteral("无法建立数据文件“%1”：%2").arg(CardFile, error));
        }
    }

    if (!Database::exists(adjustPath)) {
        QStringList cardFields;
        auto cards = cardUse == CardFileUse::Open ? Database::open(cardPath, nullptr) : nullptr;
        if (cards) {
            if (auto def = cards->tableDef(schema::CardTable)) {
                for (const FieldDef &field : def->fields)
                    cardFields << field.name;
            }
        }
        if (cardFields.isEmpty() && haveNames) {
            for (const FieldDef &field : schema::cardTable(vaccineNames).fields)
                cardFields << field.name;
        }
        QString error;
        if (!createAdjustFile(adjustPath, cardFields, &error))
            note(QStringLiteral("无法建立数据文件“%1”：%2").arg(AdjustFile, error));
    }
    return ok;
}

bool DataFileSetup::openAll(const QString &folder, DataFiles *files, QStringList *errors,
                            CardFileUse cardUse, WorkPacer *pacer) {
    bool ok = true;
    auto openOne = [&](const QString &bareName) -> std::unique_ptr<Database> {
        QString error;
        auto db = Database::open(DataFolder::fileIn(folder, bareName), &error);
        if (db) {
            for (const QString &table : expectedTables(bareName)) {
                if (!db->hasTable(table)) {
                    error = QStringLiteral("数据文件“%1”无法读取：缺少数据表“%2”。")
                                .arg(bareName, table);
                    db.reset();
                    break;
                }
            }
        }
        if (!db) {
            ok = false;
            if (errors)
                errors->append(error);
        }
        return db;
    };
    files->start = openOne(StartFile);
    // A start-up file of an earlier version gains the batch table; one that
    // cannot take it (read-only) is still read, without batches.
    if (files->start)
        ensureBatchTable(*files->start);
    files->adjust = openOne(AdjustFile);
    if (cardUse == CardFileUse::Open) {
        files->cards = openOne(CardFile);
        // Older card files of ours get the search indexes; a file that cannot
        // take them (read-only) is still read, only more slowly.
        if (files->cards) {
            ensureSearchIndexes(*files->cards, nullptr, pacer);
            ensureDoseTable(*files->cards);
        }
        return ok;
    }
    // The windows still get a card table to bind to: empty, in memory, with
    // the columns of the vaccine table; New.mdb itself is never opened.
    QString error;
    files->cards = Database::create(QStringLiteral(":memory:"), &error);
    QString unread; // the stand-in then has no vaccine columns, as for unusable names
    const QStringList names = files->start && files->start->hasTable(schema::VaccineTable)
                                  ? readVaccineNames(*files->start, &unread).value_or(QStringList())
                                  : QStringList();
    // Names that cannot be columns give a stand-in without vaccine columns.
    if (files->cards && !files->cards->createTable(schema::cardTable(names)) &&
        !files->cards->createTable(schema::cardTable({}))) {
        error = files->cards->errorText();
        files->cards.reset();
    }
    if (files->cards)
        ensureDoseTable(*files->cards);
    if (!files->cards) {
        ok = false;
        if (errors)
            errors->append(error);
    }
    return ok;
}

bool DataFileSetup::prepare(const QString &folder, DataFiles *files, QStringList *errors,
                            CardFileUse cardUse, WorkPacer *pacer) {
    const bool created = createMissing(folder, errors, cardUse);
    return openAll(folder, files, errors, cardUse, pacer) && created;
}

} // namespace mirelto::store
