// What the window's panels show and open: the main panel's date picker,
// clock and pictures; the card table's printing, the due list, the dose
// windows, a child's standing and the reports that the card panel asks for.
#include "FrmGen.h"

#include "FrmGenIcons.h"
#include "cards/ui/CardPanel.h"
#include "cards/ui/CardTablePrintJob.h"
#include "cards/ui/CardTablePrintSource.h"
#include "cards/ui/PageSettingsPanel.h"
#include "doses/BatchBook.h"
#include "doses/DoseRecords.h"
#include "doses/ui/CatchUpDialog.h"
#include "doses/ui/DoseEntryDialog.h"
#include "doses/ui/DueListDialog.h"
#include "doses/ui/GivenDoseRecords.h"
#include "programme/ChildDoses.h"
#include "programme/ProgrammeLinks.h"
#include "programme/ui/StandingDialog.h"
#include "doses/ui/SchoolCheckDialog.h"
#include "programme/ProgrammeLinks.h"
#include "reports/ClinicName.h"
#include "reports/ui/ReportsDialog.h"
#include "schedule/VaccineTable.h"
#include "schedule/ui/MainPanel.h"
#include "store/DataFiles.h"
#include "store/TableBinding.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QTimer>

namespace mirelto::shell {

namespace {

const QColor Blue(0, 0, 255);

QLabel *picture(QWidget *parent, const QString &name, int x, int y) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(x, y, 32, 32);
    return label;
}

} // namespace

void FrmGen::buildMainPanelPictures() {
    QWidget *panel = m_mainPanel;
    QPalette blueText = palette();
    blueText.setColor(QPalette::WindowText, Blue);

    m_LabDTab = new QLabel(QStringLiteral("日期查询表"), panel);
    m_LabDTab->setObjectName(QStringLiteral("LabDTab"));
    m_LabDTab->setGeometry(232, 160, 81, 17);
    m_LabDTab->setAlignment(Qt::AlignCenter);
    m_LabDTab->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_LabDTab->setLineWidth(1);
    m_LabDTab->setPalette(blueText);

    m_DTPicker1 = new QDateEdit(panel);
    m_DTPicker1->setObjectName(QStringLiteral("DTPicker1"));
    m_LabDTab->setBuddy(m_DTPicker1);
    m_DTPicker1->setGeometry(232, 176, 81, 17);
    m_DTPicker1->setCalendarPopup(true);
    m_DTPicker1->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    // 81 pixels hold a ten-character date beside the drop-down button only
    // without the box frame and in a slightly smaller type.
    m_DTPicker1->setFrame(false);
    m_DTPicker1->setFont(widgets::songti(8));

    m_LabTime = new QLabel(panel);
    m_LabTime->setObjectName(QStringLiteral("LabTime"));
    m_LabTime->setGeometry(232, 208, 81, 25);
    m_LabTime->setAlignment(Qt::AlignCenter);
    m_LabTime->setFont(widgets::songti(12, true));
    m_LabTime->setPalette(blueText);

    // The ring, clockwise from the left of the top row.
    const QPoint ring[8] = {{216, 280}, {240, 256}, {272, 256}, {296, 280},
                            {296, 312}, {272, 336}, {240, 336}, {216, 312}};
    const QPixmap syringe = FrmGenIcons::syringe();
    for (int i = 0; i < 8; ++i) {
        QLabel *image =
            picture(panel, QStringLiteral("Image1(%1)").arg(i), ring[i].x(), ring[i].y());
        image->setPixmap(syringe);
        image->hide();
        m_Image1.at(static_cast<size_t>(i)) = image;
    }
    m_Image2[0] = picture(panel, QStringLiteral("Image2(0)"), 0, 0);
    m_Image2[0]->setPixmap(FrmGenIcons::drop());
    m_Image2[1] = picture(panel, QStringLiteral("Image2(1)"), 0, 0);
    m_Image2[1]->setPixmap(FrmGenIcons::heart());
    m_Image2[0]->hide();
    m_Image2[1]->hide();

    m_Image3 = picture(panel, QStringLiteral("Image3"), 256, 296);
    m_Image3->setScaledContents(true);
    m_Image3->setCursor(Qt::WhatsThisCursor);
    m_Image3->setToolTip(QStringLiteral("点击进入我的主页"));
    m_Image3->setAccessibleName(QStringLiteral("我的主页"));
    m_Image3->installEventFilter(this);
}

void FrmGen::printCardTable() {
    cards::CardTablePrintJob job(cards::printSourceOf(*m_cardDatabase->DBGView(), *m_Sjk),
                                 m_pageSettings->settings(), this);
    job.run();
}

void FrmGen::openDueList() {
    auto *dialog = new doses::DueListDialog(m_Sjk->database(), readVaccinesSaying(),
                                            m_pageSettings->settings(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setBatchSource(&m_NumN->database());
    // Marked doses change cards: the card grid reads its result again.
    connect(dialog, &doses::DueListDialog::cardsChanged, m_Sjk.get(),
            &store::TableBinding::refresh);
    dialog->show();
}

namespace {

// The programme the clinic chose in the setup program; false (the operator
// told why) when the start-up file cannot be read.
bool readProgramme(QWidget *window, store::DataFiles &files, programme::ProgrammeLinks *links) {
    QString error;
    if (files.start && !programme::readLinks(*files.start, links, &error)) {
        widgets::MessageBox::inform(window, QStringLiteral("无法读取免疫规划的设置：%1").arg(error),
                                    widgets::MessageBox::Icon::Warning);
        return false;
    }
    return true;
}

} // namespace

void FrmGen::openCatchUpList() {
    programme::ProgrammeLinks links;
    if (!readProgramme(this, m_files, &links))
        return;
    auto *dialog = new doses::CatchUpDialog(m_Sjk->database(), std::move(links), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void FrmGen::openSchoolCheck() {
    programme::ProgrammeLinks links;
    if (!readProgramme(this, m_files, &links))
        return;
    auto *dialog = new doses::SchoolCheckDialog(m_Sjk->database(), std::move(links), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void FrmGen::openReports() {
    QStringList names;
    for (const schedule::VaccineRow &row : readVaccinesSaying())
        names << row.name;
    // A clinic whose links cannot be read still gets the monthly doses.
    programme::ProgrammeLinks links;
    QString error;
    if (!programme::readLinks(m_NumN->database(), &links, &error))
        widgets::MessageBox::inform(this, error, widgets::MessageBox::Icon::Warning);
    auto *dialog = new reports::ReportsDialog(m_Sjk->database(), names, links,
                                              reports::clinicName(m_NumN->database()), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void FrmGen::openDoseEntry(int number) {
    QList<schedule::VaccineRow> vaccines = readVaccinesSaying();
    const doses::CardDoses card = doses::cardDoses(m_Sjk->database(), number);
    if (!card.found) {
        widgets::MessageBox::inform(
            this,
            card.error.isEmpty() ? QStringLiteral("编号 %1 的卡片已不在数据库中。").arg(number)
                                 : card.error,
            widgets::MessageBox::Icon::Warning);
        return;
    }
    if (card.unmarked.isEmpty()) {
        widgets::MessageBox::inform(
            this, QStringLiteral("编号 %1 %2 的疫苗都已标记已种。").arg(number).arg(card.child));
        return;
    }
    doses::DoseEntryDialog entry(m_Sjk->database(), std::move(vaccines), readBatchesSaying(),
                                 {{number, card.child, card.unmarked.first(), card.unmarked}},
                                 this);
    entry.setProgramme(readProgrammeSaying());
    if (!m_scanned.isEmpty())
        QTimer::singleShot(0, &entry, [&entry, code = m_scanned] { entry.takeScan(code); });
    if (entry.exec() == QDialog::Accepted || entry.recorded() > 0)
        m_Sjk->refresh();
}

void FrmGen::openStanding(int number) {
    programme::Child child;
    QString error;
    if (!programme::readChild(m_Sjk->database(), number, &child, &error)) {
        widgets::MessageBox::inform(this, error, widgets::MessageBox::Icon::Warning);
        return;
    }
    programme::openStanding(*m_files.start, std::move(child), this);
}

void FrmGen::openPreviewStanding() {
    const std::optional<schedule::MainPanel::PreviewChild> preview = m_mainPanel->previewChild();
    if (!preview) {
        widgets::MessageBox::inform(this, QStringLiteral("请先按“预览”，再看这个孩子的接种评估。"));
        return;
    }
    programme::Child child;
    child.name = preview->name;
    child.sex = preview->sex;
    child.birth = preview->born;
    for (const schedule::ScheduleEntry &given : preview->given)
        child.given << programme::GivenRow{given.name, given.date};
    programme::openStanding(*m_files.start, std::move(child), this);
}

std::optional<schedule::CardAlongside>
FrmGen::askGivenDoseRecords(int number, const QString &child,
                            const QList<schedule::ScheduleEntry> &given) {
    // The main panel's last preview holds the new card's child.
    return doses::askGivenDoseRecords(m_Sjk->database(), readVaccinesSaying(), readBatchesSaying(),
                                      number, child, given, this, QDate::currentDate(),
                                      readProgrammeSaying(), m_mainPanel->CmbSex()->currentText(),
                                      m_mainPanel->bornDate());
}

QList<schedule::VaccineRow> FrmGen::readVaccinesSaying() {
    QString error;
    QList<schedule::VaccineRow> vaccines = schedule::readVaccineRows(*m_NumN, &error);
    if (!error.isEmpty())
        widgets::MessageBox::inform(this, error, widgets::MessageBox::Icon::Warning);
    return vaccines;
}

doses::ProgrammeCheck FrmGen::readProgrammeSaying() {
    QString error;
    doses::ProgrammeCheck programme = doses::ProgrammeCheck::read(m_NumN->database(), &error);
    if (!error.isEmpty())
        widgets::MessageBox::inform(this, QStringLiteral("无法读取免疫规划：%1").arg(error),
                                    widgets::MessageBox::Icon::Warning);
    return programme;
}

QList<doses::VaccineBatch> FrmGen::readBatchesSaying() {
    QList<doses::StoredBatch> batches;
    QString error;
    if (!doses::readBatches(m_NumN->database(), &batches, &error))
        widgets::MessageBox::inform(this, QStringLiteral("无法读取疫苗批次：%1").arg(error),
                                    widgets::MessageBox::Icon::Warning);
    return doses::batchesOf(batches);
}

} // namespace mirelto::shell
