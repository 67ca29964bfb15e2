#include "DoseEntryDialog.h"

#include "doses/DeskSession.h"
#include "doses/DoseMarking.h"
#include "doses/DoseRecorder.h"
#include "doses/DoseRecords.h"
#include "text/DateForms.h"
#include "widgets/CharacterLimit.h"
#include "widgets/ScanCodeBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace mirelto::doses {

namespace {

constexpr int CodeLength = 100;
constexpr int ReasonLength = 100;

QString batchText(const VaccineBatch &batch, QDate expiry) {
    QString text = QStringLiteral("批号 %1").arg(batch.batch);
    if (!batch.maker.isEmpty())
        text += QStringLiteral("，%1").arg(batch.maker);
    if (expiry.isValid())
        text += QStringLiteral("，有效期至 %1").arg(text::forms::shortDate(expiry));
    return text + QStringLiteral("，每包装%1剂").arg(batch.dosesPerPackage);
}

// A sentence after another on a line of its own, or nothing.
QString onItsOwnLine(const QString &sentence) {
    return sentence.isEmpty() ? QString() : u'\n' + sentence;
}

} // namespace

DoseEntryDialog::DoseEntryDialog(store::Database &cards, QList<schedule::VaccineRow> vaccines,
                                 QList<VaccineBatch> batches, QList<DoseToGive> doses,
                                 QWidget *parent, QDate today, Keeping keeping)
    : QDialog(parent), m_cards(cards), m_vaccines(std::move(vaccines)),
      m_batches(std::move(batches)), m_doses(std::move(doses)), m_today(today), m_keeping(keeping),
      // What is typed with 无追溯码 ticked is its reason, however fast, and
      // so is what is typed into the reason for a dose the programme stopped.
      m_scans(
          this,
          [this](QWidget *where) { return !m_ChkNoCode->isChecked() && where != m_TxtException; },
          [this](const QString &code) { takeScan(code); }) {
    setObjectName(QStringLiteral("FrmDose"));
    setWindowTitle(QStringLiteral("接种登记"));
    buildControls();
    showDose();
}

void DoseEntryDialog::buildControls() {
    m_LabDose = new QLabel(this);
    m_LabDose->setObjectName(QStringLiteral("LabDose"));
    QFont strong = m_LabDose->font();
    strong.setBold(true);
    m_LabDose->setFont(strong);
    m_CobVaccine = new QComboBox(this);
    m_CobVaccine->setObjectName(QStringLiteral("CobVaccine"));
    m_DatGiven = new QDateEdit(m_today, this);
    m_DatGiven->setObjectName(QStringLiteral("DatGiven"));
    m_DatGiven->setDisplayFormat(QStringLiteral("yyyy-M-d")); // the program's short date form
    m_DatGiven->setCalendarPopup(true);
    m_DatGiven->setMaximumDate(m_today); // a dose is not given in the future
    m_TxtGivenBy = new QLineEdit(DeskSession::givenBy(), this);
    m_TxtGivenBy->setObjectName(QStringLiteral("TxtGivenBy"));
    widgets::CharacterLimit::apply(m_TxtGivenBy, GivenByLength);
    m_CobBatch = new QComboBox(this);
    m_CobBatch->setObjectName(QStringLiteral("CobBatch"));

    // A scanner is a keyboard: its digits must reach the box as typed, never
    // an input method's candidate window, whatever the operator left on.
    m_TxtCode = new widgets::ScanCodeBox(this);
    m_TxtCode->setObjectName(QStringLiteral("TxtCode"));
    m_TxtCode->setMaxLength(CodeLength);
    m_TxtCode->setPlaceholderText(QStringLiteral("扫描疫苗追溯码"));
    m_ChkNoCode = new QCheckBox(QStringLiteral("无追溯码(&N)"), this);
    m_ChkNoCode->setObjectName(QStringLiteral("ChkNoCode"));
    m_TxtReason = new QLineEdit(this);
    m_TxtReason->setObjectName(QStringLiteral("TxtReason"));
    widgets::CharacterLimit::apply(m_TxtReason, ReasonLength);
    m_TxtReason->setPlaceholderText(QStringLiteral("原因（必填）"));
    m_TxtReason->setEnabled(false);

    m_LabBatch = new QLabel(this);
    m_LabBatch->setObjectName(QStringLiteral("LabBatch"));
    m_LabPlan = new QLabel(this);
    m_LabPlan->setObjectName(QStringLiteral("LabPlan"));
    m_LabPlan->setWordWrap(true);
    m_LabProblem = new QLabel(this);
    m_LabProblem->setObjectName(QStringLiteral("LabProblem"));
    m_LabProblem->setWordWrap(true);
    m_LabProblem->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));
    m_LabDone = new QLabel(this);
    m_LabDone->setObjectName(QStringLiteral("LabDone"));
    m_LabDone->setWordWrap(true);
    m_LabDone->setStyleSheet(QStringLiteral("color: rgb(0, 112, 0);"));

    // Shown when the programme stops a dose: the reason to give it anyway.
    m_LabException = new QLabel(QStringLiteral("仍然接种的原因："), this);
    m_TxtException = new QLineEdit(this);
    m_TxtException->setObjectName(QStringLiteral("TxtException"));
    widgets::CharacterLimit::apply(m_TxtException, ExceptionLength);
    m_TxtException->setPlaceholderText(QStringLiteral("原因（必填）"));
    m_LabException->setBuddy(m_TxtException);
    m_CmdAnyway = new QPushButton(QStringLiteral("仍然接种(&A)"), this);
    m_CmdAnyway->setObjectName(QStringLiteral("CmdAnyway"));
    m_CmdAnyway->setAutoDefault(false);

    m_CmdRecord = new QPushButton(QStringLiteral("登记(&R)"), this);
    m_CmdRecord->setObjectName(QStringLiteral("CmdRecord"));
    m_CmdRecord->setDefault(true);
    m_CmdSkip = new QPushButton(QStringLiteral("跳过(&S)"), this);
    m_CmdSkip->setObjectName(QStringLiteral("CmdSkip"));
    m_CmdClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    m_CmdClose->setObjectName(QStringLiteral("CmdClose"));
    for (QPushButton *button : {m_CmdSkip, m_CmdClose})
        button->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("疫苗："), m_CobVaccine);
    form->addRow(QStringLiteral("接种日期："), m_DatGiven);
    form->addRow(QStringLiteral("接种人："), m_TxtGivenBy);
    form->addRow(QStringLiteral("批号："), m_CobBatch);
    form->addRow(QStringLiteral("追溯码："), m_TxtCode);
    form->addRow(QString(), m_LabBatch);
    auto *noCode = new QHBoxLayout;
    noCode->addWidget(m_ChkNoCode);
    noCode->addWidget(m_TxtReason, 1);
    form->addRow(QString(), noCode);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_CmdRecord);
    buttons->addWidget(m_CmdSkip);
    buttons->addWidget(m_CmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_LabDose);
    layout->addLayout(form);
    layout->addWidget(m_LabPlan);
    layout->addWidget(m_LabProblem);
    auto *exception = new QHBoxLayout;
    exception->addWidget(m_LabException);
    exception->addWidget(m_TxtException, 1);
    exception->addWidget(m_CmdAnyway);
    layout->addLayout(exception);
    layout->addWidget(m_LabDone);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(520, 400);

    connect(m_CmdRecord, &QPushButton::clicked, this, &DoseEntryDialog::cmdRecordClick);
    connect(m_CmdSkip, &QPushButton::clicked, this, &DoseEntryDialog::cmdSkipClick);
    connect(m_CmdAnyway, &QPushButton::clicked, this, &DoseEntryDialog::cmdAnywayClick);
    connect(m_CmdClose, &QPushButton::clicked, this, [this] {
        done(m_recorded > 0 && m_keeping == Keeping::WriteEach ? QDialog::Accepted
                                                               : QDialog::Rejected);
    });
    connect(m_ChkNoCode, &QCheckBox::toggled, this, [this](bool on) {
        m_TxtReason->setEnabled(on);
        m_TxtCode->setEnabled(!on);
        (on ? m_TxtReason : m_TxtCode)->setFocus();
        updateBatchFound();
    });
    connect(m_CobVaccine, &QComboBox::currentIndexChanged, this, [this] {
        showException(false);
        fillBatches();
        updatePlan();
        updateBatchFound();
    });
    connect(m_DatGiven, &QDateEdit::dateChanged, this, [this] {
        showException(false);
        updatePlan();
    });
    showException(false);
    connect(m_TxtCode, &QLineEdit::textChanged, this, &DoseEntryDialog::updateBatchFound);
    connect(m_CobBatch, &QComboBox::currentIndexChanged, this, &DoseEntryDialog::updateBatchFound);
}

void DoseEntryDialog::showDose() {
    if (m_current >= m_doses.size())
        return;
    const DoseToGive &dose = m_doses.at(m_current);
    QString heading = QStringLiteral("编号 %1 %2").arg(dose.number).arg(dose.child);
    if (m_doses.size() > 1)
        heading =
            QStringLiteral("第 %1 剂，共 %2 剂：").arg(m_current + 1).arg(m_doses.size()) + heading;
    m_LabDose->setText(heading);
    {
        const QSignalBlocker quiet(m_CobVaccine);
        m_CobVaccine->clear();
        m_CobVaccine->addItems(dose.choices.isEmpty() ? QStringList{dose.vaccine} : dose.choices);
        m_CobVaccine->setCurrentText(dose.vaccine);
        m_CobVaccine->setEnabled(dose.choices.size() > 1);
    }
    if (dose.givenOn.isValid()) {
        m_DatGiven->setMaximumDate(std::max(m_today, dose.givenOn));
        m_DatGiven->setDate(dose.givenOn);
    }
    m_DatGiven->setEnabled(!dose.givenOn.isValid());
    // A dose of a new card has its record or the card is not stored.
    m_CmdSkip->setVisible(m_doses.size() > 1 && m_keeping == Keeping::WriteEach);
    m_TxtCode->clear();
    m_TxtReason->clear();
    m_ChkNoCode->setChecked(false);
    m_LabProblem->clear();
    m_TxtException->clear();
    showException(false);
    fillBatches();
    updatePlan();
    updateBatchFound();
    m_TxtCode->setFocus();
}

void DoseEntryDialog::fillBatches() {
    const QString kept = m_CobBatch->currentData().toString();
    const QSignalBlocker quiet(m_CobBatch);
    m_CobBatch->clear();
    m_CobBatch->addItem(QStringLiteral("（按追溯码）"), QString());
    for (const VaccineBatch &batch : std::as_const(m_batches)) {
        if (sameVaccine(batch.vaccine, m_CobVaccine->currentText()))
            m_CobBatch->addItem(batchText(batch, batch.expiry), batch.batch);
    }
    // The batch in use stays chosen from one child to the next.
    m_CobBatch->setCurrentIndex(std::max(0, m_CobBatch->findData(kept)));
}

DoseEntry DoseEntryDialog::entry() const {
    DoseEntry entry;
    entry.vaccine = m_CobVaccine->currentText();
    entry.givenOn = m_DatGiven->date();
    entry.scanned = m_TxtCode->text();
    entry.noCode = m_ChkNoCode->isChecked();
    entry.noCodeReason = m_TxtReason->text();
    entry.chosenBatch = m_CobBatch->currentData().toString();
    return entry;
}

void DoseEntryDialog::updatePlan() {
    if (m_current >= m_doses.size())
        return;
    if (m_keeping == Keeping::WithNewCard) {
        m_LabPlan->setText(QStringLiteral("这剂疫苗的接种记录随卡片一起输入数据库。"));
        return;
    }
    const QList<CardMarking> plans = planMarking(
        m_cards, m_vaccines, {{m_doses.at(m_current).number, m_CobVaccine->currentText()}},
        m_DatGiven->date(), m_today);
    m_LabPlan->setText(QStringLiteral("登记后：") + markingText(plans));
}

// What the code typed so far stands for, before anything is counted: the
// operator sees the batch a scan found, or nothing while it reads as none.
void DoseEntryDialog::updateBatchFound() {
    const DoseCheck check = checkDose(entry(), m_batches, {}, m_today);
    if (!check.ok || check.batch.batch.isEmpty()) {
        m_LabBatch->clear();
        return;
    }
    const QDate expiry = check.code.expiry.isValid() ? check.code.expiry : check.batch.expiry;
    m_LabBatch->setText(batchText(check.batch, expiry));
}

void DoseEntryDialog::showProblem(const QString &problem) {
    m_LabProblem->setText(problem);
    m_LabDone->clear();
    // The next scan replaces what was read.
    if (m_ChkNoCode->isChecked()) {
        m_TxtReason->setFocus();
    } else {
        m_TxtCode->setFocus();
        m_TxtCode->selectAll();
    }
}

void DoseEntryDialog::takeScan(const QString &code) {
    if (m_current >= m_doses.size() || !m_TxtCode->isEnabled())
        return;
    m_TxtCode->setText(code);
    m_TxtCode->setFocus();
    cmdRecordClick();
}

void DoseEntryDialog::cmdRecordClick() {
    if (m_current >= m_doses.size())
        return;
    if (m_keeping == Keeping::WithNewCard) {
        keepForNewCard();
        return;
    }
    const DoseToGive &dose = m_doses.at(m_current);
    DoseRecorder recorder(m_cards, m_vaccines, m_batches);
    const DoseRecorder::Prepared prepared = recorder.prepare(dose.number, entry(), m_today);
    if (!readyToKeep(prepared))
        return;
    const ProgrammeWord word = programmeWord(prepared);
    DoseRecorder::Prepared toWrite = prepared;
    if (!passesProgramme(word, &toWrite.entry.exception))
        return;
    QString error;
    if (!recorder.record(toWrite, DeskSession::givenBy(), QDateTime::currentDateTime(), &error)) {
        showProblem(QStringLiteral("没有登记：%1").arg(error));
        return;
    }
    ++m_recorded;
    emit doseRecorded();
    const DoseRecord written = doseRecordFor(dose.number, prepared.entry, prepared.check,
                                             DeskSession::givenBy(), QDateTime());
    QString done = QStringLiteral("已登记：编号 %1 %2 %3")
                       .arg(dose.number)
                       .arg(dose.child, prepared.entry.vaccine);
    if (!written.batch.isEmpty())
        done += QStringLiteral("，批号 %1").arg(written.batch);
    done += written.code.isEmpty() ? QStringLiteral("，无追溯码")
                                   : QStringLiteral("，追溯码 %1").arg(written.code);
    if (!toWrite.entry.exception.isEmpty())
        done += QStringLiteral("，例外原因：%1").arg(toWrite.entry.exception);
    nextDose();
    m_LabDone->setText(done + QStringLiteral("。") + onItsOwnLine(word.completes));
}

// A dose checked, and who gave it said; otherwise the window says what is
// missing and keeps the dose.
bool DoseEntryDialog::readyToKeep(const DoseRecorder::Prepared &prepared) {
    if (!prepared.ok) {
        showProblem(prepared.problem);
        return false;
    }
    if (m_TxtGivenBy->text().trimmed().isEmpty()) {
        m_LabProblem->setText(QStringLiteral("请填写接种人，再按回车登记。"));
        m_TxtGivenBy->setFocus();
        return false;
    }
    DeskSession::setGivenBy(m_TxtGivenBy->text());
    return true;
}

void DoseEntryDialog::keepForNewCard() {
    const DoseToGive &dose = m_doses.at(m_current);
    const DoseRecorder recorder(m_cards, m_vaccines, m_batches);
    const DoseRecorder::Prepared prepared =
        recorder.prepareForNewCard(dose.number, entry(), m_today, m_checked);
    if (!readyToKeep(prepared))
        return;
    const ProgrammeWord word = programmeWord(prepared);
    DoseRecorder::Prepared toKeep = prepared;
    if (!passesProgramme(word, &toKeep.entry.exception))
        return;
    m_checked << toKeep;
    if (m_checked.size() == m_doses.size()) {
        accept();
        return;
    }
    nextDose();
    m_LabDone->setText(QStringLiteral("已填写：%1。").arg(prepared.entry.vaccine) +
                       onItsOwnLine(word.completes));
}

ProgrammeWord DoseEntryDialog::programmeWord(const DoseRecorder::Prepared &prepared) const {
    if (!m_programme.follows())
        return {};
    if (m_keeping == Keeping::WriteEach)
        return m_programme.judge(m_cards, prepared.number, prepared.entry.vaccine,
                                 prepared.entry.givenOn);
    if (!m_newCardChild)
        return {};
    // The card's other given dates are the doses the child has.
    programme::Child child = *m_newCardChild;
    child.given.clear();
    for (qsizetype i = 0; i < m_doses.size(); ++i) {
        if (i != m_current)
            child.given << programme::GivenRow{m_doses.at(i).vaccine, m_doses.at(i).givenOn};
    }
    return m_programme.judge(child, prepared.entry.vaccine, prepared.entry.givenOn);
}

bool DoseEntryDialog::passesProgramme(const ProgrammeWord &word, QString *exception) {
    exception->clear();
    if (!word.stop)
        return true;
    const QString reason = m_TxtException->text().trimmed();
    if (m_anyway && !reason.isEmpty()) {
        *exception = reason;
        return true;
    }
    showException(true);
    m_LabDone->clear();
    // The hint on a line of its own: the reason's line stays whole.
    m_LabProblem->setText(word.problem + u'\n' +
                          (m_anyway ? QStringLiteral("请填写仍然接种的原因。")
                                    : QStringLiteral("如仍要接种，请填写原因，再按“仍然接种”。")));
    m_TxtException->setFocus();
    return false;
}

void DoseEntryDialog::showException(bool shown) {
    m_LabException->setVisible(shown);
    m_TxtException->setVisible(shown);
    m_CmdAnyway->setVisible(shown);
    // Enter in the reason box gives the dose anyway; elsewhere it records.
    m_CmdAnyway->setDefault(shown);
    m_CmdRecord->setDefault(!shown);
}

void DoseEntryDialog::cmdAnywayClick() {
    m_anyway = true;
    cmdRecordClick();
    m_anyway = false;
}

void DoseEntryDialog::cmdSkipClick() {
    nextDose();
}

void DoseEntryDialog::nextDose() {
    ++m_current;
    if (m_current >= m_doses.size()) {
        done(m_recorded > 0 ? QDialog::Accepted : QDialog::Rejected);
        return;
    }
    showDose();
}

} // namespace mirelto::doses
