#include "BatchEditorDialog.h"

#include "doses/TraceCode.h"
#include "schedule/VaccineTable.h"
#include "text/DateForms.h"
#include "widgets/CharacterLimit.h"
#include "widgets/MessageBox.h"
#include "widgets/ScanCodeBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace mirelto::doses {

using widgets::MessageBox;

namespace {

QLineEdit *codeBox(QWidget *parent, const QString &name, int length) {
    // Digits typed by a scanner must not reach an input method.
    auto *box = new widgets::ScanCodeBox(parent);
    box->setObjectName(name);
    box->setMaxLength(length);
    return box;
}

} // namespace

BatchEditorDialog::BatchEditorDialog(store::Database &startFile, QWidget *parent, QDate today)
    : QDialog(parent), m_start(startFile), m_today(today) {
    setObjectName(QStringLiteral("FrmBatch"));
    setWindowTitle(QStringLiteral("疫苗批次"));
    for (const schedule::VaccineRow &row : schedule::readVaccineRows(m_start))
        m_vaccineNames << row.name;
    buildControls();
    reload();
}

void BatchEditorDialog::buildControls() {
    m_GrdBatch = new QTableWidget(0, 6, this);
    m_GrdBatch->setObjectName(QStringLiteral("GrdBatch"));
    m_GrdBatch->setHorizontalHeaderLabels({QStringLiteral("疫苗名称"), QStringLiteral("生产企业"),
                                           QStringLiteral("批号"), QStringLiteral("有效期"),
                                           QStringLiteral("每包装剂次"),
                                           QStringLiteral("药品标识码/GTIN")});
    m_GrdBatch->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_GrdBatch->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_GrdBatch->setSelectionMode(QAbstractItemView::SingleSelection);
    m_GrdBatch->verticalHeader()->hide();
    m_GrdBatch->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {80, 110, 80, 80, 70};
    for (int i = 0; i < 5; ++i)
        m_GrdBatch->setColumnWidth(i, widths[i]);

    m_TxtScan = codeBox(this, QStringLiteral("TxtScan"), 100);
    m_TxtScan->setPlaceholderText(QStringLiteral("在此扫描该批次的一个追溯码，自动填入"));
    m_CobVaccine = new QComboBox(this);
    m_CobVaccine->setObjectName(QStringLiteral("CobVaccine"));
    m_CobVaccine->addItems(m_vaccineNames);
    m_TxtMaker = new QLineEdit(this);
    m_TxtMaker->setObjectName(QStringLiteral("TxtMaker"));
    widgets::CharacterLimit::apply(m_TxtMaker, 50);
    m_TxtBatch = new QLineEdit(this);
    m_TxtBatch->setObjectName(QStringLiteral("TxtBatch"));
    widgets::CharacterLimit::apply(m_TxtBatch, 20);
    m_DatExpiry = new QDateEdit(m_today, this);
    m_DatExpiry->setObjectName(QStringLiteral("DatExpiry"));
    m_DatExpiry->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    m_DatExpiry->setCalendarPopup(true);
    m_SpnDoses = new QSpinBox(this);
    m_SpnDoses->setObjectName(QStringLiteral("SpnDoses"));
    m_SpnDoses->setRange(1, 100);
    m_TxtProduct = codeBox(this, QStringLiteral("TxtProduct"), 7);
    m_TxtGtin = codeBox(this, QStringLiteral("TxtGtin"), 14);
    m_TxtOuter = codeBox(this, QStringLiteral("TxtOuter"), 255);
    m_TxtOuter->setPlaceholderText(QStringLiteral("外层包装的药品标识码或GTIN，以空格分隔"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("扫码填入："), m_TxtScan);
    form->addRow(QStringLiteral("疫苗名称："), m_CobVaccine);
    form->addRow(QStringLiteral("生产企业："), m_TxtMaker);
    form->addRow(QStringLiteral("批号："), m_TxtBatch);
    form->addRow(QStringLiteral("有效期："), m_DatExpiry);
    form->addRow(QStringLiteral("每包装剂次："), m_SpnDoses);
    form->addRow(QStringLiteral("药品标识码："), m_TxtProduct);
    form->addRow(QStringLiteral("GTIN："), m_TxtGtin);
    form->addRow(QStringLiteral("外包装码："), m_TxtOuter);

    m_CodAdd = new QPushButton(QStringLiteral("添加(&A)"), this);
    m_CodAdd->setObjectName(QStringLiteral("CodAdd"));
    m_CodRen = new QPushButton(QStringLiteral("变更(&R)"), this);
    m_CodRen->setObjectName(QStringLiteral("CodRen"));
    m_CodDel = new QPushButton(QStringLiteral("删除(&D)"), this);
    m_CodDel->setObjectName(QStringLiteral("CodDel"));
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    // Enter ends a scan in the scan box; it must not also press a button.
    for (QPushButton *button : {m_CodAdd, m_CodRen, m_CodDel, close})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_CodAdd);
    buttons->addWidget(m_CodRen);
    buttons->addWidget(m_CodDel);
    buttons->addStretch();
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_GrdBatch, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(560, 560);

    connect(m_TxtScan, &QLineEdit::returnPressed, this, &BatchEditorDialog::txtScanReturn);
    connect(m_CodAdd, &QPushButton::clicked, this, &BatchEditorDialog::codAddClick);
    connect(m_CodRen, &QPushButton::clicked, this, &BatchEditorDialog::codRenClick);
    connect(m_CodDel, &QPushButton::clicked, this, &BatchEditorDialog::codDelClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_GrdBatch, &QTableWidget::currentCellChanged, this,
            [this](int row) { showBatch(row); });
}

void BatchEditorDialog::reload() {
    QString error;
    if (!doses::readBatches(m_start, &m_batches, &error))
        MessageBox::inform(this, QStringLiteral("无法读取疫苗批次：%1").arg(error),
                           MessageBox::Icon::Warning);
    const QSignalBlocker quiet(m_GrdBatch);
    m_GrdBatch->setRowCount(static_cast<int>(m_batches.size()));
    for (int row = 0; row < m_batches.size(); ++row) {
        const doses::VaccineBatch &batch = m_batches.at(row).batch;
        QStringList codes;
        for (const QString &code : {batch.productCode, batch.gtin}) {
            if (!code.isEmpty())
                codes << code;
        }
        const QStringList cells = {batch.vaccine,
                                   batch.maker,
                                   batch.batch,
                                   text::forms::shortDate(batch.expiry),
                                   QString::number(batch.dosesPerPackage),
                                   codes.join(QStringLiteral(" / "))};
        for (int column = 0; column < cells.size(); ++column)
            m_GrdBatch->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    const bool any = !m_batches.isEmpty();
    m_CodRen->setEnabled(any);
    m_CodDel->setEnabled(any);
}

void BatchEditorDialog::showBatch(int row) {
    if (row < 0 || row >= m_batches.size())
        return;
    const doses::VaccineBatch &batch = m_batches.at(row).batch;
    m_CobVaccine->setCurrentText(batch.vaccine);
    m_TxtMaker->setText(batch.maker);
    m_TxtBatch->setText(batch.batch);
    m_DatExpiry->setDate(batch.expiry);
    m_SpnDoses->setValue(batch.dosesPerPackage);
    m_TxtProduct->setText(batch.productCode);
    m_TxtGtin->setText(batch.gtin);
    m_TxtOuter->setText(doses::outerCodesText(batch.outerCodes));
}

doses::VaccineBatch BatchEditorDialog::entry() const {
    doses::VaccineBatch batch;
    batch.vaccine = m_CobVaccine->currentText();
    batch.maker = m_TxtMaker->text().trimmed();
    batch.batch = m_TxtBatch->text().trimmed();
    batch.expiry = m_DatExpiry->date();
    batch.dosesPerPackage = m_SpnDoses->value();
    // Full-width digits read as the dose entry reads a code's.
    batch.productCode = doses::halfWidthForms(m_TxtProduct->text()).trimmed();
    batch.gtin = doses::halfWidthForms(m_TxtGtin->text()).trimmed();
    batch.outerCodes = doses::outerCodesFrom(doses::halfWidthForms(m_TxtOuter->text()));
    return batch;
}

void BatchEditorDialog::txtScanReturn() {
    doses::VaccineBatch scanned = entry();
    scanned.productCode.clear();
    scanned.gtin.clear();
    QString error;
    if (!doses::batchFromScan(m_TxtScan->text(), m_today, &scanned, &error)) {
        MessageBox::inform(this, error, MessageBox::Icon::Warning);
        m_TxtScan->selectAll();
        return;
    }
    // What the code holds replaces what stood there; the rest stays.
    if (!scanned.productCode.isEmpty())
        m_TxtProduct->setText(scanned.productCode);
    if (!scanned.gtin.isEmpty())
        m_TxtGtin->setText(scanned.gtin);
    m_TxtBatch->setText(scanned.batch);
    m_DatExpiry->setDate(scanned.expiry);
    m_TxtScan->clear();
}

bool BatchEditorDialog::checked(const doses::VaccineBatch &batch) {
    const QString problem = doses::batchProblem(batch, m_vaccineNames);
    if (problem.isEmpty())
        return true;
    MessageBox::inform(this, problem, MessageBox::Icon::Warning);
    return false;
}

void BatchEditorDialog::codAddClick() {
    const doses::VaccineBatch batch = entry();
    if (!checked(batch))
        return;
    qint64 id = 0;
    QString error;
    if (!doses::addBatch(m_start, batch, &id, &error)) {
        MessageBox::inform(this, QStringLiteral("没有添加：%1").arg(error),
                           MessageBox::Icon::Warning);
        return;
    }
    reload();
    m_GrdBatch->setCurrentCell(static_cast<int>(m_batches.size()) - 1, 0);
}

void BatchEditorDialog::codRenClick() {
    const int row = m_GrdBatch->currentRow();
    if (row < 0 || row >= m_batches.size()) {
        MessageBox::inform(this, QStringLiteral("请先在表中选择要变更的批次。"));
        return;
    }
    const doses::VaccineBatch batch = entry();
    if (!checked(batch))
        return;
    QString error;
    if (!doses::changeBatch(m_start, m_batches.at(row).id, batch, &error)) {
        MessageBox::inform(this, QStringLiteral("没有变更：%1").arg(error),
                           MessageBox::Icon::Warning);
        return;
    }
    reload();
    m_GrdBatch->setCurrentCell(row, 0);
}

void BatchEditorDialog::codDelClick() {
    const int row = m_GrdBatch->currentRow();
    if (row < 0 || row >= m_batches.size()) {
        MessageBox::inform(this, QStringLiteral("请先在表中选择要删除的批次。"));
        return;
    }
    const doses::VaccineBatch &batch = m_batches.at(row).batch;
    // Dose records keep their batch as it was; removing it only stops its use.
    if (!MessageBox::ask(
            this, QStringLiteral("确实要删除%1的批次“%2”吗？").arg(batch.vaccine, batch.batch)))
        return;
    QString error;
    if (!doses::removeBatch(m_start, m_batches.at(row).id, &error)) {
        MessageBox::inform(this, QStringLiteral("没有删除：%1").arg(error),
                           MessageBox::Icon::Warning);
        return;
    }
    reload();
}

} // namespace mirelto::doses
