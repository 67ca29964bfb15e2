#pragma once

#include "FieldDef.h"

#include <QStringList>

// The tables of the three data files, as both programs read and write them.
namespace mirelto::store::schema {

// Start.sjk
inline const QString VaccineTable = QStringLiteral("疫苗名称表");
inline const QString VaccineName = QStringLiteral("疫苗名称");
inline const QString VaccineReference = QStringLiteral("参照时间");
inline const QString VaccineInterval = QStringLiteral("间隔时间");
inline const QString VaccineDay = QStringLiteral("特定时间");
inline const QString NoticeTable = QStringLiteral("添加文本表");
inline const QString NoticeHeader = QStringLiteral("文本前加");
inline const QString NoticeFooter = QStringLiteral("文本后加");
inline const QString PasswordTable = QStringLiteral("password");
inline const QString PasswordField = QStringLiteral("password");
inline const QString WebTable = QStringLiteral("web");
inline const QString WebField = QStringLiteral("web");
inline const QString LunarTable = QStringLiteral("CtoE");
inline const QString LunarSolar = QStringLiteral("阳历");
inline const QString LunarText = QStringLiteral("阴历");
// The batches the clinic holds, each of one vaccine of the vaccine table.
inline const QString BatchTable = QStringLiteral("疫苗批次");
inline const QString BatchVaccine = QStringLiteral("疫苗名称");
inline const QString BatchMaker = QStringLiteral("生产企业");
inline const QString BatchNumber = QStringLiteral("批号");
inline const QString BatchExpiry = QStringLiteral("有效期");
inline const QString BatchDosesPerPackage = QStringLiteral("每包装剂次");
inline const QString BatchProductCode = QStringLiteral("药品标识码");
inline const QString BatchGtin = QStringLiteral("GTIN");
inline const QString BatchOuterCodes = QStringLiteral("外包装码");

// Adjust.mdb
inline const QString ReminderTable = QStringLiteral("TellMeThings");
inline const QString ReminderEvent = QStringLiteral("事件");
inline const QString ReminderYear = QStringLiteral("年");
inline const QString ReminderMonth = QStringLiteral("月");
inline const QString ReminderDay = QStringLiteral("日");
inline const QString ReminderDaysAhead = QStringLiteral("几天前");
inline const QString ColumnViewTable = QStringLiteral("DBview");
inline const QString ColumnViewName = QStringLiteral("字段名称");
inline const QString ColumnViewShown = QStringLiteral("显示");
inline const QString PageTable = QStringLiteral("printdo");

// New.mdb
inline const QString CardTable = QStringLiteral("儿童建卡数据库");
inline const QString CardNumber = QStringLiteral("编号");
inline const QString CardFather = QStringLiteral("父名");
inline const QString CardChild = QStringLiteral("姓名");
inline const QString CardAddress = QStringLiteral("住址");
inline const QString CardSex = QStringLiteral("性别");
inline const QString CardBirth = QStringLiteral("出生日期");
inline const QString BirthReference = QStringLiteral("出生时");
// What 接种(i) holds once the dose of vaccine i has been given.
inline const QString GivenMark = QStringLiteral("已种");
// One record per dose given, beside the card table.
inline const QString DoseTable = QStringLiteral("接种记录");
inline const QString DoseCard = QStringLiteral("编号");
inline const QString DoseVaccine = QStringLiteral("疫苗");
inline const QString DoseGivenOn = QStringLiteral("接种日期");
inline const QString DoseMaker = QStringLiteral("生产企业");
inline const QString DoseBatch = QStringLiteral("批号");
inline const QString DoseExpiry = QStringLiteral("有效期");
inline const QString DoseCode = QStringLiteral("追溯码");
inline const QString DoseNoCodeReason = QStringLiteral("无码原因");
inline const QString DoseGivenBy = QStringLiteral("接种人");
inline const QString DoseWrittenAt = QStringLiteral("记录时间");
inline const QString DoseException = QStringLiteral("例外原因");
// Start.sjk: the vaccination programme the clinic follows (免疫规划, one
// record, empty for none) and, per row of 疫苗名称表, the programme's vaccine
// code and dose it stands for (规划对照表). Both are made when first saved.
inline const QString ProgrammeTable = QStringLiteral("免疫规划");
inline const QString ProgrammeName = QStringLiteral("规划");
inline const QString LinkTable = QStringLiteral("规划对照表");
inline const QString LinkVaccine = QStringLiteral("疫苗名称");
inline const QString LinkCode = QStringLiteral("疫苗代码");
inline const QString LinkDose = QStringLiteral("剂次");

QList<TableDef> startTables();
QList<TableDef> adjustTables();

// The card table for a vaccine table: six fixed fields, then per vaccine its
// date field and the text field "接种(i)"; unique index 编号 on 编号.
TableDef cardTable(const QStringList &vaccineNames);
QStringList fixedCardFields();
QString markFieldName(int oneBasedIndex);

// 疫苗批次 of Start.sjk and 接种记录 of New.mdb; files made before them get
// them when opened (store/DoseTables.h).
TableDef batchTable();
TableDef doseTable();
TableDef programmeTable();
TableDef linkTable();

} // namespace mirelto::store::schema
