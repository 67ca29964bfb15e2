#include "ProgrammeLinksDialog.h"

#include "programme/NationalProgramme.h"
#include "schedule/VaccineTable.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace mirelto::setup {

using widgets::MessageBox;

namespace {

enum Column { NameColumn, VaccineColumn, DoseColumn, CheckColumn };

const QString NoProgramme = QStringLiteral("不使用");
const QString Outside = QStringLiteral("（不属于免疫规划）");

// The national codes the box offers: every one the desk has a Chinese name for,
// and any other a stored link uses.
QStringList offeredCodes(const forecast::ScheduleData *data, const QList<programme::Link> &stored) {
    QStringList codes;
    if (data)
        for (const QString &code : data->cvxCodes)
            if (programme::vaccineTitle(*data, code) != code)
                codes << code;
    for (const programme::Link &link : stored)
        if (link.linked() && !codes.contains(link.code))
            codes << link.code;
    std::sort(codes.begin(), codes.end());
    return codes;
}

QString titleOf(const forecast::ScheduleData *data, const QString &code) {
    const QString title = data ? programme::vaccineTitle(*data, code) : QString();
    return title.isEmpty() ? QStringLiteral("%1（未知的编码）").arg(code) : title;
}

} // namespace

ProgrammeLinksDialog::ProgrammeLinksDialog(store::Database &startFile, QWidget *parent, QDate today)
    : QDialog(parent), m_start(startFile), m_today(today) {
    setObjectName(QStringLiteral("FrmProgramme"));
    setWindowTitle(QStringLiteral("免疫规划"));
    QString error;
    m_rows = schedule::readVaccineRows(m_start, &error);
    QString linksError;
    if (!programme::readLinks(m_start, &m_stored, &linksError))
        error = error.isEmpty() ? linksError : error + u'\n' + linksError;
    buildControls();
    fillRows();
    recheck();
    if (!error.isEmpty())
        MessageBox::inform(this, QStringLiteral("无法读取免疫规划的设置：%1").arg(error),
                           MessageBox::Icon::Warning);
}

ProgrammeLinksDialog::~ProgrammeLinksDialog() {
    if (m_stop)
        m_stop->store(true);
    for (const QPointer<QThread> &worker : std::as_const(m_workers))
        if (worker)
            worker->wait();
}

QComboBox *ProgrammeLinksDialog::vaccineBox(int row) const {
    return qobject_cast<QComboBox *>(m_GrdLinks->cellWidget(row, VaccineColumn));
}

QComboBox *ProgrammeLinksDialog::doseBox(int row) const {
    return qobject_cast<QComboBox *>(m_GrdLinks->cellWidget(row, DoseColumn));
}

void ProgrammeLinksDialog::buildControls() {
    m_CobProgramme = new QComboBox(this);
    m_CobProgramme->setObjectName(QStringLiteral("CobProgramme"));
    m_CobProgramme->addItems({NoProgramme, programme::nationalProgrammeName()});
    m_CobProgramme->setCurrentIndex(m_stored.national ? 1 : 0);
    connect(m_CobProgramme, &QComboBox::currentIndexChanged, this, [this] {
        changed();
        recheck();
    });
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("免疫规划(&P)："), m_CobProgramme);

    m_GrdLinks = new QTableWidget(0, 4, this);
    m_GrdLinks->setObjectName(QStringLiteral("GrdLinks"));
    m_GrdLinks->setHorizontalHeaderLabels({QStringLiteral("疫苗名称"),
                                           QStringLiteral("免疫规划疫苗"), QStringLiteral("剂次"),
                                           QStringLiteral("核对")});
    m_GrdLinks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_GrdLinks->setSelectionMode(QAbstractItemView::NoSelection);
    m_GrdLinks->verticalHeader()->hide();
    m_GrdLinks->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {90, 200, 70};
    for (int i = 0; i < 3; ++i)
        m_GrdLinks->setColumnWidth(i, widths[i]);

    m_LabNote = new QLabel(QStringLiteral("对照按疫苗名称保存。在疫苗名称表中改名或删除的行，"
                                          "原有的对照不再使用，请在此重新选择。"),
                           this);
    m_LabNote->setObjectName(QStringLiteral("LabNote"));
    m_LabNote->setWordWrap(true);

    m_TxtCheck = new QPlainTextEdit(this);
    m_TxtCheck->setObjectName(QStringLiteral("TxtCheck"));
    m_TxtCheck->setAccessibleName(QStringLiteral("核对结果"));
    m_TxtCheck->setReadOnly(true);
    m_TxtCheck->setMaximumHeight(120);

    m_CodSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    m_CodSave->setObjectName(QStringLiteral("CodSave"));
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("CodClose"));
    for (QPushButton *button : {m_CodSave, close})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_CodSave);
    buttons->addStretch();
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_GrdLinks, 1);
    layout->addWidget(m_LabNote);
    layout->addWidget(m_TxtCheck);
    layout->addLayout(buttons);
    resize(600, 600);

    connect(m_CodSave, &QPushButton::clicked, this, &ProgrammeLinksDialog::save);
    connect(close, &QPushButton::clicked, this, &ProgrammeLinksDialog::reject);
}

void ProgrammeLinksDialog::fillRows() {
    QScopedValueRollback guard(m_filling, true);
    const forecast::ScheduleData *schedule = programme::nationalSchedule();
    const QStringList codes = offeredCodes(schedule, m_stored.links);
    m_GrdLinks->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const programme::Link link = m_stored.linkOf(m_rows.at(r).name);
        m_GrdLinks->setItem(r, NameColumn, new QTableWidgetItem(m_rows.at(r).name));
        m_GrdLinks->setItem(r, CheckColumn, new QTableWidgetItem);
        auto *vaccine = new QComboBox(m_GrdLinks);
        vaccine->setObjectName(QStringLiteral("CobVaccine%1").arg(r));
        vaccine->setAccessibleName(QStringLiteral("%1的免疫规划疫苗").arg(m_rows.at(r).name));
        vaccine->addItem(Outside, QString());
        for (const QString &code : codes)
            vaccine->addItem(titleOf(schedule, code), code);
        vaccine->setCurrentIndex(std::max(0, vaccine->findData(link.code)));
        auto *dose = new QComboBox(m_GrdLinks);
        dose->setObjectName(QStringLiteral("CobDose%1").arg(r));
        dose->setAccessibleName(QStringLiteral("%1的剂次").arg(m_rows.at(r).name));
        m_GrdLinks->setCellWidget(r, VaccineColumn, vaccine);
        m_GrdLinks->setCellWidget(r, DoseColumn, dose);
        fillDoses(r, link.dose);
        connect(vaccine, &QComboBox::currentIndexChanged, this, [this, r] {
            if (m_filling)
                return;
            fillDoses(r, doseBox(r)->currentData().toInt());
            changed();
            recheck();
        });
        connect(dose, &QComboBox::currentIndexChanged, this, [this] {
            if (m_filling)
                return;
            changed();
            recheck();
        });
    }
}

// The doses of the chosen vaccine's programme series; the dose kept when it is one of them.
void ProgrammeLinksDialog::fillDoses(int row, int dose) {
    QScopedValueRollback guard(m_filling, true);
    QComboBox *box = doseBox(row);
    box->clear();
    const QString code = vaccineBox(row)->currentData().toString();
    const forecast::ScheduleData *schedule = programme::nationalSchedule();
    int doses = 0;
    if (!code.isEmpty() && schedule)
        doses = programme::dosesInGroup(*schedule,
                                        programme::groupOfCode(*schedule, schedule->codeOf(code)));
    doses = std::max(doses, code.isEmpty() ? 0 : dose);
    for (int d = 1; d <= doses; ++d)
        box->addItem(QStringLiteral("第%1剂").arg(d), d);
    box->setEnabled(doses > 0);
    box->setCurrentIndex(doses > 0 ? std::clamp(dose, 1, doses) - 1 : -1);
}

programme::ProgrammeLinks ProgrammeLinksDialog::chosen() const {
    programme::ProgrammeLinks out;
    out.national = m_CobProgramme->currentIndex() == 1;
    QStringList names;
    for (int r = 0; r < m_rows.size(); ++r) {
        const QString code = vaccineBox(r)->currentData().toString();
        const int dose = code.isEmpty() ? 0 : doseBox(r)->currentData().toInt();
        out.links << programme::Link{m_rows.at(r).name, code, dose};
        names << m_rows.at(r).name;
    }
    // A row renamed or removed since keeps its link, unused unless the name comes back.
    for (const programme::Link &link : m_stored.links)
        if (!names.contains(link.row))
            out.links << link;
    return out;
}

void ProgrammeLinksDialog::changed() {
    m_changed = true;
}

// The check of a whole table takes seconds: it runs on a thread of its own,
// and a change while it runs stops it and starts the next.
void ProgrammeLinksDialog::recheck() {
    if (m_stop)
        m_stop->store(true);
    m_workers.removeAll(nullptr);
    const int generation = ++m_generation;
    const programme::ProgrammeLinks links = chosen();
    m_check = programme::TableCheck{};
    m_checking = links.national;
    showCheck();
    if (!links.national)
        return;
    m_stop = std::make_shared<std::atomic<bool>>(false);
    auto result = std::make_shared<programme::TableCheck>();
    QThread *worker = QThread::create(
        [rows = m_rows, links, years = programme::yearsToCheck(m_today), stop = m_stop, result] {
            *result = programme::checkTable(rows, links, years, stop.get());
        });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &QThread::finished, this, [this, generation, result] {
        if (generation != m_generation)
            return;
        m_check = *result;
        m_checking = false;
        showCheck();
    });
    m_workers << worker;
    worker->start(QThread::LowPriority);
}

void ProgrammeLinksDialog::showCheck() {
    const bool national = m_CobProgramme->currentIndex() == 1;
    m_GrdLinks->setEnabled(national);
    QStringList lines;
    if (!national) {
        lines << QStringLiteral("不使用免疫规划：接种台不做规划检查，本表也不核对。");
    } else if (m_checking) {
        lines << QStringLiteral("正在按免疫规划核对本表……");
    } else if (!m_check.ok) {
        lines << QStringLiteral("无法核对本表：%1").arg(m_check.error);
    } else {
        QStringList years;
        for (int year : m_check.years)
            years << QStringLiteral("%1年").arg(year);
        lines << QStringLiteral("已按%1全部%2个出生日，以本表推算的日期核对（建卡于出生当日，"
                                "不计接种台选择的特定时间）。")
                     .arg(years.join(QStringLiteral("和")))
                     .arg(m_check.birthdays);
        if (m_check.problems.isEmpty())
            lines << QStringLiteral("各行的日期都不早于免疫规划的最小月龄和最小间隔。");
        for (const programme::TableProblem &p : m_check.problems)
            lines << p.text();
    }
    m_TxtCheck->setPlainText(lines.join(u'\n'));

    const programme::ProgrammeLinks links = chosen();
    for (int r = 0; r < m_rows.size(); ++r) {
        QTableWidgetItem *item = m_GrdLinks->item(r, CheckColumn);
        const programme::TableProblem *p = m_check.problemOf(m_rows.at(r).name);
        if (!national || m_checking || !m_check.ok)
            item->setText(QString());
        else if (p)
            item->setText(QStringLiteral("偏早：%1").arg(p->figure));
        else
            item->setText(links.linkOf(m_rows.at(r).name).linked() ? QStringLiteral("符合")
                                                                   : QString());
        item->setForeground(p && national ? QColor(Qt::red) : palette().color(QPalette::Text));
        item->setToolTip(p && national ? p->text() : QString());
    }
}

bool ProgrammeLinksDialog::save() {
    const programme::ProgrammeLinks links = chosen();
    QString error;
    if (!programme::writeLinks(m_start, links, &error)) {
        MessageBox::inform(this, QStringLiteral("免疫规划的设置未能保存：%1").arg(error),
                           MessageBox::Icon::Warning);
        return false;
    }
    m_stored = links;
    m_changed = false;
    MessageBox::inform(this, QStringLiteral("免疫规划的设置已保存。"),
                       MessageBox::Icon::Information);
    return true;
}

void ProgrammeLinksDialog::reject() {
    if (m_changed && MessageBox::ask(this, QStringLiteral("免疫规划的设置已经改变，是否保存？")) &&
        !save())
        return;
    QDialog::reject();
}

} // namespace mirelto::setup
